// A short session played in the real page with input sent through the
// browser's protocol and taken down by the page itself (?record): Go!, the
// right arrow held with auto-repeats, the left arrow, P and a click on the
// pause window, then the game window's close box. Returns the script and the
// states the page recorded, with what the page complained of meanwhile.
import {clickControl, clientBox, complaints, openPage, waitForWindow} from './page_session.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export async function playRecordedSession(session) {
  const opened = await openPage(session, '/?record');
  const {page} = opened;
  await clickControl(page, 'frmMenu', 'cmdGo');
  await waitForWindow(page, 'frmGame');
  await sleep(300);
  await page.keyboard.down('ArrowRight');
  for (let i = 0; i < 3; ++i) await page.keyboard.down('ArrowRight');  // auto-repeats
  await page.keyboard.up('ArrowRight');
  await sleep(250);
  await page.keyboard.press('ArrowLeft');
  await sleep(250);
  await page.keyboard.press('KeyP');
  await waitForWindow(page, 'frmGamePaused');
  await sleep(200);
  const paused = await clientBox(page, 'frmGamePaused');
  await page.mouse.click(paused.x + paused.width / 2, paused.y + paused.height / 2);
  await waitForWindow(page, 'frmGamePaused', false);
  await sleep(400);
  await page.click('[data-form="frmGame"] .close');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
  const [script, states] = await page.evaluate(() => [
    Module.UTF8ToString(Module._quorrel_recorded_script()),
    Module.UTF8ToString(Module._quorrel_recorded_states()),
  ]);
  return {page, script, states, complaints: complaints(opened)};
}
