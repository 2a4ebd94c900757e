// Data connected to a crawl, as the window shows it, in Debian's Chromium
// over the real engine host: the demo crawl with Search Console's,
// Analytics' and Clarity's exports imported by the engine itself
// (support/connected-crawl.js), read back through the engine's crawl data.
//   - the inspector's connected rows and its Search and Visits tab;
//   - All URLs' Clicks and Visits columns, sorted by clicks;
//   - All Flags' "Clicks on Flagged URLs" and the Sort By row;
//   - the dashboard's Visitor Friction and Pages Cited in AI Answers;
//   - the recorded stand-in answers only what the engine answers for a
//     stored crawl, member by member.
// With ZELTO_UI_SHOTS set, each screen is saved there, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {connectedHost, exportedClicks, sortGridBy} = require('./support/connected-crawl');
const {loadFixture} = require('./support/fixtures');
const {showTab} = require('./support/inspector-kit');
const {openAllUrls} = require('./support/urls-grid');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];
const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

let browser;
let connected;

test.before(async () => {
  if (skip) return;
  connected = await connectedHost();
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (connected) connected.host.close();
});

// A page over the engine host with the connected crawl open in All URLs.
async function openConnected() {
  const {host, run} = connected;
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await openAllUrls(opened.page, run);
  return opened;
}

// The rows of the inspector's first two-column table: label -> text.
function details(page) {
  return page.evaluate(
      () => Object.fromEntries([...document.querySelectorAll('#dview table.dkv tr')].map(
          (tr) => [tr.querySelector('th').textContent, tr.querySelector('td').textContent])));
}

test('the inspector shows what the imported sources hold for a URL', {skip}, async () => {
  const {page, problems} = await openConnected();
  const home = `${connected.origin}/`;
  await page.evaluate((url) => window.inspectUrl(url), home);
  await page.waitForSelector('#dtabs [data-dtab="search"]');
  const rows = await details(page);
  // The demo's export: 420 clicks and 8,447 impressions on the home page.
  assert.equal(rows['Clicks (Google Search Console, Last 90 Days)'], '420');
  assert.equal(rows['Impressions (Google Search Console, Last 90 Days)'], '8,447');
  assert.equal(rows['Visits (Clarity)'], '100');
  assert.equal(rows.Friction, '25.0');
  assert.equal(rows['Scroll Depth'], '40%');
  await shootSizes(page, 'connected-inspector-details', SIZES);

  await showTab(page, 'search');
  const tab = await page.evaluate(
      () => ({
        heads: [...document.querySelectorAll('#dview h3')].map((h) => h.textContent),
        text: document.getElementById('dview').textContent,
      }));
  assert.deepEqual(tab.heads, [
    'Google Search Google Search Console, Last 90 Days',
    'Google Analytics Google Analytics 4, the crawl\'s period',
    // The imported export does not say how many days it covers.
    'Visitors Microsoft Clarity',
    tab.heads[3],
  ]);
  assert.match(tab.heads[3], /^This Crawl /);
  for (const said of ['Organic Sessions120', 'Engagement Rate50%', 'Key Events4', 'Visits100'])
    assert.ok(tab.text.includes(said), `the tab says "${said}": ${tab.text}`);
  await shootSizes(page, 'connected-inspector-search', SIZES);

  // A page Analytics counts no organic session for, and Clarity no visit.
  await page.evaluate((url) => window.inspectUrl(url), `${connected.origin}/contact/`);
  await page.waitForFunction(
      (url) => window.App.sel && window.App.sel.key === url, `${connected.origin}/contact/`);
  await showTab(page, 'search');
  const text = await page.textContent('#dview');
  assert.ok(text.includes('No session or view for this URL'), text);
  assert.ok(text.includes('No visit for this URL'), text);
  assert.deepEqual(problems, []);
  await page.close();
});

test('All URLs shows the clicks and visits, sorted by clicks', {skip}, async () => {
  const {page, problems} = await openConnected();
  await sortGridBy(page, 'clicks');
  const seen = await page.evaluate(() => {
    const table = document.querySelector('#grid table');
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.dataset.k);
    const cell = (tr, k) => tr.children[heads.indexOf(k)].textContent;
    return [...table.querySelectorAll('tbody tr[data-url]')].slice(0, 3).map(
        (tr) => [new URL(tr.dataset.url).pathname, cell(tr, 'clicks'), cell(tr, 'cl_sessions')]);
  });
  // The demo's most clicked pages: 1,250 on the old shop address (which
  // now redirects), 420 on "/", 180 on "/shop/"; Clarity's visits beside.
  assert.deepEqual(
      seen.map(([url, clicks]) => [url, clicks]),
      [['/old-shop/', '1,250'], ['/', '420'], ['/shop/', '180']]);
  assert.deepEqual(seen.slice(1).map(([, , visits]) => visits), ['100', '50']);
  await shootSizes(page, 'connected-all-urls', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'All Flags sums the clicks on flagged URLs; the check list sorts by them', {skip}, async () => {
      const {page, problems} = await openConnected();
      await page.evaluate(() => window.ZeltoShell.go('issues'));
      await page.waitForSelector('.afstrip');
      const strip = await page.textContent('.afstrip');
      assert.match(strip, /Clicks on Flagged URLs \(Google Search Console, Last 90 Days\)/);
      // The export's clicks of every flagged address, a page of the crawl
      // or not (a URL robots.txt keeps out has clicks too).
      const flagged = await page.evaluate(() => {
        const urls = new Set();
        for (const c of window.App.issues)
          if (Number(c.count) > 0 && !c.guess)
            for (const f of window.App.byCheck[c.check_id] || []) urls.add(f.url);
        return [...urls];
      });
      const clicks = exportedClicks();
      let expected = 0;
      for (const u of flagged) expected += clicks.get(u.slice(connected.origin.length)) || 0;
      assert.ok(expected > 0, 'flagged pages of the demo have clicks');
      assert.ok(strip.includes(expected.toLocaleString('en-US')), strip);
      await shootSizes(page, 'connected-all-flags', SIZES);
      // A category screen's check list sorts by what the connected sources hold.
      await page.evaluate(() => window.ZeltoShell.go('indexability'));
      await page.waitForSelector('[data-issue-sort]');
      const sorts = await page.$$eval('[data-issue-sort]', (bs) => bs.map((b) => b.textContent));
      assert.deepEqual(sorts, ['URLs', 'Clicks', 'Visits', 'Sessions', 'Key Events']);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the dashboard draws Clarity\'s figures of the crawl', {skip}, async () => {
  const {page, problems} = await openConnected();
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('#studio .dashv .db-grid');
  await page.evaluate(() => {
    window.SIP.state.tab = 'perf';
    window.drawDash(document.getElementById('studio'));
  });
  const fr = '#studio .blk[data-b="clarity"]';
  await page.waitForSelector(`${fr} .db-tile`);
  const tiles = await page.$$eval(
      `${fr} .db-tile`,
      (ts) =>
          ts.map((t) => [t.querySelector('span').textContent, t.querySelector('b').textContent]));
  // (100 × 25 + 50 × 12) / 150 = 20.7; the page of 10 visits is left out.
  // The crawl was not checked again since the import: no visitor flag yet.
  assert.deepEqual(tiles, [
    ['Visits on Crawled URLs', '160'], ['Friction per 100 Sessions', '20.7'],
    ['Pages With Visitor Flags', '0']
  ]);
  const rowsOf = (sel) => page.$$eval(
      `${sel} tbody tr`, (trs) => trs.map((t) => [...t.children].map((td) => td.textContent)));
  const table = await rowsOf(fr);
  assert.deepEqual(
      table.map((r) => [r[1], r[2], r[3]]),
      [['100', '25.0', '40%'], ['50', '12.0', 'Not Recorded']]);
  const said = await page.textContent(fr);
  assert.ok(!said.includes('Connect Microsoft Clarity'), said);
  assert.match(
      said, /Microsoft Clarity, AI Visibility: 1 cited page, 0 URLs requested by AI bots\./);
  const cited = await rowsOf('#studio .blk[data-b="clarity-ai"]');
  assert.deepEqual(cited.map((r) => [r[1], r[2]]), [['3', '200']]);
  await shootSizes(page, 'connected-dashboard', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

// The members of an answer with the kind of each value.
function shapeOf(answer) {
  const kind = (v) => (v === null ? 'null' : Array.isArray(v) ? 'list' : typeof v);
  const rowKeys = new Set();
  for (const p of answer.pages || [])
    for (const k of Object.keys(p)) rowKeys.add(k);
  return {
    members: Object.fromEntries(Object.keys(answer).sort().map((k) => [k, kind(answer[k])])),
    rows: [...rowKeys].sort(),
  };
}

test(
    'the recorded stand-in answers what the engine answers, member by member', {skip}, async () => {
      const recorded = Object.values(loadFixture(DEMO).answers.crawl_data.$of)[0];
      const plain = await sharedHost('demo');
      try {
        const answered = await plain.answer('crawl_data', {run: plain.runs[0]});
        assert.ok(answered.text, answered.error);
        const engine = JSON.parse(answered.text);
        assert.deepEqual(shapeOf(recorded), shapeOf(engine));
        // Nothing is connected to the demo crawl: what the sources say of it.
        for (const member of ['gsc', 'ga4', 'clarity', 'gsc_inspected', 'connected'])
          assert.deepEqual(recorded[member], engine[member], member);
      } finally {
        plain.close();
      }
    });
