// The robots.txt Tester's Analysis tab in Debian's Chromium over the real
// engine host, on the demo crawl (its robots.txt disallows /private/ and
// /cart/ for every crawler and /shop/ for Applebot):
//   - the engine's reading shows with the link to how Google reads the file,
//     what each crawler may fetch and the file line by line;
//   - a crawler with blocked URLs lists the fetched ones with the line that
//     blocks each, as the page's own matcher reads the file;
//   - a rule's count of found URLs opens All URLs on exactly the URLs it
//     matches.
// With ZELTO_UI_SHOTS set, the tab is saved there, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openTester() {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('robots');
  }, host.runs[0]);
  await page.waitForSelector('.rbexplain .rblines li');
  return opened;
}

function crawlerRows(page) {
  return page.$$eval(
      '[data-ktable="rb-crawlers"] tbody tr',
      (trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
}

test('the Analysis tab reads the live file per crawler and line by line', {skip}, async () => {
  const {page, problems} = await openTester();
  const heads = await page.$$eval('.rbexplain h3', (hs) => hs.map((h) => h.textContent));
  assert.deepEqual(heads, ['What Each Crawler May Fetch', 'Line by Line']);
  assert.match(await page.textContent('.rbexplain .rbbar'), /How Google Reads robots\.txt$/);
  const rows = await crawlerRows(page);
  const apple = rows.find((r) => r[0] === 'Applebot');
  assert.ok(apple, `Applebot, blocked from /shop/, is listed: ${JSON.stringify(rows)}`);
  assert.equal(apple[2], 'Yes', 'Applebot has a group of its own');
  const google = rows.find((r) => r[0] === 'Googlebot');
  if (google) assert.equal(google[2], 'No: uses the * group');
  await shootSizes(page, 'robots-analysis', SIZES);

  // Applebot's blocked URLs: each fetched one under /shop/, /private/ or
  // /cart/, with the line that blocks it.
  await page.click(
      '[data-ktable="rb-crawlers"] button[title="List the fetched URLs Applebot may not request"]');
  await page.waitForSelector('[data-ktable="rb-cblk"]');
  const blocked = await page.$$eval(
      '[data-ktable="rb-cblk"] tbody tr',
      (trs) => trs.map(
          (tr) =>
              [tr.dataset.url,
               ...[...tr.querySelectorAll('td')].slice(1).map((td) => td.textContent)]));
  assert.ok(blocked.length > 0, 'some fetched URL is blocked for Applebot');
  for (const [url, , line] of blocked) {
    const path = new URL(url).pathname;
    assert.ok(path.startsWith('/shop/'), `${url} is blocked by the Applebot group`);
    assert.equal(line, 'Line 9: Disallow: /shop/', url);
  }
  assert.match(
      await page.textContent('[data-ktable="rb-cblk"]'), /blocked; the ones fetched are listed\./);
  await page.click('text=‹ All Crawlers');
  await page.waitForSelector('[data-ktable="rb-crawlers"]');

  // The /shop/ rule's found URLs, in All URLs.
  const line = page.locator('.rblines li', {hasText: 'Disallow: /shop/'});
  const button = line.locator('.rburls');
  assert.equal(
      await button.getAttribute('title'), 'List the fetched URLs this rule matches in All URLs');
  await button.click();
  await page.waitForFunction(() => window.App.section === 'urls');
  await page.waitForSelector('#grid tbody tr[data-url]');
  const shown =
      await page.$$eval('#grid tbody tr[data-url]', (trs) => trs.map((tr) => tr.dataset.url));
  assert.deepEqual(
      shown.filter((u) => !new URL(u).pathname.startsWith('/shop/')), [], 'only URLs under /shop/');
  assert.deepEqual(
      blocked.map((r) => r[0]).sort(), shown.slice().sort(),
      'the fetched URLs the rule matches are the ones listed for Applebot');
  assert.deepEqual(problems, []);
  await page.close();
});

// In a translated window the line over the analysis names the live file
// in that language, its address kept as it is, and the sidebar's names
// stay whole beside their counts.
test('the Analysis tab says which file it read in the chosen language', {skip}, async () => {
  const {page, problems} = await openTester();
  const address = await page.evaluate(() => {
    const bar = document.querySelector('.rbexplain .rbbar');
    return /https?:\/\/\S+\/robots\.txt/.exec(bar.textContent)[0];
  });
  await page.evaluate(() => window.ZeltoLang.set('de'));
  await page.waitForFunction(() => document.body.hasAttribute('data-translated'));
  const bar = await page.textContent('.rbexplain .rbbar');
  assert.ok(
      bar.startsWith(`Die Live-Datei ${address}, mit den URLs dieses Crawls abgeglichen.`), bar);
  // The sidebar's names are read whole beside their counts ("Nicht
  // ausgeführt" for a category that did not run).
  const cut = await page.$$eval(
      '#nav button',
      (bs) => bs.filter((b) => b.querySelector('.nc') && b.querySelector('.nc').textContent)
                  .map((b) => b.querySelector('.nl'))
                  .filter((l) => l && l.scrollWidth > l.clientWidth + 1)
                  .map((l) => l.textContent));
  assert.deepEqual(cut, [], 'no section name is cut off by its count');
  assert.deepEqual(problems, []);
  await page.close();
});
