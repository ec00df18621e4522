// A measurement, not a test: the page in a headless Chromium, alternating in
// one run with a bare page that shows a window of the menu's size with the
// same kind of text (painted on a canvas) and two buttons and, once its Go!
// is clicked, draws an oval on a canvas of the game window's size on the
// same timer (60 ms, absolute deadlines, missed ones dropped). The bare page
// is a file of a second server of the same kind, so both are loaded alike.
// For each: page load to the menu painted, on a first visit (a fresh browser
// profile: nothing cached, no service worker) and on a repeat visit (the same
// profile again); the period between two frames that showed a new picture
// against the 60 ms asked (median and 95th percentile of the error); and the
// renderer's main-thread busy time per second; for the game, the gzipped size
// of everything the page downloads. A new picture reaches the screen only at
// a frame of the display (16.7 ms apart in headless Chromium), so the period
// between the moments the canvas was painted is given beside it. Both pages'
// figures are taken by the same hooks, in the frame callback that follows a
// paint.
//   QUORREL_WEB=build-web node tests/web/bench_page.mjs [ROUNDS]
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';
import {serve} from '../../web/serve.mjs';
import {clickControl, clientBox, openBrowser, waitForWindow} from './page_session.mjs';

const kRounds = Number(process.argv[2] || 7);
const kPeriodMs = 60;
const kPlayMs = 4000;
// The play's busy time is taken in windows of a second each; a round's figure
// is their median, so that one window into which the machine's other work
// fell does not make the round's.
const kBusyWindows = 4;

// The bare page, laid out as the game's page laid out the menu (`menu`: its
// client box, label and buttons) and the game window (`field`), in the middle
// of the page, with a title bar as the game's windows have.
const barePage = ({menu, field}) => `<!doctype html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>bare</title>
<style>
body { margin: 0; background: #3a6ea5; font: 13px 'DejaVu Sans', Verdana, sans-serif; }
section { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%); background: #c0c0c0;
          border: 3px solid #c0c0c0; border-top-width: 0; }
header { height: 20px; box-sizing: border-box; padding: 3px 0 0 2px; color: #fff; font: bold 12px sans-serif;
         background: linear-gradient(to right, #0a246a, #a6caf0); }
div { position: relative; background: #f0f0f0; }
button { position: absolute; box-sizing: border-box; margin: 0; padding: 0; font: bold 11.2px sans-serif; }
</style></head>
<body><section class="form" data-form="frmMenu"><header>Quorrel</header><div id="client">
<canvas id="c"></canvas>
${menu.buttons.map((b) => `<button type="button" data-control="${b.name}" style="left:${b.x}px;top:${b.y}px;width:${b.w}px;height:${b.h}px">${b.text}</button>`).join('')}
</div></section>
<script>
const c = document.getElementById('c'), client = document.getElementById('client'), d = devicePixelRatio || 1;
const ctx = c.getContext('2d');
function size(w, h) {
  client.style.width = c.style.width = w + 'px';
  client.style.height = c.style.height = h + 'px';
  c.width = Math.round(w * d); c.height = Math.round(h * d);
}
size(${menu.width}, ${menu.height});
ctx.clearRect(0, 0, c.width, c.height);
ctx.setTransform(d, 0, 0, d, 0, 0);
ctx.font = '12px sans-serif'; ctx.fillStyle = '#f00'; ctx.textAlign = 'center'; ctx.textBaseline = 'top';
ctx.fillText(${JSON.stringify(menu.label)}, ${menu.width / 2}, 6);
let x = 0, deadline;
function draw() {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, c.width, c.height);
  ctx.setTransform(d, 0, 0, d, 0, 0);
  ctx.beginPath();
  ctx.ellipse(20 + (x % ${field.width - 46}), 120, 8.5, 8.5, 0, 0, 2 * Math.PI);
  ctx.fillStyle = '#fff'; ctx.fill(); ctx.strokeStyle = '#000'; ctx.stroke();
}
function tick() {
  const now = Math.max(performance.now(), deadline);
  deadline += ${kPeriodMs};
  if (deadline <= now) deadline += (Math.floor((now - deadline) / ${kPeriodMs}) + 1) * ${kPeriodMs};
  x += 13; draw();
  setTimeout(tick, deadline - performance.now());
}
document.querySelector('[data-control="cmdGo"]').addEventListener('click', () => {
  for (const b of document.querySelectorAll('button')) b.remove();
  document.querySelector('section').dataset.form = 'frmGame';
  size(${field.width}, ${field.height});
  deadline = performance.now() + ${kPeriodMs};
  draw();
  setTimeout(tick, deadline - performance.now());
});
</script></body></html>`;

// Before the page's own scripts: every clearRect of a 2D canvas marks a new
// picture, and each animation frame that follows one is taken down as the
// moment it went to the screen; the callback of the first that follows a
// paint of the menu's canvas is the moment the menu was painted.
function watchFrames() {
  window.__frames = [];
  window.__paints = [];
  window.__menuPainted = null;
  let dirty = false, menu = false;
  const clear = CanvasRenderingContext2D.prototype.clearRect;
  CanvasRenderingContext2D.prototype.clearRect = function(...args) {
    if (!dirty) window.__paints.push(performance.now());
    dirty = true;
    if (this.canvas.closest && this.canvas.closest('[data-form="frmMenu"]')) menu = true;
    return clear.apply(this, args);
  };
  const frame = (t) => {
    if (dirty) {
      dirty = false;
      window.__frames.push(t);
      // The frame's own time may lie before the paint it shows: the moment
      // the callback runs is the one taken.
      if (menu && window.__menuPainted === null) window.__menuPainted = performance.now();
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil(p / 100 * sorted.length) - 1));
  return sorted[i];
}

const median = (xs) => percentile([...xs].sort((a, b) => a - b), 50);

async function busyMs(cdp) {
  const {metrics} = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
}

// A page opened in `context` and shown until its menu is painted; the
// responses' gzipped sizes go into `sizes` when given.
async function visit(context, url, sizes) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(watchFrames);
  if (sizes) {
    page.on('response', async (r) => {
      try {
        sizes.set(new URL(r.url()).pathname, gzipSync(await r.buffer(), {level: 9}).length);
      } catch { /* a response without a body */ }
    });
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.__menuPainted !== null, {timeout: 20000});
  return {page, cdp, load: await page.evaluate(() => window.__menuPainted)};
}

// The menu as the game's page laid it out: its client area's size, the
// label's text and the buttons' boxes and captions.
function menuLayout(page) {
  return page.evaluate(() => {
    const menu = document.querySelector('section.form[data-form="frmMenu"]');
    const client = menu.querySelector('.client').getBoundingClientRect();
    const buttons = [...menu.querySelectorAll('button.command')].map((b) => {
      const r = b.getBoundingClientRect();
      return {name: b.dataset.control, text: b.textContent, x: r.x - client.x, y: r.y - client.y, w: r.width,
              h: r.height};
    });
    return {width: client.width, height: client.height, buttons,
            label: menu.querySelector('.words').textContent.split('\n')[0]};
  });
}

// One page's part of a round: a first visit in a fresh profile, then a
// repeat visit in the same profile, left at its menu. The game's page
// first has its service worker ready, which the repeat visit finds.
async function load(session, url, worker, sizes) {
  const context = await session.browser.createBrowserContext();
  try {
    const first = await visit(context, url, sizes);
    if (worker) await first.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await first.page.close();
    const again = await visit(context, url, null);
    return {context, first, again};
  } catch (e) {
    await context.close();
    throw e;
  }
}

// Both pages' play after their Go!, at the same time, so that the machine's
// other work falls on both alike: the busy time of each page's renderer in
// the same windows of a second, and the frames each showed.
async function play(pages) {
  for (const {again} of pages) {
    await clickControl(again.page, 'frmMenu', 'cmdGo');
    await waitForWindow(again.page, 'frmGame');
  }
  for (const {again} of pages) await again.page.evaluate(() => { window.__frames = []; window.__paints = []; });
  const rates = pages.map(() => []);
  const busyAll = () => Promise.all(pages.map(({again}) => busyMs(again.cdp)));
  let busy0 = await busyAll(), t0 = Date.now();
  for (let w = 0; w < kBusyWindows; ++w) {
    await new Promise((done) => setTimeout(done, kPlayMs / kBusyWindows));
    const busy1 = await busyAll(), t1 = Date.now();
    busy1.forEach((b, i) => rates[i].push((b - busy0[i]) / ((t1 - t0) / 1000)));
    [busy0, t0] = [busy1, t1];
  }
  const gaps = (ts) => ts.slice(1).map((t, i) => Math.abs(t - ts[i] - kPeriodMs));
  return Promise.all(pages.map(async ({first, again}, i) => {
    const [frames, paints] = await again.page.evaluate(() => [window.__frames, window.__paints]);
    return {firstLoad: first.load, repeatLoad: again.load, errors: gaps(frames), paintErrors: gaps(paints),
            busy: median(rates[i])};
  }));
}

const session = await openBrowser();
const bareDir = mkdtempSync(join(tmpdir(), 'quorrel-bare-'));
const bareServer = await serve(bareDir);
const bareOrigin = `http://127.0.0.1:${bareServer.address().port}`;
const sizes = new Map();
const empty = () => ({firstLoad: [], repeatLoad: [], errors: [], paintErrors: [], busy: []});
const results = {game: empty(), bare: empty()};
const layout = {menu: null, field: null};  // from the visit before the rounds
try {
  // The first page a fresh browser opens pays for the browser's own start
  // (ten times a page's load): one visit of the game's page, not counted,
  // takes that before the rounds, so that it falls on neither page; the bare
  // page is laid out as that visit shows the menu and the game window.
  const warm = await session.browser.createBrowserContext();
  try {
    const {page} = await visit(warm, session.origin + '/', null);
    layout.menu = await menuLayout(page);
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    layout.field = await clientBox(page, 'frmGame');
  } finally {
    await warm.close();
  }
  writeFileSync(join(bareDir, 'bare.html'), barePage(layout));
  const urls = {game: session.origin + '/', bare: bareOrigin + '/bare.html'};
  for (let round = 0; round < kRounds; ++round) {
    // Loaded one after the other, in turn first (the page waiting at its
    // menu is not quite idle), then played together.
    const order = round % 2 === 0 ? ['game', 'bare'] : ['bare', 'game'];
    const loaded = {};
    try {
      for (const which of order)
        loaded[which] = await load(session, urls[which], which === 'game', round === 0 && which === 'game' ? sizes : null);
      const [game, bare] = await play([loaded.game, loaded.bare]);
      for (const [which, r] of [['game', game], ['bare', bare]])
        for (const key of Object.keys(r)) results[which][key].push(...[r[key]].flat());
    } finally {
      for (const which of order) if (loaded[which]) await loaded[which].context.close();
    }
  }
} finally {
  await session.close();
  await new Promise((done) => bareServer.close(done));
  rmSync(bareDir, {recursive: true, force: true});
}

console.log(`${kRounds} rounds, ${kPlayMs} ms of play each, period ${kPeriodMs} ms`);
for (const which of ['game', 'bare']) {
  const r = results[which];
  const e = [...r.errors].sort((a, b) => a - b), p = [...r.paintErrors].sort((a, b) => a - b);
  console.log(`${which}: load to the menu painted median ${median(r.firstLoad).toFixed(1)} ms first visit, ` +
              `${median(r.repeatLoad).toFixed(1)} ms repeat visit; ` +
              `on-screen period error median ${percentile(e, 50).toFixed(2)} ms, p95 ${percentile(e, 95).toFixed(2)} ms ` +
              `(${e.length} periods); painting period error median ${percentile(p, 50).toFixed(2)} ms, ` +
              `p95 ${percentile(p, 95).toFixed(2)} ms; renderer main thread busy ${median(r.busy).toFixed(1)} ms/s`);
}
// Each round's page against the bare page of the same round (the load of a
// shared machine drifts from round to round), median over rounds.
const ratios = (key) => results.game[key].map((g, i) => g / results.bare[key][i]);
const ratio = (key) => median(ratios(key)).toFixed(2);
console.log(`the page against the bare page, median of the rounds: busy ${ratio('busy')}x, ` +
            `load to the menu ${ratio('firstLoad')}x first visit, ${ratio('repeatLoad')}x repeat visit`);
for (const [key, what] of [['busy', 'busy'], ['firstLoad', 'load, first visit'], ['repeatLoad', 'load, repeat visit']]) {
  const each = results.game[key].map((g, i) => `${g.toFixed(1)}/${results.bare[key][i].toFixed(1)}`);
  console.log(`  ${what}, each round (the page/the bare page${key === 'busy' ? ', ms/s' : ', ms'}): ${each.join(' ')}; ` +
              `ratios ${ratios(key).map((r) => r.toFixed(2)).join(' ')}`);
}
let total = 0;
for (const [path, size] of [...sizes].sort()) {
  total += size;
  console.log(`  ${path}: ${size} B gzipped`);
}
console.log(`the page downloads ${total} B gzipped`);
