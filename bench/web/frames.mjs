// The web frame's figures: frames the page draws a second at 1280x1024 in headless
// Chromium against a hand-written WebGL 1 page drawing the same scene and against a
// clear-and-present page, in the same run, in interleaved repetitions: each ratio the
// median of the repetitions' own ratios, so that a machine busier for a while weighs on
// both sides of it alike; and the bytes the page loads. `node frames.mjs BUILD`.
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { findChromium, launchChromium, waitUntil, watch } from '../../tests/web/browser.mjs';
import { serveFolder } from '../../scripts/web/serve.mjs';

const build = process.argv[2] ?? 'build-web';
const here = dirname(fileURLToPath(import.meta.url));
const repetitions = 9;
const measureMs = 1500;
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

async function openPage(page, url, ready = 'true') {
  await page.setViewport({ width, height });
  await page.goto(url);
  await waitUntil(page, ready);
}

// The hand-written pages beside the program's own pictures, in a folder of their own.
const pages = mkdtempSync(join(tmpdir(), 'tumble-bench-web-'));
const pagesFiles = ['same_scene.html', 'empty.html', '1024.bmp', '1024a.bmp'];
for (const name of pagesFiles) copyFileSync(join(name.endsWith('.bmp') ? build : here, name), join(pages, name));

const programServer = await serveFolder(join(build, 'site'));
const pagesServer = await serveFolder(pages, { files: pagesFiles });
const browser = await launchChromium(findChromium(), ['--disable-gpu-vsync', '--disable-frame-rate-limit']);
const page = (await browser.pages())[0];
const pagesUrl = `http://127.0.0.1:${pagesServer.address().port}`;
const ours = [];
const same = [];
const floor = [];
try {
  for (let i = 0; i < repetitions; i++) {
    await openProgram(page, `http://127.0.0.1:${programServer.address().port}/`);
    ours.push(await framesPerSecond(page));
    await openPage(page, `${pagesUrl}/same_scene.html`, 'window.sceneReady === true');
    same.push(await framesPerSecond(page));
    await openPage(page, `${pagesUrl}/empty.html`);
    floor.push(await framesPerSecond(page));
  }
} finally {
  await browser.close();
  programServer.close();
  pagesServer.close();
  rmSync(pages, { recursive: true, force: true });
}

const site = join(build, 'site');
const files = ['index.html', 'tumble.js', 'tumble.wasm', 'tumble.data'];
const bytes = files.reduce((sum, f) => sum + statSync(join(site, f)).size, 0);
const gzipped = files.reduce((sum, f) => sum + gzipSync(readFileSync(join(site, f)), { level: 9 }).length, 0);
const each = files.map((f) => `${f} ${statSync(join(site, f)).size}`).join(', ');

const oursFps = median(ours);
const sameFps = median(same);
const floorFps = median(floor);
const cell = (n) => n.toFixed(n < 10 ? 2 : 0);
const sameGoal = 1.1;
// How much longer our frame takes than the other page's, repetition by repetition.
const slower = (other) => median(other.map((fps, i) => fps / ours[i]));
const sameRatio = slower(same);
console.log('| figure | measured | goal | verdict | medians |');
console.log('|---|---|---|---|---|');
console.log(`| web frame at 1280x1024 in headless Chromium, vs the same scene in hand-written WebGL 1 | ` +
  `${sameRatio.toFixed(2)}x | at most ${sameGoal}x | ` +
  `${sameRatio <= sameGoal ? 'met' : `missed by ${(sameRatio / sameGoal).toFixed(2)}x`} | ` +
  `ours ${cell(oursFps)} frames/s (${(1000 / oursFps).toFixed(2)} ms), hand-written ${cell(sameFps)} frames/s ` +
  `(${(1000 / sameFps).toFixed(2)} ms) |`);
console.log(`| web frame at 1280x1024 in headless Chromium, vs clear-and-present page | ` +
  `${slower(floor).toFixed(2)}x | - | - | ours ${cell(oursFps)} frames/s ` +
  `(${(1000 / oursFps).toFixed(2)} ms), empty ${cell(floorFps)} frames/s (${(1000 / floorFps).toFixed(2)} ms) |`);
console.log(`| web page's bytes (html, js, wasm, packed pictures) | ${(bytes / 1e6).toFixed(2)} MB | - | - | ` +
  `${(gzipped / 1e6).toFixed(2)} MB gzipped; ${each} |`);
console.log(`\nper repetition, frames/s: ours ${ours.map(cell).join(' ')}; hand-written ${same.map(cell).join(' ')}; ` +
  `empty ${floor.map(cell).join(' ')}`);
