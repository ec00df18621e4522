// The page's driver of the runtimes' conformance cases: the primitives every
// runtime with windows gives its suite (clicks on buttons and close boxes,
// keys, typing, waiting, a window's picture, a full repaint), here on the
// hooked page in Chromium. Input is real: mouse, keyboard and input-method
// events sent through the DevTools protocol, as a player's would come. A
// picture is read back from the window's canvas as it was drawn, in the
// canvas's own pixels, never painted afresh for it.
import {dump, kEngine, stateCommand, ticks} from './page_session.mjs';

// The virtual-key codes the game's scripts use, as the keys a keyboard has.
const kKeys = {37: 'ArrowLeft', 39: 'ArrowRight', 80: 'KeyP'};

const windowOf = (form) => `section.form[data-form="${form}"]`;
export const controlOf = (form, control) => `${windowOf(form)} [data-control="${control}"]`;
export const closeBoxOf = (form) => `${windowOf(form)} .close`;

// Whether the element is on a shown window, where the player could reach it.
export function onScreen(page, selector) {
  return page.$eval(selector, (e) => e.closest('section.form').style.display !== 'none').catch(() => false);
}

// Until the program waits for an event with none queued: every input sent
// before has been handled.
export async function waitIdle(page) {
  await page.waitForFunction(() => Module.quorrelTestIdle(), {timeout: 20000, polling: 5});
}

// A left click in the middle of the control; false when its window is not shown.
export async function click(page, form, control) {
  const selector = controlOf(form, control);
  if (!(await onScreen(page, selector))) return false;
  await page.click(selector);
  await waitIdle(page);
  return true;
}

// A click on the window's close box; false when the window is not shown.
export async function closeBox(page, form) {
  const selector = closeBoxOf(form);
  if (!(await onScreen(page, selector))) return false;
  await page.click(selector);
  await waitIdle(page);
  return true;
}

// The same click or close straight to the window's element, past what the
// browser filters (a hidden window takes no click, an inert one none at
// all): what a late or stray event would do. Resolves to the game's dump
// lines just before and just after, taken in the same turn of the page's
// script as the event (which the program handles as it is raised), so that
// no tick comes in between; null when the form has never had a window.
// Throws when the event did not reach the program.
async function pastTheWindowSystem(page, selector) {
  await page.evaluate(installHelpers);
  const got = await page.evaluate((s) => {
    const target = document.querySelector(s);
    if (target === null) return null;
    const raised = Module.quorrelTestEventsRaised, before = window.quorrelPage.dump();
    target.dispatchEvent(new MouseEvent('click', {bubbles: true}));
    return {raised: Module.quorrelTestEventsRaised - raised, idle: Module.quorrelTestIdle(), before,
            after: window.quorrelPage.dump()};
  }, selector);
  if (got === null) return null;
  if (got.raised !== 1) throw new Error(`${selector}: ${got.raised} events raised by a click`);
  if (!got.idle) throw new Error(`${selector}: the click was not handled at once`);
  return {before: JSON.parse(got.before), after: JSON.parse(got.after)};
}

export const clickPastTheWindowSystem = (page, form, control) => pastTheWindowSystem(page, controlOf(form, control));
export const closePastTheWindowSystem = (page, form) => pastTheWindowSystem(page, closeBoxOf(form));

// The same keys as WebDriver's key values.
const kWebDriverKeys = {37: '\uE012', 39: '\uE014', 80: 'p'};

// Keys pressed and released one after the other (on the window that has the
// focus). Over WebDriver BiDi they go in one batch of actions: a round trip
// for each key there takes long enough for a game tick to come between two
// keys a script sends with none between them.
export async function keys(page, codes) {
  for (const code of codes) if (!(code in kKeys)) throw new Error(`no key for the code ${code}`);
  if (kEngine === 'chromium') {
    for (const code of codes) await page.keyboard.press(kKeys[code]);
  } else {
    await page.keyboard.type(codes.map((code) => kWebDriverKeys[code]).join(''));
  }
  await waitIdle(page);
}

export const key = (page, code) => keys(page, [code]);

// The engines whose protocol has no input method to compose with: the
// DevTools protocol's Input.imeSetComposition has no WebDriver BiDi or
// WebDriver counterpart.
export const kNoInputMethod = ['firefox', 'webkit'];
export const kNoInputMethodReason = 'its protocol has no input method to compose text with';

// Puts `text` on the clipboard. Firefox lets the test's script write it by
// a preference of its profile (page_session.mjs) and has no permissions to
// grant; WebKitGTK lets a script write it only on a user's gesture, so there
// it is copied from a text area of its own with the keys.
async function toClipboard(session, page, text) {
  if (kEngine === 'chromium')
    await session.browser.defaultBrowserContext().overridePermissions(
        session.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  if (kEngine !== 'webkit') {
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    return;
  }
  await page.evaluate((t) => {
    const area = document.createElement('textarea');
    area.id = 'quorrel-test-clipboard';
    area.value = t;
    document.body.append(area);
    area.select();
  }, text);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await page.evaluate(() => document.getElementById('quorrel-test-clipboard').remove());
}

// Replaces what the text box holds by `text`: typed character by character,
// pasted from the clipboard, or committed by an input method. The box's text
// is selected first, as the window opens with it.
export async function type(session, page, form, box, text, way) {
  const selector = controlOf(form, box);
  if (!(await onScreen(page, selector))) return false;
  await page.focus(selector);
  await page.$eval(selector, (e) => e.select());
  if (way === 'typed') {
    for (const ch of text) await page.keyboard.sendCharacter(ch);
  } else if (way === 'pasted') {
    await toClipboard(session, page, text);
    await page.focus(selector);
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA', {commands: ['selectAll']});
    await page.keyboard.press('KeyV', {commands: ['paste']});
    await page.keyboard.up('Control');
  } else if (way === 'committed') {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.imeSetComposition', {text, selectionStart: text.length, selectionEnd: text.length});
    await cdp.send('Input.insertText', {text});
    await cdp.detach();
  } else {
    throw new Error(`no way of typing called ${way}`);
  }
  await waitIdle(page);
  return true;
}

// Until the game timer has run `n` more ticks, or has stopped (a tick the
// game turns away never comes).
export async function waitForTicks(page, n) {
  await page.evaluate(installHelpers);
  const until = (await ticks(page)) + n;
  await page.waitForFunction(
      (u) => Module._quorrel_test_ticks() >= u || JSON.parse(window.quorrelPage.dump()).Enabled === 0,
      {timeout: 20000, polling: 10}, until);
  await waitIdle(page);
}

// The page's half of the driver, put in the page once: the game's dump line
// (the state commands called directly, as page_session.mjs does), and the
// pictures. capture() reads the canvas as drawn, through a copy so that the
// page's own canvas is never read back, and lays it over the window's
// background, as the screen shows it: 0xRRGGBB in the canvas's own pixels
// (device pixels), three bytes each, with how many of them make one client
// pixel (the canvas's CSS size is the client area's, whatever scales the
// window on the screen).
function installHelpers() {
  if (window.quorrelPage) return;
  const canvasOf = (form) => document.querySelector(`section.form[data-form="${form}"] canvas`);
  const withText = (text, use) => {
    const ptr = Module.allocateUTF8(text);
    try {
      return use(ptr);
    } finally {
      Module._free(ptr);
    }
  };
  window.quorrelPage = {
    dump() {
      return withText('dump\n', (line) => Module.UTF8ToString(Module._quorrel_test_command(line)));
    },
    background(form) {
      const c = canvasOf(form);
      const [r, g, b] = getComputedStyle(c.parentElement).backgroundColor.match(/[\d.]+/g).map(Number);
      return (r << 16) | (g << 8) | b;
    },
    probes(form) {
      const back = this.background(form);
      return JSON.parse(withText(form, (name) => Module.UTF8ToString(Module._quorrel_test_probes(name, back))));
    },
    capture(form) {
      const c = canvasOf(form);
      if (c === null || c.closest('section.form').style.display === 'none') return null;
      const copy = document.createElement('canvas');
      copy.width = c.width;
      copy.height = c.height;
      const ctx = copy.getContext('2d', {willReadFrequently: true});
      ctx.drawImage(c, 0, 0);
      const data = ctx.getImageData(0, 0, c.width, c.height).data;
      const back = this.background(form), br = back >> 16, bg = (back >> 8) & 255, bb = back & 255;
      const out = new Uint8Array(c.width * c.height * 3);
      for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
        const a = data[i + 3] / 255;
        out[j] = Math.round(data[i] * a + br * (1 - a));
        out[j + 1] = Math.round(data[i + 1] * a + bg * (1 - a));
        out[j + 2] = Math.round(data[i + 2] * a + bb * (1 - a));
      }
      let binary = '';
      for (let i = 0; i < out.length; i += 0x8000) binary += String.fromCharCode(...out.subarray(i, i + 0x8000));
      return {width: c.width, height: c.height, rgb: btoa(binary),
              scaleX: c.width / c.offsetWidth, scaleY: c.height / c.offsetHeight};
    },
  };
}

// How far a capture may be from a correct paint, per colour channel:
// Chromium antialiases an oval's edge a few levels differently when the
// paint is clipped to more than one rectangle (the old and new places of the
// ball or the bat, after a tick) than when it paints the whole canvas, and
// an edge that lies on a pixel's border reaches a level or two into the
// pixel beyond it, whole repaint or not; at most 7 levels over the
// background, as measured. A paint that was skipped or went wrong is off by
// far more: a shape's black outline where the background should be.
export const kAntialiasSlack = 16;

const hex = (v) => '0x' + v.toString(16).padStart(6, '0');
const near = (u, v) => [16, 8, 0].every((k) => Math.abs(((u >> k) & 255) - ((v >> k) & 255)) <= kAntialiasSlack);

function picture(raw) {
  if (raw === null) return null;
  const bytes = Buffer.from(raw.rgb, 'base64');
  return {
    width: raw.width, height: raw.height, scaleX: raw.scaleX, scaleY: raw.scaleY, bytes,
    at(x, y) {
      const i = (y * raw.width + x) * 3;
      return (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    },
    // The canvas pixel under the middle of client pixel (x, y).
    atClient(x, y) {
      return this.at(Math.floor((x + 0.5) * raw.scaleX), Math.floor((y + 0.5) * raw.scaleY));
    },
  };
}

// Where two pictures differ by more than kAntialiasSlack: a line naming the
// first such pixels and how many there are, or '' when they are the same.
export function pictureDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  const far = [];
  for (let p = 0; p < a.width * a.height; ++p) {
    const x = p % a.width, y = (p - x) / a.width;
    if (near(a.at(x, y), b.at(x, y))) continue;
    far.push(`${x},${y} ${hex(a.at(x, y))}/${hex(b.at(x, y))}`);
  }
  if (far.length === 0) return '';
  return `${far.length} canvas pixels differ (${far.slice(0, 6).join('; ')}${far.length > 6 ? '; ...' : ''})`;
}

// One look at the form's window, in one turn of the page's script so that
// no event of the game comes in between: Capture (what the window shows, as
// drawn), RepaintAll (the whole client area painted from the forms' state;
// the program sleeps waiting for an event, so the repaint's event is handled
// as it is raised), Capture again, and the probe points of the state (client
// pixels, the colours a correct paint has there), from the same code the
// other runtimes' adapters check their windows with, on this window's
// background. Waits for the events sent before to be handled first.
export async function look(page, form) {
  await waitIdle(page);
  await page.evaluate(installHelpers);
  const got = await page.evaluate((f) => {
    const pictures = window.quorrelPage;
    const ticks = Module._quorrel_test_ticks();
    const before = pictures.capture(f);
    if (before === null) return {error: `${f} is not on the page`};
    if (!Module.quorrelTestRepaint(f)) return {error: `${f} has no window to repaint`};
    if (!Module.quorrelTestIdle()) return {error: `the repaint of ${f} was not done at once`};
    const after = pictures.capture(f);
    const probes = pictures.probes(f);
    if (Module._quorrel_test_ticks() !== ticks) return {error: `a tick came while ${f} was looked at`};
    return {before, after, probes};
  }, form);
  if (got.error) throw new Error(got.error);
  return {before: picture(got.before), after: picture(got.after), probes: got.probes};
}

// One line for each probe the picture disagrees with by more than
// kAntialiasSlack.
export function disagreements(pic, probes) {
  return probes.filter((p) => !near(pic.atClient(p.x, p.y), p.colour))
      .map((p) => `${p.what} at ${p.x},${p.y}: ${hex(p.colour)} expected, ${hex(pic.atClient(p.x, p.y))} there`);
}

export {dump, stateCommand, ticks};
