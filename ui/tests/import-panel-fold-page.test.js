// The Import a Crawl sheet in Debian's Chromium over the recorded demo
// answers: with an export's column mapping open, the sheet runs longer than
// the window, and its Import button stays in view at the sheet's foot,
// where a click reaches it, in a wide window and a short one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const FILE = '/exports/crawled_pages.csv';
const HEADERS = [
  'Page URL', 'Page Title', 'Description', 'HTTP Status Code', 'Crawl Depth', 'ILR',
  'Incoming Internal Links'
];
const PREVIEW = {
  header: true,
  first: ['https://tea.example/', 'Harbor Tea Co.', 'Loose-leaf tea', '200', '0', '12', '40'],
  rows: 6,
  urls: 6,
  headers: HEADERS,
  match: {
    url: 'Page URL',
    status: 'HTTP Status Code',
    title: 'Page Title',
    description: 'Description',
    depth: 'Crawl Depth',
    inlinks: 'Incoming Internal Links'
  },
  missing: [],
  preset: 'semrush',
  tool: 'semrush',
  note: null,
  site: 'https://tea.example/'
};
// [window, width, height]
const WINDOWS = [['wide', 1440, 900], ['short', 1280, 600]];

const browser = browserForTests(test);
const {skip} = browser;

function fixture() {
  const fx = loadFixture(DEMO);
  fx.picks = [FILE];
  fx.answers.import_preview = PREVIEW;
  return fx;
}

test('The Import button stays in view below a long column mapping', {skip}, async () => {
  for (const [name, width, height] of WINDOWS) {
    const {page, problems} = await browser.page(fixture());
    await page.setViewportSize({width, height});
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(() => document.getElementById('b-import').click());
    await page.waitForSelector('#panel .isheet');
    await page.selectOption('#i-tool', 'semrush');
    await page.click('[data-ido="file"]');
    await page.waitForSelector('[data-ifield="status"]');
    const seen = await page.evaluate(() => {
      let box = document.querySelector('#panel .isheet');
      while (box && box.scrollHeight <= box.clientHeight) box = box.parentElement;
      const go = document.getElementById('i-go');
      const r = go.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return {
        long: !!box && box !== document.documentElement,
        inView: r.top >= 0 && r.bottom <= window.innerHeight,
        reached: !!hit && (hit === go || go.contains(hit)),
      };
    });
    assert.deepEqual(seen, {long: true, inView: true, reached: true}, name);
    assert.deepEqual(problems, [], name);
    await page.close();
  }
});
