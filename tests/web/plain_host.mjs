// The page folder served by a static server that is not ours, as any host would serve
// it: Python's http.server, which knows nothing of the page and sends no headers of
// its own choosing.
import { spawn } from 'node:child_process';

// Resolves with { url, stop() } once the server listens on the loopback.
export function servePlainly(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((done, fail) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = said.match(/ port (\d+) /)?.[1];
      if (port) {
        server.stdout.removeAllListeners('data');
        server.stdout.resume();
        done({ url: `http://127.0.0.1:${port}/`, stop: () => server.kill() });
      }
    });
    server.once('error', fail);
    server.once('exit', (code) => fail(new Error(`python3 -m http.server ended (${code}) before it listened`)));
  });
}
