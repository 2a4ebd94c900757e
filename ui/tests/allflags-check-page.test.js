// All Flags with a check open, in Debian's Chromium over the recorded demo
// crawl: a row of its table opens the check's own page beside the list of
// every check, as a category screen shows its checks (not the inspector),
// another check of the list opens in its place, and closing it, or Back,
// shows the table again with the filter it had.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const TABLE = '#grid [data-ktable="issues:checks"]';

const browser = browserForTests(test);
const {skip} = browser;

// What the grid and the inspector show now.
function screen(page) {
  return page.evaluate(() => {
    const grid = document.getElementById('grid');
    const detail = document.getElementById('detail');
    const open = grid.querySelector('.cpage[data-open-check]');
    return {
      table: !!grid.querySelector('[data-ktable="issues:checks"]'),
      list: [...grid.querySelectorAll('.tlist .ccheck')].map((c) => c.dataset.check),
      openRow: (grid.querySelector('.tlist .ccheck.open') || {dataset: {}}).dataset.check,
      open: open ? open.dataset.open_check || open.getAttribute('data-open-check') : null,
      text: open ? open.textContent : '',
      pages: !!grid.querySelector('[data-ktable="issues:check:url"]'),
      inspector: !!(window.App.sel && window.App.sel.kind === 'check') ||
          !!(detail && !detail.hidden && detail.querySelector('.dflagged')),
      section: window.App.section,
      filter: window.App.filter,
    };
  });
}

test('a check opened on All Flags shows the check list and its page', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('issues', {filter: 'fix'});
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector(`${TABLE} tbody tr[data-check]`);
  const [first, second] = await page.evaluate(
      (sel) => [...document.querySelectorAll(`${sel} tbody tr[data-check]`)].map(
          (tr) => tr.dataset.check),
      TABLE);
  const flagged = await page.evaluate(
      () => window.App.issues.filter((c) => c.count > 0).map((c) => c.check_id));
  const others = await page.evaluate(
      () => window.App.issues.filter((c) => !(c.count > 0)).map((c) => c.check_id));
  assert.ok(first && flagged.length > 1 && others.length > 0);

  await page.click(`${TABLE} tbody tr[data-check="${first}"] td:nth-child(2)`);
  await page.waitForSelector(`#grid .cpage[data-open-check="${first}"]`);
  let now = await screen(page);
  assert.equal(now.section, 'issues');
  assert.equal(now.table, false, 'the table gives way to the check list');
  assert.equal(now.inspector, false, 'the check is not shown in the inspector');
  assert.equal(now.openRow, first);
  // The list holds every check of the crawl, flagged or not.
  for (const id of flagged) assert.ok(now.list.includes(id), `${id} is listed`);
  assert.ok(now.list.some((id) => others.includes(id)), 'the checks without flags are listed');
  assert.match(now.text, /Flagged When/);
  assert.match(now.text, /URLs flagged \/ checked/);
  assert.ok(now.pages, 'the flagged URLs are listed under the check');
  await shoot(page, 'allflags-check');

  // Another check of the list opens in its place.
  const next = second || flagged.find((id) => id !== first);
  await page.click(`#grid .tlist .ccheck[data-check="${next}"] .cname`);
  await page.waitForSelector(`#grid .cpage[data-open-check="${next}"]`);
  now = await screen(page);
  assert.equal(now.openRow, next);

  // Back opens the first one again; its close button shows the table with
  // the filter it had.
  await page.evaluate(() => window.ZeltoShell.back());
  await page.waitForSelector(`#grid .cpage[data-open-check="${first}"]`);
  await page.click('#grid [data-close-check]');
  await page.waitForSelector(`${TABLE} tbody tr[data-check]`);
  now = await screen(page);
  assert.equal(now.filter, 'fix');
  assert.equal(now.open, null);
  assert.deepEqual(problems, []);
  await page.close();
});
