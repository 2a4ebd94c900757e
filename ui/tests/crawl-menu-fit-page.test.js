// The toolbar's Crawl menu stays inside the window at every width: in a
// narrow window the sidebar folds away and the button sits near the left
// edge, where a menu ending at the button's right edge began outside the
// window (at 960 px "New Crawl…" was cut off on the left); in a low window
// its last items, past the bottom edge, are scrolled to inside it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const WIDTHS = [1440, 960, 660];
// A window lower than all the menu's items of an open crawl.
const HEIGHT = 640;
const browser = browserForTests(test);
const {skip} = browser;

test('the Crawl menu opens inside the window, wide and narrow', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  // A crawl open: the menu holds all its items.
  await page.evaluate((run) => window.loadCrawl(run), fx.answers.sites[0].crawls[0].run);
  await page.waitForFunction(() => window.App.data);
  for (const width of WIDTHS) {
    await page.setViewportSize({width, height: HEIGHT});
    await settled(page);
    await page.click('#b-recrawl');
    await page.waitForSelector('#rcmenu:not([hidden])');
    const box = await page.evaluate(() => {
      const r = document.getElementById('rcmenu').getBoundingClientRect();
      return {left: r.left, right: r.right, width: window.innerWidth};
    });
    assert.ok(box.left >= 0 && box.right <= box.width, `${width} px: ${JSON.stringify(box)}`);
    // End reaches its last item, shown whole above the window's bottom.
    await settled(page);
    await page.keyboard.press('End');
    await settled(page);
    const last = await page.evaluate(() => {
      const items = [...document.querySelectorAll('#rcmenu [role="menuitem"]:not([disabled])')];
      const a = document.activeElement;
      const r = a.getBoundingClientRect();
      const menu = document.getElementById('rcmenu').getBoundingClientRect();
      return {
        last: a === items[items.length - 1],
        bottom: Math.max(r.bottom, menu.bottom),
        height: window.innerHeight,
        // The window's page itself never scrolls to show it.
        scrolled: document.scrollingElement.scrollTop + document.body.scrollTop
      };
    });
    assert.ok(
        last.last && last.bottom <= last.height && last.scrolled === 0,
        `${width} px, End: ${JSON.stringify(last)}`);
    // Escape closes the open menu, and so does a second click on its button.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#rcmenu', {state: 'hidden'});
    await page.click('#b-recrawl');
    await page.waitForSelector('#rcmenu:not([hidden])');
    await page.click('#b-recrawl');
    await page.waitForSelector('#rcmenu', {state: 'hidden'});
  }
  assert.deepEqual(problems, []);
  await page.close();
});
