// How long the page takes to read the sample pictures and a large dropped one, as its
// ?info line tells it (the reading's own time, the frames' left out), for one or more
// web builds side by side in interleaved repetitions, so that a machine busier for a
// while weighs on each alike; with each build's WebAssembly and script bytes, plain and
// gzipped.
// `node decode.mjs BUILD...`; TUMBLE_BROWSER=firefox for Firefox ESR (default chromium).
import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { engines, waitUntil, watch } from '../../tests/web/browser.mjs';
import { serveFolder } from '../../scripts/web/serve.mjs';

const builds = process.argv.slice(2);
if (builds.length === 0) builds.push('build-web');
const engine = engines[process.env.TUMBLE_BROWSER || 'chromium'];
const repetitions = 15;
const size = { width: 1280, height: 1024 };

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const statusText = 'document.getElementById("status").textContent';

// A large colour picture, 24-bit, made in the page and dropped on it: averaged down to
// the texture, the reading's longest path.
const largeSide = 4096;
const dropLarge = `(() => {
  const side = ${largeSide}, rowBytes = side * 3, file = new Uint8Array(54 + rowBytes * side);
  const view = new DataView(file.buffer);
  file.set([66, 77]);
  view.setUint32(2, file.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, side, true);
  view.setInt32(22, side, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  for (let i = 54; i < file.length; i++) file[i] = (i * 7) & 255;
  const files = new DataTransfer();
  files.items.add(new File([file], 'large.bmp', { type: 'image/bmp' }));
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  return true;
})()`;

function readingTimes(line) {
  return [...line.matchAll(/read in (\d+\.\d) ms/g)].map((match) => Number(match[1]));
}

// The colour and the opacity picture's reading times, in ms, from a fresh page, and
// the large colour picture's.
async function readTimes(browser, url) {
  const page = await browser.newPage();
  try {
    await page.goto(`${url}?info`);
    await waitUntil(page, `${statusText}.includes('alpha:')`, 60000);
    const line = await watch(page, statusText);
    const times = readingTimes(line);
    if (times.length !== 2) throw new Error(`no reading times in: ${line}`);
    await watch(page, dropLarge);
    await waitUntil(page, `${statusText}.includes('colour: 1024.bmp: ${largeSide}x${largeSide}')` +
      ` && ${statusText}.includes('alpha:')`, 60000);
    return [...times, readingTimes(await watch(page, statusText))[0]];
  } finally {
    await page.close();
  }
}

const servers = await Promise.all(builds.map((build) => serveFolder(join(build, 'site'))));
const browser = await engine.launch(engine.find(), { windowSize: size, screenSize: size });
const seen = builds.map(() => ({ color: [], alpha: [], large: [] }));
try {
  for (let i = 0; i < repetitions; i++) {
    for (const [b, server] of servers.entries()) {
      const [color, alpha, large] = await readTimes(browser, `http://127.0.0.1:${server.address().port}/`);
      seen[b].color.push(color);
      seen[b].alpha.push(alpha);
      seen[b].large.push(large);
    }
  }
} finally {
  await browser.close();
  for (const server of servers) server.close();
}

for (const [b, build] of builds.entries()) {
  const bytes = (name) => {
    const file = readFileSync(join(build, 'site', name));
    return `${file.length} (${gzipSync(file, { level: 9 }).length} gzipped)`;
  };
  console.log(`${basename(build)}: 1024.bmp read in ${median(seen[b].color).toFixed(1)} ms, ` +
    `1024a.bmp in ${median(seen[b].alpha).toFixed(1)} ms, a dropped ${largeSide}x${largeSide} one in ` +
    `${median(seen[b].large).toFixed(1)} ms (medians of ${repetitions}); ` +
    `tumble.wasm ${bytes('tumble.wasm')} bytes, tumble.js ${bytes('tumble.js')}`);
}
