// Headless Firefox ESR for the web tests, driven over WebDriver BiDi: the system's own
// browser, on a private Xvfb (headless Firefox makes WebGL contexts only with an X
// display), kept off every network but the loopback; and how to read the page without
// the user activation that puppeteer's own evaluate grants.
import { spawn } from 'node:child_process';

import puppeteer from 'puppeteer-core';

import { findOnPath } from './browser.mjs';

// FIREFOX names the browser; else the first firefox-esr or firefox on PATH. Null where
// there is none.
export function findFirefox() {
  return process.env.FIREFOX || findOnPath(['firefox-esr', 'firefox']);
}

// Every name goes through a proxy that is not there, and no name is looked up: only
// addresses on the loopback, which Firefox never sends to a proxy, are reached.
const offlinePrefs = {
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': 9,
  'network.proxy.ssl': '127.0.0.1',
  'network.proxy.ssl_port': 9,
  'network.proxy.share_proxy_settings': true,
  'network.proxy.allow_hijacking_localhost': false,
  'network.dns.disabled': true,
  'network.trr.mode': 5,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'dom.push.connection.enabled': false,
  'toolkit.telemetry.enabled': false,
  'app.update.enabled': false,
  'extensions.blocklist.enabled': false,
};

// An X server of its own, on a display number it picks itself: resolves with its name
// and a stop().
function startXvfb(width, height) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((done, fail) => {
    let said = '';
    server.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (said.endsWith('\n')) done({ display: `:${said.trim()}`, stop: () => server.kill() });
    });
    server.once('error', fail);
    server.once('exit', (code) => fail(new Error(`Xvfb ended (${code}) before it had a display`)));
  });
}

// A headless browser with a fresh profile (puppeteer's), its window windowSize and its
// screen screenSize; close() stops the X server too. Its pages are to be opened with
// browser.newPage(): the tab it starts with does not have the focus, and Firefox refuses
// full screen to a tab without it.
export async function launchFirefox(executablePath, { windowSize, screenSize, extraPrefs = {} }) {
  const xvfb = await startXvfb(screenSize.width, screenSize.height);
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', executablePath, headless: true,
      defaultViewport: null,
      args: [`--width=${windowSize.width}`, `--height=${windowSize.height}`],
      extraPrefsFirefox: { ...offlinePrefs, ...extraPrefs },
      env: {
        ...process.env, DISPLAY: xvfb.display,
        MOZ_HEADLESS_WIDTH: String(screenSize.width), MOZ_HEADLESS_HEIGHT: String(screenSize.height),
      },
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
      await close();
      xvfb.stop();
    };
    return browser;
  } catch (error) {
    xvfb.stop();
    throw error;
  }
}

// Evaluates expression (a script: its last statement's value) in the page as a BiDi
// script.evaluate that grants no user activation, returning what JSON carries of it.
// puppeteer has no public call for that, so this goes through its BiDi realm and
// browsing context, which the lock file pins.
export async function watchOverBidi(page, expression) {
  const realm = page.mainFrame().mainRealm().realm;
  const asJson = `(async () => JSON.stringify({ value: await (0, eval)(${JSON.stringify(expression)}) }))()`;
  const reply = await realm.evaluate(asJson, true, { userActivation: false, resultOwnership: 'none' });
  if (reply.type === 'exception') throw new Error(`${expression}: ${reply.exceptionDetails.text}`);
  return JSON.parse(reply.result.value).value;
}

// The page's pixels in its viewport's box (x, y, width, height) as PNG, taken without
// scrolling or evaluating anything in the page.
export async function screenshotOverBidi(page, box) {
  const data = await page.mainFrame().browsingContext.captureScreenshot({
    origin: 'viewport', format: { type: 'image/png' }, clip: { type: 'box', ...box },
  });
  return Buffer.from(data, 'base64');
}
