// The page on an emulated phone (a Pixel 5, upright and on its side), played
// by touch alone: the keys on the screen are real buttons named Left, Right
// and Pause, the game window is whole on the screen, a held key pushes the
// bat as a held arrow key does, Pause pauses, and a bot that holds Left or
// Right by where the ball is plays a whole game, from Go! to the menu that
// comes after the last ball. A touch session recorded with ?record replays in
// the native quorrel-script to the states the page recorded.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {complaints, dump, kHookedSite, openBrowser, openPage, shownWindows, skipFor, waitForWindow} from './page_session.mjs';
import {assertCanvasesSharp, assertWindowsReachable, hold, kKeys, kNoPhone, kNoPhoneReason, kPhones, sleep, tap}
  from './screen_keys.mjs';

const kGo = '[data-form="frmMenu"] [data-control="cmdGo"]';
const kContinue = '[data-form="frmGamePaused"] [data-control="Close"]';

// The role and name a screen reader gives each key on the screen.
async function screenKeyNames(page) {
  const names = [];
  for (const key of await page.$$('#screen-keys button')) {
    const node = await page.accessibility.snapshot({root: key, interestingOnly: false});
    names.push(`${node.role} ${node.name}`);
  }
  return names;
}

const middle = (box) => box[0] + box[2] / 2;

// Plays the game on the keys on the screen until the menu is back: while the
// ball comes down it holds the key towards where the ball will be a few ticks
// on, letting go where the bat's glide (about five times its speed) would
// take it under the ball. It sends each ball back `returns` times, then lets
// it go, so that the game ends. Resolves to how many times the bat sent the ball back.
async function playByTouch(page, returns) {
  let held = null, heldKey = null, back = 0, backThisLife = 0, lives = null, before = null;
  const holdKey = async (key) => {
    if (key === heldKey) return;
    if (held !== null) await held.end();
    held = key === null ? null : await hold(page, kKeys[key]);
    heldKey = key;
  };
  const until = Date.now() + 120000;
  while (Date.now() < until) {
    const d = await dump(page);
    if (d.Open.includes('frmNewHiscore')) {
      await holdKey(null);
      await tap(page, '[data-form="frmNewHiscore"] [data-control="Command1"]');
      await waitForWindow(page, 'frmNewHiscore', false);
      continue;
    }
    if (d.Open.includes('frmMenu')) {
      await holdKey(null);
      return back;
    }
    if (d.Open.includes('frmGamePaused')) {  // the next level's announcement
      await holdKey(null);
      await tap(page, kContinue);
      await waitForWindow(page, 'frmGamePaused', false);
      continue;
    }
    if (lives !== d.Lives) backThisLife = 0;
    lives = d.Lives;
    const [, ballTop, , ballHeight] = d.Ball, [, batTop, batWidth] = d.Bat;
    if (before !== null && before.BallDY > 0 && d.BallDY < 0 &&
        ballTop + ballHeight > batTop - 4 * Math.abs(d.BallDY)) {
      ++back;
      ++backThisLife;
    }
    before = d;
    // Where the ball will be a few ticks on, against where the bat will glide.
    const miss = middle(d.Ball) + 6 * d.BallDX - (middle(d.Bat) + 5 * d.BatDX);
    const steer = backThisLife < returns && d.BallDY > 0;
    await holdKey(!steer || Math.abs(miss) < batWidth / 4 ? null : miss > 0 ? 'right' : 'left');
    await sleep(15);
  }
  throw new Error('the game did not end within two minutes');
}

for (const [posture, phone] of Object.entries(kPhones)) {
  test(`a phone ${posture} plays the game by touch`, async (t) => {
    if (skipFor(t, kNoPhone, kNoPhoneReason, true)) return;
    const session = await openBrowser(kHookedSite);
    try {
      const opened = await openPage(session, '/', phone);
      const {page} = opened;
      assert.deepEqual(await screenKeyNames(page), ['button Left', 'button Pause', 'button Right']);
      await assertWindowsReachable(page, 'the menu');
      await tap(page, kGo);
      await waitForWindow(page, 'frmGame');
      assert.deepEqual(await shownWindows(page), ['frmGame']);
      await assertWindowsReachable(page, 'the game window');
      await assertCanvasesSharp(page, 'the game window');
      // The keys on the screen stand beside the game window, not over it.
      const overlaps = await page.evaluate(() => {
        const g = document.querySelector('[data-form="frmGame"]').getBoundingClientRect();
        return [...document.querySelectorAll('#screen-keys button')].filter((b) => {
          const r = b.getBoundingClientRect();
          return r.left < g.right && g.left < r.right && r.top < g.bottom && g.top < r.bottom;
        }).map((b) => b.id);
      });
      assert.deepEqual(overlaps, []);

      // A whole game by touch, from the serve: the bot sends each ball back
      // twice before it lets it go.
      const back = await playByTouch(page, 2);
      assert.ok(back >= 6, `the bat sent the ball back ${back} times`);
      const over = await dump(page);
      assert.deepEqual(over.Open, ['frmMenu']);
      await assertWindowsReachable(page, 'the menu after the game');

      // The next game: Right held, then Pause.
      await tap(page, kGo);
      await waitForWindow(page, 'frmMenu', false);
      // Right held: a key-down at once, then the repeats, and the bat goes right.
      const start = await dump(page);
      const finger = await hold(page, kKeys.right);
      await sleep(700);
      await finger.end();
      const pushed = await dump(page);
      assert.ok(pushed.Bat[0] > start.Bat[0] + 300, `the bat went from ${start.Bat[0]} to ${pushed.Bat[0]}`);

      // Pause: the pause window, and the keys on the screen do nothing meanwhile.
      await tap(page, kKeys.pause);
      await waitForWindow(page, 'frmGamePaused');
      await assertWindowsReachable(page, 'the pause window');
      assert.equal(await page.$eval(kKeys.left, (b) => b.disabled), true);
      const paused = await dump(page);
      await tap(page, kKeys.left);
      await sleep(200);
      assert.deepEqual(await dump(page), paused);
      await tap(page, kContinue);
      await waitForWindow(page, 'frmGamePaused', false);
      assert.equal(await page.$eval(kKeys.left, (b) => b.disabled), false);

      assert.deepEqual(complaints(opened), []);
    } finally {
      await session.close();
    }
  });
}

test('a session played by touch replays to the same states', async (t) => {
  if (skipFor(t, kNoPhone, kNoPhoneReason, true)) return;
  const kScript = process.env.QUORREL_SCRIPT;
  assert.ok(kScript && existsSync(kScript), 'QUORREL_SCRIPT must name the native quorrel-script');
  const session = await openBrowser();
  const dir = mkdtempSync(join(tmpdir(), 'quorrel-web-touch-'));
  try {
    const opened = await openPage(session, '/?record', kPhones.upright);
    const {page} = opened;
    await tap(page, kGo);
    await waitForWindow(page, 'frmGame');
    await sleep(200);
    let finger = await hold(page, kKeys.right);
    await sleep(650);  // the first key-down, then repeats
    await finger.end();
    await sleep(200);
    finger = await hold(page, kKeys.left);
    await sleep(100);
    await finger.end();
    await tap(page, kKeys.pause);
    await waitForWindow(page, 'frmGamePaused');
    await tap(page, kContinue);
    await waitForWindow(page, 'frmGamePaused', false);
    await sleep(300);
    await tap(page, '[data-form="frmGame"] .close');
    await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
    const [script, states] = await page.evaluate(() => [
      Module.UTF8ToString(Module._quorrel_recorded_script()),
      Module.UTF8ToString(Module._quorrel_recorded_states()),
    ]);
    assert.deepEqual(complaints(opened), []);

    const lines = script.split('\n');
    assert.ok(lines.filter((l) => l === 'key 39').length >= 3, 'Right held gave no repeats');
    assert.equal(lines.filter((l) => l === 'key 37').length, 1);
    assert.equal(lines.filter((l) => l === 'key 80').length, 1);
    assert.ok(lines.includes('click Close') && lines.includes('close frmGame'));
    const file = join(dir, 'session.txt');
    writeFileSync(file, script);
    assert.equal(execFileSync(kScript, [file], {encoding: 'utf8'}), states);
  } finally {
    await session.close();
    rmSync(dir, {recursive: true, force: true});
  }
});
