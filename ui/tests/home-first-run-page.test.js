// Home before the first crawl, in Debian's Chromium over the recorded demo
// answers with no site: its boxes of checks by what they need add up to
// the checks Connections names (ZeltoNeeds.total, its "What each of the N
// checks needs").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

test('the first Home counts every check Connections counts', {skip}, async () => {
  const fx = loadFixture(DEMO);
  fx.answers.sites = [];
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoShell.go('home'));
  await page.waitForSelector('.hmchks .hmchk');
  const boxes = await page.$$eval(
      '.hmchks .hmchk',
      (b) => b.map((x) => Number(x.querySelector('b').textContent.replace(/,/g, ''))));
  const total = await page.evaluate(() => window.ZeltoNeeds.total());
  assert.equal(boxes.length, 4, JSON.stringify(boxes));
  assert.equal(boxes.reduce((a, b) => a + b, 0), total);
  assert.match(await page.textContent('.hmchks'), /more with your own file or answer/);
  assert.deepEqual(problems, []);
  await page.close();
});
