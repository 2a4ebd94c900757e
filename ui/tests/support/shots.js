// Screenshots of a page test's screens in the default look, wide and at
// 660 px, into the folder ZELTO_UI_SHOTS names; nothing without it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {settled} = require('./settle');

const SIZES = [['wide', {width: 1400, height: 900}], ['narrow', {width: 660, height: 900}]];

// Wide and at 960 px, the window's narrow width.
const AT_960 = [['1440', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];

// The widths a keyboard walk is looked at.
const KEYBOARD_SIZES = [['1440', {width: 1440, height: 900}], ['800', {width: 800, height: 900}]];

// Takes `name`-<size>.png at each [size, window] of `sizes`, of the page or
// of the part `selector` picks, and leaves the page at the first size.
async function shootSizes(page, name, sizes, selector) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const [look, size] of sizes) {
    await page.setViewportSize(size);
    // Past the layout's transitions at the new width.
    await settled(page);
    const file = path.join(folder, `${name}-${look}.png`);
    if (selector)
      await page.locator(selector).screenshot({path: file});
    else
      await page.screenshot({path: file});
  }
  await page.setViewportSize(sizes[0][1]);
  await settled(page);
}

// Takes `name`-wide.png and `name`-narrow.png of the page, or of the part
// `selector` picks, and leaves the page wide again.
function shoot(page, name, selector) { return shootSizes(page, name, SIZES, selector); }

// [name, look state] and [name, window size] of `shootLooks`.
const LOOKS = [['default', null], ['dark', {mode: 'dark'}]];
const LOOK_SIZES = [['wide', {width: 1400, height: 900}], ['1100', {width: 1100, height: 900}]];

// Takes `name`-<look>-<size>.png in the default and the dark look, in a
// wide and a 1,100 px window, and leaves the page wide in the default look.
async function shootLooks(page, name, selector) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  const before = await page.evaluate(() => window.ZeltoDesign && window.ZeltoDesign.get());
  for (const [look, state] of LOOKS) {
    await page.evaluate(
        ([s, b]) => window.ZeltoDesign && window.ZeltoDesign.set(s || b), [state, before]);
    for (const [size, box] of LOOK_SIZES) {
      await page.setViewportSize(box);
      await settled(page);
      const file = path.join(folder, `${name}-${look}-${size}.png`);
      if (selector)
        await page.locator(selector).screenshot({path: file});
      else
        await page.screenshot({path: file});
    }
  }
  await page.evaluate((b) => window.ZeltoDesign && window.ZeltoDesign.set(b), before);
  await page.setViewportSize(LOOK_SIZES[0][1]);
}

module.exports = {
  shoot,
  shootSizes,
  AT_960,
  KEYBOARD_SIZES,
  shootLooks,
  SIZES
};
