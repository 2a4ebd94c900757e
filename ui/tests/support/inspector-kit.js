// The inspector's page tests' shared kit: the answers recorded from the
// engine crawling the demo site, changed as a test needs, and the demo
// crawl opened in Debian's Chromium on All URLs with one row's inspector
// open. inspector-page and inspector-axe-page use it.
'use strict';
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');

function demo(change) {
  const fx = loadFixture(DEMO);
  if (change) change(fx);
  return fx;
}
const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const pageOf = (fx) => fx.answers.page_data.$of[runOf(fx)];

// Opens the demo crawl on All URLs in `browser` and clicks the row of `url`.
async function openRow(browser, fx, url) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  await page.click(`#grid tr[data-url="${url}"] td:nth-child(2)`);
  await page.waitForSelector('#detail:not([hidden]) .dtabrow');
  return opened;
}

// The rows of the inspector's two-column tables: label -> text.
function detailRows(page) {
  return page.evaluate(
      () => Object.fromEntries([...document.querySelectorAll('#dview table.dkv tr')].map(
          (tr) => [tr.querySelector('th').textContent, tr.querySelector('td').textContent])));
}

async function showTab(page, key) {
  await page.click(`#dtabs [data-dtab="${key}"]`);
  await page.waitForFunction(() => !document.querySelector('#dview .kbusy'));
}

// The file's browser around its tests: {browser, skip, openRow(fx, url)}.
function inspectorKit(test) {
  const browser = browserForTests(test);
  return {browser, skip: browser.skip, openRow: (fx, url) => openRow(browser, fx, url)};
}

module.exports = {
  demo,
  runOf,
  pageOf,
  showTab,
  detailRows,
  inspectorKit
};
