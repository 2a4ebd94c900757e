// Screenshots of a page test's screens in the default look, wide and at
// 660 px, into the folder ZELTO_UI_SHOTS names; nothing without it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const SIZES = [['wide', {width: 1400, height: 900}], ['narrow', {width: 660, height: 900}]];

// Takes `name`-wide.png and `name`-narrow.png of the page, or of the part
// `selector` picks, and leaves the page wide again.
async function shoot(page, name, selector) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const [look, size] of SIZES) {
    await page.setViewportSize(size);
    // Past the layout's transitions at the new width.
    await page.waitForTimeout(800);
    const file = path.join(folder, `${name}-${look}.png`);
    if (selector)
      await page.locator(selector).screenshot({path: file});
    else
      await page.screenshot({path: file});
  }
  await page.setViewportSize(SIZES[0][1]);
}

module.exports = {
  shoot,
  SIZES
};
