// The web build in a headless browser, as a user meets it: the page folder served over
// the loopback by a plain static server, its canvas probed at pinned times, keys and a
// click for full screen, pictures dropped on it (one while memory runs out), and Esc to
// stop it; and without WebGL.
//
// TUMBLE_WEB_BUILD is the web build's folder; TUMBLE_BROWSER the engine, chromium (the
// default) or firefox, and CHROMIUM or FIREFOX may name its browser. Exits 77, skipped,
// where there is no browser or the packages are not installed (npm ci here).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

function skip(why) {
  console.log(`SKIPPED: ${why}`);
  process.exit(77);
}

const build = process.env.TUMBLE_WEB_BUILD ?? skip('TUMBLE_WEB_BUILD names no web build');
const browserSupport = await import('./browser.mjs').catch(() =>
  skip('the test\'s packages are not installed: run `npm ci` in tests/web'));
const { engines, pixelsOf, waitUntil, watch } = browserSupport;
const { serveFolder } = await import('../../scripts/web/serve.mjs');
const { servePlainly } = await import('./plain_host.mjs');
const { describeWithoutWebGL } = await import('./no_webgl.mjs');
const engineName = process.env.TUMBLE_BROWSER || 'chromium';
const engine = engines[engineName] ?? skip(`TUMBLE_BROWSER is ${engineName}: chromium or firefox`);
const browserPath = engine.find() ?? skip(engine.missing);

// A window smaller than its screen, so that full screen is seen to change the canvas.
const screenSize = { width: 1280, height: 1024 };
const windowSize = { width: 640, height: 480 };

const grey = [128, 128, 128];  // the clear colour, 0.5
// A few steps of an 8-bit channel: linear filtering and the blend's rounding.
const tolerance = 3;

// A 24-bit bottom-up BMP as the project's writer makes them, read only as far as the
// sample pictures need: the colour of texel (x, y), counted from the bottom-left.
function readBmp24(file) {
  const bytes = readFileSync(file);
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  return (x, y) => {
    const i = offset + y * rowBytes + x * 3;
    return [bytes[i + 2], bytes[i + 1], bytes[i]];
  };
}

// One colour all over, as a dropped file.
function uniformBmp24(width, height, [r, g, b]) {
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const file = Buffer.alloc(54 + rowBytes * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) file.set([b, g, r], 54 + y * rowBytes + x * 3);
  return file;
}

function near(seen, expected) {
  return seen.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
}

// Where scene point (x, y) (the shorter side spans -1..1) lands on a canvas, from the top.
function canvasPoint(canvas, x, y) {
  const half = Math.min(canvas.width, canvas.height) / 2;
  return [canvas.width / 2 + x * half, canvas.height / 2 - y * half];
}

let browser;
let plainHost;
let pinnedServer;
const pageErrors = [];

// The page from its folder as a host serves it; the page with the pinned clock, which
// only tests have, by our server from the build.
const pinnedPage = 'tumble_pinned_clock';
const pinnedFiles = ['html', 'js', 'wasm', 'data'].map((suffix) => `${pinnedPage}.${suffix}`);
const pageUrl = () => plainHost.url;
const pinnedUrl = () => `http://127.0.0.1:${pinnedServer.address().port}/`;

before(async () => {
  plainHost = await servePlainly(join(build, 'site'));
  pinnedServer = await serveFolder(build, { files: pinnedFiles });
  browser = await engine.launch(browserPath, { windowSize, screenSize });
});

after(async () => {
  await browser?.close();
  plainHost?.stop();
  pinnedServer?.close();
});

// Opens a page and counts the frames its loop draws.
async function openPage(url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push({ url, message: error.message, stack: error.stack ?? '' }));
  page.tumbleResponse = await page.goto(url);
  await waitUntil(page, 'typeof Module === "object" && Module.calledRun === true');
  await watch(page, 'window.framesDrawn = 0; Module.postMainLoop = () => framesDrawn++; true');
  await framesLater(page, 2);
  return page;
}

async function framesLater(page, count) {
  const now = await watch(page, 'framesDrawn');
  await waitUntil(page, `framesDrawn >= ${now + count}`);
}

const canvasState = `({
  fullScreen: document.fullscreenElement === Module.canvas,
  width: Module.canvas.width, height: Module.canvas.height,
  boxWidth: Module.canvas.clientWidth, boxHeight: Module.canvas.clientHeight,
  viewport: Array.from(Module.ctx.getParameter(Module.ctx.VIEWPORT)),
})`;

// Through the page's own drop handler, as the browser hands it a dragged file.
async function drop(page, name, bytes) {
  await watch(page, `(() => {
    const bytes = Uint8Array.from(atob('${bytes.toString('base64')}'), (c) => c.charCodeAt(0));
    const files = new DataTransfer();
    files.items.add(new File([bytes], '${name}', { type: 'image/bmp' }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    return true;
  })()`);
  await waitUntil(page, `(() => { try { return Module.FS.stat('/${name === '1024a.bmp' ? name : '1024.bmp'}').size === ${bytes.length}; } catch { return false; } })()`);
  await framesLater(page, 3);
}

// The share of the canvas's pixels that are one of these colours.
async function shareOf(page, ...colors) {
  const canvas = await pixelsOf(page, '#canvas');
  let matching = 0;
  let all = 0;
  for (let y = 1; y < canvas.height; y += 3)
    for (let x = 1; x < canvas.width; x += 3, all++) if (colors.some((c) => near(canvas.at(x, y), c))) matching++;
  return matching / all;
}

describe('the picture at pinned times', () => {
  const color = readBmp24(join(build, '1024.bmp'));
  const alpha = readBmp24(join(build, '1024a.bmp'));
  // Texels of the sample pair (from the bottom-left of 1024x1024) where it is even all
  // around, each as colour blended over the grey by its opacity.
  const texels = [
    ['red patch', 51, 51], ['green patch', 973, 51], ['blue patch', 51, 973],
    ['white patch', 973, 973], ['middle arm of the F', 460, 540], ['gradient', 768, 300],
    ['left hole', 192, 540], ['lower half-transparent band', 768, 192],
  ];
  const expected = (x, y) => {
    const a = alpha(x, y)[0] / 255;
    return color(x, y).map((c, i) => c * a + grey[i] * (1 - a));
  };
  // At 0 ms the third square faces the viewer, its quarter turn in the plane putting the
  // picture's bottom along the right; at 7200 ms (120 degrees about the diagonal, which
  // takes x to y, y to z and z to x) the second one does, seen from behind: mirrored
  // about the diagonal. The other two stand edge-on, along x = 0 and y = 0, which the
  // probes keep clear of.
  const times = [
    { ms: 0, place: (s, t) => [1 - 2 * t, 2 * s - 1] },
    { ms: 7200, place: (s, t) => [2 * t - 1, 2 * s - 1] },
  ];
  let page;
  before(async () => { page = await openPage(pinnedUrl()); });
  after(async () => { await page.close(); });

  for (const { ms, place } of times) {
    test(`${ms} ms: grey corners and the picture at the centre`, async () => {
      await watch(page, `Module.pinnedMilliseconds = ${ms}`);
      await framesLater(page, 2);
      const canvas = await pixelsOf(page, '#canvas');
      const misses = [];
      const corners = [[4, 4], [canvas.width - 5, 4], [4, canvas.height - 5], [canvas.width - 5, canvas.height - 5]];
      for (const [x, y] of corners)
        if (!near(canvas.at(x, y), grey)) misses.push(`corner (${x}, ${y}) is ${canvas.at(x, y)}`);
      for (const [what, tx, ty] of texels) {
        const [x, y] = canvasPoint(canvas, ...place((tx + 0.5) / 1024, (ty + 0.5) / 1024));
        const want = expected(tx, ty).map(Math.round);
        const seen = canvas.at(x, y);
        if (!near(seen, want)) misses.push(`${what} at (${Math.round(x)}, ${Math.round(y)}): ${seen}, expected ${want}`);
      }
      assert.deepEqual(misses, [], `on a ${canvas.width}x${canvas.height} canvas`);
    });
  }
});

// ?info: the program's --info in the status line, the samples' facts, and again for a drop.
describe('the page with ?info', () => {
  let page;
  before(async () => { page = await openPage(`${pageUrl()}?info`); });
  after(async () => { await page.close(); });
  const statusText = 'document.getElementById("status").textContent';

  test('shows the GL, the screen, the texture and each picture in its line', async () => {
    await waitUntil(page, `${statusText}.includes('alpha:')`);
    const parts = (await watch(page, statusText)).split(' · ');
    const screen = await watch(page, '`${screen.width}x${screen.height}`');
    assert.deepEqual(parts.map((part) => part.split(':')[0]),
      ['GL renderer', 'GL version', 'GL vendor', 'screen', 'texture', 'colour', 'alpha'], parts.join('\n'));
    assert.match(parts[1], /^GL version: (OpenGL|WebGL) /);
    assert.equal(parts[3], `screen: ${screen}`);
    assert.match(parts[5], /^colour: 1024\.bmp: 1024x1024, 24-bit uncompressed, (as it is|averaged down), read in \d+\.\d ms$/);
    assert.match(parts[6], /^alpha: 1024a\.bmp: 1024x1024, \d+-bit \w[\w ]*, (as it is|averaged down), read in \d+\.\d ms$/);
  });

  test('a dropped picture is told anew', async () => {
    const file = uniformBmp24(64, 48, [10, 200, 30]);
    await watch(page, `(() => {
      const bytes = Uint8Array.from(atob('${file.toString('base64')}'), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'mine.bmp', { type: 'image/bmp' }));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return true;
    })()`);
    await waitUntil(page, `${statusText}.includes('colour: 1024.bmp: 64x48')`);
    assert.match(await watch(page, statusText), /texture: 64x48|texture: 64x32/);
  });
});

describe('the page', () => {
  let page;
  before(async () => { page = await openPage(pageUrl()); });
  after(async () => { await page.close(); });

  test('runs from a plain static server, with no cross-origin isolation', async () => {
    assert.match(page.tumbleResponse.headers().server ?? '', /Python/);
    assert.equal(await watch(page, 'crossOriginIsolated'), false);
  });

  test('starts in the page: the browser refuses full screen that no user asked for', async () => {
    const state = await watch(page, canvasState);
    assert.equal(state.fullScreen, false);
    assert.deepEqual([state.width, state.height], [state.boxWidth, state.boxHeight]);
    assert.deepEqual(state.viewport, [0, 0, state.width, state.height]);
  });

  test('turns with the wall clock', async () => {
    const before = await pixelsOf(page, '#canvas');
    const start = await watch(page, 'performance.now()');
    await framesLater(page, 10);
    await waitUntil(page, `performance.now() > ${start + 500}`);
    const later = await pixelsOf(page, '#canvas');
    let changed = 0;
    for (let y = 4; y < before.height; y += 8)
      for (let x = 4; x < before.width; x += 8) if (!near(before.at(x, y), later.at(x, y))) changed++;
    assert.ok(changed > 50, `only ${changed} probes changed in half a second`);
  });

  test('F11 enters full screen, the canvas takes the screen; Esc leaves it', async () => {
    await page.keyboard.press('F11');
    await waitUntil(page, `(() => { const s = ${canvasState}; return s.fullScreen &&
      s.width === ${screenSize.width} && s.height === ${screenSize.height}; })()`);
    await framesLater(page, 2);
    assert.deepEqual((await watch(page, canvasState)).viewport, [0, 0, screenSize.width, screenSize.height]);

    await page.keyboard.press('Escape');
    await waitUntil(page, `(() => { const s = ${canvasState}; return !s.fullScreen &&
      s.width === s.boxWidth && s.height === s.boxHeight && s.width < ${screenSize.width}; })()`);
    await framesLater(page, 2);
    const state = await watch(page, canvasState);
    assert.deepEqual(state.viewport, [0, 0, state.width, state.height]);
    assert.equal(await watch(page, 'document.body.dataset.exitStatus'), undefined, 'Esc in full screen stopped it');
  });

  test('a click enters full screen, and F11 goes by what the browser says: it leaves', async () => {
    await page.click('#canvas');
    await waitUntil(page, `${canvasState}.width === ${screenSize.width}`);
    await page.keyboard.press('F11');
    await waitUntil(page, `(() => { const s = ${canvasState}; return !s.fullScreen && s.width === s.boxWidth; })()`);
  });

  test('dropped pictures show: a colour picture, then an opacity, then a broken file', async () => {
    const green = [10, 200, 30];
    // 48 is no power of two: WebGL 1 would draw such a texture black, so it is averaged
    // down to one; any name but 1024a.bmp is the colour picture.
    await drop(page, 'my picture.bmp', uniformBmp24(64, 48, green));
    const canvas = await pixelsOf(page, '#canvas');
    // The origin lies in all three squares, whatever the angle.
    assert.ok(near(canvas.at(...canvasPoint(canvas, 0, 0)), green), `centre is ${canvas.at(...canvasPoint(canvas, 0, 0))}`);
    assert.ok((await shareOf(page, green, grey)) > 0.97, 'the squares are not all the dropped colour');
    assert.ok((await shareOf(page, green)) > 0.2, 'the squares hardly show');

    await drop(page, '1024a.bmp', uniformBmp24(64, 48, [0, 255, 255]));  // red 0: see-through
    assert.ok((await shareOf(page, grey)) > 0.99, 'a see-through picture still shows');

    await drop(page, '1024.bmp', Buffer.from('BM not a bitmap'));
    assert.match(await watch(page, 'document.getElementById("status").textContent'), /^tumble: 1024\.bmp: /);
    assert.ok((await shareOf(page, [255, 255, 255], grey)) > 0.97, 'no white squares after a broken picture');
    assert.ok((await shareOf(page, [255, 255, 255])) > 0.2, 'the white squares hardly show');
  });

  // 32768x32768 in a few bytes of RLE: 4 GiB as RGBA, past what 32 bits can count. The
  // texture is scaled down to what the screen can show, never a wrapped size.
  test('a dropped picture too large for 32-bit sizes shows, scaled', async () => {
    const file = Buffer.alloc(14 + 40 + 8 + 2);
    file.write('BM', 0, 'latin1');
    file.writeUInt32LE(file.length, 2);
    file.writeUInt32LE(14 + 40 + 8, 10);
    file.writeUInt32LE(40, 14);
    file.writeInt32LE(32768, 18);
    file.writeInt32LE(32768, 22);
    file.writeUInt16LE(1, 26);
    file.writeUInt16LE(8, 28);
    file.writeUInt32LE(1, 30);  // RLE8
    file.writeUInt32LE(2, 46);  // two colours: black, and one never used
    file.set([0x00, 0x01], 14 + 40 + 8);  // end of bitmap at once: every row black
    await drop(page, '1024a.bmp', uniformBmp24(64, 48, [255, 255, 255]));  // opaque
    const framesBefore = await watch(page, 'framesDrawn');
    await drop(page, '1024.bmp', file);
    await framesLater(page, 30);
    assert.ok((await watch(page, 'framesDrawn')) > framesBefore, 'the page stopped turning');
    assert.doesNotMatch(await watch(page, 'document.getElementById("status").textContent'), /^tumble: 1024\.bmp: /);
    const black = [0, 0, 0];
    assert.ok((await shareOf(page, black, grey)) > 0.97, 'the squares are not the dropped picture\'s black');
    assert.ok((await shareOf(page, black)) > 0.2, 'the black squares hardly show');
  });

  test('Esc out of full screen stops the loop, and the page reports status 0', async () => {
    await page.keyboard.press('Escape');
    await waitUntil(page, 'document.body.dataset.exitStatus !== undefined');
    assert.equal(await watch(page, 'document.body.dataset.exitStatus'), '0');
    assert.match(await watch(page, 'document.getElementById("status").textContent'), /Stopped \(exit status 0\)/);
    const frames = await watch(page, 'framesDrawn');
    await watch(page, 'new Promise((done) => { let n = 10; const step = () => (--n ? requestAnimationFrame(step) : done(true)); requestAnimationFrame(step); })');
    assert.equal(await watch(page, 'framesDrawn'), frames, 'frames still drawn after the end');
  });
});

// Memory that runs out while a dropped picture is read, in the page with memory it can
// refuse: no texture, the white squares and the one line, and the page turns on; with
// memory back, the next drop shows.
describe('the page when memory runs out', () => {
  let page;
  before(async () => { page = await openPage(pinnedUrl()); });
  after(async () => { await page.close(); });
  const statusText = 'document.getElementById("status").textContent';
  const green = [10, 200, 30];
  const white = [255, 255, 255];
  // 256 pixels wide, each strip of the texture is 256 of its rows, 256 KiB, asked for as
  // the rows come: more than the page is let have at once, while the reading's smaller
  // records are had as ever.
  const picture = uniformBmp24(256, 256, green);
  const refusedBytes = 128 * 1024;

  test('while reading a dropped picture: white squares, "out of memory" in the line, and the page goes on', async () => {
    await drop(page, '1024a.bmp', uniformBmp24(64, 48, white));  // opaque
    // The program's lines, as the page hands them to the console.
    await watch(page, `(() => {
      window.programLines = [];
      const print = console.error;
      console.error = (...parts) => { programLines.push(parts.join(' ')); print(...parts); };
      Module.refusedBytes = ${refusedBytes};
      return true;
    })()`);
    await drop(page, '1024.bmp', picture);
    await waitUntil(page, `${statusText}.startsWith('tumble: ')`);
    assert.equal(await watch(page, statusText), 'tumble: 1024.bmp: out of memory');
    await framesLater(page, 10);
    assert.equal(await watch(page, 'document.body.dataset.exitStatus'), undefined, 'the page stopped');
    assert.deepEqual(await watch(page, 'programLines.filter((line) => line.startsWith("tumble: "))'),
      ['tumble: 1024.bmp: out of memory']);
    assert.ok((await shareOf(page, white, grey)) > 0.97, 'the squares are not white');
    assert.ok((await shareOf(page, white)) > 0.2, 'the white squares hardly show');

    await watch(page, 'Module.refusedBytes = 0');
    await drop(page, 'again.bmp', picture);
    await waitUntil(page, `!${statusText}.startsWith('tumble: ')`);
    await framesLater(page, 3);
    const canvas = await pixelsOf(page, '#canvas');
    assert.ok(near(canvas.at(...canvasPoint(canvas, 0, 0)), green), `centre is ${canvas.at(...canvasPoint(canvas, 0, 0))}`);
    assert.deepEqual(await watch(page, 'programLines.filter((line) => line.startsWith("tumble: "))'),
      ['tumble: 1024.bmp: out of memory']);
  });
});

describeWithoutWebGL(() => engine.launch(browserPath, { windowSize, screenSize, webgl: false }),
  () => pageUrl());

test('no script errors but the runtime\'s own exit', () => {
  // The runtime ends the program by throwing its ExitStatus out of the key handler;
  // Firefox names it only as an object thrown from procExit.
  const exit = ({ message, stack }) => /ExitStatus/.test(message) ||
    (message === 'uncaught exception: [object Object]' && /procExit/.test(stack));
  assert.deepEqual(pageErrors.filter((error) => !exit(error)).map(({ url, message }) => `${url}: ${message}`), []);
});
