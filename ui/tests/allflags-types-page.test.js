// All Flags' Group choice in Debian's Chromium over the recorded demo
// crawl: it offers "All groups" and the type words of the crawl's checks in
// alphabetical order with their flagged checks, choosing one keeps only
// that type's checks, a type with no flags leaves "No checks match", and
// the strip counts the pages that got no response.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootSizes} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const GRID = '#grid [data-ktable="issues:checks"]';
const GROUP = '#grid select[data-flagtype]';
const SIZES = [['wide', {width: 1400, height: 900}], ['960', {width: 960, height: 900}]];

const browser = browserForTests(test);
const {skip} = browser;

// The shown checks' ids, sorted.
function shownIds(page) {
  return page.evaluate(() => window.K.TABLES['issues:checks'].rows.map((r) => r.check_id).sort());
}

test('All Flags groups its checks by their type word', {skip}, async () => {
  const fx = loadFixture(DEMO);
  // One page that timed out: it has no status.
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  data.pages.find((p) => p.status === 404).status = 0;
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go('issues');
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector(`${GRID} tbody tr[data-check]`);
  await page.waitForSelector(GROUP);

  // Every flagged check by the prefix of its id, and every prefix seen.
  const checks =
      await page.evaluate(() => window.App.issues.map((c) => [c.check_id, Number(c.count) > 0]));
  const flaggedOf = (prefixes) =>
      checks.filter(([id, f]) => f && prefixes.includes(id.slice(0, 2))).map(([id]) => id).sort();
  const ht = flaggedOf(['HT']);
  assert.ok(ht.length > 0, 'the demo crawl flags Head and Robots checks');

  // "All groups", then the words in alphabetical order with their counts;
  // prefixes the table does not know (LO, UX) count as "Other".
  const options =
      await page.$$eval(`${GROUP} option`, (os) => os.map((o) => [o.value, o.textContent]));
  assert.deepEqual(options[0], ['', 'All groups']);
  const words = options.slice(1).map(([w]) => w);
  assert.deepEqual(words, [...words].sort((a, b) => a.localeCompare(b)));
  const label = (w) => (options.find(([v]) => v === w) || [])[1];
  assert.equal(label('Head and Robots'), `Head and Robots (${ht.length})`);
  assert.equal(label('AMP'), `AMP (${flaggedOf(['AM', 'ME']).length})`);
  assert.equal(label('Other'), `Other (${flaggedOf(['LO', 'UX']).length})`);
  assert.equal(label('On Page'), `On Page (${flaggedOf(['ON']).length})`);

  // Choosing Head and Robots keeps only its flagged checks.
  await page.selectOption(GROUP, 'Head and Robots');
  await page.waitForFunction((n) => window.K.TABLES['issues:checks'].rows.length === n, ht.length);
  assert.deepEqual(await shownIds(page), ht);
  assert.equal(await page.evaluate(() => window.App.flagType), 'Head and Robots');
  assert.equal(await page.inputValue(GROUP), 'Head and Robots');
  await shootSizes(page, 'allflags-group', SIZES);

  // Another word, with its own count.
  const content = flaggedOf(['CO']);
  await page.selectOption(GROUP, 'Content');
  await page.waitForFunction(
      (n) => window.K.TABLES['issues:checks'].rows.length === n &&
          window.K.TABLES['issues:checks'].rows.every((r) => r.check_id.startsWith('CO')),
      content.length);
  assert.deepEqual(await shownIds(page), content);

  // A word with no flagged check leaves the table's empty text.
  const empty = options.slice(1).find(([, l]) => / \(0\)$/.test(l));
  if (empty) {
    await page.selectOption(GROUP, empty[0]);
    await page.waitForFunction(() => window.K.TABLES['issues:checks'].rows.length === 0);
    assert.match(await page.textContent(`${GRID} tbody`), /No checks match/);
  }

  // All groups again shows every flagged check.
  await page.selectOption(GROUP, '');
  const flagged = checks.filter(([, f]) => f).map(([id]) => id).sort();
  await page.waitForFunction(
      (n) => window.K.TABLES['issues:checks'].rows.length === n, flagged.length);
  assert.deepEqual(await shownIds(page), flagged);

  // The strip's No Response figure: pages without a status.
  const fig = page.locator('#grid .afstrip > *', {hasText: 'No Response'});
  assert.equal(await fig.count(), 1);
  assert.equal(await fig.locator('b').textContent(), '1');
  assert.equal(await fig.locator('.ksub').textContent(), 'Timeouts, DNS, connection');

  assert.deepEqual(problems, []);
  await page.close();
});
