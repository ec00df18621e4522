// The page's server (web/serve.mjs) against a table of requests a browser,
// a crawler or a mistyped address can send: each gets its own status, the
// server lives through all of them, and what compresses is sent compressed.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync, readFileSync, existsSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';
import {serve} from '../../web/serve.mjs';

const kServe = join(import.meta.dirname, '../../web/serve.mjs');

// A request written as it stands on the wire; the status and headers, and
// the body, of the answer.
function raw(port, text) {
  return new Promise((done, fail) => {
    const chunks = [];
    const socket = connect(port, '127.0.0.1', () => socket.write(text));
    socket.on('data', (c) => chunks.push(c));
    socket.on('error', fail);
    socket.on('close', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split).toString('latin1').split('\r\n');
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      done({status: Number(head[0].split(' ')[1]), headers, body: all.subarray(split + 4)});
    });
  });
}
const request = (port, method, path, headers = '') =>
  raw(port, `${method} ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`);

function site() {
  const dir = mkdtempSync(join(tmpdir(), 'quorrel-serve-'));
  const root = join(dir, 'site');
  mkdirSync(join(root, 'sub'), {recursive: true});
  writeFileSync(join(root, 'index.html'), '<!doctype html><title>Quorrel</title>\n'.repeat(50));
  writeFileSync(join(root, 'quorrel.wasm'), Buffer.alloc(64 * 1024, 7));
  writeFileSync(join(root, 'sub', 'a.txt'), 'inside\n');
  writeFileSync(join(dir, 'secret.txt'), 'outside\n');
  symlinkSync(join(dir, 'secret.txt'), join(root, 'out.txt'));
  symlinkSync(dir, join(root, 'up'));
  symlinkSync(join(root, 'sub', 'a.txt'), join(root, 'in.txt'));
  return {dir, root};
}

test('every request gets its own status, and the server lives through them all', async () => {
  const {dir, root} = site();
  const server = await serve(root);
  const {port} = server.address();
  try {
    const cases = [
      ['GET', '/', 200],
      ['GET', '/sub/a.txt', 200],
      ['GET', '/in.txt', 200, 'a link that stays inside'],
      ['GET', '/%zz%', 400, 'a malformed escape'],
      ['GET', '/100%', 400, 'a lone percent sign'],
      ['GET', '/%C0%AF', 400, 'an escape that is no UTF-8'],
      ['GET', '/a%00.txt', 400, 'a NUL'],
      ['GET', '/..%2fsecret.txt', 403, 'an escaped way up'],
      ['GET', '/sub/..%2f..%2fsecret.txt', 403, 'an escaped way up from below'],
      ['GET', '/../secret.txt', 404, 'a way up, which the address itself takes back to the top'],
      ['GET', '/out.txt', 403, 'a link out of the folder'],
      ['GET', '/up/secret.txt', 403, 'a folder link out of the folder'],
      ['GET', '/missing', 404],
      ['GET', '/sub', 404, 'a folder'],
      ['POST', '/', 405],
      ['PUT', '/index.html', 405],
      ['DELETE', '/index.html', 405],
      ['OPTIONS', '*', 405],
    ];
    for (const [method, path, status, what] of cases) {
      const got = await request(port, method, path);
      assert.equal(got.status, status, `${method} ${path}${what ? ` (${what})` : ''}`);
      if (status === 405) assert.equal(got.headers.allow, 'GET, HEAD');
      if (status !== 200) assert.doesNotMatch(got.body.toString(), /outside/);
    }
    assert.equal((await request(port, 'GET', '/')).status, 200, 'still serving after them');
    assert.ok(existsSync(join(root, 'index.html')), 'nothing was written');
  } finally {
    server.close();
    rmSync(dir, {recursive: true, force: true});
  }
});

test('HEAD gives the length of what GET sends, and no body', async () => {
  const {dir, root} = site();
  const server = await serve(root);
  const {port} = server.address();
  try {
    for (const encoding of ['', 'Accept-Encoding: gzip\r\n', 'Accept-Encoding: br\r\n']) {
      const get = await request(port, 'GET', '/quorrel.wasm', encoding);
      const head = await request(port, 'HEAD', '/quorrel.wasm', encoding);
      assert.equal(head.status, 200);
      assert.equal(Number(head.headers['content-length']), get.body.length, encoding);
      assert.equal(head.body.length, 0);
    }
  } finally {
    server.close();
    rmSync(dir, {recursive: true, force: true});
  }
});

test('what compresses is sent compressed to a browser that takes it, the same bytes unpacked', async () => {
  const {dir, root} = site();
  const server = await serve(root);
  const {port} = server.address();
  const whole = readFileSync(join(root, 'quorrel.wasm'));
  try {
    const cases = [
      ['gzip, deflate, br', 'br', brotliDecompressSync],
      ['gzip', 'gzip', gunzipSync],
      ['br;q=0, gzip', 'gzip', gunzipSync],
      ['identity', undefined, (b) => b],
      ['', undefined, (b) => b],
    ];
    for (const [accept, encoding, unpack] of cases) {
      const got = await request(port, 'GET', '/quorrel.wasm', accept ? `Accept-Encoding: ${accept}\r\n` : '');
      assert.equal(got.status, 200);
      assert.equal(got.headers['content-encoding'], encoding, accept);
      assert.equal(got.headers.vary, 'Accept-Encoding');
      assert.equal(got.headers['content-type'], 'application/wasm');
      assert.ok(unpack(got.body).equals(whole), accept);
      if (encoding) assert.ok(got.body.length < whole.length / 10, `${accept}: ${got.body.length} bytes`);
    }
  } finally {
    server.close();
    rmSync(dir, {recursive: true, force: true});
  }
});

test('the page built for players is served compressed', {skip: !process.env.QUORREL_WEB && 'QUORREL_WEB not set'}, async () => {
  const server = await serve(process.env.QUORREL_WEB);
  const {port} = server.address();
  try {
    const whole = readFileSync(join(process.env.QUORREL_WEB, 'quorrel.wasm'));
    const got = await request(port, 'GET', '/quorrel.wasm', 'Accept-Encoding: gzip, br\r\n');
    assert.equal(got.headers['content-encoding'], 'br');
    assert.ok(brotliDecompressSync(got.body).equals(whole));
    console.log(`quorrel.wasm: ${whole.length} bytes, ${got.body.length} sent`);
  } finally {
    server.close();
  }
});

test('a port that is taken is said in one line, with how to choose another', async () => {
  const {dir, root} = site();
  const taken = await serve(root);
  try {
    const run = spawnSync(process.execPath, [kServe, root, String(taken.address().port)], {encoding: 'utf8', timeout: 20000});
    assert.equal(run.status, 1);
    assert.equal(run.stdout, '');
    const lines = run.stderr.trim().split('\n');
    assert.equal(lines.length, 1, run.stderr);
    assert.match(lines[0], new RegExp(`port ${taken.address().port} is taken.*WEB_PORT=`));
  } finally {
    taken.close();
    rmSync(dir, {recursive: true, force: true});
  }
});
