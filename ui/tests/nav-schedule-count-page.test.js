// The sidebar's Schedule row at start-up, in Debian's Chromium over the
// recorded demo answers: with two schedules kept, it counts them as soon as
// the page has loaded, before the Schedule screen is ever opened.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const ROW = '#nav button[data-section="calendar"]';

const browser = browserForTests(test);
const {skip} = browser;

test('the Schedule row counts the schedules at start-up', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const now = Date.now() / 1000;
  const schedule = (id, host) =>
      ({id, host, kind: 'crawl', on: true, next: now + 7200, every: 'daily', time: '03:00'});
  fx.answers.store.$of.schedule = {
    schedules: [schedule('s1', 'one.example'), schedule('s2', 'two.example')],
    running: [],
  };
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.waitForSelector(`${ROW} .nc`);
  const row = await page.evaluate((sel) => {
    const b = document.querySelector(sel);
    return {count: b.querySelector('.nc').textContent, title: b.querySelector('.nc').title};
  }, ROW);
  assert.equal(await page.evaluate(() => window.App.section), 'home');
  assert.deepEqual(row, {count: '2', title: '2 schedules on all properties'});
  assert.deepEqual(problems, []);
  await page.close();
});
