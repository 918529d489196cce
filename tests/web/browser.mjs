// Headless Chromium for the web tests and the benchmark: the system's own browser, never
// a downloaded one, with software WebGL and nothing that reaches the network; and what
// it takes to watch the page without acting as its user.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

// CHROMIUM names the browser; else the first chromium on PATH. Null where there is none.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// A browser with a fresh profile, removed again by close().
export async function launchChromium(executablePath, extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), 'tumble-chromium-'));
  const args = [
    // No GPU here: WebGL from SwiftShader, the browser's software renderer.
    '--disable-gpu', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    // The sandbox needs user namespaces that root in a container does not get.
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
    ...extraArgs,
  ];
  const browser = await puppeteer.launch({
    executablePath, headless: true, userDataDir: profile, args, defaultViewport: null,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Evaluates expression in the page without the user gesture that puppeteer's evaluate
// grants, which would let the page go full screen without any key or click.
export async function watch(page, expression) {
  const session = page.tumbleSession ??= await page.createCDPSession();
  const { result, exceptionDetails } = await session.send('Runtime.evaluate', {
    expression, returnByValue: true, awaitPromise: true, userGesture: false,
  });
  if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description}`);
  return result.value;
}

// Polls until expression is true in the page; fails with what it waited for.
export async function waitUntil(page, expression, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await watch(page, expression))) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
    await new Promise((done) => setTimeout(done, 20));
  }
}

// What the page shows inside element (a CSS selector), as decoded RGBA rows, top first.
export async function pixelsOf(page, selector) {
  const element = await page.$(selector);
  const png = PNG.sync.read(await element.screenshot({ type: 'png' }));
  return {
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = (Math.round(y) * png.width + Math.round(x)) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}
