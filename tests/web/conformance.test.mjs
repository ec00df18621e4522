// The runtimes' conformance cases, played in the page with real input
// (runtime_adapter.mjs), from the same C++ tables the other runtimes play:
//
// - every closing in every phase of the closing table: each phase reached by
//   its script (clicks, keys and typing sent through the DevTools protocol,
//   the page's own timer ticking, the script's state commands through the
//   hooked page); there the closings the window taking input accepts must do
//   what the table says, and every other closing must change nothing at
//   all: tried with a real click where its button or close box is on the
//   page (an inert window takes no click), and as a stray event straight to
//   its element on every window the page has made;
// - the name box's cases, typed, pasted or committed by an input method;
// - the screen at every phase of the closing table (each one where the game
//   waits): each window shows what a full repaint of the state draws
//   (Capture, RepaintAll, Capture: the same picture), and that picture has,
//   at the probe points computed from the state alone (the same C++ as the
//   other adapters'), the colours the state gives them; then again a tick
//   after a closing that goes on, or at the menu it brings; at one and at
//   two device pixels to a client pixel.
//
// Every case fails on an error or warning in the page's console.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';
import {complaints, kHookedSite, openBrowser, openPage, shownWindows, skipFor, waitForWindow} from './page_session.mjs';
import * as driver from './runtime_adapter.mjs';

const kTables = JSON.parse(execFileSync(join(import.meta.dirname, 'node-wasm'),
    [join(process.env.QUORREL_WASM_BUILD || '', 'tests/web/web_case_tables.js')], {encoding: 'utf8'}));

// The window a control of the game's forms is on.
const kFormOf = {cmdGo: 'frmMenu', CmdQuit: 'frmMenu', Close: 'frmGamePaused', Command1: 'frmNewHiscore',
                 NewHiScore: 'frmNewHiscore'};

// The page element a closing line of the table acts on.
function targetOf(closing) {
  const [verb, name] = closing.split(' ');
  return verb === 'close' ? driver.closeBoxOf(name) : driver.controlOf(kFormOf[name], name);
}

// A click or close line of a script, as the player does it; false when its
// window is not on the page.
function act(page, line) {
  const [verb, name] = line.split(' ');
  return verb === 'close' ? driver.closeBox(page, name) : driver.click(page, kFormOf[name], name);
}

// The same, straight to the window's element: the states just before and
// after, or null when it has none.
function actPastTheWindowSystem(page, line) {
  const [verb, name] = line.split(' ');
  return verb === 'close' ? driver.closePastTheWindowSystem(page, name)
                          : driver.clickPastTheWindowSystem(page, kFormOf[name], name);
}

// The page's timer is real: a tick may come between two keys a script sends
// with none between them when the browser takes long to deliver each key
// (Firefox over WebDriver BiDi: there about one reach of the pause in four,
// on a loaded machine). That run is not the script's, and the phase is
// reached again, a few times at most.
class TickBetweenKeys extends Error {
  constructor(keys) {
    super(`a tick came between the keys ${keys.join(', ')}`);
  }
}
const kReachTries = 10;

// Plays a script with real input: state commands through the hooks, batched
// as the script has them between two events.
async function play(session, page, script) {
  let sets = '';
  let keys = [];
  const flush = async () => {
    if (sets !== '') await driver.stateCommand(page, sets);
    sets = '';
    if (keys.length > 1) {
      const before = await driver.ticks(page);
      await driver.keys(page, keys);
      if (await driver.ticks(page) !== before) throw new TickBetweenKeys(keys);
    } else if (keys.length > 0) {
      await driver.key(page, keys[0]);
    }
    keys = [];
  };
  for (const line of script.split('\n').filter((l) => l !== '')) {
    const words = line.split(' ');
    if (words[0] === 'set') {
      if (keys.length > 0) await flush();
      sets += line + '\n';
      continue;
    }
    // Keys in a row go together, with no tick between them.
    if (words[0] === 'key') {
      if (sets !== '') await flush();
      keys.push(Number(words[1]));
      continue;
    }
    await flush();
    if (words[0] === 'click' || words[0] === 'close') {
      assert.ok(await act(page, line), `${line}: not on the page`);
    } else if (words[0] === 'tick') {
      await driver.waitForTicks(page, Number(words[1] || 1));
    } else if (words[0] === 'text') {
      const text = line.slice(words[0].length + words[1].length + 2);
      assert.ok(await driver.type(session, page, kFormOf[words[1]], words[1], text, 'typed'), `${line}: no box`);
    } else {
      throw new Error(`no real input for: ${line}`);
    }
  }
  await flush();
}

async function reach(t, session, phase, viewport) {
  let opened;
  for (let tries = 1; ; ++tries) {
    opened = await openPage(session, '/', viewport);
    try {
      await play(session, opened.page, phase.script);
      break;
    } catch (e) {
      if (!(e instanceof TickBetweenKeys) || tries === kReachTries) throw e;
      t.diagnostic(`${phase.name}: ${e.message}; reached again`);
      await opened.page.close();
    }
  }
  const d = await driver.dump(opened.page);
  assert.equal(JSON.stringify(d.Open), phase.open, `${phase.name}: open windows`);
  assert.equal(String(d.InTick), phase.inTick, `${phase.name}: InTick`);
  return opened;
}

async function finish(opened) {
  assert.deepEqual(complaints(opened), []);
  await opened.page.close();
}

// The state the closing left: taken as the next event came, or, when no
// event comes because the timer has stopped, as it stands.
async function stateAfter(page) {
  for (;;) {
    const kept = await page.evaluate(() => Module.UTF8ToString(Module._quorrel_test_after_event()));
    if (kept !== '') return JSON.parse(kept);
    const now = await driver.dump(page);
    if (now.Enabled === 0) return now;
    await new Promise((done) => setTimeout(done, 10));
  }
}

test('every closing in every phase, with real input', async (t) => {
  const session = await openBrowser(kHookedSite);
  try {
    for (const phase of kTables.closing.phases) {
      await t.test(phase.name, async (t) => {
        // The closings the table refuses, each tried where the player can.
        {
          const opened = await reach(t, session, phase);
          const {page} = opened;
          const allowed = new Set(phase.allowed.map((a) => a.action));
          for (const closing of kTables.closing.closings) {
            if (allowed.has(closing)) continue;
            if (await driver.onScreen(page, targetOf(closing))) {
              const before = JSON.stringify(await driver.dump(page));
              // An inert window: the click lands on it and goes nowhere.
              await page.click(targetOf(closing));
              await new Promise((done) => setTimeout(done, 50));
              assert.equal(JSON.stringify(await driver.dump(page)), before, `${closing} changed the game`);
            }
            const stray = await actPastTheWindowSystem(page, closing);
            if (stray !== null)
              assert.deepEqual(stray.after, stray.before, `${closing}, a stray event, changed the game`);
          }
          await finish(opened);
        }
        for (const a of phase.allowed) {
          const opened = await reach(t, session, phase);
          const {page} = opened;
          assert.ok(await act(page, a.action), `${a.action} is not on the page`);
          if (a.outcome === 'ends') {
            await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
          } else {
            const after = await stateAfter(page);
            for (const [key, value] of Object.entries(a.fields))
              assert.deepEqual(after[key], value, `${a.action}: ${key}`);
            if (a.outcome === 'plays') {
              await driver.waitForTicks(page, 2);
              assert.deepEqual((await driver.dump(page)).Open, []);
            } else {
              await waitForWindow(page, 'frmMenu');
            }
          }
          await finish(opened);
        }
      });
    }
  } finally {
    await session.close();
  }
});

test('the name box holds what the shared table says', async (t) => {
  const session = await openBrowser(kHookedSite);
  try {
    for (const c of kTables.nameBox) {
      await t.test(c.what, async (t) => {
        if (c.way === 'committed' && skipFor(t, driver.kNoInputMethod, driver.kNoInputMethodReason, true))
          return;
        const opened = await openPage(session);
        const {page} = opened;
        await play(session, page, kTables.highScoreWindow);
        await waitForWindow(page, 'frmNewHiscore');
        assert.ok(await driver.type(session, page, 'frmNewHiscore', 'NewHiScore', c.input, c.way));
        assert.equal((await driver.dump(page)).NameBox, c.held);
        assert.equal(await page.$eval(driver.controlOf('frmNewHiscore', 'NewHiScore'), (e) => e.value), c.held);
        assert.ok(await driver.click(page, 'frmNewHiscore', 'Command1'));
        await waitForWindow(page, 'frmMenu');
        assert.equal((await driver.dump(page)).HighScoreName, c.held);
        await finish(opened);
      });
    }
  } finally {
    await session.close();
  }
});

// Each window on the page shows what a full repaint of the state draws, and
// that agrees with the state at the probe points.
async function checkScreen(page, what) {
  for (const form of await shownWindows(page)) {
    const {before, after, probes} = await driver.look(page, form);
    assert.equal(driver.pictureDifference(before, after), '', `${what}: ${form} is not what a full repaint draws`);
    // The game window always has its shapes to look at (the dialogs may have none).
    if (form === 'frmGame') assert.ok(probes.length > 0, `${what}: no probe on the game window`);
    assert.deepEqual(driver.disagreements(before, probes), [], `${what}: ${form} disagrees with the state`);
    assert.deepEqual(driver.disagreements(after, probes), [], `${what}: ${form} repainted disagrees with the state`);
  }
}

for (const scale of [1, 2]) {
  test(`each window shows the state at every phase where the game waits, ${scale} device pixel(s) a pixel`,
       async (t) => {
    if (scale !== 1 && skipFor(t, ['webkit'], 'WebDriver has no way to set the device pixel ratio', true)) return;
    const session = await openBrowser(kHookedSite);
    try {
      for (const phase of kTables.closing.phases) {
        await t.test(phase.name, async (t) => {
          const opened = await reach(t, session, phase, {width: 900, height: 700, deviceScaleFactor: scale});
          const {page} = opened;
          assert.equal(await page.evaluate(() => window.devicePixelRatio), scale);
          await checkScreen(page, phase.name);
          // Then on by a closing the phase accepts, one that goes on where
          // there is one, and a look again a tick later or at the new menu.
          const a = phase.allowed.find((al) => al.outcome !== 'ends') || phase.allowed[0];
          assert.ok(await act(page, a.action), `${a.action} is not on the page`);
          if (a.outcome === 'plays') {
            await driver.waitForTicks(page, 1);
            await checkScreen(page, `a tick after ${a.action}`);
          } else if (a.outcome === 'menu') {
            await waitForWindow(page, 'frmMenu');
            await checkScreen(page, `the menu after ${a.action}`);
          }
          await finish(opened);
        });
      }
    } finally {
      await session.close();
    }
  });
}
