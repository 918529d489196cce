// The page's server (scripts/web/serve.mjs) as a hostile client meets it: the real
// server, started as scripts/web/serve starts it, on a copy of the page folder with
// traps beside the page, answers a table of bad requests; after each one it still
// serves the page. Then its timeouts, with short ones.
//
// TUMBLE_WEB_BUILD is the web build's folder (its site/ is copied). Exits 77, skipped,
// where there is none.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { pageFiles, serveFolder } from '../../scripts/web/serve.mjs';

const build = process.env.TUMBLE_WEB_BUILD;
if (!build) {
  console.log('SKIPPED: TUMBLE_WEB_BUILD names no web build');
  process.exit(77);
}
const serveScript = join(dirname(fileURLToPath(import.meta.url)), '../../scripts/web/serve.mjs');
const site = join(build, 'site');
const page = readFileSync(join(site, 'index.html'));

// Root reads any file whatever its mode, so as root the server runs as nobody, for whom
// a file of mode 000 is unreadable as for any user.
const asRoot = process.getuid() === 0;
const serverUser = asRoot ? { uid: 65534, gid: 65534 } : {};

// The page's files, and beside them what a build folder may hold and links out of it.
const folder = mkdtempSync(join(tmpdir(), 'tumble-serve-'));
chmodSync(folder, 0o755);
for (const name of pageFiles) copyFileSync(join(site, name), join(folder, name));
copyFileSync(join(build, 'CMakeCache.txt'), join(folder, 'CMakeCache.txt'));
symlinkSync('/etc', join(folder, 'etc-link'));

// One raw request, as bytes on the wire; resolves with the status (0 where the server
// closed without answering) and the body's length once the server closes. halfClose
// ends the client's side too, as a client does that gives up.
function rawRequest(port, text, halfClose = false) {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', fail);
    socket.on('close', () => {
      const reply = Buffer.concat(chunks);
      const headEnd = reply.indexOf('\r\n\r\n');
      const status = Number(/^HTTP\/1\.1 (\d{3})/.exec(reply.toString('latin1'))?.[1] ?? 0);
      done({ status, bodyBytes: headEnd < 0 ? 0 : reply.length - headEnd - 4 });
    });
    if (halfClose) socket.end(text);
    else socket.write(text);
  });
}

const get = (port, target, method = 'GET') =>
  rawRequest(port, `${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);

// The server started as scripts/web/serve starts it, on any free port.
function startServer() {
  const server = spawn(process.execPath, [serveScript, folder, '0'], { ...serverUser, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, fail) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /127\.0\.0\.1:(\d+)\//.exec(said)?.[1];
      if (port) done({ process: server, port: Number(port) });
    });
    server.once('exit', (code) => fail(new Error(`the server ended (${code}) before it listened: ${said}`)));
  });
}

describe('hostile requests, each followed by the page', () => {
  let server;
  before(async () => { server = await startServer(); });
  after(() => {
    server?.process.kill();
    rmSync(folder, { recursive: true, force: true });
  });

  // Each row: what is sent (a target, or raw bytes), what is done to the folder first,
  // and the status that must come back. Malformed % escapes and broken UTF-8 are 400.
  const rows = [
    ...['/%', '/%zz', '/%ff', '/a%', '/%c0%ae', '/%e2%82', '/tumble.js%'].map((target) => ({ target, status: 400 })),
    { what: 'a link out of the folder', target: '/etc-link/passwd', status: 404 },
    { target: '/etc-link/shadow', status: 404 },
    { what: 'a build file beside the page', target: '/CMakeCache.txt', status: 404 },
    { what: 'one of the page\'s names, linked out of the folder', target: '/tumble.png', status: 404,
      before: () => { unlinkSync(join(folder, 'tumble.png')); symlinkSync('/etc/passwd', join(folder, 'tumble.png')); } },
    { what: 'one of the page\'s names, linked inside it', target: '/tumble.png', status: 200,
      before: () => { unlinkSync(join(folder, 'tumble.png')); symlinkSync('index.html', join(folder, 'tumble.png')); } },
    { what: 'a file removed since the last request', target: '/tumble.wasm', status: 404,
      before: () => unlinkSync(join(folder, 'tumble.wasm')) },
    { what: 'a file the server may not read', target: '/tumble.data', status: 500,
      before: () => chmodSync(join(folder, 'tumble.data'), 0o000) },
    { what: 'a folder in a file\'s place', target: '/tumble.js', status: 404,
      before: () => { unlinkSync(join(folder, 'tumble.js')); mkdirSync(join(folder, 'tumble.js')); } },
    { what: 'an unknown method', raw: 'BREW / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', status: 400 },
    { what: 'a method that changes things', target: '/', method: 'DELETE', status: 405 },
    { what: 'a URL longer than the headers may be', target: `/${'a'.repeat(20000)}`, status: 431 },
    { what: 'a long URL within them', target: `/${'a'.repeat(8000)}`, status: 404 },
    ...['/../CMakeCache.txt', '/%2e%2e%2fCMakeCache.txt', '/..%5cCMakeCache.txt', '//etc/passwd',
      '/index.html%00', '/%2fetc%2fpasswd'].map((target) => ({ target, status: 404 })),
    { what: 'the absolute form', target: 'http://127.0.0.1/index.html', status: 400 },
    { target: '*', method: 'OPTIONS', status: 400 },
    { what: 'no request line at all', raw: '\r\n\r\n\x00\x01\x02 garbage\r\n\r\n', status: 400 },
    { what: 'a request cut off in its headers', raw: 'GET / HTTP/1.1\r\nHost: 127', halfClose: true, status: 400 },
    { what: 'the page asked for by HEAD', target: '/', method: 'HEAD', status: 200, bodyBytes: 0 },
  ];

  for (const row of rows) {
    const shown = row.raw ? JSON.stringify(row.raw.slice(0, 40)) : `${row.method ?? 'GET'} ${row.target.slice(0, 40)}`;
    test(`${row.what ? `${row.what}: ` : ''}${shown} is ${row.status || 'dropped'}, and the page still comes`,
      async () => {
        row.before?.();
        const reply = row.raw ? await rawRequest(server.port, row.raw, row.halfClose) : await get(server.port, row.target, row.method);
        assert.equal(reply.status, row.status);
        if (row.bodyBytes !== undefined) assert.equal(reply.bodyBytes, row.bodyBytes);
        const next = await get(server.port, '/');
        assert.deepEqual(next, { status: 200, bodyBytes: page.length });
        assert.equal(server.process.exitCode, null, 'the server ended');
      });
  }

  test('files removed while many ask for them: each answer whole or 404, and the server stays', async () => {
    const racing = join(folder, 'index.html');
    const answers = [];
    for (let round = 0; round < 20; round++) {
      writeFileSync(racing, page);
      const asked = Array.from({ length: 10 }, () => get(server.port, '/index.html'));
      unlinkSync(racing);
      answers.push(...(await Promise.all(asked)));
    }
    writeFileSync(racing, page);
    const odd = answers.filter(({ status, bodyBytes }) =>
      !(status === 200 && bodyBytes === page.length) && !(status === 404 && bodyBytes === 0));
    assert.deepEqual(odd, []);
    assert.deepEqual(await get(server.port, '/'), { status: 200, bodyBytes: page.length });
  });

  test('many at once get the packed pictures whole, while a client that reads nothing waits', async () => {
    chmodSync(join(folder, 'tumble.data'), 0o644);
    const size = readFileSync(join(folder, 'tumble.data')).length;
    const stalled = connect(server.port, '127.0.0.1');
    stalled.on('error', () => {});
    stalled.write('GET /tumble.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
    stalled.pause();
    const answers = await Promise.all(Array.from({ length: 50 }, () => get(server.port, '/tumble.data')));
    stalled.destroy();
    assert.deepEqual(answers.filter((reply) => reply.status !== 200 || reply.bodyBytes !== size), []);
  });

  test('a file cut short while it is sent: the answer is cut, never left waiting, and the server stays', async () => {
    const file = join(folder, 'tumble.wasm');
    const size = 64 << 20;  // far more than the loopback holds in flight
    writeFileSync(file, Buffer.alloc(size));
    const asked = Date.now();
    const received = await new Promise((done) => {
      const socket = connect(server.port, '127.0.0.1');
      let bytes = 0;
      socket.on('data', (chunk) => {
        if (bytes === 0) writeFileSync(file, 'cut');
        bytes += chunk.length;
      });
      socket.on('error', () => {});
      socket.on('close', () => done(bytes));
      socket.write('GET /tumble.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
    });
    assert.ok(received < size, `${received} bytes of ${size}`);
    // Cut at once, not left for the 5 s a kept-alive connection waits for its next request.
    assert.ok(Date.now() - asked < 3000, 'the short answer was left open');
    assert.deepEqual(await get(server.port, '/'), { status: 200, bodyBytes: page.length });
  });

  test('only on 127.0.0.1: [::1] refuses', async () => {
    const refused = (host) => new Promise((done) => {
      const socket = connect(server.port, host);
      socket.on('connect', () => { socket.destroy(); done(false); });
      socket.on('error', () => done(true));
    });
    assert.equal(await refused('::1'), true);
  });
});

describe('timeouts', () => {
  // Short ones, so that the test does not wait the real ones out.
  const timeouts = { headersMs: 300, idleMs: 600 };
  let server;
  let port;
  before(async () => {
    server = await serveFolder(site, { timeouts });
    port = server.address().port;
  });
  after(() => server?.close());

  // Resolves with how long the server kept a connection that sent only start.
  const keptFor = (start) => new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    const opened = Date.now();
    socket.on('error', fail);
    socket.on('data', () => {});
    socket.on('close', () => done(Date.now() - opened));
    socket.write(start);
  });

  test('a client that never ends its headers, says nothing, or says nothing more is dropped', async () => {
    // A bound several times the timeouts (checked every 300 ms here), and below what
    // Node's own defaults keep a connection: 60 s for headers, 5 s when kept alive.
    const starts = ['GET / HTTP/1.1\r\nHost: 1', '', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'];
    for (const start of starts) assert.ok((await keptFor(start)) < 4000, `kept after ${JSON.stringify(start)}`);
  });
});
