// What one client can cost everyone else on the page's server: pipelined floods under a
// 1,024-descriptor limit, FIFOs in a file's place, a client that stops reading, files
// too big to describe, half-closed clients and CONNECT. Prints what it measures; nothing
// here passes or fails. Loopback only; every run ends by itself.
//   node bench/web/server_abuse.mjs SITE [SERVE_MJS]      (SERVE_MJS: scripts/web/serve.mjs)
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, truncateSync, unlinkSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [site, serveScript = join(dirname(fileURLToPath(import.meta.url)), '../../scripts/web/serve.mjs')] = process.argv.slice(2);
if (!site) {
  console.error('usage: node bench/web/server_abuse.mjs SITE [SERVE_MJS]');
  process.exit(2);
}
const page = readFileSync(join(site, 'index.html'));
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// The server as scripts/web/serve starts it, under Debian's default descriptor limit.
function startServer(folder) {
  const child = spawn('sh', ['-c', 'ulimit -n 1024 && exec "$0" "$@"', process.execPath, serveScript, folder, '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, fail) => {
    let said = '';
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /127\.0\.0\.1:(\d+)\//.exec(said)?.[1];
      if (port) done({ child, port: Number(port) });
    });
    child.once('exit', (code) => fail(new Error(`server ended (${code}): ${said}`)));
  });
}

function usage(pid) {
  const fds = readdirSync(`/proc/${pid}/fd`).length;
  const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'latin1'))[1]);
  return { fds, toString: () => `${fds} fds, ${(rss / 1024).toFixed(0)} MiB resident` };
}

// One request; resolves with the status, body bytes and milliseconds to the whole
// answer, or what came by the deadline.
function ask(port, text, { halfClose = false, deadlineMs = 5000 } = {}) {
  return new Promise((done) => {
    const started = Date.now();
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    const finish = (how) => {
      clearTimeout(timer);
      socket.destroy();
      const reply = Buffer.concat(chunks);
      const head = reply.indexOf('\r\n\r\n');
      const status = /^HTTP\/1\.1 (\d{3})/.exec(reply.toString('latin1'))?.[1] ?? 'none';
      const length = /content-length: *(\d+)/i.exec(reply.subarray(0, head < 0 ? 0 : head).toString('latin1'))?.[1];
      done({ status, bodyBytes: head < 0 ? 0 : reply.length - head - 4, length, ms: Date.now() - started, how });
    };
    const timer = setTimeout(() => finish(`no whole answer in ${deadlineMs} ms`), deadlineMs);
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (error) => finish(error.code));
    socket.on('close', () => finish('closed'));
    if (halfClose) socket.end(text);
    else socket.write(text);
  });
}
const getPage = (port) => ask(port, 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n');
const assert200 = (reply) => { if (reply.status !== '200') throw new Error(`GET /: ${reply.status}`); };
const shownPage = (reply) => `${reply.status}, ${reply.bodyBytes}/${page.length} bytes in ${reply.ms} ms (${reply.how})`;

function copySite() {
  const folder = mkdtempSync(join(tmpdir(), 'tumble-abuse-'));
  cpSync(site, folder, { recursive: true });
  return folder;
}

async function pipelining(count) {
  const folder = copySite();
  const server = await startServer(folder);
  console.log(`\n## ${count} pipelined GET /tumble.data on one connection that reads nothing, ulimit -n 1024`);
  console.log(`idle: ${usage(server.child.pid)}`);
  const flood = connect(server.port, '127.0.0.1');
  flood.on('error', () => {});
  flood.pause();  // takes nothing, as a client that only sends
  const request = 'GET /tumble.data HTTP/1.1\r\nHost: a\r\n\r\n';
  await new Promise((done) => flood.write(request.repeat(count), done));
  console.log(`sent ${request.length * count} bytes in one write`);
  await pause(2000);
  console.log(`during, 2 s after the send: ${usage(server.child.pid)}; another client's GET /: ${shownPage(await getPage(server.port))}`);
  console.log(`during, after that answer: ${usage(server.child.pid)}`);
  flood.destroy();
  await pause(1000);
  console.log(`1 s after the client left: ${usage(server.child.pid)}; another client's GET /: ${shownPage(await getPage(server.port))}`);
  server.child.kill();
  rmSync(folder, { recursive: true, force: true });
}

async function fifo() {
  const folder = copySite();
  unlinkSync(join(folder, 'tumble.png'));
  spawnSync('mkfifo', [join(folder, 'tumble.png')]);
  const server = await startServer(folder);
  console.log('\n## a FIFO as tumble.png: four requests for it, then GET /');
  const asked = Array.from({ length: 4 }, () => ask(server.port, 'GET /tumble.png HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n', { deadlineMs: 6000 }));
  await pause(200);
  console.log(`GET / after them: ${shownPage(await getPage(server.port))}`);
  console.log(`the four: ${(await Promise.all(asked)).map((reply) => `${reply.status} in ${reply.ms} ms (${reply.how})`).join('; ')}`);
  server.child.kill();
  rmSync(folder, { recursive: true, force: true });
}

async function idle() {
  const folder = copySite();
  truncateSync(join(folder, 'tumble.data'), 1 << 30);  // sparse: far more than the loopback holds
  const server = await startServer(folder);
  const pid = server.child.pid;
  console.log('\n## a client that asks for 1 GiB and reads nothing (idle time 30 s)');
  assert200(await getPage(server.port));
  const idleFds = usage(pid).fds;
  const socket = connect(server.port, '127.0.0.1');
  socket.on('error', () => {});
  socket.pause();
  socket.write('GET /tumble.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
  const started = Date.now();
  // The client cannot see it dropped without reading: the server's descriptors tell.
  while (usage(pid).fds <= idleFds && Date.now() - started < 5000) await pause(20);
  while (usage(pid).fds > idleFds && Date.now() - started < 90000) await pause(100);
  const kept = (Date.now() - started) / 1000;
  console.log(usage(pid).fds > idleFds ? `still held after ${kept.toFixed(1)} s (given up)` : `dropped after ${kept.toFixed(1)} s`);
  socket.destroy();
  server.child.kill();
  rmSync(folder, { recursive: true, force: true });
}

async function huge() {
  // tmpfs takes sparse files up to 2^63-1 bytes.
  const folder = mkdtempSync('/dev/shm/tumble-abuse-');
  cpSync(site, folder, { recursive: true });
  const server = await startServer(folder);
  console.log('\n## files too big to describe exactly (on tmpfs), each asked for 5 times by GET and HEAD');
  for (const [shown, size] of [['2^53 + 2', 2n ** 53n + 2n], ['2^63 - 1', 2n ** 63n - 1n]]) {
    truncateSync(join(folder, 'tumble.data'), 0);
    spawnSync('truncate', ['-s', String(size), join(folder, 'tumble.data')]);
    const before = usage(server.child.pid);
    const replies = [];
    for (let i = 0; i < 5; i++)
      for (const method of ['GET', 'HEAD'])
        replies.push(await ask(server.port, `${method} /tumble.data HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`, { deadlineMs: 2000 }));
    const seen = [...new Set(replies.map((reply) => `status ${reply.status}, Content-Length ${reply.length ?? 'none'} (${reply.how})`))];
    console.log(`${shown} = ${size}: ${seen.join('; ')}; server ${before} before, ${usage(server.child.pid)} after`);
  }
  console.log(`GET / after: ${shownPage(await getPage(server.port))}`);
  server.child.kill();
  rmSync(folder, { recursive: true, force: true });
}

async function halfCloseAndConnect() {
  const server = await startServer(site);
  console.log('\n## half-closed after a whole request, 15 tries; CONNECT');
  const replies = [];
  for (let i = 0; i < 15; i++) replies.push(await ask(server.port, 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', { halfClose: true }));
  console.log(`GET / then shutdown(SHUT_WR): ${replies.filter((reply) => reply.status === '200' && reply.bodyBytes === page.length).length}/15 whole pages; ` +
    `replies: ${[...new Set(replies.map((reply) => `${reply.status}, ${reply.bodyBytes} bytes (${reply.how})`))].join('; ')}`);
  const tunnel = await ask(server.port, 'CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: 127.0.0.1:22\r\n\r\n');
  console.log(`CONNECT 127.0.0.1:22: status ${tunnel.status} (${tunnel.how})`);
  console.log(`GET / after: ${shownPage(await getPage(server.port))}`);
  server.child.kill();
}

const parts = { pipelining: async () => { await pipelining(2000); await pipelining(20000); }, fifo, idle, huge, halfCloseAndConnect };
const only = process.env.ONLY?.split(',');
for (const [name, run] of Object.entries(parts)) if (!only || only.includes(name)) await run();
