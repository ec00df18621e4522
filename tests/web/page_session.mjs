// What the page's tests share: the page's folder served on 127.0.0.1, and a
// fresh headless Chromium (Debian's) with a private profile, driven through
// the DevTools protocol by puppeteer-core; every console message, page error
// and request the page makes is kept for the test to look at.
import {mkdtempSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';
import {serve} from '../../web/serve.mjs';

export const kChromium = process.env.QUORREL_CHROMIUM || '/usr/bin/chromium';
// The real page, and the page with hooks for the tests (same files, the
// program built with tests/web/hooks_main.cpp).
export const kSite = process.env.QUORREL_WEB;
export const kHookedSite = process.env.QUORREL_WASM_BUILD && join(process.env.QUORREL_WASM_BUILD, 'tests/web/site');

// Starts the server and the browser; fails (never skips) when either cannot
// be had.
export async function openBrowser(site = kSite) {
  if (!site || !existsSync(join(site, 'index.html')))
    throw new Error('QUORREL_WEB and QUORREL_WASM_BUILD must name the built folders (make test-web builds them)');
  if (!existsSync(kChromium)) throw new Error(`no Chromium at ${kChromium}`);
  const server = await serve(site);
  const profile = mkdtempSync(join(tmpdir(), 'quorrel-chromium-'));
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=900,700'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: kChromium, headless: true, args, protocolTimeout: 60000,
                                          defaultViewport: {width: 900, height: 700}});
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    browser, server, origin,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Opens the page at `path` in a new tab and waits for the menu; `viewport`
// (puppeteer's) sets the tab's size and device pixel ratio first.
export async function openPage(session, path = '/', viewport = null) {
  const page = await session.browser.newPage();
  if (viewport !== null) await page.setViewport(viewport);
  const console_ = [], errors = [], requests = [];
  page.on('console', (m) => console_.push({type: m.type(), text: m.text()}));
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(session.origin + path, {waitUntil: 'load'});
  await waitForWindow(page, 'frmMenu');
  return {page, console: console_, errors, requests};
}

// The windows shown, by form name, front to back.
export function shownWindows(page) {
  return page.evaluate(() => [...document.querySelectorAll('section.form')]
      .filter((w) => w.style.display !== 'none')
      .sort((a, b) => Number(b.style.zIndex) - Number(a.style.zIndex))
      .map((w) => w.dataset.form));
}

export async function waitForWindow(page, name, shown = true) {
  await page.waitForFunction((n, s) => {
    const w = document.querySelector(`section.form[data-form="${n}"]`);
    return s ? w !== null && w.style.display !== 'none' : w === null || w.style.display === 'none';
  }, {timeout: 20000}, name, shown);
}

// The box of a window's client area, or of one of its controls, in page pixels.
export function clientBox(page, form) {
  return page.$eval(`section.form[data-form="${form}"] .client`, (c) => {
    const r = c.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
}

export async function clickControl(page, form, control) {
  const el = await page.$(`section.form[data-form="${form}"] [data-control="${control}"]`);
  if (el === null) throw new Error(`no control ${control} on ${form}`);
  await el.click();
}

// The game window's canvas as CSS-pixel RGBA rows (read back at its backing
// scale), for looking at what was painted.
export function canvasPixels(page, form) {
  return page.$eval(`section.form[data-form="${form}"] canvas`, (c) => {
    // Read from a copy, so that the page's own canvas is never read back.
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    const ctx = copy.getContext('2d', {willReadFrequently: true});
    ctx.drawImage(c, 0, 0);
    const d = c.width / parseFloat(c.style.width);
    const w = Math.round(c.width / d), h = Math.round(c.height / d);
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    const out = [];
    for (let y = 0; y < h; ++y) {
      const row = [];
      for (let x = 0; x < w; ++x) {
        const i = (Math.floor((y + 0.5) * d) * c.width + Math.floor((x + 0.5) * d)) * 4;
        row.push([data[i], data[i + 1], data[i + 2], data[i + 3]]);
      }
      out.push(row);
    }
    return out;
  });
}

// The console messages that are errors or warnings.
export function complaints(opened) {
  return opened.console.filter((m) => m.type === 'error' || m.type === 'warn' || m.type === 'warning')
      .map((m) => `${m.type}: ${m.text}`).concat(opened.errors);
}

// A `set`/`dump` script on the hooked page's game, between two events. The
// hooks are called directly: the module sleeps in its loop meanwhile, and
// ccall would wait for that sleep to end.
export async function stateCommand(page, lines) {
  const answer = await page.evaluate((l) => {
    const text = Module.allocateUTF8(l);
    try {
      return Module.UTF8ToString(Module._quorrel_test_command(text));
    } finally {
      Module._free(text);
    }
  }, lines);
  if (answer.startsWith('error: ')) throw new Error(answer);
  return answer;
}

export async function dump(page) {
  return JSON.parse(await stateCommand(page, 'dump\n'));
}

export function ticks(page) {
  return page.evaluate(() => Module._quorrel_test_ticks());
}
