// The keys and the page around the game window: a page hidden during play
// pauses as P does; keys pressed anywhere on the page reach the game window
// while no dialog is open, the window shows that it has them, and the page
// that they go elsewhere when it has lost the focus; the close boxes are
// buttons named Close that the keyboard reaches; and the changes of the score
// bar are told through a polite live region, only as they come. The keys on
// the screen take Enter and Space as buttons do.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {clickControl, complaints, dump, kHookedSite, openBrowser, openPage, shownWindows, skipFor, stateCommand,
        waitForWindow} from './page_session.mjs';
import {kNoPhone, kNoPhoneReason, kPhones, sleep} from './screen_keys.mjs';

const hasKeys = (page) => page.$eval('[data-form="frmGame"]', (w) => w.classList.contains('has-keys') &&
                                     w.querySelector('.client') === document.activeElement);

// Runs `play(page, session)` on the hooked page in a fresh browser, from
// Go!; the page's console stays clean meanwhile.
async function inPlay(play, viewport = null) {
  const session = await openBrowser(kHookedSite);
  try {
    const opened = await openPage(session, '/', viewport);
    await clickControl(opened.page, 'frmMenu', 'cmdGo');
    await waitForWindow(opened.page, 'frmGame');
    await play(opened.page, session);
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
}

test('a page hidden during play opens the pause window', (t) => skipFor(t, ['webkit'],
    'MiniBrowser opens a page in a window of its own, so the other pages stay shown', true) || inPlay(async (page, session) => {
  const other = await session.browser.newPage();  // a tab in front of the game's
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden');
  await waitForWindow(page, 'frmGamePaused');
  const away = await dump(page);
  assert.equal(away.Enabled, 0);
  await sleep(1500);  // a hidden page's timers still wake once a second
  assert.deepEqual(await dump(page), away);
  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible');
  assert.deepEqual(await shownWindows(page), ['frmGamePaused', 'frmGame']);
  // Hidden again while paused: nothing more is pressed.
  const raised = await page.evaluate(() => Module.quorrelTestEventsRaised);
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden');
  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible');
  assert.equal(await page.evaluate(() => Module.quorrelTestEventsRaised), raised);
  await clickControl(page, 'frmGamePaused', 'Close');
  await waitForWindow(page, 'frmGamePaused', false);
  assert.equal((await dump(page)).Enabled, -1);
}));

test('keys pressed anywhere on the page reach the game window', () => inPlay(async (page) => {
  assert.equal(await hasKeys(page), true);
  // Wherever the focus went (the page itself, the game window's close box,
  // the screen beside the windows), the arrows and P are the game's.
  const places = {
    'the page': () => page.evaluate(() => document.activeElement.blur()),
    'the close box': () => page.focus('[data-form="frmGame"] .close'),
    'the screen beside the windows': () => page.mouse.click(3, 3),
  };
  for (const [place, go] of Object.entries(places)) {
    await go();
    await stateCommand(page, 'set BatDX 0\n');
    const from = (await dump(page)).Bat[0];
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('[data-form="frmGame"] .client') ===
                                     document.activeElement);
    const d = await dump(page);
    assert.ok(d.BatDX > 0 || d.Bat[0] > from, `${place}: the right arrow did not reach the game`);
    assert.equal(await hasKeys(page), true, `${place}: the game window does not show that it has the keys`);
  }
  // The page without the focus (another window has it) says that the keys
  // go elsewhere. Headless Chromium keeps every window focused, so the
  // focus is taken away here as the browser tells a page of it.
  const notice = () => page.$eval('#keys-away', (e) => !e.hidden && e.getBoundingClientRect().height > 0);
  assert.equal(await notice(), false);
  await page.evaluate(() => {
    document.hasFocus = () => false;
    window.dispatchEvent(new FocusEvent('blur'));
  });
  assert.equal(await notice(), true);
  assert.equal(await hasKeys(page), false);
  await page.evaluate(() => {
    delete document.hasFocus;
    window.dispatchEvent(new FocusEvent('focus'));
  });
  assert.equal(await notice(), false);
  assert.equal(await hasKeys(page), true);

  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('KeyP');
  await waitForWindow(page, 'frmGamePaused');
  assert.equal(await notice(), false);
  // A dialog open: its button has the focus and the game window shows no keys.
  assert.equal(await hasKeys(page), false);
  await page.keyboard.press('ArrowLeft');
  assert.deepEqual(await shownWindows(page), ['frmGamePaused', 'frmGame']);
}));

test('the close boxes are named buttons the keyboard reaches', (t) => inPlay(async (page) => {
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    return `${e.closest('section.form')?.dataset.form} ${e.getAttribute('aria-label') || e.dataset.control}`;
  });
  // The pause window's: Shift+Tab from its button, then Enter closes it.
  await page.keyboard.press('KeyP');
  await waitForWindow(page, 'frmGamePaused');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'frmGamePaused Close');
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
  if (!skipFor(t, ['firefox', 'webkit'], "puppeteer's accessibility tree needs the DevTools protocol")) {
    const node = await page.accessibility.snapshot({root: await page.$(':focus'), interestingOnly: false});
    assert.deepEqual([node.role, node.name], ['button', 'Close']);
  }
  await page.keyboard.press('Enter');
  await waitForWindow(page, 'frmGamePaused', false);
  assert.equal((await dump(page)).Enabled, -1);
  // The game window's: Shift+Tab from the playfield, then Space ends the game.
  assert.equal(await hasKeys(page), true);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'frmGame Close');
  await page.keyboard.press(' ');  // Space, by the name WebDriver BiDi knows it by too
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
}));

test('the live region tells of a lost life, and only of a change', () => inPlay(async (page) => {
  assert.deepEqual(await page.$eval('#news', (e) => [e.getAttribute('aria-live'), e.textContent]),
                   ['polite', 'Level 1, 3 Lives, Score: 0']);
  // Its text is written only when it changes: no write for the ticks between.
  await page.evaluate(() => {
    window.newsWritten = [];
    new MutationObserver(() => window.newsWritten.push(document.getElementById('news').textContent))
        .observe(document.getElementById('news'), {childList: true, characterData: true, subtree: true});
  });
  const before = Number(await page.evaluate(() => Module._quorrel_test_ticks()));
  await page.waitForFunction((n) => Module._quorrel_test_ticks() > n + 5, {}, before);
  assert.deepEqual(await page.evaluate(() => window.newsWritten), []);
  await stateCommand(page, 'set Ball.Left 100\nset Ball.Top 4900\n');
  await page.waitForFunction(() => window.newsWritten.length > 0, {timeout: 5000});
  assert.deepEqual(await page.evaluate(() => window.newsWritten), ['Level 1, 2 Lives, Score: 0']);
}));

test('the keys on the screen are pressed from the keyboard too', (t) =>
    skipFor(t, kNoPhone, kNoPhoneReason, true) ||
    inPlay(async (page) => {
  // Enter on Right: one key-down, and the focus stays on the key.
  await stateCommand(page, 'set BatDX 0\n');
  await page.focus('#key-right');
  await page.keyboard.press('Enter');
  const pushed = (await dump(page)).BatDX;  // 50, or what a tick since has left of it
  assert.ok(pushed > 0 && pushed <= 50, `BatDX ${pushed}`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'key-right');
  await page.focus('#key-pause');
  await page.keyboard.press('Space');
  await waitForWindow(page, 'frmGamePaused');
}, kPhones.upright));
