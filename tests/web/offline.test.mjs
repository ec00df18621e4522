// Played offline: once the page has been opened, its service worker keeps
// every file, and with the server gone the page still loads to its menu.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {clickControl, complaints, kHasCdp, openBrowser, openPage, waitForWindow} from './page_session.mjs';

test('the page plays offline once it has been opened', async () => {
  const session = await openBrowser();
  try {
    const opened = await openPage(session);
    const {page} = opened;
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done));
    });
    assert.deepEqual(complaints(opened), []);
    await new Promise((done) => session.server.close(done));
    session.server.closeAllConnections?.();
    const response = await page.reload({waitUntil: 'load'});
    // Where the protocol does not say where a response came from (WebDriver
    // BiDi), the page being in the worker's hands says it.
    if (kHasCdp) assert.equal(response.fromServiceWorker(), true);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    await waitForWindow(page, 'frmMenu');
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});
