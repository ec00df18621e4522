// A session played in the real page with input sent through the DevTools
// protocol, taken down by the page itself (?record), replays in the native
// quorrel-script to exactly the states the page recorded.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {openBrowser, skipFor} from './page_session.mjs';
import {playRecordedSession} from './page_recording.mjs';

const kScript = process.env.QUORREL_SCRIPT;

test('a session recorded in the page replays to the same states', async (t) => {
  assert.ok(kScript && existsSync(kScript), 'QUORREL_SCRIPT must name the native quorrel-script');
  const session = await openBrowser();
  const dir = mkdtempSync(join(tmpdir(), 'quorrel-web-session-'));
  try {
    const {page, script, states, complaints: complained} = await playRecordedSession(session);

    // The end screen offers the recording for download.
    const links = await page.$$eval('#downloads a', (as) => as.map((a) => [a.download, a.href.slice(0, 5)]));
    assert.deepEqual(links, [['quorrel-session.txt', 'blob:'], ['quorrel-session.txt.expected', 'blob:']]);
    assert.deepEqual(complained, []);

    // Every press and every auto-repeat was one key-down.
    const lines = script.split('\n');
    const repeats = skipFor(t, ['webkit'], 'WebKitWebDriver sends nothing for a key that is already down, ' +
                                           'so there is no auto-repeat to count') ? 0 : 3;
    assert.equal(lines.filter((l) => l === 'key 39').length, 1 + repeats);
    assert.equal(lines.filter((l) => l === 'key 37').length, 1);
    assert.ok(lines.filter((l) => l === 'tick').length > 10, 'too few ticks recorded');
    assert.ok(lines.includes('key 80') && lines.includes('click Close') && lines.includes('close frmGame'));
    assert.match(states, /\nended\n$/);

    const file = join(dir, 'session.txt');
    writeFileSync(file, script);
    const replayed = execFileSync(kScript, [file], {encoding: 'utf8'});
    assert.equal(replayed, states);
  } finally {
    await session.close();
    rmSync(dir, {recursive: true, force: true});
  }
});
