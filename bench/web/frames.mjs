// The web frame's figures: frames the page draws a second at 1280x1024 in headless
// Chromium against a clear-and-present WebGL page in the same run, each side the median
// of interleaved repetitions; and the bytes the page loads. `node frames.mjs BUILD`.
import { readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { findChromium, launchChromium, waitUntil, watch } from '../../tests/web/browser.mjs';
import { serveFolder } from '../../scripts/web/serve.mjs';

const build = process.argv[2] ?? 'build-web';
const here = dirname(fileURLToPath(import.meta.url));
const repetitions = 5;
const measureMs = 2000;
const width = 1280;
const height = 1024;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Frames drawn a second over measureMs, after a second of warming up. The browser
// paces frames itself, vsync off, so the figure is how fast each frame can be made.
async function framesPerSecond(page) {
  await new Promise((done) => setTimeout(done, 1000));
  const [frames0, ms0] = await watch(page, '[framesDrawn, performance.now()]');
  await new Promise((done) => setTimeout(done, measureMs));
  const [frames1, ms1] = await watch(page, '[framesDrawn, performance.now()]');
  return ((frames1 - frames0) * 1000) / (ms1 - ms0);
}

async function openProgram(page, url) {
  await page.goto(url);
  await waitUntil(page, 'typeof Module === "object" && Module.calledRun === true');
  await watch(page, 'window.framesDrawn = 0; Module.postMainLoop = () => framesDrawn++; true');
  // The canvas takes the page but the line under it: the window grows by that line.
  const line = await watch(page, 'innerHeight - Module.canvas.clientHeight');
  await page.setViewport({ width, height: height + line });
  await waitUntil(page, `Module.canvas.width === ${width} && Module.canvas.height === ${height}`);
}

const programServer = await serveFolder(build);
const floorServer = await serveFolder(here);
const browser = await launchChromium(findChromium(), ['--disable-gpu-vsync', '--disable-frame-rate-limit']);
const page = (await browser.pages())[0];
const ours = [];
const floor = [];
try {
  for (let i = 0; i < repetitions; i++) {
    await openProgram(page, `http://127.0.0.1:${programServer.address().port}/tumble.html`);
    ours.push(await framesPerSecond(page));
    await page.setViewport({ width, height });
    await page.goto(`http://127.0.0.1:${floorServer.address().port}/empty.html`);
    floor.push(await framesPerSecond(page));
  }
} finally {
  await browser.close();
  programServer.close();
  floorServer.close();
}

const files = ['tumble.html', 'tumble.js', 'tumble.wasm', 'tumble.data'];
const bytes = files.reduce((sum, f) => sum + statSync(join(build, f)).size, 0);
const gzipped = files.reduce((sum, f) => sum + gzipSync(readFileSync(join(build, f)), { level: 9 }).length, 0);
const each = files.map((f) => `${f} ${statSync(join(build, f)).size}`).join(', ');

const oursFps = median(ours);
const floorFps = median(floor);
const cell = (n) => n.toFixed(n < 10 ? 2 : 0);
console.log('| figure | measured | goal | verdict | medians |');
console.log('|---|---|---|---|---|');
console.log(`| web frame at 1280x1024 in headless Chromium, vs clear-and-present page | ` +
  `${(floorFps / oursFps).toFixed(2)}x | - | - | ours ${cell(oursFps)} frames/s ` +
  `(${(1000 / oursFps).toFixed(2)} ms), empty ${cell(floorFps)} frames/s (${(1000 / floorFps).toFixed(2)} ms) |`);
console.log(`| web page's bytes (html, js, wasm, packed pictures) | ${(bytes / 1e6).toFixed(2)} MB | - | - | ` +
  `${(gzipped / 1e6).toFixed(2)} MB gzipped; ${each} |`);
console.log(`\nper repetition, frames/s: ours ${ours.map(cell).join(' ')}; empty ${floor.map(cell).join(' ')}`);
