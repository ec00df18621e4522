// A session watched in the page (?watch): the script given to the page as a
// file dropped on it, played in the page's windows, and what the page shows
// of the run: what the script printed on standard output and on standard
// error, and the status quorrel-script ends with on it.
import {complaints, kEngine, openBrowser, openPage} from './page_session.mjs';

// The fastest of the player's speeds, as the address gives it.
export const kFastest = '8';

// How long a run may take at the fastest speed: 7.5 ms a tick at the start
// of a game, so a few thousand ticks.
const kRunTimeoutMs = 120000;

// Opens the page at ?watch, starting at `speed`, and waits for it to ask for
// a session.
export function openWatch(session, speed = kFastest) {
  return openPage(session, `/?watch&speed=${encodeURIComponent(speed)}`, null, (page) =>
    page.waitForFunction(() => document.body.dataset.watch === 'choosing', {timeout: 20000}));
}

// Drops a file on the page as a player drops one: `content` is text (written
// as UTF-8) or an array of bytes.
export function dropFile(page, content, name = 'session.txt') {
  return page.evaluate((c, n) => {
    const data = new DataTransfer();
    data.items.add(new File([typeof c === 'string' ? c : new Uint8Array(c)], n, {type: 'text/plain'}));
    document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));
  }, content, name);
}

// What the page has kept of the run so far (page.js: output, errors, status,
// and the controls' state: paused, speed, ticks).
export function watched(page) {
  return page.evaluate(() => Object.assign({}, Module.watched));
}

// Waits until the status is known: the game has ended, a line could not be
// run, a fatal error, or the script has run out (the game then held).
export async function waitForStatus(page) {
  await page.waitForFunction(() => Module.watched.status !== null, {timeout: kRunTimeoutMs, polling: 100});
  return watched(page);
}

// Watches `scriptText` in the page in `engine` (QUORREL_ENGINE's unless
// given) at the fastest speed, to its end. `output` is what the page printed
// on standard output, `status` the status; `errors` what it printed on
// standard error and `complaints` the page's console errors and warnings.
export async function watchInPage(scriptText, {engine = kEngine} = {}) {
  const session = await openBrowser(undefined, engine);
  try {
    const opened = await openWatch(session);
    await dropFile(opened.page, scriptText);
    const run = await waitForStatus(opened.page);
    return {output: run.output, status: run.status, errors: run.errors, complaints: complaints(opened)};
  } finally {
    await session.close();
  }
}
