// The Overview in Debian's Chromium over the recorded demo crawl: its HTML
// pages figure and its content types say what each counts (HTML pages that
// answered 200; every URL of a type, any status), so 92 beside every text/html URL
// reads as two counts, not as one that disagrees.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootLooks} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

test('the HTML pages figure and the content types name what they count', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('overview');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('#studio [data-figure="html200"]');
  const seen = await page.evaluate(() => {
    const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : '');
    const heads = [...document.querySelectorAll('#studio h4')].map(text);
    return {
      figure: text(document.querySelector('#studio [data-figure="html200"]')),
      types: heads.find((h) => h.startsWith('Content Types')) || '',
      html: text(document.querySelector('#studio .ovcode[data-type="text/html"]')),
    };
  });
  assert.match(seen.figure, /^92 ?HTML Pages ?Status 200/, seen.figure);
  const pages = fx.answers.crawl_data.$of[fx.answers.sites[0].crawls[0].run].pages;
  const html = pages.filter((p) => /^text\/html/.test(p.content_type || '')).length;
  assert.equal(seen.html, `text/html ${html}`);
  assert.match(seen.types, /Every URL, any status/, seen.types);
  await shootLooks(page, 'overview-named', '#studio');
  assert.deepEqual(problems, []);
});
