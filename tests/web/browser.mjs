// The browsers of the web tests and the benchmark, the system's own, never downloaded
// ones: headless Chromium here, with software WebGL and nothing that reaches the
// network, and Firefox ESR (firefox.mjs); and what it takes to watch the page in either
// without acting as its user.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

import { findFirefox, launchFirefox, screenshotOverBidi, watchOverBidi } from './firefox.mjs';

// The first of names on PATH, or null.
export function findOnPath(names) {
  for (const name of names) {
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// CHROMIUM names the browser; else the first chromium on PATH. Null where there is none.
export function findChromium() {
  return process.env.CHROMIUM || findOnPath(['chromium', 'chromium-browser']);
}

const overBidi = (page) => page.browser().protocol === 'webDriverBiDi';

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

// The engines the page is tested in, each with where its browser is and how it starts
// with a window of windowSize on a screen of screenSize, with WebGL or without.
export const engines = {
  chromium: {
    find: findChromium,
    missing: 'no chromium on PATH (apt-get install chromium, or set CHROMIUM)',
    launch: (path, { windowSize, screenSize, webgl = true }) => launchChromium(path, [
      `--window-size=${windowSize.width},${windowSize.height}`,
      `--screen-info={${screenSize.width}x${screenSize.height}}`,
      ...(webgl ? [] : ['--disable-webgl']),
    ]),
  },
  firefox: {
    // Headless, it makes WebGL contexts only with an X display: its own Xvfb.
    find: () => (findOnPath(['Xvfb']) ? findFirefox() : null),
    missing: 'no firefox-esr, or no Xvfb, on PATH (apt-get install firefox-esr xvfb, or set FIREFOX)',
    launch: (path, { windowSize, screenSize, webgl = true }) =>
      launchFirefox(path, { windowSize, screenSize, extraPrefs: webgl ? {} : { 'webgl.disabled': true } }),
  },
};

// Evaluates expression in the page without the user gesture that puppeteer's evaluate
// grants, which would let the page go full screen without any key or click.
export async function watch(page, expression) {
  if (overBidi(page)) return watchOverBidi(page, expression);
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
  let shot;
  if (overBidi(page)) {
    const box = await watch(page, `(() => { const r = document.querySelector('${selector}').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
    shot = await screenshotOverBidi(page, box);
  } else {
    shot = await (await page.$(selector)).screenshot({ type: 'png' });
  }
  const png = PNG.sync.read(shot);
  return {
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = (Math.round(y) * png.width + Math.round(x)) * 4;
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}
