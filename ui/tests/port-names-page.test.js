// A site on a port, in Debian's Chromium over the recorded demo crawl of
// 127.0.0.1 on port 8000 (kept under the folder key "127.0.0.1_8000"): the
// dashboard's heading and Home's fold button name it by its address,
// "127.0.0.1:8000", never by the key.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const ADDRESS = '127.0.0.1:8000';

const browser = browserForTests(test);
const {skip} = browser;

test('a site on a port is named by its address', {skip}, async () => {
  const fx = loadFixture(DEMO);
  assert.equal(fx.answers.sites[0].host, '127.0.0.1_8000');
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);

  await page.waitForSelector('.hmcard .kfold');
  const fold = await page.getAttribute('.hmcard .kfold', 'aria-label');
  assert.equal(fold, `Collapse ${ADDRESS}`);

  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('dashboard');
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('.db-head h2 small');
  assert.equal((await page.textContent('.db-head h2 small')).trim(), ADDRESS);
  assert.deepEqual(problems, []);
  await page.close();
});
