// The Search Console, Analytics and AI Visibility sections in Debian's
// Chromium over the demo crawl, with the kept months given as the engine
// host's report answers: the change marks, the period before, the tabs a
// search type offers, the crawl's columns beside each page, the months
// that do not hold the later report kinds, Archive Now once at a time, and
// the AI readiness of the crawl's HTML pages.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

const HOME = 'http://127.0.0.1:8000/';

const SC = {
  months: ['2026-10', '2026-11', '2026-12'],
  from: '2026-11-01',
  to: '2026-12-12',
  complete: false,
  extras: 1,
  types: ['web', 'image'],
  totals: {clicks: 120, impressions: 12, ctr: 0.1234, position: 8.40},
  prev:
      {clicks: 100, impressions: 0, ctr: 0.1, position: 8.42, from: '2026-09-01', to: '2026-10-31'},
  days: [['2026-11-01', 3, 40], ['2026-11-02', 5, 60], ['2026-11-03', 4, 50]],
  prev_days: [['2026-09-01', 2, 30], ['2026-09-02', 2, 30]],
  queries: [['shoes', 70, 900, 0.0778, 3.2, 50], ['boots', 50, 300, 0.1667, 5.1, 0]],
  pages: [[HOME, 90, 1000, 0.09, 2.5, 80], ['https://elsewhere.test/gone', 30, 200, 0.15, 7, 20]],
  countries: [],
  devices: [],
  appearance: [],
};
const GA = {
  months: ['2026-11'],
  from: '2026-11-01',
  to: '2026-11-30',
  complete: true,
  extras: 1,
  totals: {sessions: 300, organic: 120, engagement_rate: 0.5, key_events: 4},
  days: [['2026-11-01', 10, 4], ['2026-11-02', 12, 5]],
  channels: [['Organic Search', 120, 60, 2], ['Direct', 80, 40, 1]],
  sources: [['chatgpt.com', 'referral', 9, 1], ['google', 'organic', 120, 2]],
  ai_sources: ['chatgpt.com'],
  organic: [['/', 100, 50, 3000, 2]],
  landing: [['/', 150, 70, 4000, 3]],
  landing_all: true,
};

function fixture(answers, pages) {
  const fx = loadFixture(DEMO);
  Object.assign(fx.answers.store.$of, answers);
  if (pages) {
    const data = Object.values(fx.answers.crawl_data.$of)[0];
    for (const p of data.pages) Object.assign(p, pages(p) || {});
  }
  return fx;
}

async function open(fx, section, setup) {
  const opened = await browser.page(fx, setup);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async ([run, s]) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go(s);
  }, [fx.answers.sites[0].crawls[0].run, section]);
  await page.waitForSelector(`#studio [data-screen="${section}"]`);
  return opened;
}

function studioText(page) {
  return page.evaluate(() => document.getElementById('studio').textContent.replace(/\s+/g, ' '));
}

test('change marks, country names, blockers and the page lookup', {skip}, async () => {
  const {page} = await browser.page(fixture({}));
  await page.waitForFunction(() => window.ZeltoGoogleData && window.App && window.App.loaded);
  const marks = [
    [12, 0, false, {text: 'New', good: true}],
    [0, 0, false, null],
    [8.40, 8.42, true, {text: '=', same: true}],
    [6.1, 8.4, true, {text: '−2.3', good: true}],
    [9.0, 8.4, true, {text: '+0.6', good: false}],
    [120, 100, false, {text: '+20%', good: true}],
    [100.4, 100, false, {text: '=', same: true}],
    [50, 100, false, {text: '−50%', good: false}],
    [null, 100, false, null],
  ];
  for (const [now, before, lower, want] of marks) {
    const got = await page.evaluate(
        ([a, b, l]) => window.ZeltoGoogleData.change(a, b, l), [now, before, lower]);
    assert.deepEqual(got, want, `${now} against ${before}`);
  }
  const names = await page.evaluate(
      () => ['zzz', 'ZZZ', 'deu', 'USA', 'xyz'].map((c) => window.ZeltoGoogleData.countryName(c)));
  assert.deepEqual(names, ['Unknown Region', 'Unknown Region', 'Germany', 'United States', 'XYZ']);
  const blocked = await page.evaluate(() => window.ZeltoGoogleData.blockers({
    status: 404,
    indexability: 'Non-Indexable',
    ai_blocked: ['GPTBot'],
    robots: 'index, max-snippet : 0',
    render_need: 'javascript',
  }));
  assert.deepEqual(
      blocked.map((b) => b[0]),
      ['Answers 404', 'Blocks GPTBot', 'Snippets Restricted', 'Needs JavaScript'],
      'a page that answers 404 is never also Not Indexable');
  const snippets = await page.evaluate(
      () => ['nosnippet', 'max-snippet:0', 'max-snippet:10', 'index,nosnippet', 'nosnippets'].map(
          (robots) =>
              window.ZeltoGoogleData.blockers({status: 200, indexability: 'Indexable', robots})
                  .length));
  assert.deepEqual(snippets, [1, 1, 0, 1, 0]);
  // A path of a report matches the crawl's page with or without its slash.
  const found = await page.evaluate(() => {
    const data = {
      site: 'x',
      pages: [{url: 'https://shop.test/shop/'}, {url: 'https://shop.test/a'}]
    };
    const G = window.ZeltoGoogleData;
    return ['/shop', '/shop/', 'https://shop.test/a/', '/b'].map((u) => {
      const p = G.pageOf(u, data);
      return p ? p.url : null;
    });
  });
  assert.deepEqual(
      found, ['https://shop.test/shop/', 'https://shop.test/shop/', 'https://shop.test/a', null]);
  await page.close();
});

test('Search Console adds up the kept months beside the period before', {skip}, async () => {
  // The crawl read Search Console too, so its pages have a Search and Visits tab.
  const fx = fixture(
      {gscarchive: {$by: 'action', $of: {report: SC}}},
      (p) => (p.url === HOME ? {clicks: 90, impressions: 1000} : {}));
  const {page, problems} = await open(fx, 'searchconsole');
  await page.waitForSelector('#studio .kstrip');
  const text = await studioText(page);
  assert.match(
      text,
      /Google Search Console data of 127\.0\.0\.1:8000, kept on this computer month by month/);
  assert.match(text, /Compared with .* to /);
  const strip = await page.textContent('#studio .kstrip');
  assert.match(strip, /120 \+20%Clicks/);
  assert.match(strip, /12 NewImpressions/);
  assert.match(strip, /12\.3%/);
  assert.match(strip, /8\.4 =Position/);
  assert.equal(await page.locator('#studio .gdchart').count(), 2);
  await shoot(page, 'search-console');
  assert.match(text, /Tables add up whole months, .* \(the latest month so far\)\./);
  // Queries with the clicks before and the change.
  const heads = await page.$$eval(
      '#studio [data-ktable="gd-sc-queries"] th', (ths) => ths.map((t) => t.textContent.trim()));
  assert.deepEqual(
      heads.slice(0, 7),
      ['Query', 'Clicks', 'Impressions', 'CTR', 'Position', 'Clicks Before', 'Change']);
  // Pages: the crawl's columns; a page the crawl lacks says so and opens nothing.
  await page.click('#studio [data-gd-pick="pages"]');
  await page.waitForSelector('#studio [data-ktable="gd-sc-pages"]');
  const pages = await page.textContent('#studio [data-ktable="gd-sc-pages"]');
  assert.match(pages, /Not in This Crawl/);
  assert.equal(await page.locator('#studio tr[data-gd-url]').count(), 1);
  // Countries hold nothing while some months lack them.
  await page.click('#studio [data-gd-pick="countries"]');
  await page.waitForFunction(
      () => /Not Kept for These Months Yet/.test(document.getElementById('studio').textContent));
  // The image type offers no countries: the tab falls back to Queries.
  await page.click('#studio [data-gd-pick="image"]');
  await page.waitForSelector('#studio [data-ktable="gd-sc-queries"]');
  assert.equal(await page.locator('#studio [data-gd-pick="countries"]').count(), 0);
  const stored = await page.evaluate(
      () => [localStorage.getItem('zelto-sc-tab'), localStorage.getItem('zelto-sc-type')]);
  assert.deepEqual(stored, ['countries', 'image'], 'the choices are kept as made');
  // The page row opens the URL in All URLs, on its Search and Visits tab.
  await page.click('#studio [data-gd-pick="web"]');
  await page.click('#studio [data-gd-pick="pages"]');
  await page.click('#studio tr[data-gd-url] td:nth-child(2)');
  await page.waitForFunction(
      (u) => window.App.section === 'urls' && window.App.sel && window.App.sel.key === u, HOME);
  assert.equal(await page.evaluate(() => window.App.dtab), 'search');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a search type chosen on another property falls back to Web here', {skip}, async () => {
  const stored = (page) => page.addInitScript(() => {
    localStorage.setItem('zelto-sc-type', 'video');
    localStorage.setItem('zelto-sc-tab', 'countries');
  });
  const fx = fixture({gscarchive: {$by: 'action', $of: {report: SC}}});
  const {page, problems} = await open(fx, 'searchconsole', stored);
  await page.waitForSelector('#studio [data-gd-pick="countries"].on');
  const asked = await page.evaluate(
      () =>
          window.__ZELTO__.calls.filter((x) => x.command === 'store' && x.args.cmd === 'gscarchive')
              .map((x) => JSON.parse(x.args.arg).type));
  assert.deepEqual(asked, ['video', 'web'], 'asked again for Web once the types kept were known');
  assert.equal(await page.locator('#studio [data-gd-pick="web"].on').count(), 1);
  assert.deepEqual(problems, []);
  // The browser's storage outlives the page: the next tests start from the defaults.
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('with nothing kept before the period nothing is compared', {skip}, async () => {
  const alone = Object.assign({}, SC, {prev: undefined, prev_days: undefined, months: ['2026-12']});
  const cases = [
    [
      {gscarchive: {$by: 'action', $of: {report: alone}}},
      /No period before this one is kept, so nothing is compared\./
    ],
    [
      {gscarchive: {$by: 'action', $of: {report: {months: []}}}},
      /No Month Kept Yet.*Connect Google Search Console for this property in Settings, Connections, then archive\./
    ],
    [
      {
        gscarchive: {
          $by: 'action',
          $of: {report: {$error: 'Reading the archive\nThe data folder cannot be read.'}}
        }
      },
      /Could Not Read the Months Kept.*The data folder cannot be read\./
    ],
  ];
  for (const [answers, want] of cases) {
    const {page, problems} = await open(fixture(answers), 'searchconsole');
    await page.waitForFunction(
        (w) => new RegExp(w).test(document.getElementById('studio').textContent), want.source);
    assert.equal(await page.locator('#studio th:has-text("Clicks Before")').count(), 0);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('Archive Now pulls once at a time, says so and reads the months again', {skip}, async () => {
  const fx = fixture(
      {gscarchive: {$by: 'action', $of: {report: SC, pull: {ok: true, months: ['2026-12']}}}});
  const {page, problems} = await open(fx, 'searchconsole');
  await page.waitForSelector('#studio [data-gd-archive="sc"]:not([disabled])');
  await page.evaluate(() => {
    const b = document.querySelector('#studio [data-gd-archive="sc"]');
    b.click();
    b.click();
  });
  await page.waitForFunction(
      () => (document.getElementById('toast').textContent ||
             '').includes('Google Search Console Archived'));
  await page.waitForSelector('#studio [data-gd-archive="sc"]:not([disabled])');
  const calls = await page.evaluate(
      () =>
          window.__ZELTO__.calls.filter((x) => x.command === 'store' && x.args.cmd === 'gscarchive')
              .map((x) => x.args.action));
  assert.equal(calls.filter((a) => a === 'pull').length, 1, 'the second press does nothing');
  assert.equal(calls.filter((a) => a === 'report').length, 2, 'the months are read again');
  assert.deepEqual(problems, []);
  await page.close();
});

test('Analytics tags AI assistants and rolls landing pages up by page group', {skip}, async () => {
  const {page, problems} =
      await open(fixture({ga4archive: {$by: 'action', $of: {report: GA}}}), 'analytics');
  await page.waitForSelector('#studio [data-ktable="gd-ga-channels"]');
  let text = await studioText(page);
  assert.match(text, /No period before this one is kept/);
  assert.match(text, /AI assistants found among the sources: chatgpt\.com/);
  await page.click('#studio [data-gd-pick="sources"]');
  await page.waitForSelector('#studio [data-ktable="gd-ga-sources"]');
  assert.match(
      await page.textContent('#studio [data-ktable="gd-ga-sources"]'),
      /chatgpt\.com \/ referral AI Assistant/);
  await page.click('#studio [data-gd-pick="groups"]');
  await page.waitForSelector('#studio [data-ktable="gd-ga-groups"]');
  text = await studioText(page);
  assert.match(
      text, /Organic landing pages, each counted in the page group the open crawl gave it\./);
  assert.match(
      await page.textContent('#studio [data-ktable="gd-ga-groups"] thead'), /Landing Pages/);
  await shoot(page, 'analytics-groups');
  // A kept month without every report kind says so on those tabs.
  await page.click('#studio [data-gd-pick="views"]');
  await page.waitForSelector('#studio [data-ktable="gd-ga-views"]');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'AI Visibility sets what AI sources say beside the readiness of each HTML page', {skip},
    async () => {
      const fx = fixture({}, (p) => (p.url === HOME ? {ga_ai: 7, robots: 'nosnippet'} : {}));
      // The totals the engine's reader hands with such a row.
      Object.values(fx.answers.crawl_data.$of)[0].connected_sums = {
        ga4: {pages: 0, sessions: 0, key_events: 0, ai_sessions: 7, views: 0}
      };
      const {page, problems} = await open(fx, 'aivisibility');
      await page.waitForSelector('#studio [data-ktable="gd-ai-ready"]');
      await shoot(page, 'ai-visibility');
      const strip = await page.textContent('#studio .kstrip');
      assert.match(strip, /7AI-Referred Sessions/);
      assert.match(strip, /Not ConnectedCitations in AI Answers/);
      assert.match(strip, /Not AddedBing AI Citations/);
      const named = await page.textContent('#studio [data-ktable="gd-ai-pages"]');
      assert.match(named, /Snippets Restricted/);
      const ready = await page.textContent('#studio [data-ktable="gd-ai-ready"]');
      assert.match(ready, /Snippets Allowed/);
      assert.match(ready, /Content in the HTML, Without JavaScript/);
      await page.click('#studio tr[data-gd-url] td:nth-child(2)');
      await page.waitForFunction(
          (u) => window.App.section === 'urls' && window.App.sel && window.App.sel.key === u, HOME);
      assert.deepEqual(problems, []);
      await page.close();
    });
