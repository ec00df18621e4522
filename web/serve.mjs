// A small static server for the page's folder, on the loopback interface
// only: node web/serve.mjs DIR [PORT]. PORT 0 (the default) takes any free
// port. Prints "Quorrel is served at http://127.0.0.1:PORT/" once it listens.
// The tests import serve() to start it in their own process.
//
// It answers GET and HEAD for the files inside DIR and nothing else: a
// request it cannot read is a 400, another method a 405, a path (or a
// symbolic link) that leads out of DIR a 403. What compresses is sent
// compressed (brotli, else gzip) to a browser that takes it.
import {createServer} from 'node:http';
import {readFile, realpath, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {pathToFileURL} from 'node:url';
import {brotliCompressSync, gzipSync, constants as zlib} from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
// PNG is compressed already.
const kCompressible = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.svg', '.webmanifest', '.txt']);

// The encodings a request's Accept-Encoding takes (q=0 refuses one).
function accepted(header) {
  const taken = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

// Compressed bodies, made once for each file as it stands.
const compressed = new Map();
function encoded(file, mtimeMs, body, encoding) {
  const key = `${encoding} ${file}`;
  const kept = compressed.get(key);
  if (kept && kept.mtimeMs === mtimeMs) return kept.body;
  const made = encoding === 'br'
    ? brotliCompressSync(body, {params: {[zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: body.length}})
    : gzipSync(body, {level: 9});
  compressed.set(key, {mtimeMs, body: made});
  return made;
}

function refuse(response, status, headers = {}) {
  const text = `${status}\n`;
  response.writeHead(status, {'Content-Type': 'text/plain', 'Content-Length': Buffer.byteLength(text), ...headers});
  response.end(text);
}

// The file a request names, inside `root` (itself the real path of the
// folder); a status to answer with when there is none.
async function fileOf(root, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
  } catch {
    return {status: 400};
  }
  if (path.includes('\0')) return {status: 400};
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  if (file !== root && !file.startsWith(root + sep)) return {status: 403};
  let real;
  try {
    real = await realpath(file);
  } catch {
    return {status: 404};
  }
  if (real !== root && !real.startsWith(root + sep)) return {status: 403};
  const info = await stat(real).catch(() => null);
  if (!info || !info.isFile()) return {status: 404};
  return {file: real, info};
}

// Serves `dir` on 127.0.0.1; resolves to the server, which listens.
export async function serve(dir, port = 0) {
  const root = await realpath(resolve(dir));
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      refuse(response, 405, {Allow: 'GET, HEAD'});
      return;
    }
    const found = await fileOf(root, request.url);
    if (found.status) {
      refuse(response, found.status);
      return;
    }
    let body;
    try {
      body = await readFile(found.file);
    } catch {
      refuse(response, 404);
      return;
    }
    const type = extname(found.file);
    const headers = {'Content-Type': kTypes[type] || 'application/octet-stream', 'Cache-Control': 'no-cache'};
    if (kCompressible.has(type)) {
      headers.Vary = 'Accept-Encoding';
      const taken = accepted(request.headers['accept-encoding']);
      const encoding = taken.has('br') ? 'br' : taken.has('gzip') ? 'gzip' : null;
      if (encoding) {
        body = encoded(found.file, found.info.mtimeMs, body, encoding);
        headers['Content-Encoding'] = encoding;
      }
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done(server);
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node web/serve.mjs DIR [PORT]');
    process.exit(2);
  }
  let server;
  try {
    server = await serve(dir, Number(port || 0));
  } catch (e) {
    if (e.code === 'EADDRINUSE')
      console.error(`serve.mjs: port ${port} is taken; choose another, e.g. make play-web WEB_PORT=8081 (0 takes any free port)`);
    else
      console.error(`serve.mjs: cannot serve ${dir}: ${e.message}`);
    process.exit(1);
  }
  console.log(`Quorrel is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
}
