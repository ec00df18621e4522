// What the tests of the page on a phone share: the phone (a Pixel 5, upright
// and on its side), taps and holds on the page's elements through the
// DevTools protocol's touch events, and where the windows are.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {join} from 'node:path';

export const kTables = JSON.parse(execFileSync(join(import.meta.dirname, 'node-wasm'),
    [join(process.env.QUORREL_WASM_BUILD || '', 'tests/web/web_case_tables.js')], {encoding: 'utf8'}));

const kPixel5 = {width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true};
export const kPhones = {
  upright: kPixel5,
  'on its side': {...kPixel5, width: kPixel5.height, height: kPixel5.width, isLandscape: true},
};

// The engines driven without the DevTools protocol, which alone can make a
// page a phone's (a touch screen, a mobile viewport at its pixel ratio).
export const kNoPhone = ['firefox', 'webkit'];
export const kNoPhoneReason = 'only the DevTools protocol emulates a phone and its touch screen';

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function middleOf(page, selector) {
  const el = await page.$(selector);
  if (el === null) throw new Error(`nothing at ${selector}`);
  const box = await el.boundingBox();
  if (box === null) throw new Error(`${selector} is not shown`);
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

export async function tap(page, selector) {
  const at = await middleOf(page, selector);
  await page.touchscreen.tap(at.x, at.y);
}

// A finger put on the element and kept there; the handle's end() lifts it.
export async function hold(page, selector) {
  const at = await middleOf(page, selector);
  return page.touchscreen.touchStart(at.x, at.y);
}

export const kKeys = {left: '#key-left', right: '#key-right', pause: '#key-pause'};

// The box of a window (its frame included) in the page's CSS pixels.
export function windowBox(page, form) {
  return page.$eval(`section.form[data-form="${form}"]`, (w) => {
    const r = w.getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
}

// Every shown window wholly on the viewport, with its title bar and every
// button it has (its close box included) inside it.
export async function assertWindowsReachable(page, what) {
  const outside = await page.evaluate(() => {
    const off = [];
    const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
    for (const w of document.querySelectorAll('section.form')) {
      if (w.style.display === 'none') continue;
      for (const el of [w, w.querySelector('.title'), ...w.querySelectorAll('button, input')]) {
        const r = el.getBoundingClientRect();
        if (!inside(r)) off.push(`${w.dataset.form} ${el.className}: ${[r.left, r.top, r.right, r.bottom].join(',')}`);
      }
    }
    return off;
  });
  assert.deepEqual(outside, [], `${what}: off the page (${await page.evaluate(() => [innerWidth, innerHeight])})`);
}

// Each shown window's canvas has a backing store of the device pixels it
// covers on the page (its client area times the page's pixel ratio times the
// scale it is shown at), and its client area the game's size.
export async function assertCanvasesSharp(page, what) {
  const sizes = await page.evaluate(() => [...document.querySelectorAll('section.form')]
      .filter((w) => w.style.display !== 'none')
      .map((w) => {
        const c = w.querySelector('canvas'), r = c.getBoundingClientRect();
        return {form: w.dataset.form, backing: [c.width, c.height], client: [c.offsetWidth, c.offsetHeight],
                covers: [r.width * devicePixelRatio, r.height * devicePixelRatio]};
      }));
  assert.ok(sizes.length > 0, `${what}: no window shown`);
  for (const s of sizes) {
    assert.deepEqual(s.client, kTables.clientSize[s.form], `${what}: ${s.form}'s client area`);
    for (const i of [0, 1]) {
      assert.ok(Math.abs(s.backing[i] - s.covers[i]) <= 1,
                `${what}: ${s.form}'s canvas is ${s.backing} for ${s.covers} device pixels`);
    }
  }
}
