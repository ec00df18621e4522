// A measurement, not a test: the page in a headless Chromium, alternating in
// one run with a bare page of the same size that draws an oval on a canvas on
// the same timer (60 ms, absolute deadlines, missed ones dropped). For each:
// page load to the first paint (the menu, for the game), the period between
// two frames that showed a new picture against the 60 ms asked (median and
// 95th percentile of the error), and the renderer's main-thread busy time per
// second; for the game, the gzipped size of everything the page downloads.
// A new picture reaches the screen only at a frame of the display (16.7 ms
// apart in headless Chromium), so the period between the moments the canvas
// was painted is given beside it.
//   QUORREL_WEB=build-web node tests/web/bench_page.mjs [ROUNDS]
import {gzipSync} from 'node:zlib';
import {clickControl, clientBox, openBrowser, waitForWindow} from './page_session.mjs';

const kRounds = Number(process.argv[2] || 5);
const kPeriodMs = 60;
const kPlayMs = 4000;

// The bare page: a canvas of the game window's client size (as the game's
// page laid it out) in the middle of the page, one oval moved on every tick.
const bare = ({width, height}) => `<!doctype html><html><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#3a6ea5">
<canvas id="c" style="position:absolute;left:calc(50% - ${width / 2}px);top:calc(50% - ${height / 2}px);width:${width}px;height:${height}px;background:#f0f0f0"></canvas>
<script>
const c = document.getElementById('c'), d = devicePixelRatio || 1;
c.width = Math.round(${width} * d); c.height = Math.round(${height} * d);
const ctx = c.getContext('2d');
let x = 0, deadline = performance.now() + ${kPeriodMs};
function draw() {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, c.width, c.height);
  ctx.setTransform(d, 0, 0, d, 0, 0);
  ctx.beginPath();
  ctx.ellipse(20 + (x % ${width - 46}), 120, 8.5, 8.5, 0, 0, 2 * Math.PI);
  ctx.fillStyle = '#fff'; ctx.fill(); ctx.strokeStyle = '#000'; ctx.stroke();
}
function tick() {
  const now = Math.max(performance.now(), deadline);
  deadline += ${kPeriodMs};
  if (deadline <= now) deadline += (Math.floor((now - deadline) / ${kPeriodMs}) + 1) * ${kPeriodMs};
  x += 13; draw();
  setTimeout(tick, deadline - performance.now());
}
draw();
setTimeout(tick, deadline - performance.now());
</script></body></html>`;

// Before the page's own scripts: every clearRect of a 2D canvas marks a new
// picture, and each animation frame that follows one is taken down as the
// moment it went to the screen.
function watchFrames() {
  window.__frames = [];
  window.__paints = [];
  window.__firstPaint = null;
  let dirty = false;
  const clear = CanvasRenderingContext2D.prototype.clearRect;
  CanvasRenderingContext2D.prototype.clearRect = function(...args) {
    if (!dirty) window.__paints.push(performance.now());
    dirty = true;
    return clear.apply(this, args);
  };
  const frame = (t) => {
    if (dirty) {
      dirty = false;
      window.__frames.push(t);
      if (window.__firstPaint === null) window.__firstPaint = t;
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

async function busyMs(cdp) {
  const {metrics} = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value * 1000;
}

// Measures the game's page, or with `field` (the game window's client box, as
// the game's page showed it) the bare page.
async function measure(session, field, sizes) {
  const bare = field !== null;
  const page = await session.browser.newPage();
  await page.evaluateOnNewDocument(watchFrames);
  if (bare) {
    // The game page's service worker would answer for the bare page too.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on('request', (r) => r.respond({status: 200, contentType: 'text/html', body: bare(field)}));
  } else if (sizes) {
    page.on('response', async (r) => {
      try {
        sizes.set(new URL(r.url()).pathname, gzipSync(await r.buffer(), {level: 9}).length);
      } catch { /* a response without a body */ }
    });
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  await page.goto(session.origin + (bare ? '/bare.html' : '/'), {waitUntil: 'load'});
  let load;
  if (bare) {
    await page.waitForFunction(() => window.__firstPaint !== null);
    load = await page.evaluate(() => window.__firstPaint);
  } else {
    await waitForWindow(page, 'frmMenu');
    await page.waitForFunction(() => window.__firstPaint !== null);
    load = await page.evaluate(() => window.__firstPaint);
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    field = await clientBox(page, 'frmGame');
  }
  await page.evaluate(() => { window.__frames = []; window.__paints = []; });
  const busy0 = await busyMs(cdp);
  const t0 = Date.now();
  await new Promise((done) => setTimeout(done, kPlayMs));
  const busy = (await busyMs(cdp) - busy0) / ((Date.now() - t0) / 1000);
  const [frames, paints] = await page.evaluate(() => [window.__frames, window.__paints]);
  await page.close();
  const gaps = (ts) => ts.slice(1).map((t, i) => Math.abs(t - ts[i] - kPeriodMs));
  return {load, errors: gaps(frames), paintErrors: gaps(paints), busy, field};
}

const session = await openBrowser();
const sizes = new Map();
const results = {game: {load: [], errors: [], paintErrors: [], busy: []},
                 bare: {load: [], errors: [], paintErrors: [], busy: []}};
let field = null;  // the game window's client box, from the game's first round
try {
  for (let round = 0; round < kRounds; ++round) {
    for (const which of ['game', 'bare']) {
      const r = await measure(session, which === 'bare' ? field : null, round === 0 ? sizes : null);
      if (which === 'game') field ??= r.field;
      results[which].load.push(r.load);
      results[which].errors.push(...r.errors);
      results[which].paintErrors.push(...r.paintErrors);
      results[which].busy.push(r.busy);
    }
  }
} finally {
  await session.close();
}

const median = (xs) => percentile([...xs].sort((a, b) => a - b), 50);
console.log(`${kRounds} rounds, ${kPlayMs} ms of play each, period ${kPeriodMs} ms`);
for (const which of ['game', 'bare']) {
  const r = results[which];
  const e = [...r.errors].sort((a, b) => a - b), p = [...r.paintErrors].sort((a, b) => a - b);
  console.log(`${which}: load to first paint median ${median(r.load).toFixed(1)} ms; ` +
              `on-screen period error median ${percentile(e, 50).toFixed(2)} ms, p95 ${percentile(e, 95).toFixed(2)} ms ` +
              `(${e.length} periods); painting period error median ${percentile(p, 50).toFixed(2)} ms, ` +
              `p95 ${percentile(p, 95).toFixed(2)} ms; renderer main thread busy ${median(r.busy).toFixed(1)} ms/s`);
}
let total = 0;
for (const [path, size] of [...sizes].sort()) {
  total += size;
  console.log(`  ${path}: ${size} B gzipped`);
}
console.log(`the page downloads ${total} B gzipped`);
