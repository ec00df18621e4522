// WebKitGTK for the page's tests: MiniBrowser driven by WebKitWebDriver
// (W3C WebDriver over HTTP and JSON) on a private Xvfb server, behind the
// part of puppeteer's Browser and Page that the tests use. WebDriver has no
// events: the console, the page's errors and its requests are taken down by
// a script the test's copy of the site loads before anything else
// (kCollector), and read back after every command that can make some.
import {spawn} from 'node:child_process';
import {cpSync, existsSync, readFileSync, readdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {createServer} from 'node:net';

const kDriver = process.env.QUORREL_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kLibDir = '/usr/lib/x86_64-linux-gnu';

export function miniBrowser() {
  if (process.env.QUORREL_MINIBROWSER) return process.env.QUORREL_MINIBROWSER;
  const dir = existsSync(kLibDir) ? readdirSync(kLibDir).filter((d) => /^webkit2gtk-4[.]\d$/.test(d)).sort().pop() : null;
  return dir ? join(kLibDir, dir, 'MiniBrowser') : join(kLibDir, 'webkit2gtk-4.1', 'MiniBrowser');
}

const kCollectorName = 'quorrel-test-collector.js';
// Put first in the page's head: keeps each console error and warning, each
// uncaught error or rejection, each refusal of the page's policy and each
// resource the page asks for, until the test takes them.
const kCollector = `'use strict';
(() => {
  const kept = {console: [], errors: [], requests: [location.href]};
  for (const type of ['error', 'warn']) {
    const original = console[type].bind(console);
    console[type] = (...args) => {
      kept.console.push({type, text: args.map(String).join(' ')});
      original(...args);
    };
  }
  // Taken as it goes down, so that a file that fails to load is told too.
  addEventListener('error', (e) => {
    if (e instanceof ErrorEvent) kept.errors.push(String(e.error || e.message));
    else kept.console.push({type: 'error', text: 'failed to load: ' + (e.target.src || e.target.href)});
  }, true);
  addEventListener('unhandledrejection', (e) => kept.errors.push(String(e.reason)));
  addEventListener('securitypolicyviolation',
                   (e) => kept.console.push({type: 'error', text: 'refused by the policy: ' + e.blockedURI}));
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) kept.requests.push(entry.name);
  }).observe({type: 'resource', buffered: true});
  window.quorrelTestTake = () => {
    const taken = JSON.stringify(kept);
    kept.console = [];
    kept.errors = [];
    kept.requests = [];
    return taken;
  };
})();
`;

// A copy of the site in `dir` whose page loads the collector first.
export function collectingSite(site, dir) {
  cpSync(site, dir, {recursive: true});
  writeFileSync(join(dir, kCollectorName), kCollector);
  const index = join(dir, 'index.html');
  const html = readFileSync(index, 'utf8');
  const at = html.indexOf('<script');
  if (at < 0) throw new Error('the page has no script to put the collector before');
  writeFileSync(index, html.slice(0, at) + `<script src="${kCollectorName}"></script>\n` + html.slice(at));
}

function freePort() {
  return new Promise((done, fail) => {
    const s = createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => done(port));
    });
  });
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function waitForExit(child) {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) done();
    else child.once('exit', done);
  });
}

// A private X server on a display of its own, which it chooses and names
// once it listens; fails when none starts.
function startXvfb() {
  return new Promise((done, fail) => {
    const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                        {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    let said = '', errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    child.stdio[3].on('data', (d) => {
      said += d;
      if (said.endsWith('\n')) done({child, display: `:${said.trim()}`});
    });
    child.once('error', (e) => fail(new Error(`Xvfb could not be started: ${e.message}`)));
    child.once('exit', (code) => fail(new Error(`Xvfb ended (${code}) before it listened: ${errors.trim()}`)));
  });
}

const kKeyValues = {
  ArrowLeft: '\uE012', ArrowRight: '\uE014', ArrowUp: '\uE013', ArrowDown: '\uE015', Tab: '\uE004',
  Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Control: '\uE009', Shift: '\uE008', Space: ' ',
};
const keyValue = (key) => kKeyValues[key] || (/^Key[A-Z]$/.test(key) ? key.slice(3).toLowerCase() :
                                               /^Digit\d$/.test(key) ? key.slice(5) : key);

class Driver {
  constructor(base) { this.base = base; }
  async send(method, path, body) {
    const response = await fetch(this.base + path, {
      method, headers: {'content-type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      const v = answer.value || {};
      throw new Error(`WebDriver ${method} ${path}: ${v.error}: ${v.message}`);
    }
    return answer.value;
  }
}


class Keyboard {
  constructor(page) { this.page = page; }
  down(key) { return this.page.keyActions([{type: 'keyDown', value: keyValue(key)}]); }
  up(key) { return this.page.keyActions([{type: 'keyUp', value: keyValue(key)}]); }
  press(key) {
    const value = keyValue(key);
    return this.page.keyActions([{type: 'keyDown', value}, {type: 'keyUp', value}]);
  }
  type(text) {
    return this.page.keyActions([...text].flatMap((value) => [{type: 'keyDown', value}, {type: 'keyUp', value}]));
  }
  // As puppeteer does over WebDriver BiDi: the character inserted where the
  // focus is, as an input method's commit would.
  sendCharacter(ch) {
    return this.page.evaluate((c) => { document.execCommand('insertText', false, c); }, ch);
  }
}

class Mouse {
  constructor(page) {
    this.page = page;
    this.x = 0;
    this.y = 0;
  }
  async move(x, y, {steps = 1} = {}) {
    const actions = [];
    for (let i = 1; i <= steps; ++i)
      actions.push({type: 'pointerMove', origin: 'viewport', duration: 0,
                    x: Math.round(this.x + (x - this.x) * i / steps), y: Math.round(this.y + (y - this.y) * i / steps)});
    this.x = x;
    this.y = y;
    await this.page.pointerActions(actions);
  }
  down() { return this.page.pointerActions([{type: 'pointerDown', button: 0}]); }
  up() { return this.page.pointerActions([{type: 'pointerUp', button: 0}]); }
  async click(x, y) {
    this.x = x;
    this.y = y;
    await this.page.pointerActions([{type: 'pointerMove', origin: 'viewport', duration: 0, x: Math.round(x), y: Math.round(y)},
                                    {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]);
  }
}

class Page {
  constructor(browser) {
    this.browser = browser;
    this.driver = browser.driver;
    this.listeners = {console: [], pageerror: [], request: []};
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
  }
  on(event, fn) { this.listeners[event].push(fn); }

  // Hands what the collector took down to the listeners.
  async collect() {
    let taken;
    try {
      taken = await this.driver.send('POST', '/execute/sync',
          {script: 'return window.quorrelTestTake ? window.quorrelTestTake() : null;', args: []});
    } catch {
      return;  // between two documents
    }
    if (taken === null) return;
    const {console: messages, errors, requests} = JSON.parse(taken);
    for (const m of messages) for (const fn of this.listeners.console) fn({type: () => m.type, text: () => m.text});
    for (const e of errors) for (const fn of this.listeners.pageerror) fn(e);
    for (const url of requests) for (const fn of this.listeners.request) fn({url: () => url});
  }

  async run(script, args) {
    const value = await this.driver.send('POST', '/execute/sync', {script, args});
    await this.collect();
    return value;
  }
  evaluate(fn, ...args) { return this.run(`return (${fn}).apply(null, arguments);`, args); }
  // The function's text is put in the script that WebDriver runs: the page's
  // policy allows no eval.
  $eval(selector, fn, ...args) {
    return this.run(`const e = document.querySelector(arguments[0]);
      if (e === null) throw new Error('no element matches ' + arguments[0]);
      return (${fn})(e, ...[...arguments].slice(1));`, [selector, ...args]);
  }
  $$eval(selector, fn, ...args) {
    return this.run(`return (${fn})([...document.querySelectorAll(arguments[0])], ...[...arguments].slice(1));`,
                    [selector, ...args]);
  }
  async $(selector) {
    const found = await this.evaluate((s) => document.querySelector(s) !== null, selector);
    return found ? {click: () => this.click(selector)} : null;
  }
  async waitForFunction(fn, options = {}, ...args) {
    const timeout = options.timeout ?? 30000, polling = typeof options.polling === 'number' ? options.polling : 10;
    const until = Date.now() + timeout;
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > until) throw new Error(`waitForFunction timed out after ${timeout} ms: ${fn}`);
      await sleep(polling);
    }
  }
  // A click in the middle of the element, as the pointer would make it
  // (an element under another, or on an inert window, gets no click).
  async click(selector) {
    const box = await this.evaluate((s) => {
      const e = document.querySelector(s);
      if (e === null) return null;
      e.scrollIntoView({block: 'nearest', inline: 'nearest'});
      const r = e.getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    }, selector);
    if (box === null) throw new Error(`no element matches ${selector}`);
    await this.mouse.click(box.x, box.y);
  }
  focus(selector) { return this.evaluate((s) => document.querySelector(s).focus(), selector); }

  async keyActions(actions) {
    await this.driver.send('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions}]});
    await this.collect();
  }
  async pointerActions(actions) {
    await this.driver.send('POST', '/actions', {actions: [{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'},
                                                           actions}]});
    await this.collect();
  }

  // The viewport's size, by the window's: WebDriver sets the outer size only.
  async setViewport({width, height, deviceScaleFactor = 1}) {
    if (deviceScaleFactor !== 1) throw new Error('WebDriver cannot set the device pixel ratio');
    let inner;
    for (let i = 0; i < 5; ++i) {
      inner = await this.evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      const rect = await this.driver.send('GET', '/window/rect');
      await this.driver.send('POST', '/window/rect',
                             {width: rect.width + width - inner[0], height: rect.height + height - inner[1]});
    }
    throw new Error(`the viewport could not be made ${width}x${height}: it is ${inner.join('x')}`);
  }
  async goto(url) {
    await this.collect();
    await this.driver.send('POST', '/url', {url});
    await this.collect();
  }
  async reload() {
    await this.collect();
    await this.driver.send('POST', '/refresh', {});
    await this.collect();
    return null;
  }
  async close() {
    await this.collect();
    await this.driver.send('POST', '/url', {url: 'about:blank'});
    this.browser.open = null;
  }
}

// One MiniBrowser window, one page at a time (the tests close each before
// they open the next).
class Browser {
  constructor(driver) {
    this.driver = driver;
    this.open = null;
  }
  async newPage() {
    if (this.open !== null) throw new Error('WebKitGTK pages are one at a time here');
    this.open = new Page(this);
    await this.open.setViewport(this.viewport);
    return this.open;
  }
}

// Xvfb, WebKitWebDriver on a free port and a session of MiniBrowser; fails
// when any of them cannot be had.
export async function launchWebKit(viewport) {
  for (const [what, path] of [['WebKitWebDriver', kDriver], ['MiniBrowser', miniBrowser()]])
    if (!existsSync(path)) throw new Error(`no ${what} at ${path}`);
  const x = await startXvfb();
  const port = await freePort();
  const driverProcess = spawn(kDriver, [`--port=${port}`], {stdio: 'ignore', env: {...process.env, DISPLAY: x.display}});
  const stop = async () => {
    driverProcess.kill();
    await waitForExit(driverProcess);
    x.child.kill();
    await waitForExit(x.child);
  };
  try {
    const base = `http://127.0.0.1:${port}`;
    let value;
    for (let i = 0; ; ++i) {
      try {
        value = await new Driver(base).send('POST', '/session', {capabilities: {alwaysMatch: {
          'webkitgtk:browserOptions': {binary: miniBrowser(), args: ['--automation']}}}});
        break;
      } catch (e) {
        if (i === 100 || driverProcess.exitCode !== null) throw new Error(`no WebKitWebDriver session: ${e.message}`);
        await sleep(100);
      }
    }
    const browser = new Browser(new Driver(`${base}/session/${value.sessionId}`));
    browser.viewport = viewport;
    browser.version = value.capabilities.browserVersion;
    browser.close = async () => {
      try {
        await new Driver(base).send('DELETE', `/session/${value.sessionId}`);
      } finally {
        await stop();
      }
    };
    return browser;
  } catch (e) {
    await stop();
    throw e;
  }
}
