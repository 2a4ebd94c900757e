// The toolbar's Crawl menu stays inside the window at every width: in a
// narrow window the sidebar folds away and the button sits near the left
// edge, where a menu ending at the button's right edge began outside the
// window (at 960 px "New Crawl…" was cut off on the left).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const WIDTHS = [1440, 960, 660];
const browser = browserForTests(test);
const {skip} = browser;

test('the Crawl menu opens inside the window, wide and narrow', {skip}, async () => {
  const {page, problems} = await browser.page(loadFixture(DEMO));
  await page.waitForFunction(() => window.App && window.App.loaded);
  for (const width of WIDTHS) {
    await page.setViewportSize({width, height: 800});
    await settled(page);
    await page.click('#b-recrawl');
    await page.waitForSelector('#rcmenu:not([hidden])');
    const box = await page.evaluate(() => {
      const r = document.getElementById('rcmenu').getBoundingClientRect();
      return {left: r.left, right: r.right, width: window.innerWidth};
    });
    assert.ok(box.left >= 0 && box.right <= box.width, `${width} px: ${JSON.stringify(box)}`);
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
