// Closing at every moment, in the page: each phase of the shared closing
// table is reached with real input (clicks, keys and typing sent through the
// DevTools protocol, the page's own timer ticking), the state commands of
// its script going through the hooked page; there every closing of the game
// whose button or close box is on the page is tried with a real click. The
// window that takes input must do what the table says, and every other
// closing must change nothing at all (an inert window takes no click).
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';
import {complaints, dump, kHookedSite, openBrowser, openPage, stateCommand, ticks, waitForWindow} from './page_session.mjs';

const kTables = JSON.parse(execFileSync(join(import.meta.dirname, 'node-wasm'),
    [join(process.env.QUORREL_WASM_BUILD || '', 'tests/web/web_case_tables.js')], {encoding: 'utf8'})).closing;
const kKeys = {37: 'ArrowLeft', 39: 'ArrowRight', 80: 'KeyP'};

function afterEvent(page) {
  return page.evaluate(() => Module.UTF8ToString(Module._quorrel_test_after_event()));
}

// The page element that a closing line of the table acts on.
function targetOf(closing) {
  const [verb, name] = closing.split(' ');
  return verb === 'close' ? `section.form[data-form="${name}"] .close` : `[data-control="${name}"]`;
}

// Whether the player could click it: on a shown window.
function onScreen(page, selector) {
  return page.$eval(selector, (e) => e.closest('section.form').style.display !== 'none').catch(() => false);
}

async function waitForTicks(page, n) {
  const until = (await ticks(page)) + n;
  // A tick the game turns away (its timer stopped) never comes: the wait
  // ends when the timer has stopped too.
  await page.waitForFunction((u) => {
    if (Module._quorrel_test_ticks() >= u) return true;
    const line = Module.allocateUTF8('dump\n');
    try {
      return JSON.parse(Module.UTF8ToString(Module._quorrel_test_command(line))).Enabled === 0;
    } finally {
      Module._free(line);
    }
  }, {timeout: 20000, polling: 10}, until);
}

// Plays a phase's script with real input: state commands through the hooks,
// batched as the script has them between two events.
async function play(page, script) {
  const lines = script.split('\n').filter((l) => l !== '');
  let sets = '';
  const flush = async () => {
    if (sets !== '') await stateCommand(page, sets);
    sets = '';
  };
  for (const line of lines) {
    const words = line.split(' ');
    if (words[0] === 'set') {
      sets += line + '\n';
      continue;
    }
    await flush();
    if (words[0] === 'click' || words[0] === 'close') {
      await page.click(targetOf(line));
    } else if (words[0] === 'key') {
      await page.keyboard.press(kKeys[Number(words[1])]);
    } else if (words[0] === 'tick') {
      await waitForTicks(page, Number(words[1] || 1));
    } else if (words[0] === 'text') {
      const box = `[data-control="${words[1]}"]`;
      await page.focus(box);
      await page.$eval(box, (e) => e.select());
      await page.keyboard.sendCharacter(line.slice(words[0].length + words[1].length + 2));
    } else {
      throw new Error(`no real input for: ${line}`);
    }
  }
  await flush();
}

async function reach(session, phase) {
  const opened = await openPage(session);
  await play(opened.page, phase.script);
  const d = await dump(opened.page);
  assert.equal(JSON.stringify(d.Open), phase.open, `${phase.name}: open windows`);
  assert.equal(String(d.InTick), phase.inTick, `${phase.name}: InTick`);
  return opened;
}

// The state the closing left: taken as the next event came, or, when no
// event comes because the timer has stopped, as it stands.
async function stateAfter(page) {
  for (;;) {
    const kept = await afterEvent(page);
    if (kept !== '') return JSON.parse(kept);
    const now = await dump(page);
    if (now.Enabled === 0) return now;
    await new Promise((done) => setTimeout(done, 10));
  }
}

test('every closing in every phase, with real input', async (t) => {
  const session = await openBrowser(kHookedSite);
  try {
    for (const phase of kTables.phases) {
      await t.test(phase.name, async () => {
        // The closings the table refuses, each tried where the player can.
        {
          const opened = await reach(session, phase);
          const {page} = opened;
          const allowed = new Set(phase.allowed.map((a) => a.action));
          for (const closing of kTables.closings) {
            if (allowed.has(closing) || !(await onScreen(page, targetOf(closing)))) continue;
            const before = JSON.stringify(await dump(page));
            await page.click(targetOf(closing));
            await new Promise((done) => setTimeout(done, 50));
            assert.equal(JSON.stringify(await dump(page)), before, `${closing} changed the game`);
          }
          assert.deepEqual(complaints(opened), []);
          await page.close();
        }
        for (const a of phase.allowed) {
          const opened = await reach(session, phase);
          const {page} = opened;
          assert.ok(await onScreen(page, targetOf(a.action)), `${a.action} is not on the page`);
          await page.click(targetOf(a.action));
          if (a.outcome === 'ends') {
            await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
          } else {
            const after = await stateAfter(page);
            for (const [key, value] of Object.entries(a.fields))
              assert.deepEqual(after[key], value, `${a.action}: ${key}`);
            if (a.outcome === 'plays') {
              await waitForTicks(page, 2);
              assert.deepEqual((await dump(page)).Open, []);
            } else {
              await waitForWindow(page, 'frmMenu');
            }
          }
          assert.deepEqual(complaints(opened), []);
          await page.close();
        }
      });
    }
  } finally {
    await session.close();
  }
});
