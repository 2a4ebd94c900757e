// Fitted column widths in Debian's Chromium over the recorded demo crawl:
// All URLs fills its box with fitted columns within their caps, a very long
// title is cut to the title's cap, a double click on its grip fits it past
// the cap and keeps that width, and "Fit Columns" returns it to the
// automatic width.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const GRID = '#grid [data-ktable="urls:internal:url"]';
const LONG = 'Harbor Tea '.repeat(40).trim();

const browser = browserForTests(test);
const {skip} = browser;

async function openUrls(fx) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector(`${GRID} table[data-fitted]`);
  return opened;
}

const widths = (page) => page.evaluate((sel) => {
  const table = document.querySelector(`${sel} table`);
  const box = table.closest('.ktscroll');
  return {
    cols: Object.fromEntries(
        [...table.querySelectorAll('thead th')].map((th) => [th.dataset.k, th.offsetWidth])),
    table: table.offsetWidth,
    box: box.clientWidth,
    layout: table.style.tableLayout,
  };
}, GRID);

test(
    'All URLs fits its columns, and a grip fits one past its cap until Fit Columns', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const data = Object.values(fx.answers.crawl_data.$of)[0];
      const page0 = data.pages.find((p) => p.title);
      page0.title = LONG;
      const {page, problems} = await openUrls(fx);
      const before = await widths(page);
      assert.equal(before.layout, 'fixed');
      assert.ok(before.table >= before.box - 1, JSON.stringify(before));
      assert.ok(before.cols.title <= 340 + 1, `title ${before.cols.title}`);
      assert.ok(before.cols.title >= 56);

      // A double click on the title's grip fits it over every row, past
      // the cap, and keeps the width for this grid.
      await page.dblclick(`${GRID} th[data-k="title"] .kgrip`);
      const fitted = await widths(page);
      assert.ok(fitted.cols.title > 340, `fitted title ${fitted.cols.title}`);
      const stored = await page.evaluate(
          () => JSON.parse(localStorage.getItem('zelto-kcol:urls:internal:url')));
      assert.equal(stored.title, fitted.cols.title);

      // Drawn again, the stored width stands.
      await page.evaluate(() => window.drawAll());
      await page.waitForSelector(`${GRID} table[data-fitted]`);
      assert.equal((await widths(page)).cols.title, fitted.cols.title);

      // Fit Columns forgets it.
      await page.click(`${GRID} [data-gcols]`);
      await page.click('#gpop button:text("Fit Columns")');
      await page.waitForFunction(
          () => localStorage.getItem('zelto-kcol:urls:internal:url') === null);
      await page.waitForSelector(`${GRID} table[data-fitted]`);
      assert.ok((await widths(page)).cols.title <= 340 + 1);
      assert.deepEqual(problems, []);
      await page.close();
    });

// In a 1,100 px window All URLs is wider than its box: the URL column gives
// width too, so the grid fits, or what is still over fades at the right edge
// once the columns have their widths (never a column cut off bare).
test('a narrow window fits All URLs or fades its right edge', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await openUrls(fx);
  await page.setViewportSize({width: 1100, height: 860});
  await page.evaluate(() => window.drawAll());
  await page.waitForSelector(`${GRID} table[data-fitted]`);
  await settled(page);
  const got = await widths(page);
  const cut = await page.evaluate((sel) => {
    const box = document.querySelector(`${sel} .ktscroll`);
    return {over: box.scrollWidth - box.clientWidth, fading: box.classList.contains('kcut-r')};
  }, GRID);
  // Still over: the URL column is down to its floor of 320 px.
  if (cut.over > 4)
    assert.ok(got.cols.url <= 321, `the URL gave width: ${JSON.stringify(got.cols)}`);
  assert.ok(cut.over <= 4 || cut.fading, JSON.stringify({got, cut}));
  assert.deepEqual(problems, []);
  await page.close();
});

// A web view that paints no frames (a window on a virtual display) never
// calls requestAnimationFrame: the grid is still fitted to its box, and its
// cut edge still fades.
test('a grid is fitted and faded when the web view paints no frames', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await openUrls(fx);
  await page.evaluate(() => {
    window.requestAnimationFrame = () => 0;
  });
  await page.setViewportSize({width: 1100, height: 860});
  await page.evaluate(() => window.drawAll());
  await page.waitForSelector(`${GRID} table[data-fitted]`);
  const got = await widths(page);
  assert.ok(got.cols.title <= 341, JSON.stringify(got));
  await page.waitForFunction((sel) => {
    const box = document.querySelector(`${sel} .ktscroll`);
    return box.scrollWidth - box.clientWidth <= 4 || box.classList.contains('kcut-r');
  }, GRID);
  assert.deepEqual(problems, []);
  await page.close();
});
