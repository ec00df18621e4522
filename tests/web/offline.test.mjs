// Played offline: once the page has been opened, its service worker keeps
// every file, and with the server gone the page still loads to its menu.
// A new version on the server is what the page shows after one reload:
// the worker asks the server before its cache.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {clickControl, complaints, kHasCdp, kSite, openBrowser, openPage, waitForWindow} from './page_session.mjs';

// Until the service worker has the page in its hands.
function controlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((done) => navigator.serviceWorker.addEventListener('controllerchange', done));
  });
}

test('the page plays offline once it has been opened', async () => {
  const session = await openBrowser();
  try {
    const opened = await openPage(session);
    const {page} = opened;
    await controlled(page);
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

test('a new version of the page is shown after one reload', async () => {
  const site = mkdtempSync(join(tmpdir(), 'quorrel-update-'));
  cpSync(kSite, site, {recursive: true});
  const session = await openBrowser(site);
  try {
    const opened = await openPage(session);
    const {page} = opened;
    await controlled(page);
    const index = join(session.site, 'index.html');
    const html = readFileSync(index, 'utf8');
    const marker = '<title>Quorrel</title>';
    assert.ok(html.includes(marker), 'the page has its title');
    writeFileSync(index, html.replace(marker, '<title>Quorrel, the next version</title>'));
    await page.reload({waitUntil: 'load'});
    assert.equal(await page.evaluate(() => document.title), 'Quorrel, the next version');
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    await waitForWindow(page, 'frmMenu');
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
    rmSync(site, {recursive: true, force: true});
  }
});
