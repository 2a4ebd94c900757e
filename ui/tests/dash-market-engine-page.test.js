// The dashboard's Search Visibility and Backlinks blocks
// in Debian's Chromium with the real engine host in a scratch home: two
// market runs planted as the market analysis writes them (its latest
// snapshot keyed by domain, and its history) give the domains' table with
// this site tagged, each column's leader and trailer, this site's top-10
// trend and the source line; the Overview's bars keep their labels whole.
// (Visitor Friction over a crawl's real Clarity rows is in
// connected-data-engine-page.test.js.)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {openFirstCrawl, openRouted} = require('./support/engine-route');
const {shootSizes} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const STORE = [
  'clarity', 'cwv', 'gscarchive', 'tracked', 'market', 'plan', 'ga4archive', 'news', 'crawlsettings'
];
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;
const browser = browserForTests(test, skip);

const AT = Date.parse('2026-12-10T12:00:00Z') / 1000;
const record = (keywords, top10, etv, refs, links) =>
    ({keywords, top10, etv, referring_domains: refs, backlinks: links});

// The market folder of `site`: the latest snapshot and two kept runs.
function plantMarket(data, site) {
  const dir = path.join(data, 'market', site.replace(/[^a-z0-9._-]/g, ''));
  fs.mkdirSync(dir, {recursive: true});
  const domains = {
    [site]: record(120, 14, 900.4, 40, 300),
    'rival.example': record(400, 60, 5000, 210, 4000),
    'small.example': record(30, 2, 50, 5, 20),
  };
  fs.writeFileSync(path.join(dir, 'latest.json'), JSON.stringify({
    host: site,
    at: AT,
    market: {location_code: 2840, language_code: 'en', name: 'United States'},
    domains,
    serp: [],
    gaps: [],
  }));
  const run = (at, top10) => JSON.stringify(
      {at, market: 2840, domains: {[site]: record(100, top10, 0, 0, 0)}, serp: {}, spent: 1});
  fs.writeFileSync(path.join(dir, 'history.jsonl'), `${run(AT - 30 * 86400, 9)}\n${run(AT, 14)}\n`);
}

async function showTab(page, tab) {
  await page.evaluate((t) => {
    window.SIP.state.tab = t;
    window.drawDash(document.getElementById('studio'));
  }, tab);
  await page.waitForFunction(
      (t) => document.querySelectorAll('#studio .blk').length ===
              window.SIP.PRESETS[t].blocks.length &&
          !document.querySelector('#studio .blk .kspin'),
      tab);
}

test('market runs fill their blocks', {skip}, async () => {
  const home = engineFolders('zelto-dashmarket-');
  const fx = loadFixture(DEMO);
  const opened = await openRouted(browser, fx, home.env, STORE);
  const {page, problems} = opened;
  try {
    await openFirstCrawl(page);
    const host = await page.evaluate(() => window.K.siteKey(window.crawlMeta().host));
    const site = host.toLowerCase().replace(/^www\./, '');
    plantMarket(home.env.ZELTO_DATA, site);
    await page.evaluate(() => window.ZeltoShell.go('dashboard'));
    await page.waitForSelector('#studio .dashv .db-grid');
    await showTab(page, 'comp');
    const vis = '#studio .blk[data-b="competitors"]';
    const rows = await page.$$eval(
        `${vis} tbody tr`, (trs) => trs.map((t) => [...t.children].map((td) => td.textContent)));
    assert.deepEqual(
        rows.map((r) => r[0]), ['rival.example', `${site} This Site`, 'small.example']);
    const lead =
        await page.$$eval(`${vis} .db-lead`, (ms) => ms.map((m) => [m.title, m.textContent]));
    assert.deepEqual(
        lead.filter(([t]) => t === 'Leads the column').map(([, v]) => v),
        ['400', '60', '5,000', '210']);
    assert.deepEqual(
        lead.filter(([t]) => t === 'Trails the column').map(([, v]) => v), ['30', '2', '50', '5']);
    const said = await page.textContent(vis);
    assert.match(said, /Green leads the column, red trails it\./);
    assert.match(said, /Google United States, DataForSEO, Dec 10/);
    assert.ok(
        await page.locator(`${vis} svg[aria-label="Searches of ${
                               site} in the top 10, audit after audit"]`)
                    .count() +
                await page
                    .locator(`${vis} [aria-label="Searches of ${
                        site} in the top 10, audit after audit"]`)
                    .count() >
            0,
        'the top-10 trend is drawn');
    await shootSizes(page, 'dashboard-visibility', SIZES);

    await showTab(page, 'perf');
    // A bar's label is read whole, never cut off at the bar's column.
    const cut = await page.$$eval(
        '#studio .db-bl',
        (ls) => ls.filter(
                      (l) => l.scrollWidth > l.clientWidth + 1 ||
                          l.getBoundingClientRect().right >
                              l.parentElement.getBoundingClientRect().right + 1)
                    .map((l) => l.textContent));
    assert.deepEqual(cut, [], 'every bar label is shown whole');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
