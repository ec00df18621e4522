// The page at ?watch: a session given to the page plays in its windows and
// prints, byte for byte, what the native quorrel-script prints on it, with
// the same status; the player's controls (pause, one tick, the speed,
// starting again) on the panel's buttons and on the keys.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {clickControl, complaints, kEngine, openBrowser, openPage, skipFor, waitForWindow} from './page_session.mjs';
import {dropFile, openWatch, waitForStatus, watchInPage, watched} from './watch_session.mjs';

const kScript = process.env.QUORREL_SCRIPT;
const kGolden = join(dirname(fileURLToPath(import.meta.url)), '..', 'scripts');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// What the native runner prints on `content` (a text or bytes), and its status.
function runner(content) {
  assert.ok(kScript && existsSync(kScript), 'QUORREL_SCRIPT must name the native quorrel-script');
  const dir = mkdtempSync(join(tmpdir(), 'quorrel-watch-'));
  try {
    const file = join(dir, 'session.txt');
    writeFileSync(file, typeof content === 'string' ? content : Buffer.from(content));
    const run = spawnSync(kScript, [file], {encoding: 'utf8'});
    return {output: run.stdout, errors: run.stderr, status: run.status};
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}

// Beside the golden scripts: a fatal error of the game, files that are no
// script, and an empty one (the game held at its menu).
const kCases = [
  ...readdirSync(kGolden).filter((n) => n.endsWith('.txt')).sort()
      .map((n) => ({name: n, content: readFileSync(join(kGolden, n), 'utf8')})),
  // -(-32768) does not fit: the left-wall bounce overflows.
  {name: 'overflow', content: 'click cmdGo\nset Ball.Left 100\nset BallDX -32768\ndump\ntick\ndump\n'},
  {name: 'a picture', content: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0xff, 0xfe]},
  {name: 'a NUL in a line', content: 'dump\ntick\u0000\ndump\n'},
  {name: 'bytes that are not UTF-8', content: [...Buffer.from('click cmdGo\ntick 2\ndump\ntext '), 0xc3, 0x28]},
  {name: 'empty', content: ''},
];

test('every session watched in the page prints what quorrel-script prints, with its status', async () => {
  const session = await openBrowser();
  try {
    for (const {name, content} of kCases) {
      const want = runner(content);
      const opened = await openWatch(session);
      await dropFile(opened.page, content);
      const got = await waitForStatus(opened.page);
      assert.deepEqual({output: got.output, errors: got.errors, status: got.status}, want, name);
      // The page says so.
      const told = await opened.page.$eval('#watch-status', (p) => p.textContent);
      assert.match(told, new RegExp(`status ${want.status}\\b`), name);
      assert.equal(await opened.page.$eval('#watch-another', (b) => b.hidden), false, name);
      assert.deepEqual(complaints(opened), [], name);
      await opened.page.close();
    }
  } finally {
    await session.close();
  }
});

test('watchInPage plays a session to its end and gives what it printed', async () => {
  const script = readFileSync(join(kGolden, 'end-inside-high-score.txt'), 'utf8');
  const got = await watchInPage(script);
  const want = runner(script);
  assert.deepEqual({output: got.output, status: got.status}, {output: want.output, status: want.status});
  assert.match(got.output, /(^|\n)ended\n$/);
  assert.deepEqual(got.complaints, []);
});

test('a session chosen with the file chooser plays in the game\'s windows', async (t) => {
  if (skipFor(t, ['webkit'], 'the WebDriver session here gives a file input no file', true)) return;
  const session = await openBrowser();
  const dir = mkdtempSync(join(tmpdir(), 'quorrel-watch-'));
  try {
    const script = 'click cmdGo\ntick 3\ndump\n';
    const file = join(dir, 'chosen.txt');
    writeFileSync(file, script);
    const opened = await openWatch(session);
    const input = await opened.page.$('#watch-file');
    await input.uploadFile(file);
    const got = await waitForStatus(opened.page);
    assert.deepEqual({output: got.output, status: got.status}, {output: runner(script).output, status: 0});
    // Held where the script left it: the game window on the page.
    await waitForWindow(opened.page, 'frmGame');
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
    rmSync(dir, {recursive: true, force: true});
  }
});

test('a session recorded in the page at ?record, watched in the page, prints the states recorded', async () => {
  const session = await openBrowser();
  try {
    const recording = await openPage(session, '/?record');
    const {page} = recording;
    await clickControl(page, 'frmMenu', 'cmdGo');
    await waitForWindow(page, 'frmGame');
    await sleep(300);
    await page.keyboard.press('ArrowRight');
    await sleep(300);
    await page.click('[data-form="frmGame"] .close');
    await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
    // The end screen says where to watch it.
    assert.deepEqual(await page.$eval('#watch-recorded', (p) => [p.hidden, p.querySelector('a').href]),
                     [false, `${session.origin}/?watch`]);
    const [script, states] = await page.evaluate(() => [
      Module.UTF8ToString(Module._quorrel_recorded_script()),
      Module.UTF8ToString(Module._quorrel_recorded_states()),
    ]);
    assert.ok(script.includes('key 39') && script.includes('close frmGame'), script);
    assert.deepEqual(complaints(recording), []);
    await page.close();

    const watching = await openWatch(session);
    await dropFile(watching.page, script);
    const got = await waitForStatus(watching.page);
    assert.deepEqual({output: got.output, errors: got.errors, status: got.status}, {output: states, errors: '', status: 0});
    assert.deepEqual(complaints(watching), []);
  } finally {
    await session.close();
  }
});

// The number of dump lines in `text`.
const dumps = (text) => text.split('\n').filter((l) => l.startsWith('{')).length;

test('pause, one tick, the speed and starting again, on the buttons and the keys', async () => {
  // A dump after every tick: what has been printed tells how many ticks the
  // game has had.
  const script = 'click cmdGo\n' + 'tick\ndump\n'.repeat(600);
  const all = runner(script).output.split('\n');
  // The first `n` dumps of the runner's output.
  const first = (n) => all.slice(0, n).join('\n') + '\n';
  const session = await openBrowser();
  try {
    const opened = await openWatch(session, '1');
    const {page} = opened;
    await dropFile(page, script);
    await page.waitForFunction(() => Module.watched.output.split('\n').length > 4, {timeout: 20000});

    await page.click('#watch-pause');
    await page.waitForFunction(() => Module.watched.paused === true, {timeout: 5000});
    let run = await watched(page);
    // The dump after a tick is printed as the next event is asked for: one
    // fewer than the ticks while that waits.
    assert.ok([run.ticks - 1, run.ticks].includes(dumps(run.output)), `${dumps(run.output)} at tick ${run.ticks}`);
    assert.equal(run.output, first(dumps(run.output)));
    assert.equal(await page.$eval('#watch-pause', (b) => b.textContent), 'Go on');
    assert.match(await page.$eval('#watch-state', (o) => o.textContent), new RegExp(`^x1, paused at tick ${run.ticks}$`));
    // Paused, nothing plays: eight ticks' time at x1.
    await sleep(500);
    assert.equal((await watched(page)).output, run.output);

    // One tick each, on the button and on either key.
    const steps = [() => page.click('#watch-step'), () => page.keyboard.press('s'), () => page.keyboard.press('.')];
    for (const [i, step] of steps.entries()) {
      const before = run.ticks;
      await step();
      await page.waitForFunction((n) => Module.watched.ticks >= n, {timeout: 5000}, before + 1);
      await sleep(300);
      run = await watched(page);
      assert.deepEqual([run.ticks, run.paused], [before + 1, true], `step ${i}`);
      assert.equal(run.output, first(run.ticks - 1), `step ${i}`);
    }

    const speeds = [
      [() => page.keyboard.press('8'), '8'], [() => page.click('#watch-slower'), '4'],
      [() => page.keyboard.press('h'), '1/2'], [() => page.click('#watch-faster'), '1'],
      [() => page.keyboard.press('='), '2'], [() => page.keyboard.press('-'), '1'],
      [() => page.keyboard.press('-'), '1/2'], [() => page.keyboard.press('-'), '1/2'],
      [() => page.keyboard.press('4'), '4'],
    ];
    for (const [press, speed] of speeds) {
      await press();
      await page.waitForFunction((s) => Module.watched.speed === s, {timeout: 5000}, speed);
      assert.equal(await page.$eval('#watch-state', (o) => o.textContent.split(',')[0]), `x${speed}`);
    }
    // Still paused: the speed changed nothing that was played.
    assert.equal((await watched(page)).output, run.output);

    // Space goes on where the focus is on none of the panel's controls.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press(' ');
    await page.waitForFunction((n) => Module.watched.output.length > n, {timeout: 5000}, run.output.length);
    assert.equal((await watched(page)).paused, false);
    await page.click('#watch-pause');
    await page.waitForFunction(() => Module.watched.paused === true, {timeout: 5000});
    run = await watched(page);
    assert.equal(run.output, first(dumps(run.output)));

    // Start again: from the first line, at the speed it started at.
    await page.click('#watch-again');
    await page.waitForFunction((n) => Module.watched.output.length < n, {timeout: 5000}, run.output.length);
    await page.waitForFunction(() => Module.watched.output.split('\n').length > 4, {timeout: 20000});
    run = await watched(page);
    assert.deepEqual([run.speed, run.paused], ['1', false]);
    assert.equal(run.output, first(dumps(run.output)));
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});

test('the controls are buttons named as they act, off until a session plays', async (t) => {
  const session = await openBrowser();
  try {
    const opened = await openWatch(session);
    const {page} = opened;
    const names = ['Pause', 'Step', 'Slower', 'Faster', 'Start again'];
    const controls = () => page.$$eval('#watch-controls button[data-watch-key]', (bs) => bs.map((b) => [b.textContent, b.disabled]));
    assert.deepEqual(await controls(), names.map((n) => [n, true]));
    await dropFile(page, 'click cmdGo\ntick 100000\n');
    await page.waitForFunction(() => !document.querySelector('#watch-pause').disabled, {timeout: 20000});
    assert.deepEqual(await controls(), names.map((n) => [n, false]));
    // The game's windows are the session's: the player's keys and clicks
    // do not reach the game.
    await waitForWindow(page, 'frmGame');
    await page.keyboard.press('p');
    await sleep(300);
    assert.equal(await page.$('section.form[data-form="frmGamePaused"]'), null);
    if (!skipFor(t, ['firefox', 'webkit'], 'the accessibility tree is read through the DevTools protocol only')) {
      const named = [];
      for (const b of await page.$$('#watch-controls button[data-watch-key]')) {
        const node = await page.accessibility.snapshot({root: b, interestingOnly: false});
        named.push([node.role, node.name]);
      }
      assert.deepEqual(named, names.map((n) => ['button', n]));
    }
    assert.deepEqual(complaints(opened), []);
  } finally {
    await session.close();
  }
});

test('watchInPage takes the engine it is given', {skip: kEngine !== 'chromium' && 'run once, from Chromium\'s pass'},
     async () => {
       const got = await watchInPage('dump\n', {engine: 'firefox'});
       assert.deepEqual({output: got.output, status: got.status}, {output: runner('dump\n').output, status: 0});
     });
