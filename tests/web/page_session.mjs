// What the page's tests share: the page's folder served on 127.0.0.1, and a
// fresh headless browser from Debian with a private profile, driven by
// puppeteer-core: Chromium through the DevTools protocol, Firefox ESR
// through WebDriver BiDi, or WebKitGTK's MiniBrowser through WebDriver
// (webkit_session.mjs) (QUORREL_ENGINE=chromium, firefox or webkit). Every console
// message, page error and request the page makes is kept for the test to
// look at.
import {mkdtempSync, rmSync, existsSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import puppeteer from 'puppeteer-core';
import {serve} from '../../web/serve.mjs';
import {collectingSite, launchWebKit} from './webkit_session.mjs';

export const kEngine = process.env.QUORREL_ENGINE || 'chromium';
const kExecutables = {
  chromium: process.env.QUORREL_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.QUORREL_FIREFOX || '/usr/bin/firefox-esr',
};
// Whether the engine is driven through the DevTools protocol, which a few
// checks need (an input method's composition, a response's source).
export const kHasCdp = kEngine === 'chromium';

// A check the engine cannot be driven to make is left out with its reason
// in the test's output, never silently; a test left out whole (`whole`) is
// counted as skipped.
export function skipFor(t, engines, reason, whole = false) {
  if (!engines.includes(kEngine)) return false;
  if (whole) t.skip(`in ${kEngine}: ${reason}`);
  else t.diagnostic(`skipped in ${kEngine}: ${reason}`);
  return true;
}
// The real page, and the page with hooks for the tests (same files, the
// program built with tests/web/hooks_main.cpp).
export const kSite = process.env.QUORREL_WEB;
export const kHookedSite = process.env.QUORREL_WASM_BUILD && join(process.env.QUORREL_WASM_BUILD, 'tests/web/site');

// Starts the server and the browser (`engine`, one of those above); fails
// (never skips) when either cannot be had. The session's `site` is the
// folder its server serves.
export async function openBrowser(site = kSite, engine = kEngine) {
  if (!site || !existsSync(join(site, 'index.html')))
    throw new Error('QUORREL_WEB and QUORREL_WASM_BUILD must name the built folders (make test-web builds them)');
  const viewport = {width: 900, height: 700};
  if (engine === 'webkit') return openWebKit(site, viewport);
  const executable = kExecutables[engine];
  if (executable === undefined) throw new Error(`no engine called ${engine}`);
  if (!existsSync(executable)) throw new Error(`no ${engine} at ${executable}`);
  const server = await serve(site);
  const profile = mkdtempSync(join(tmpdir(), `quorrel-${engine}-`));
  const browser = await puppeteer.launch({
    executablePath: executable, headless: true, protocolTimeout: 60000, defaultViewport: viewport,
    ...(engine === 'firefox' ? firefoxOptions(profile) : chromiumOptions(profile)),
  });
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    browser, server, origin, site,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      rmSync(profile, {recursive: true, force: true});
    },
  };
}

// WebKitGTK (webkit_session.mjs) on a copy of the site that takes down
// what the page logs; its own private X server, and MiniBrowser's automation
// session keeps no data of its own.
async function openWebKit(site, viewport) {
  const copy = mkdtempSync(join(tmpdir(), 'quorrel-webkit-site-'));
  let server = null, browser = null;
  try {
    collectingSite(site, copy);
    server = await serve(copy);
    browser = await launchWebKit(viewport);
  } catch (e) {
    if (server !== null) await new Promise((done) => server.close(done));
    rmSync(copy, {recursive: true, force: true});
    throw e;
  }
  return {
    browser, server, origin: `http://127.0.0.1:${server.address().port}`, site: copy,
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      rmSync(copy, {recursive: true, force: true});
    },
  };
}

function chromiumOptions(profile) {
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--window-size=900,700'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return {args};
}

function firefoxOptions(profile) {
  return {browser: 'firefox', userDataDir: profile, args: ['--width=900', '--height=700'], extraPrefsFirefox: {
    // The clipboard written and read by the test's script as by a player's
    // keys, without Firefox's paste prompt.
    'dom.events.testing.asyncClipboard': true,
  }};
}

// Opens the page at `path` in a new tab and waits for the menu, or for what
// `ready` waits for; `viewport` (puppeteer's) sets the tab's size and device
// pixel ratio first.
export async function openPage(session, path = '/', viewport = null, ready = (page) => waitForWindow(page, 'frmMenu')) {
  const page = await session.browser.newPage();
  if (viewport !== null) await page.setViewport(viewport);
  const console_ = [], errors = [], requests = [];
  page.on('console', (m) => console_.push({type: m.type(), text: m.text()}));
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(session.origin + path, {waitUntil: 'load'});
  await ready(page);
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
