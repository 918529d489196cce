// The page's server (scripts/web/serve.mjs) as a hostile client meets it: the real
// server, started as scripts/web/serve starts it under Debian's default limit of 1,024
// descriptors, on a copy of the page folder with traps beside the page, answers a table
// of bad requests; after each one it still serves the page. Then floods of pipelined
// requests, and its timeouts, with short ones.
//
// TUMBLE_WEB_BUILD is the web build's folder (its site/ is copied). Exits 77, skipped,
// where there is none.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync,
  truncateSync, unlinkSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, parse } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { pageFiles, serveFolder } from '../../scripts/web/serve.mjs';

const build = process.env.TUMBLE_WEB_BUILD;
if (!build) {
  console.log('SKIPPED: TUMBLE_WEB_BUILD names no web build');
  process.exit(77);
}
const site = join(build, 'site');
const page = readFileSync(join(site, 'index.html'));

// Everything the server is given lives in one folder: on tmpfs where there is one, whose
// files may be as large as 2^63-1 bytes (sparse), so that files too big to describe can
// be tried; else in the temporary folder.
const base = mkdtempSync(join(existsSync('/dev/shm') ? '/dev/shm' : tmpdir(), 'tumble-serve-'));
chmodSync(base, 0o755);
const hugeBytes = '9223372036854775807';
const hugeFiles = spawnSync('truncate', ['-s', hugeBytes, join(base, 'huge')]).status === 0;
rmSync(join(base, 'huge'), { force: true });

// Root reads any file whatever its mode, so as root the server runs as nobody, for whom
// a file of mode 000 is unreadable as for any user. Nobody must reach the server's own
// script, so it is copied beside the page (the clone may be in a folder only root enters);
// where nobody cannot reach that either, the server runs as root, and says so.
const serveScript = join(base, 'serve.mjs');
copyFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../scripts/web/serve.mjs'), serveScript);
const reachableByAll = (path) => {
  for (let dir = path; ; dir = dirname(dir)) {
    if (!(statSync(dir).mode & 0o001)) return false;
    if (dir === parse(dir).root) return true;
  }
};
const asNobody = process.getuid() === 0 && reachableByAll(base);
if (process.getuid() === 0 && !asNobody)
  console.log(`# as root, and ${base} is closed to other users: the server runs as root, and unreadable files are not tried`);
const serverUser = asNobody ? { uid: 65534, gid: 65534 } : {};
const unreadableTried = process.getuid() !== 0 || asNobody;

// The page's files, and beside them what a build folder may hold and links out of it.
const folder = join(base, 'site');
mkdirSync(folder, { mode: 0o755 });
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

// The server started as scripts/web/serve starts it, on any free port, with at most the
// 1,024 descriptors Debian gives a user.
function startServer() {
  const server = spawn('sh', ['-c', 'ulimit -n 1024 2>/dev/null; exec "$0" "$@"', process.execPath, serveScript, folder, '0'],
    { ...serverUser, cwd: base, stdio: ['ignore', 'pipe', 'inherit'] });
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

// How many descriptors the server holds, and its resident memory in MiB.
const openFds = (pid) => readdirSync(`/proc/${pid}/fd`).length;
const residentMiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'latin1'))[1]) / 1024;

// Waits, with a generous deadline, for the server to hold no more descriptors than when
// idle; resolves with the count.
async function fdsBackTo(pid, idle) {
  const deadline = Date.now() + 10000;
  while (openFds(pid) > idle && Date.now() < deadline) await new Promise((done) => setTimeout(done, 50));
  return openFds(pid);
}

describe('hostile requests, each followed by the page', () => {
  let server;
  let idleFds;
  let socketFile;
  before(async () => {
    server = await startServer();
    // Counted once the server has served a file (its first file read opens what it
    // keeps for the rest); the page's connection may not have closed yet.
    assert.deepEqual(await get(server.port, '/'), { status: 200, bodyBytes: page.length });
    idleFds = openFds(server.process.pid);
  });
  after(() => {
    server?.process.kill();
    socketFile?.close();
    rmSync(base, { recursive: true, force: true });
  });

  const putInPlace = (name, make) => () => {
    unlinkSync(join(folder, name));
    return make(join(folder, name));
  };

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
    { what: 'a file too big to say its size exactly (2^63-1 bytes, sparse)', target: '/tumble.png', status: 500, fdsBack: true,
      skip: !hugeFiles && 'no file system here takes a file that big',
      before: putInPlace('tumble.png', (path) => spawnSync('truncate', ['-s', hugeBytes, path])) },
    { what: 'the same by HEAD', target: '/tumble.png', method: 'HEAD', status: 500, fdsBack: true,
      skip: !hugeFiles && 'no file system here takes a file that big' },
    { what: 'a FIFO in a file\'s place, asked for by four at once', target: '/tumble.png', status: 404, times: 4,
      before: putInPlace('tumble.png', (path) => assert.equal(spawnSync('mkfifo', [path]).status, 0)) },
    { what: 'a socket in a file\'s place', target: '/tumble.png', status: 404,
      before: putInPlace('tumble.png', (path) => new Promise((done) => { socketFile = createServer().listen(path, done); })) },
    { what: 'a file the server may not read', target: '/tumble.data', status: 500,
      skip: !unreadableTried && 'the server runs as root, who reads any file',
      before: () => chmodSync(join(folder, 'tumble.data'), 0o000) },
    { what: 'a folder in a file\'s place', target: '/tumble.js', status: 404,
      before: () => { unlinkSync(join(folder, 'tumble.js')); mkdirSync(join(folder, 'tumble.js')); } },
    { what: 'an unknown method', raw: 'BREW / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', status: 400 },
    ...['DELETE', 'PUT', 'POST', 'PATCH', 'OPTIONS', 'TRACE', 'PROPFIND'].map((method) =>
      ({ what: 'a method not served', target: '/', method, status: 405 })),
    { what: 'a tunnel', raw: 'CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: 127.0.0.1:22\r\n\r\n', status: 405 },
    { what: 'a URL longer than the headers may be', target: `/${'a'.repeat(20000)}`, status: 431 },
    { what: 'a long URL within them', target: `/${'a'.repeat(8000)}`, status: 404 },
    ...['/../CMakeCache.txt', '/%2e%2e%2fCMakeCache.txt', '/..%5cCMakeCache.txt', '//etc/passwd',
      '/index.html%00', '/%2fetc%2fpasswd'].map((target) => ({ target, status: 404 })),
    { what: 'the absolute form', target: 'http://127.0.0.1/index.html', status: 400 },
    { target: '*', method: 'OPTIONS', status: 400 },
    { what: 'no request line at all', raw: '\r\n\r\n\x00\x01\x02 garbage\r\n\r\n', status: 400 },
    { what: 'a request cut off in its headers', raw: 'GET / HTTP/1.1\r\nHost: 127', halfClose: true, status: 400 },
    { what: 'a whole request, then the client\'s side closed', raw: 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', halfClose: true,
      status: 200, bodyBytes: page.length },
    { what: 'the page asked for by HEAD', target: '/', method: 'HEAD', status: 200, bodyBytes: 0 },
  ];

  for (const row of rows) {
    const shown = row.raw ? JSON.stringify(row.raw.slice(0, 40)) : `${row.method ?? 'GET'} ${row.target.slice(0, 40)}`;
    test(`${row.what ? `${row.what}: ` : ''}${shown} is ${row.status || 'dropped'}, and the page still comes`,
      { skip: row.skip }, async () => {
        await row.before?.();
        const replies = await Promise.all(Array.from({ length: row.times ?? 1 }, () =>
          row.raw ? rawRequest(server.port, row.raw, row.halfClose) : get(server.port, row.target, row.method)));
        for (const reply of replies) {
          assert.equal(reply.status, row.status);
          if (row.bodyBytes !== undefined) assert.equal(reply.bodyBytes, row.bodyBytes);
        }
        if (row.fdsBack) assert.ok((await fdsBackTo(server.process.pid, idleFds)) <= idleFds, 'descriptors left open');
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

  // One client sends a flood of requests at once and reads nothing: what it holds stays
  // small, others are served meanwhile, and all it held is given back when it leaves.
  for (const count of [2000, 20000]) {
    test(`${count} requests pipelined on one connection hold little, the page comes meanwhile, and all is freed after`, async () => {
      const pid = server.process.pid;
      const idleMiB = residentMiB(pid);
      // Once the first answer begins the server has taken the requests in; the client
      // then reads no more.
      const flood = connect(server.port, '127.0.0.1');
      flood.on('error', () => {});
      await new Promise((done) => {
        flood.once('data', () => done(flood.pause()));
        flood.write('GET /tumble.data HTTP/1.1\r\nHost: a\r\n\r\n'.repeat(count));
      });
      assert.deepEqual(await get(server.port, '/'), { status: 200, bodyBytes: page.length });
      // The flood's socket and one file, the page's socket not yet closed, and slack.
      assert.ok(openFds(pid) <= idleFds + 8, `${openFds(pid)} descriptors held, ${idleFds} when idle`);
      assert.ok(residentMiB(pid) < idleMiB + 100, `${residentMiB(pid)} MiB resident, ${idleMiB} before`);
      flood.destroy();
      assert.ok((await fdsBackTo(pid, idleFds)) <= idleFds, 'descriptors left open after the client left');
      assert.deepEqual(await get(server.port, '/'), { status: 200, bodyBytes: page.length });
    });
  }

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
  // The page, and a file far larger than the loopback holds in flight (sparse).
  const idleFolder = mkdtempSync(join(tmpdir(), 'tumble-serve-idle-'));
  copyFileSync(join(site, 'index.html'), join(idleFolder, 'index.html'));
  writeFileSync(join(idleFolder, 'large.data'), '');
  truncateSync(join(idleFolder, 'large.data'), 1 << 30);
  let server;
  let port;
  before(async () => {
    server = await serveFolder(idleFolder, { timeouts, files: ['index.html', 'large.data'] });
    port = server.address().port;
  });
  after(() => {
    server?.close();
    rmSync(idleFolder, { recursive: true, force: true });
  });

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
    assert.deepEqual(await get(port, '/'), { status: 200, bodyBytes: page.length });
  });

  test('a client that asks for a large file and takes nothing is dropped at the idle time, not twice it', async () => {
    // An idle time long enough that once it and twice it stay apart under load; what
    // the system took before the client stopped does not count. A client that reads
    // nothing cannot see itself dropped: the server's side of the connection tells.
    const idleMs = 3000;
    const idleServer = await serveFolder(idleFolder, { timeouts: { headersMs: 300, idleMs }, files: ['index.html', 'large.data'] });
    const idlePort = idleServer.address().port;
    let client;
    const keptMs = await new Promise((done) => {
      const giveUp = setTimeout(() => done(Infinity), 4 * idleMs);
      idleServer.once('connection', (socket) => {
        const opened = Date.now();
        socket.once('close', () => {
          clearTimeout(giveUp);
          done(Date.now() - opened);
        });
      });
      client = connect(idlePort, '127.0.0.1');
      client.on('error', () => {});
      client.pause();
      client.write('GET /large.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
    });
    client.destroy();
    try {
      assert.ok(keptMs < idleMs * 5 / 3, `kept ${keptMs} ms, the idle time ${idleMs} ms`);
      assert.deepEqual(await get(idlePort, '/'), { status: 200, bodyBytes: page.length });
    } finally {
      idleServer.close();
    }
  });
});
