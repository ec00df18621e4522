// The page in a real headless Chromium, with input sent through the DevTools
// protocol as a player's would come: the real page from start to end, and the
// name box of the new-high-score window on the page with hooks (its shared
// table is played with the other runtimes' cases, conformance.test.mjs).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';
import {
  canvasPixels, clickControl, clientBox, complaints, dump, kHookedSite, openBrowser, openPage, shownWindows,
  skipFor, stateCommand, ticks, waitForWindow,
} from './page_session.mjs';
import {kNoInputMethod, kNoInputMethodReason, type} from './runtime_adapter.mjs';

const kTables = JSON.parse(execFileSync(join(import.meta.dirname, 'node-wasm'),
    [join(process.env.QUORREL_WASM_BUILD || '', 'tests/web/web_case_tables.js')], {encoding: 'utf8'}));

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The bat's middle, in CSS pixels: the mean x of the black pixels of a row
// through the bat near the game window's bottom edge.
async function batMiddle(page) {
  const rows = await canvasPixels(page, 'frmGame');
  const row = rows[rows.length - 8];
  const xs = [];
  row.forEach(([r, g, b, a], x) => { if (a > 200 && r < 60 && g < 60 && b < 60) xs.push(x); });
  assert.ok(xs.length > 20, `no bat in the row: ${xs.length} black pixels`);
  return xs.reduce((s, x) => s + x, 0) / xs.length;
}

function outerBox(page, form) {
  return page.$eval(`section.form[data-form="${form}"]`, (w) => {
    const r = w.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
}

function middle(b) { return {x: b.x + b.width / 2, y: b.y + b.height / 2}; }

function assertCentredOn(inner, outer, what) {
  const a = middle(inner), b = middle(outer);
  assert.ok(Math.abs(a.x - b.x) <= 1 && Math.abs(a.y - b.y) <= 1,
            `${what}: centre ${JSON.stringify(a)} is not that of ${JSON.stringify(b)}`);
}

async function assertEndScreen(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
  assert.deepEqual(await shownWindows(page), []);
  assert.equal(await page.$eval('#ended-title', (e) => e.textContent), 'Quorrel has ended.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
}

test('the real page plays from the menu to its end', async () => {
  const session = await openBrowser();
  try {
    const opened = await openPage(session);
    const {page} = opened;
    // The menu comes first, alone, in the middle of the page, with the focus on Go!.
    assert.deepEqual(await shownWindows(page), ['frmMenu']);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.control), 'cmdGo');
    assert.match(await page.$eval('[data-form="frmMenu"] .words', (e) => e.textContent),
                 /^Highest score is 150 by Pim Q$/m);
    assertCentredOn(await outerBox(page, 'frmMenu'), {x: 0, y: 0, width: 900, height: 700}, 'the menu');
    assert.deepEqual(await clientBox(page, 'frmMenu').then((b) => [b.width, b.height]), kTables.clientSize.frmMenu);
    // The buttons' texts fit them; Tab goes on in tab order.
    assert.deepEqual(await page.$$eval('[data-form="frmMenu"] button.command',
                                       (bs) => bs.filter((b) => b.scrollWidth > b.clientWidth).length), 0);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.control), 'CmdQuit');
    // The painted label's tool tip, where the pointer rests on it.
    const menu = await clientBox(page, 'frmMenu');
    await page.mouse.move(menu.x + menu.width / 2, menu.y + 10);
    await page.waitForFunction(() => document.querySelector('[data-form="frmMenu"] canvas').title ===
                                     'The current highest score!', {timeout: 5000});

    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmMenu', false);
    await waitForWindow(page, 'frmGame');
    assert.deepEqual(await shownWindows(page), ['frmGame']);
    assert.deepEqual(await clientBox(page, 'frmGame').then((b) => [b.width, b.height]), kTables.clientSize.frmGame);
    assert.equal(await page.$eval('[data-form="frmGame"] .client', (c) => getComputedStyle(c).cursor), 'none');
    assert.match(await page.$eval('[data-form="frmGame"] .words', (e) => e.textContent), /Level 1, 3 Lives, Score: 0/);

    // The right arrow, held with auto-repeats, pushes the bat to the right.
    const before = await batMiddle(page);
    await page.keyboard.down('ArrowRight');
    for (let i = 0; i < 3; ++i) await page.keyboard.down('ArrowRight');  // auto-repeats
    await page.keyboard.up('ArrowRight');
    await sleep(400);
    const after = await batMiddle(page);
    assert.ok(after > before + 10, `the bat went from ${before} to ${after}`);

    // The title bar moves the window; the dialogs open on it where it is.
    const moved = await outerBox(page, 'frmGame');
    await page.mouse.move(moved.x + 100, moved.y + 8);
    await page.mouse.down();
    await page.mouse.move(moved.x + 160, moved.y + 48, {steps: 4});
    await page.mouse.up();
    const now = await outerBox(page, 'frmGame');
    assert.deepEqual([now.x - moved.x, now.y - moved.y], [60, 40]);
    // A click beside the windows leaves it the keys; taken by its title bar
    // after the focus went elsewhere, it has them again.
    const hasKeys = () => page.$eval('[data-form="frmGame"]', (w) => w.querySelector('.client') ===
                                     document.activeElement && w.classList.contains('has-keys'));
    await page.mouse.click(5, 5);
    assert.equal(await hasKeys(), true);
    await page.evaluate(() => document.activeElement.blur());
    assert.equal(await hasKeys(), false);
    await page.mouse.move(now.x + 100, now.y + 8);
    await page.mouse.down();
    await page.mouse.up();
    assert.equal(await hasKeys(), true);

    // P: the pause window over the game window, which takes no input then.
    await page.keyboard.press('KeyP');
    await waitForWindow(page, 'frmGamePaused');
    assert.deepEqual(await shownWindows(page), ['frmGamePaused', 'frmGame']);
    assertCentredOn(await outerBox(page, 'frmGamePaused'), await outerBox(page, 'frmGame'), 'the pause window');
    assert.equal(await page.$eval('[data-form="frmGame"]', (w) => w.inert), true);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.control), 'Close');
    const still = JSON.stringify(await canvasPixels(page, 'frmGame'));
    const game = await clientBox(page, 'frmGame');
    await page.mouse.click(game.x + 20, game.y + game.height - 20);  // on the game window, inert
    await page.keyboard.press('ArrowLeft');
    await sleep(300);
    assert.equal(JSON.stringify(await canvasPixels(page, 'frmGame')), still, 'the game moved while paused');
    assert.deepEqual(await shownWindows(page), ['frmGamePaused', 'frmGame']);

    // A click anywhere in the pause window continues.
    const paused = await clientBox(page, 'frmGamePaused');
    await page.mouse.click(paused.x + 3, paused.y + paused.height - 3);
    await waitForWindow(page, 'frmGamePaused', false);
    assert.equal(await page.$eval('[data-form="frmGame"]', (w) => w.inert), false);
    await sleep(300);
    assert.notEqual(JSON.stringify(await canvasPixels(page, 'frmGame')), still, 'the game did not go on');

    // Its close box ends the game; the end screen offers another.
    await page.click('[data-form="frmGame"] .close');
    await assertEndScreen(page);
    await page.click('#again');
    await waitForWindow(page, 'frmMenu');

    // Quit! ends it too.
    await clickControl(page, 'frmMenu', 'CmdQuit');
    await assertEndScreen(page);

    assert.deepEqual(complaints(opened), []);
    const elsewhere = opened.requests.filter((u) => !u.startsWith(session.origin + '/'));
    assert.deepEqual(elsewhere, []);
  } finally {
    await session.close();
  }
});

// The hooked page, up to the new-high-score window: a game with one life
// left and a score above the high score loses its ball at the next tick.
async function toHighScoreWindow(session) {
  const opened = await openPage(session);
  const {page} = opened;
  await clickControl(page, 'frmMenu', 'cmdGo');
  await waitForWindow(page, 'frmGame');
  await stateCommand(page, 'set Score 200\nset Lives 1\nset Ball.Left 100\nset Ball.Top 4900\n');
  await waitForWindow(page, 'frmNewHiscore');
  assert.deepEqual(await page.evaluate(() => {
    const e = document.activeElement;
    return [e.dataset.control, e.value, e.selectionStart, e.selectionEnd];
  }), ['NewHiScore', 'Pim', 0, 3]);
  return opened;
}

const nameBox = async (page) => (await dump(page)).NameBox;
const shownName = (page) => page.$eval('[data-control="NewHiScore"]', (e) => e.value);

test('the name box takes letters, an emoji, an input method and a paste', async (t) => {
  const session = await openBrowser(kHookedSite);
  try {
    const opened = await toHighScoreWindow(session);
    const {page} = opened;
    await page.keyboard.type('Ann');
    assert.equal(await nameBox(page), 'Ann');
    await page.keyboard.sendCharacter('\u{1F600}');
    assert.equal(await nameBox(page), 'Ann\u{1F600}');
    // What an input method composes is shown, not stored, until committed.
    if (!skipFor(t, kNoInputMethod, kNoInputMethodReason)) {
      const cdp = await page.createCDPSession();
      await cdp.send('Input.imeSetComposition', {text: 'ni', selectionStart: 2, selectionEnd: 2});
      assert.equal(await shownName(page), 'Ann\u{1F600}ni');
      assert.equal(await nameBox(page), 'Ann\u{1F600}');
      await cdp.send('Input.insertText', {text: '\u65E5\u672C'});
      assert.equal(await nameBox(page), 'Ann\u{1F600}\u65E5\u672C');
      await cdp.detach();
    }
    await type(session, page, 'frmNewHiscore', 'NewHiScore', 'Pasted name that goes on and on', 'pasted');
    assert.equal(await nameBox(page), 'Pasted name that goe');
    assert.equal(await shownName(page), 'Pasted name that goe');
    await clickControl(page, 'frmNewHiscore', 'Command1');
    await waitForWindow(page, 'frmMenu');
    assert.equal((await dump(page)).MenuLabel, 'Highest score is 200 by Pasted name that goe');
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});

// Bricks(0) in every hatch style: inside its outline each pixel is black on
// the style's lines, on a lattice of 8 pixels from the game window's origin,
// and clear elsewhere.
test('every hatch style is its pattern of lines', async () => {
  const lines = {
    2: (x, y) => y % 8 === 0,
    3: (x, y) => x % 8 === 0,
    4: (x, y) => (x + y + 1) % 8 === 0,
    5: (x, y) => (y - x) % 8 === 0,
    6: (x, y) => y % 8 === 0 || x % 8 === 0,
    7: (x, y) => (x + y + 1) % 8 === 0 || (y - x) % 8 === 0,
  };
  const session = await openBrowser(kHookedSite);
  try {
    const opened = await openPage(session);
    const {page} = opened;
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    for (const [style, on] of Object.entries(lines)) {
      await stateCommand(page, `set Bricks(0).FillStyle ${style}\n`);
      // Painted after the next event, a tick.
      const before = await ticks(page);
      await page.waitForFunction((n) => Module._quorrel_test_ticks() > n, {}, before);
      const rows = await canvasPixels(page, 'frmGame');
      const wrong = [];
      const [bx, by, bw, bh] = kTables.firstBrick;
      for (let y = by + 1; y < by + bh - 1; ++y)
        for (let x = bx + 1; x < bx + bw - 1; ++x) {
          const [r, g, b, a] = rows[y][x];
          const black = r === 0 && g === 0 && b === 0 && a === 255;
          if (on(x, y) ? !black : a !== 0) wrong.push(`${x},${y}`);
        }
      assert.deepEqual(wrong, [], `FillStyle ${style}`);
    }
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});

// A tick of play changes the game window's canvas and nothing else on the
// page: the browser paints none of the page's elements for it (a window
// painted again at every change of its canvas costs the page more than the
// tick itself). Counted in Chromium's own trace of a second and a half of
// play, in which the window shows that it has the keys.
test('a tick of play paints the canvas alone', async (t) => {
  if (skipFor(t, ['firefox', 'webkit'], 'the paints are counted in the trace only Chromium takes', true)) return;
  const session = await openBrowser();
  try {
    const {page} = await openPage(session);
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    await page.waitForFunction(() => document.querySelector('[data-form="frmGame"]').classList.contains('has-keys'));
    await page.tracing.start({categories: ['devtools.timeline']});
    await sleep(1500);
    const {traceEvents} = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));
    const named = (name) => traceEvents.filter((e) => e.name === name && e.ph === 'X');
    const fired = named('TimerFire').length, paints = named('Paint').map((e) => e.args.data.nodeName);
    assert.ok(fired >= 15, `only ${fired} timer events in 1.5 s of play`);
    assert.ok(paints.length < fired / 4, `${paints.length} paints in ${fired} timer events: ${paints.join(', ')}`);
  } finally {
    await session.close();
  }
});
