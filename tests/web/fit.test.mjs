// The page's screen fits the page: at 50 %, 100 % and 200 % zoom of a
// 900x700 window and in a 400x300 one, each of the game's windows (the menu,
// the game window, the pause window, the new-high-score window) is whole on
// the page where it opens, title bar and buttons included, and its canvas has
// a backing store of the device pixels it covers. A zoom of z in a W x H
// window is a W/z x H/z viewport of CSS pixels at z device pixels to one, as
// the browser gives the page. A window dragged to a corner comes back onto
// the page when the page shrinks under it.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {clickControl, complaints, kHookedSite, openBrowser, openPage, skipFor, stateCommand, waitForWindow}
  from './page_session.mjs';
import {assertCanvasesSharp, assertWindowsReachable, windowBox} from './screen_keys.mjs';

const zoomed = (z, width = 900, height = 700) =>
  ({width: Math.round(width / z), height: Math.round(height / z), deviceScaleFactor: z});
const kSizes = {'50 %': zoomed(0.5), '100 %': zoomed(1), '200 %': zoomed(2), '400x300': zoomed(1, 400, 300)};

const kNoZoomReason = 'WebDriver has no way to set the device pixel ratio';

async function assertFits(page, what) {
  await assertWindowsReachable(page, what);
  await assertCanvasesSharp(page, what);
}

test('every window is on the page at every zoom and size', async (t) => {
  const session = await openBrowser(kHookedSite);
  try {
    for (const [size, viewport] of Object.entries(kSizes)) {
      await t.test(size, async (t) => {
        if (viewport.deviceScaleFactor !== 1 && skipFor(t, ['webkit'], kNoZoomReason, true)) return;
        if (viewport.width < 450 &&
            skipFor(t, ['webkit'], "MiniBrowser's window is no narrower than its toolbar, about 450 pixels", true)) return;
        const opened = await openPage(session, '/', viewport);
        const {page} = opened;
        await assertFits(page, `${size}, the menu`);
        await clickControl(page, 'frmMenu', 'cmdGo');
        await waitForWindow(page, 'frmGame');
        await assertFits(page, `${size}, the game window`);
        await page.keyboard.press('KeyP');
        await waitForWindow(page, 'frmGamePaused');
        await assertFits(page, `${size}, the pause window`);
        await clickControl(page, 'frmGamePaused', 'Close');
        await waitForWindow(page, 'frmGamePaused', false);
        await stateCommand(page, 'set Score 200\nset Lives 1\nset Ball.Left 100\nset Ball.Top 4900\n');
        await waitForWindow(page, 'frmNewHiscore');
        await assertFits(page, `${size}, the new-high-score window`);
        await clickControl(page, 'frmNewHiscore', 'Command1');
        await waitForWindow(page, 'frmMenu');
        await assertFits(page, `${size}, the menu after the game`);
        assert.deepEqual(complaints(opened), []);
        await page.close();
      });
    }
  } finally {
    await session.close();
  }
});

test('a window the page shrank away from comes back, at a new zoom too', async (t) => {
  const session = await openBrowser(kHookedSite);
  try {
    const opened = await openPage(session, '/', zoomed(1));
    const {page} = opened;
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    // The game window dragged by its title bar to the bottom right corner,
    // then the pause window opened over it and dragged there too.
    const dragToCorner = async (form) => {
      const box = await windowBox(page, form);
      await page.mouse.move(box.x + 30, box.y + 8);
      await page.mouse.down();
      await page.mouse.move(880, 690, {steps: 5});
      await page.mouse.up();
      const moved = await windowBox(page, form);
      assert.ok(moved.x > 800 && moved.y > 600, `${form} was not dragged: ${JSON.stringify(moved)}`);
    };
    await dragToCorner('frmGame');
    await page.keyboard.press('KeyP');
    await waitForWindow(page, 'frmGamePaused');
    await dragToCorner('frmGamePaused');
    for (const [size, viewport] of [['a smaller window', zoomed(1, 600, 450)], ['200 %', zoomed(2)]]) {
      if (viewport.deviceScaleFactor !== 1 && skipFor(t, ['webkit'], `${size}: ${kNoZoomReason}`)) continue;
      await page.setViewport(viewport);
      await page.waitForFunction(() => new Promise((done) => requestAnimationFrame(() => done(true))));
      await assertFits(page, size);
    }
    await clickControl(page, 'frmGamePaused', 'Close');
    await waitForWindow(page, 'frmGamePaused', false);
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});
