// The spider riding the live screen's progress bar in Debian's Chromium,
// fed the recorded demo crawl's lines by hand: it sits on the end of the
// bar's fill as the crawl goes on, and keeps still under a reduced-motion
// preference.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const HALF_RIDER_PX = 14;

const browser = browserForTests(test);
const {skip} = browser;

// Opens the live screen and feeds it the first `share` of the crawl's URL lines.
async function liveScreen(page, lines, share) {
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(([all, part]) => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.ZeltoShell.go('overview');
    const upto = all.findIndex((l) => l.startsWith('STEP 2/'));
    const crawl = all.slice(0, upto < 0 ? all.length : upto);
    for (const line of crawl.slice(0, Math.ceil(crawl.length * part))) window.onLine(line, record);
    window.refreshLiveScreen();
  }, [lines, share]);
  await page.waitForSelector('#studio .vrider');
}

// Where the spider's middle sits against the end of the bar's fill, once
// it has glided there.
async function place(page) {
  await settled(page);
  return page.evaluate(() => {
    const track = document.querySelector('#studio .vtrack').getBoundingClientRect();
    const fill = document.querySelector('#studio [data-live="bar"]').getBoundingClientRect();
    const spider = document.querySelector('#studio .vrider').getBoundingClientRect();
    return {
      fill: fill.width,
      left: spider.left - track.left,
      above: spider.bottom <= fill.bottom,
      width: document.querySelector('#studio .vrider').getAttribute('width'),
    };
  });
}


test('the spider rides the end of the bar as the crawl goes on', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await liveScreen(page, fx.jobs.crawl.lines, 0.5);
  const first = await place(page);
  assert.equal(first.width, '28');
  assert.ok(first.above, 'the spider stands on the bar');
  assert.ok(Math.abs(first.left - (first.fill - HALF_RIDER_PX)) < 1.5, JSON.stringify(first));
  await shoot(page, 'live-rider', '#studio .vlive');

  await page.evaluate((lines) => {
    const upto = lines.findIndex((l) => l.startsWith('STEP 2/'));
    for (const line of lines.slice(0, upto)) window.onLine(line, window.App.live);
    window.refreshLiveScreen();
  }, fx.jobs.crawl.lines);
  const later = await place(page);
  assert.ok(later.fill >= first.fill, JSON.stringify([first, later]));
  assert.ok(Math.abs(later.left - (later.fill - HALF_RIDER_PX)) < 1.5, JSON.stringify(later));
  assert.deepEqual(problems, []);
});

// [reduced motion, the spider's animation].
const MOTION = [
  ['no-preference', 'vwiggle'],
  ['reduce', 'none'],
];

test('the spider keeps still under a reduced-motion preference', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await liveScreen(page, fx.jobs.crawl.lines, 0.3);
  for (const [reducedMotion, animation] of MOTION) {
    await page.emulateMedia({reducedMotion});
    const seen = await page.evaluate(
        () => getComputedStyle(document.querySelector('#studio .vrider')).animationName);
    assert.equal(seen, animation, reducedMotion);
  }
  assert.deepEqual(problems, []);
});
