// The panel sizes' page tests' shared kit: the page opened over the
// recorded demo answers with local storage and a window size of a test's
// own, and a handle dragged by the pointer. resize-page and
// resize-panes-page use it.
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');

// Drags the handle from its middle by (dx, dy) screen pixels.
async function drag(page, selector, dx, dy) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  assert.equal(await page.evaluate(() => document.body.classList.contains('resizing')), true);
  await page.mouse.move(x + dx / 2, y + dy / 2);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
  assert.equal(await page.evaluate(() => document.body.className.includes('resizing')), false);
}

// The page opener of a test file's own browser.
function resizeKit(test) {
  const browser = browserForTests(test);

  async function ready(storage, viewport) {
    const opened = await browser.page(loadFixture(DEMO));
    const {page} = opened;
    if (viewport) await page.setViewportSize(viewport);
    await page.evaluate((s) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
    }, storage);
    await page.reload();
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.waitForSelector('aside.side > .rsz.side-h', {state: 'attached'});
    return opened;
  }

  return {browser, skip: browser.skip, ready};
}

module.exports = {
  drag,
  resizeKit
};
