// A site with a port in Debian's Chromium over the recorded demo answers:
// the engine keys it "127.0.0.1_8000", the window shows "127.0.0.1:8000" on
// the switcher, Home, the property list and the property's own screen, and
// Re-Crawl… from its Home card opens New Crawl on its start address with
// Continue ready.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const KEY = '127.0.0.1_8000';

const browser = browserForTests(test);
const {skip} = browser;

test('a site with a port shows as its address and re-crawls from Home', {skip}, async () => {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE);
  assert.equal(fx.answers.sites[0].host, KEY);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoShell.go('home'));
  await page.waitForSelector('.hmcard-link .hmhost');
  const shown = {home: await page.textContent('.hmcard-link .hmhost')};
  await page.click('.hmcard-link .kmore');
  shown.menu = await page.textContent('#kmenu .kmenu-h');
  await page.click('#kmenu button:has-text("Re-Crawl…")');
  await page.waitForSelector('#wz-host');
  assert.equal(await page.inputValue('#wz-host'), SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  assert.equal(await page.isEnabled('#wz-main'), true, 'Continue is ready');
  await page.evaluate(() => window.ZeltoWizard.close());
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  shown.chip = await page.textContent('#sw-host');
  await page.click('#sw');
  await page.waitForSelector('#tree .tprop .tname');
  shown.tree = await page.textContent('#tree .tprop .tname');
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.ZeltoShell.go('property'));
  await page.waitForSelector('#studio h1');
  shown.property = (await page.textContent('#studio h1')).trim();
  for (const [where, text] of Object.entries(shown)) {
    assert.ok(text.includes('127.0.0.1:8000'), `${where} shows ${text}`);
    assert.ok(!text.includes(KEY), `${where} shows the key: ${text}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
