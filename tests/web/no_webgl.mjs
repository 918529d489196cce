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
      page.on('pageerror', (error) => errors.push({ message: error.message, stack: error.stack ?? '' }));
      await page.goto(url());
      await waitUntil(page, 'typeof Module === "object" && Module.calledRun === true');
      const status = await watch(page, 'document.getElementById("status").textContent');
      assert.match(status, /^This browser gives the page no WebGL, so nothing can be drawn/);
      assert.doesNotMatch(status, /F11/);
      // The program stops at once, by the runtime's exit (thrown as its ExitStatus, or in
      // Firefox as an object from procExit); nothing else may throw.
      await waitUntil(page, 'document.body.dataset.exitStatus === "1"');
      const exit = ({ message, stack }) => /ExitStatus/.test(message) ||
        (message === 'uncaught exception: [object Object]' && /procExit/.test(stack));
      assert.deepEqual(errors.filter((error) => !exit(error)), []);
      assert.match(await watch(page, 'document.getElementById("status").textContent'),
                   /^This browser gives the page no WebGL/);
    });
  });
}
