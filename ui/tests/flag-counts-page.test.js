// All Flags and the Overview's By Category count the checks the crawl's
// counts count, in Debian's Chromium (on Linux) over the recorded demo
// answers: a check the engine leaves out of its counts (retired, or waiting
// for an input the user has no place to give) is in no list, an alias's
// flags count under its primary, and Must Fix or Review is the engine's.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const ALIASES = path.join(
    __dirname, '..', '..', 'engine', 'folders', 'check_library', 'catalogue', 'aliases.json');

const browser = browserForTests(test);
const {skip} = browser;

// The demo crawl with the three cases the engine counts apart from a plain
// reading of its rows: a flagged check it does not count, and a Review
// check whose alias has a Must Fix flag on a page of its own.
function faultyDemo() {
  const fx = loadFixture(DEMO);
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  const aliases = JSON.parse(fs.readFileSync(ALIASES, 'utf8')).aliases;
  const counted = data.counted;
  const review = Object.keys(counted).filter((id) => counted[id] === 'review');
  const primary = review.find((id) => Object.values(aliases).includes(id));
  assert.ok(primary, 'the demo has a Review check with an alias');
  const alias = Object.keys(aliases).find((a) => aliases[a] === primary);
  const row = data.checks.find((c) => c.check_id === primary);
  data.checks.push(Object.assign({}, row, {check_id: alias}));
  data.findings.push(
      {check_id: alias, url: `${data.pages[0].url}?alias`, evidence: 'e', severity: 'fail'});
  counted[primary] = 'must_fix';
  const dropped = review.find((id) => id !== primary);
  delete counted[dropped];
  Object.assign(data.summary, {
    must_fix: data.summary.must_fix + 1,
    review: data.summary.review - 2,
    checks: data.summary.checks - 1,
    ran: data.summary.ran - 1,
  });
  return {fx, data, primary, dropped};
}

test('All Flags and By Category count what the crawl\'s counts count', {skip}, async () => {
  const {fx, data, primary, dropped} = faultyDemo();
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((run) => window.loadCrawl(run), data.run);
  const listed = await page.evaluate(() => {
    const issues = window.App.issues;
    const flagged = issues.filter((c) => c.count > 0);
    return {
      fix: flagged.filter((c) => c.type === 'Fix').length,
      review: flagged.filter((c) => c.type === 'Review').length,
      ids: issues.map((c) => c.check_id),
    };
  });
  assert.equal(listed.fix, data.summary.must_fix);
  assert.equal(listed.review, data.summary.review);
  assert.ok(!listed.ids.includes(dropped), `${dropped} is in no count, so in no list`);
  assert.equal(
      listed.ids.filter((id) => id === primary).length, 1, 'the alias lists as its primary');

  // The Overview's category lines, then All Flags under Review, as its figure opens it.
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await page.waitForSelector('#studio .ovcats');
  const sums = await page.$$eval('#studio .ovcats tbody tr', (rows) => rows.reduce((s, r) => {
    const n = (i) => Number(r.children[i].textContent.replace(/,/g, '')) || 0;
    return {fix: s.fix + n(2), review: s.review + n(3)};
  }, {fix: 0, review: 0}));
  assert.deepEqual(sums, {fix: data.summary.must_fix, review: data.summary.review});
  await page.click('#studio [data-figure="review"]');
  await page.waitForSelector('#grid [data-ktable="issues:checks"]');
  assert.equal(await page.inputValue('#filter'), 'rev');
  assert.match(await page.textContent('#count'), new RegExp(`^${data.summary.review} /`));
  assert.deepEqual(problems, []);
  await page.close();
});

// The demo crawl with an alias's flag on its first page, beside a counted
// check the alias belongs to.
function aliasOnPage() {
  const fx = loadFixture(DEMO);
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  const aliases = JSON.parse(fs.readFileSync(ALIASES, 'utf8')).aliases;
  const alias = Object.keys(aliases).find((a) => data.counted[aliases[a]] !== undefined);
  assert.ok(alias, 'the demo counts a check that has an alias');
  const primary = aliases[alias];
  const url = data.pages[0].url;
  const row = data.checks.find((c) => c.check_id === primary);
  data.checks.push(Object.assign({}, row, {check_id: alias, title: `${row.title} (alias)`}));
  data.findings.push({check_id: alias, url, evidence: 'alias evidence', severity: 'warn'});
  return {fx, data, alias, primary, url};
}

test(
    'the inspector lists an alias\'s flags under its primary, as All Flags does', {skip},
    async () => {
      const {fx, data, alias, primary, url} = aliasOnPage();
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (run) => {
        window.ZeltoShell.go('urls');
        await window.loadCrawl(run);
      }, data.run);
      await page.click(`#grid tr[data-url="${url}"] td:nth-child(2)`);
      await page.click('#dtabs [data-dtab="findings"]');
      await page.waitForSelector('#dview tbody tr[data-i]');
      // Each row: its cells' texts, the check's ID (written under its title),
      // and the row's index.
      const rows = await page.$$eval(
          '#dview tbody tr[data-i]',
          (trs) => trs.map(
              (tr) => [...tr.children]
                          .map((td) => td.textContent)
                          .concat((tr.querySelector('.dckid') || {}).textContent, tr.dataset.i)));
      const mine = rows.find((r) => r[2] === 'alias evidence');
      assert.ok(mine, JSON.stringify(rows));
      assert.equal(mine[3], primary);
      assert.doesNotMatch(mine[1], /\(alias\)/);
      assert.ok(!rows.some((r) => r[3] === alias), `no row names ${alias}`);
      await shoot(page, 'inspector-alias-flags');

      // The row opens the primary's pane, and the primary's flagged URLs hold the page.
      await page.click(`#dview tbody tr[data-i="${mine[4]}"] td:nth-child(1)`);
      assert.deepEqual(
          await page.evaluate(() => [window.App.sel.kind, window.App.sel.key]), ['check', primary]);
      const listed = await page.evaluate(
          (id) =>
              window.ZeltoShell.flaggedRows(id, {hreflang: {}, schema: {}, images: {}, local: {}})
                  .map((r) => r.url),
          primary);
      assert.ok(listed.includes(url), `${primary} lists ${url}`);
      assert.deepEqual(problems, []);
      await page.close();
    });
