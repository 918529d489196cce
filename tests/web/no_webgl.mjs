// The page in a browser that gives it no WebGL: the line under the canvas says that
// nothing can be drawn, instead of giving keys that would do nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { waitUntil, watch } from './browser.mjs';

// launch() starts the browser without WebGL; url() is the page's address.
export function describeWithoutWebGL(launch, url) {
  describe('without WebGL', () => {
    let browser;
    before(async () => { browser = await launch(); });
    after(async () => { await browser?.close(); });

    test('the status line says nothing can be drawn, and gives no keys', async () => {
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(url());
      await waitUntil(page, 'typeof Module === "object" && Module.calledRun === true');
      const status = await watch(page, 'document.getElementById("status").textContent');
      assert.match(status, /^This browser gives the page no WebGL, so nothing can be drawn/);
      assert.doesNotMatch(status, /F11/);
      console.log(`without WebGL: "${status}"; script errors: ${JSON.stringify(errors)}`);
    });
  });
}
