// The sidebar's current item while a crawl runs, in Debian's Chromium over
// the recorded demo answers: a crawl started from Home shows its live screen
// with Home still the section, and the sidebar marks Overview, the item
// whose screen that is, not Home; In Progress, whose own screen shows over
// the live crawl, is marked when it is chosen with the keys; Home chosen
// then opens Home, the crawl running on, and Overview shows the live screen
// again.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

// The sidebar's marked items and whether the live screen shows.
function marked(page) {
  return page.evaluate(() => ({
                         current: [...document.querySelectorAll('#nav [aria-current="page"]')].map(
                             (b) => b.getAttribute('data-section')),
                         live: Boolean(document.querySelector('#studio .livescreen'))
                       }));
}

// [the sidebar item pressed with Enter, or null for the screen the crawl's
// start shows, the item then marked, whether the live screen shows].
const SHOWN = [
  [null, 'overview', true],
  ['progress', 'progress', false],
  ['home', 'home', false],
  ['overview', 'overview', true],
];

test('the sidebar marks the item of the live crawl screen', {skip}, async () => {
  const {page, problems} = await browser.page(loadFixture(DEMO));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await settled(page);
  // A crawl started from Home, as New Crawl starts one: its record shown
  // and drawn, the section left as it was.
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.drawAll();
  });
  for (const [item, want, live] of SHOWN) {
    if (item) {
      await page.focus(`#nav [data-section="${item}"]`);
      await page.keyboard.press('Enter');
    }
    await settled(page);
    const now = await marked(page);
    assert.deepEqual(now, {current: [want], live}, `after ${item || 'the start'}`);
    if (!item) await shootSizes(page, 'kbd-live-nav', KEYBOARD_SIZES);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// A live crawl of another site shown over an open crawl: the sidebar names
// the live site, and All URLs and All Flags show none of the open crawl's
// counts beside it, as the categories show none.
test('a live crawl shows none of the open crawl\'s counts in the sidebar', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  const counts = () => page.evaluate(
      () => ['urls', 'issues'].map(
          (k) =>
              (document.querySelector(`#nav [data-section="${k}"] .nc`) || {}).textContent || ''));
  await page.waitForFunction(() => document.querySelector('#nav [data-section="urls"] .nc'));
  assert.ok((await counts()).every(Boolean), 'the open crawl has its counts');
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord({url: 'http://other.test/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.drawAll();
  });
  await settled(page);
  assert.equal(await page.textContent('#sw-host'), 'other.test');
  assert.deepEqual(await counts(), ['', '']);
  assert.deepEqual(problems, []);
  await page.close();
});
