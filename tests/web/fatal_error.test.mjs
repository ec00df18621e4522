// A fatal error of the game in the page: the end screen shows its message,
// with the way to start again, and nothing of the game runs on.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {clickControl, complaints, kHookedSite, openBrowser, openPage, shownWindows, stateCommand, ticks,
        waitForWindow} from './page_session.mjs';

test('a fatal error ends the game with its message on the page', async () => {
  const session = await openBrowser(kHookedSite);
  try {
    const opened = await openPage(session);
    const {page} = opened;
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    // The ball is lost at the next tick, and a life less than -32768 is an overflow.
    await stateCommand(page, 'set Lives -32768\nset Ball.Left 100\nset Ball.Top 4900\n');
    await page.waitForFunction(() => document.body.dataset.state === 'failed', {timeout: 10000});
    assert.equal(await page.$eval('#ended-title', (e) => e.textContent), 'Quorrel stopped on an error:');
    assert.equal(await page.$eval('#ended-message', (e) => e.textContent), 'Overflow');
    assert.deepEqual(await shownWindows(page), []);
    const stopped = await ticks(page);
    await new Promise((done) => setTimeout(done, 300));
    assert.equal(await ticks(page), stopped, 'the timer ticked on after the error');
    // The message is the page's, not the console's.
    assert.deepEqual(complaints(opened), []);
    await page.click('#again');
    await waitForWindow(page, 'frmMenu');
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});
