// The page's own server, on the loopback address only: it serves the files named in a
// list from one folder and refuses anything else. `node serve.mjs FOLDER [PORT]`; the
// tests and the benchmark import serveFolder.
import { constants } from 'node:fs';
import { open, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, sep } from 'node:path';
import { pipeline } from 'node:stream/promises';
import { fileURLToPath } from 'node:url';

// What the page folder holds (scripts/web/build): the page, its script, its WebAssembly,
// the packed pictures and the icon. Nothing else in the folder is served.
export const pageFiles = ['index.html', 'tumble.js', 'tumble.wasm', 'tumble.data', 'tumble.png'];

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',  // what the browser compiles while the file arrives
  '.data': 'application/octet-stream',
  '.png': 'image/png',
};

// A client that has not sent its headers in this time, or sends or takes nothing for
// the idle time, is dropped, so that none holds a connection for long.
const defaultTimeouts = { headersMs: 10000, idleMs: 30000 };

// Requests of one connection waiting for their answers, at most. No browser pipelines;
// a client that sends more before reading is answered 503 and the connection closes
// after the answers before it, so one connection holds no more than this.
const maxWaiting = 4;

// A file whose size a double cannot hold exactly can be neither described nor read.
const maxFileBytes = BigInt(Number.MAX_SAFE_INTEGER);

// The file name a request's path asks for, or null where the path is no name of the
// list; throws URIError on a malformed % escape.
function askedName(url, files) {
  const path = url.split(/[?#]/, 1)[0];
  const name = path === '/' ? files[0] : decodeURIComponent(path.slice(1));
  return files.includes(name) ? name : null;
}

// Opens name inside root (a real path): only where its real location, every link
// followed, is inside root, and only a plain file. Resolves with { handle, size } (a
// bigint) or a status to answer with.
async function openInside(root, name) {
  let real;
  try {
    real = await realpath(join(root, name));
  } catch (error) {
    return { status: error.code === 'ENOENT' || error.code === 'ENOTDIR' ? 404 : 500 };
  }
  if (!real.startsWith(root + sep)) return { status: 404 };
  let handle;
  try {
    // The real path has no links; one put in its place since is not followed. Opening
    // never waits, so a FIFO or device put in a file's place holds no thread; ENXIO is
    // a socket there.
    handle = await open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
    const info = await handle.stat({ bigint: true });
    const status = !info.isFile() ? 404 : info.size > maxFileBytes ? 500 : 0;
    if (status) {
      await handle.close();
      return { status };
    }
    return { handle, size: info.size };
  } catch (error) {
    await handle?.close();
    return { status: error.code === 'ENOENT' || error.code === 'ENXIO' ? 404 : 500 };
  }
}

// An answer with no body.
function refuse(response, status, headers = {}) {
  response.writeHead(status, { 'Content-Length': 0, ...headers }).end();
}

// closed: aborted when the client's connection closes, whatever is being sent.
async function answer(root, files, request, response, closed) {
  if (!request.url.startsWith('/')) return refuse(response, 400);
  if (request.method !== 'GET' && request.method !== 'HEAD') return refuse(response, 405, { Allow: 'GET, HEAD' });
  let name;
  try {
    name = askedName(request.url, files);
  } catch {
    return refuse(response, 400);
  }
  if (name === null) return refuse(response, 404);
  const { handle, size: exactSize, status } = await openInside(root, name);
  if (status) return refuse(response, status);
  const size = Number(exactSize);
  // The handle is closed on every path from here: by this block, or by the stream.
  let file;
  try {
    if (closed.aborted) return;
    response.writeHead(200, {
      'Content-Type': types[extname(name)] ?? 'application/octet-stream',
      'Content-Length': String(exactSize),
      'Cache-Control': 'no-store',
    });
    if (request.method === 'HEAD' || size === 0) return response.end();
    file = handle.createReadStream({ end: size - 1 });
  } finally {
    if (!file) await handle.close();
  }
  // A read that fails half way, or a file cut short since (rewritten by a build), ends
  // the connection, so the client sees the answer short rather than waiting for it.
  try {
    await pipeline(file, response, { end: false, signal: closed });
  } catch {
    return response.destroy();
  }
  if (file.bytesRead === size) response.end();
  else response.destroy();
}

// What the server keeps of one connection: its answers, one at a time in the order
// asked (a file is opened only when its answer is next on the wire), and when the
// client last sent or took a byte.
function trackConnection(socket) {
  const aborter = new AbortController();
  const connection = {
    socket,
    closed: aborter.signal,
    waiting: 0,
    refused: false,
    previous: Promise.resolve(),  // settles when the last answer queued has ended
    moved: 0,
    movedAt: Date.now(),
  };
  socket.once('close', () => aborter.abort());
  return connection;
}

// Bytes the client has sent or taken: written ones count once the system has them.
const bytesMoved = (socket) => socket.bytesRead + (socket.bytesWritten ?? 0) - socket.writableLength;

function takeTurn(root, files, connection, request, response) {
  if (connection.refused || connection.waiting >= maxWaiting) {
    connection.refused = true;
    return refuse(response, 503, { Connection: 'close' });
  }
  connection.waiting++;
  const ended = new Promise((done) => response.once('close', done));
  ended.then(() => connection.waiting--);
  const previous = connection.previous;
  connection.previous = ended;
  previous.then(() => {
    if (connection.closed.aborted) return;
    return answer(root, files, request, response, connection.closed);
  }).catch(() => {
    if (!response.headersSent) refuse(response, 500);
    else response.destroy();
  });
}

// Resolves with the listening server; port 0 takes any free one (server.address().port).
// files: the names served, the first one also at "/".
export async function serveFolder(folder, { port = 0, files = pageFiles, timeouts = defaultTimeouts } = {}) {
  const root = await realpath(folder);
  const connections = new Map();
  const server = createServer({ connectionsCheckingInterval: Math.min(1000, timeouts.headersMs) },
    (request, response) => {
      const connection = connections.get(request.socket);
      if (connection) takeTurn(root, files, connection, request, response);
      else response.destroy();
    });
  server.on('connection', (socket) => {
    connections.set(socket, trackConnection(socket));
    socket.once('close', () => connections.delete(socket));
  });
  server.headersTimeout = timeouts.headersMs;
  server.requestTimeout = timeouts.headersMs;
  server.keepAliveTimeout = Math.min(5000, timeouts.idleMs);
  // A client that has sent its whole request and then closed its side, as `nc -N` does,
  // still gets its answer; the connection closes after it.
  server.httpAllowHalfOpen = true;
  // No tunnels here; an answer rather than a dropped connection.
  server.on('connect', (request, socket) => {
    socket.on('error', () => socket.destroy());
    socket.end('HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\nConnection: close\r\n\r\n',
      () => socket.destroy());
  });
  // The idle time counts from the last byte the client sent or took: answers the system
  // has not taken from the server do not keep a connection.
  const idleCheck = setInterval(() => {
    const now = Date.now();
    for (const connection of connections.values()) {
      const moved = bytesMoved(connection.socket);
      if (moved !== connection.moved) {
        connection.moved = moved;
        connection.movedAt = now;
      } else if (now - connection.movedAt >= timeouts.idleMs) connection.socket.destroy();
    }
  }, Math.min(1000, timeouts.idleMs / 4));
  idleCheck.unref();
  server.on('close', () => clearInterval(idleCheck));
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done();
    });
  });
  return server;
}

const usage = `usage: scripts/web/serve [PORT]      (or: node scripts/web/serve.mjs FOLDER [PORT])
Serves the page that scripts/web/build makes (build-web/site/, or FOLDER) on
http://127.0.0.1:PORT/, to this machine only, until Ctrl-C. PORT is 8000 unless
given; 0 takes any free one.`;

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  if (args.includes('--help') || args.includes('-h')) {
    console.log(usage);
    process.exit(0);
  }
  const [folder, portText = '8000'] = args;
  const port = Number(portText);
  if (!folder || args.length > 2 || !/^\d+$/.test(portText) || port > 65535) {
    console.error(usage);
    process.exit(2);
  }
  try {
    const server = await serveFolder(folder, { port });
    console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops it)`);
  } catch (error) {
    if (error.code === 'EADDRINUSE')
      console.error(`Port ${port} is in use on 127.0.0.1: give another, as in scripts/web/serve ${port < 65535 ? port + 1 : 8000} (0 takes any free one)`);
    else if (error.code === 'EACCES')
      console.error(`Port ${port} needs privileges here: give one above 1023, as in scripts/web/serve 8000`);
    else console.error(`Cannot serve ${folder}: ${error.message}`);
    process.exit(1);
  }
}
