// The property switcher's popup in Debian's Chromium over the recorded
// demo answers: an action of its foot (Share a Link…), a press on Share
// Progress and Escape each close it, and Presentation Mode leaves it open.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

// [what is done with the popup open, how, whether the popup stays open]
const CASES = [
  ['Share a Link…', (page) => page.click('#b-publish'), false],
  ['Share Progress', (page) => page.click('#b-goshare', {force: true}), false],
  ['Escape', (page) => page.keyboard.press('Escape'), false],
  ['Presentation Mode', (page) => page.click('#t-present'), true],
];

test('the switcher popup closes behind the dialogs it opens and on Escape', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  // A running crawl, so Share Progress is on.
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord(
        {url: 'http://127.0.0.1:8000/', job: 7, run: '127.0.0.1_8000-20261228-080000'});
    window.App.lives.push(record);
    if (window.ZeltoFollow) window.ZeltoFollow.button();
  });
  for (const [name, act, stays] of CASES) {
    await page.evaluate(() => {
      for (const el of document.querySelectorAll('.kdialog, #sheet, .ksheet')) el.remove();
    });
    await page.keyboard.press('Escape');
    if (await page.evaluate(() => document.getElementById('swpop').hidden)) await page.click('#sw');
    assert.equal(await page.evaluate(() => document.getElementById('swpop').hidden), false, name);
    await act(page);
    await settled(page);
    const hidden = await page.evaluate(() => document.getElementById('swpop').hidden);
    assert.equal(hidden, !stays, name);
  }
  assert.deepEqual(problems, []);
});
