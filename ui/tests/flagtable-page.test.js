// All Flags under the grid tools in Debian's Chromium over the recorded
// demo crawl: a column condition narrows the checks and counts on the
// Filter button, "By Category" groups the rows and hides the Category
// column, the CSV export writes every filtered row under "all-flags", and
// axe finds no critical or serious violation.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const GRID = '#grid [data-ktable="issues:checks"]';

const browser = browserForTests(test);
const {skip} = browser;

test(
    'All Flags takes column conditions, a category view and a whole CSV export', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const data = Object.values(fx.answers.crawl_data.$of)[0];
      const perCheck = {};
      for (const f of data.findings) {
        perCheck[f.check_id] = perCheck[f.check_id] || new Set();
        perCheck[f.check_id].add(f.url);
      }
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (run) => {
        window.ZeltoShell.go('urls');
        await window.loadCrawl(run);
        window.ZeltoShell.go('issues');
      }, fx.answers.sites[0].crawls[0].run);
      await page.waitForSelector(`${GRID} tbody tr[data-check]`);
      const flagged = await page.evaluate(
          () => window.App.issues.filter((c) => c.count > 0).map((c) => [c.check_id, c.count]));
      assert.ok(flagged.length > 2);
      const shownIds = () =>
          page.evaluate(() => window.K.TABLES['issues:checks'].rows.map((r) => r.check_id));
      assert.deepEqual((await shownIds()).sort(), flagged.map((c) => c[0]).sort());

      // URLs >= 2 keeps the checks flagging two URLs or more.
      await page.click(`${GRID} [data-gfilter]`);
      await page.waitForSelector('#gpop:not([hidden])');
      await page.click('#gpop .gfoot button:text("Add Condition")');
      await page.selectOption('#gpop .gcond select[aria-label="Column"]', 'ck_urls');
      await page.fill('#gpop .gcond input[aria-label="Value"]', '2');
      await page.press('#gpop .gcond input[aria-label="Value"]', 'Enter');
      const want = flagged.filter((c) => c[1] >= 2).map((c) => c[0]).sort();
      await page.waitForFunction(
          (n) => window.K.TABLES['issues:checks'].rows.length === n, want.length);
      assert.deepEqual((await shownIds()).sort(), want);
      assert.equal(await page.textContent(`${GRID} [data-gfilter] b`), '1');
      assert.equal(
          await page.textContent(`${GRID} .gcount`), `${want.length} / ${flagged.length} checks`);

      // The export writes every filtered row with its flagged / checked.
      const saved = await page.evaluate(
          (sel) => new Promise((resolve) => {
            window.K.saveCsv = async (file, header, rows) => {
              resolve({file, header, rows});
              return {name: file};
            };
            document.querySelector(`${sel} [data-kcsv]`).click();
          }),
          GRID);
      assert.match(saved.file, /all-flags/);
      assert.deepEqual(saved.header.slice(0, 2), ['Check', 'Severity']);
      assert.equal(saved.rows.length, want.length);
      const at = saved.header.indexOf('Flagged / Checked');
      for (const row of saved.rows) assert.match(String(row[at]), /^\d+ \/ \d+$/);

      // By Category: one group row per category, no Category column.
      await page.selectOption(`${GRID} [data-gview]`, 'category');
      await page.waitForSelector(`${GRID} tr.ktgroup`);
      assert.equal(await page.locator(`${GRID} th[data-k="ck_cat"]`).count(), 0);
      assert.equal(await page.evaluate(() => window.App.flagView), 'category');

      const {default: AxeBuilder} = require('@axe-core/playwright');
      const result = await new AxeBuilder({page}).include('#grid').analyze();
      const serious =
          result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
              .map((v) => `${v.id}: ${v.nodes.map((x) => x.target.join(' ')).join(', ')}`);
      assert.deepEqual(serious, []);
      assert.deepEqual(problems, []);
      await page.close();
    });
