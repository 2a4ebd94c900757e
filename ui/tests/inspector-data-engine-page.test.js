// The inspector's rows and tab of connected data, in Debian's Chromium over
// the real engine host on the demo crawl with Search Console's, Analytics'
// and Clarity's exports imported by the engine (support/connected-crawl.js),
// URL Inspection rows stored as a Search Console pull stores them, and a
// server log read against the crawl by the engine's logs job; then
//   - Details names the Search Console period and lists the log's bots;
//   - Search and Visits has a section per source, with its source line,
//     the top searches and what a source lacks for the URL;
//   - a URL the log never saw says so over the log's days.
// With ZELTO_UI_SHOTS set, the tab is saved there, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {connectedHost, storeRows, readServerLog} = require('./support/connected-crawl');
const {showTab, detailRows} = require('./support/inspector-kit');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
let browser;
let host;
let origin;
let logged;

test.before(async () => {
  if (skip) return;
  const connected = await connectedHost();
  host = connected.host;
  origin = connected.origin;
  // What Search Console's URL Inspection of three pages stores.
  const inspected = {indexStatusResult: {coverageState: 'Submitted and indexed', verdict: 'PASS'}};
  await storeRows(host, host.runs[0], 'gsc', 'inspection', [
    [`${origin}/shop/`, inspected], [`${origin}/about/`, inspected], [`${origin}/faq/`, inspected]
  ]);
  logged = (await readServerLog(host, host.runs[0], origin)).url;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});


test('the inspector shows what the connected sources say of a URL', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  const [seen, unseen] = await page.evaluate(async ([run, home]) => {
    await window.loadCrawl(run);
    const d = window.App.data;
    const other = d.pages.find(
        (p) => /^text\/html/.test(p.content_type || '') && p.status === 200 &&
            !(p.impressions > 0) && !p.cl_sessions);
    window.ZeltoShell.go('urls', {urlset: 'internal'});
    return [home, other.url];
  }, [host.runs[0], logged]);

  await page.evaluate((url) => window.inspectUrl(url), seen);
  await page.waitForSelector('#dtabs [data-dtab="search"]');
  const rows = await detailRows(page);
  assert.equal(rows['Clicks (Google Search Console, Last 90 Days)'], '420');
  assert.equal(rows['Impressions (Google Search Console, Last 90 Days)'], '8,447');
  assert.equal(rows.Friction, '25.0');
  assert.match(rows['Server Log'], /^Googlebot: 3 requests, 1 blocked, last Jan 9/);
  // Scrolled down the pane, each label stays beside its value, never
  // piled over the others at the top.
  await page.setViewportSize({width: 1440, height: 600});
  const drift = await page.evaluate(() => {
    const view = document.getElementById('dview');
    view.scrollTop = view.scrollHeight;
    return [...view.querySelectorAll('table.dkv tbody tr')]
        .map((tr) => [tr.querySelector('th'), tr.querySelector('td')])
        .filter(([th, td]) => th && td)
        .map(
            ([th, td]) =>
                [th.textContent,
                 Math.round(th.getBoundingClientRect().top - td.getBoundingClientRect().top)])
        .filter(([, d]) => d !== 0);
  });
  assert.deepEqual(drift, [], 'every label is in its row');
  await page.setViewportSize({width: 1440, height: 900});

  await showTab(page, 'search');
  const tab = await page.evaluate(
      () => ({
        heads: [...document.querySelectorAll('#dview h3')].map((h) => h.textContent),
        text: document.getElementById('dview').textContent,
      }));
  assert.deepEqual(tab.heads.slice(0, 4), [
    'Google Search Google Search Console, Last 90 Days',
    'Google Index URL Inspection',
    'Google Analytics Google Analytics 4, the crawl\'s period',
    // The imported export does not say how many days it covers.
    'Visitors Microsoft Clarity',
  ]);
  assert.match(tab.heads[4], /^This Crawl /);
  await shootSizes(
      page, 'inspector-search',
      [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]]);
  for (const said
           of ['Clicks420', 'Position3.5', 'QueriesNone Listed',
               'Not among the 3 URLs inspected in this crawl', 'Organic Sessions120'])
    assert.ok(tab.text.includes(said), `the tab says "${said}"`);

  // A URL the log never saw, with nothing from the sources.
  await page.evaluate((url) => window.inspectUrl(url), unseen);
  await page.waitForFunction(
      (url) => window.App.sel && window.App.sel.key === url && document.querySelector('#dview'),
      unseen);
  await showTab(page, 'details');
  assert.equal((await detailRows(page))['Server Log'], 'No verified bot visit from Jan 2 to Jan 9');
  await showTab(page, 'search');
  const text = await page.textContent('#dview');
  assert.ok(text.includes('No impressions for this URL in the period'), text);
  assert.ok(text.includes('No visit for this URL'), text);
  assert.deepEqual(problems, []);
  await page.close();
});
