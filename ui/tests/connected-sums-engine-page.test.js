// The sums of connected data as the window draws them, in Debian's Chromium
// over the real engine host: the demo crawl with Search Console's,
// Analytics' (organic and AI-referred), Clarity's and Bing AI Performance's
// exports imported by the engine and its checks run again over them
// (support/connected-crawl.js). The demo crawls two parameter copies of its
// wrapping paper page, whose bare address Clarity visits and AI answers
// cite; Search Console has clicks on an orphan and on a disallowed URL.
// Each figure is read against what the exports hold:
//   - the dashboard's Visitor Friction, Pages Cited in AI Answers and AI
//     Visibility blocks count each stored row once;
//   - the AI Visibility screen's tiles and table;
//   - the check list sorted by clicks and All Flags' clicks count the
//     flagged URLs that are no pages of the crawl;
//   - the Search Traffic and Visitor Behavior tables show the connected
//     columns.
// With ZELTO_UI_SHOTS set, each screen is saved there, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const C = require('./support/connected-crawl');
const {shootSizes} = require('./support/shots');
const {showTab} = require('./support/inspector-kit');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];

let browser;
let summed;

test.before(async () => {
  if (skip) return;
  summed = await C.summedHost();
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (summed) summed.host.close();
});

// The window over `over`'s host (the summed crawl's unless told), its crawl
// `run` open.
async function openCrawl(over = summed) {
  const {host, run} = over;
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((r) => window.loadCrawl(r), run);
  return opened;
}

// The dashboard's tab `tab` drawn: its blocks' tiles and table rows by block.
async function dashboard(page, tab) {
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('#studio .dashv .db-grid');
  await page.evaluate((t) => {
    window.SIP.state.tab = t;
    window.drawDash(document.getElementById('studio'));
  }, tab);
  return (id) => page.$eval(
             `#studio .blk[data-b="${id}"]`,
             (b) => ({
               tiles: [...b.querySelectorAll('.db-tile')].map(
                   (t) => [t.querySelector('span').textContent, t.querySelector('b').textContent]),
               rows: [...b.querySelectorAll('tbody tr')].map(
                   (tr) => [...tr.children].map((td) => td.textContent)),
               text: b.textContent,
             }));
}

const sum = (rows, i) => rows.reduce((n, r) => n + r[i], 0);
const n = (v) => v.toLocaleString('en-US');

test('Clarity\'s visits and citations count each stored row once', {skip}, async () => {
  const {page, problems} = await openCrawl();
  const block = await dashboard(page, 'perf');
  await page.waitForSelector('#studio .blk[data-b="clarity"] .db-tile');
  const friction = await block('clarity');
  // Every page of Clarity's export once: the two copies of the wrapping
  // paper page share its 40 visits.
  const visits = sum(C.CLARITY, 1) + C.COPIED_CLARITY[1];
  assert.deepEqual(friction.tiles[0], ['Visits on Crawled URLs', n(visits)]);
  const cited = [...C.CITED, C.COPIED_CITED];
  assert.match(
      friction.text,
      new RegExp(
          `Microsoft Clarity, AI Visibility: ${cited.length} cited pages, 0 URLs requested`));
  const citedRows = (await block('clarity-ai')).rows;
  assert.deepEqual(
      citedRows.map((r) => [new URL(r[0], summed.origin).pathname || r[0], r[1]]).length,
      cited.length, JSON.stringify(citedRows));
  assert.deepEqual(citedRows.map((r) => r[1]).sort(), cited.map(([, c]) => String(c)).sort());
  // Search Console and Analytics are imported, not connected: their day
  // by day blocks say where the crawl's figures are, not to connect them.
  for (const [id, said] of [
           ['gsc', 'This crawl\'s Google Search Console figures come from an imported export'],
           ['ga4', 'This crawl\'s Google Analytics figures come from an imported export'],
  ]) {
    await page.waitForFunction(
        (b) => !/Reading /.test(document.querySelector(`#studio .blk[data-b="${b}"]`).textContent),
        id);
    const text = (await block(id)).text;
    assert.ok(text.includes(said), `${id}: ${text}`);
    assert.ok(!/Connect Google (Search Console|Analytics 4) in/.test(text), `${id}: ${text}`);
  }
  await shootSizes(page, 'sums-dashboard-traffic', SIZES);

  await dashboard(page, 'llm');
  await page.waitForSelector('#studio .blk[data-b="ai-view"] .db-tile');
  const ai = await block('ai-view');
  assert.deepEqual(ai.tiles.slice(0, 3), [
    ['AI-Referred Sessions (Google Analytics)', n(sum(C.AI_SESSIONS, 3))],
    ['Citations in AI Answers (Microsoft Clarity)', n(sum(cited, 1))],
    ['Bing AI Citations', n(sum(C.BING_AI, 1))],
  ]);
  await shootSizes(page, 'sums-dashboard-ai', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the AI Visibility screen draws the engine\'s totals and Bing\'s page', {skip}, async () => {
  const {page, problems} = await openCrawl();
  await page.evaluate(() => window.ZeltoShell.go('aivisibility'));
  await page.waitForSelector('.kstrip');
  const tiles = await page.$$eval(
      '.kstrip > *', (ts) => ts.map((t) => t.textContent.replace(/\s+/g, ' ').trim()));
  const cited = [...C.CITED, C.COPIED_CITED];
  const has = (label, value) => assert.ok(
      tiles.some((t) => t.includes(label) && t.includes(value)), `${label} ${value}: ${tiles}`);
  has('AI-Referred Sessions', n(sum(C.AI_SESSIONS, 3)));
  has('Citations in AI Answers', n(sum(cited, 1)));
  has('Bing AI Citations', n(sum(C.BING_AI, 1)));
  const text = await page.textContent('#studio');
  assert.ok(!text.includes('Not Added'), 'Bing\'s export is read');
  await shootSizes(page, 'sums-ai-visibility', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

test('clicks on flagged URLs count the orphan and the disallowed URL', {skip}, async () => {
  const {page, problems} = await openCrawl();
  const clicks = C.exportedClicks();
  await page.evaluate(() => window.ZeltoShell.go('gsc'));
  await page.waitForSelector('[data-issue-sort="clicks"]');
  await page.click('[data-issue-sort="clicks"]');
  const said = async (id) => page.$eval(`[data-check="${id}"]`, (r) => r.textContent);
  // "Orphan URL Earns Search Clicks" and "Disallowed URL Earns Search
  // Clicks" flag addresses the crawl holds no page of.
  const orphans = ['/blog/tea-and-cheese-pairing/', '/drafts/winter-menu/'];
  await page.waitForSelector('[data-check="OR-012"]');
  assert.match(
      await said('OR-012'), new RegExp(`${n(sum(orphans.map((p) => [clicks.get(p)]), 0))} clicks`));
  assert.match(
      await said('OR-004'), new RegExp(`${n(clicks.get('/private/staff-notes/'))} clicks`));
  await shootSizes(page, 'sums-check-list-clicks', SIZES);

  await page.evaluate(() => window.ZeltoShell.go('issues'));
  await page.waitForSelector('.afstrip');
  const flagged = await page.evaluate(() => {
    const urls = new Set();
    for (const c of window.App.issues)
      if (Number(c.count) > 0 && !c.guess)
        for (const f of window.App.byCheck[c.check_id] || []) urls.add(f.url);
    return [...urls];
  });
  let expected = 0;
  for (const u of flagged) expected += clicks.get(u.slice(summed.origin.length)) || 0;
  assert.ok(flagged.includes(`${summed.origin}/private/staff-notes/`));
  const strip = await page.textContent('.afstrip');
  assert.ok(strip.includes(`${n(expected)}Clicks on Flagged URLs`), strip);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Search Traffic and Visitor Behavior list the connected columns', {skip}, async () => {
  const {page, problems} = await openCrawl();
  const table = async (screen, title) => {
    await page.evaluate((s) => window.ZeltoShell.go(s), screen);
    await page.waitForFunction(
        (t) => document.querySelector('#grid table thead th[data-k="url"]') &&
            document.querySelector('#grid').textContent.includes(t),
        title);
    return page.evaluate(() => {
      const t = [...document.querySelectorAll('#grid table')].find(
          (x) => x.querySelector('thead th[data-k="url"]'));
      const heads = [...t.querySelectorAll('thead th')].map((th) => th.dataset.k);
      const rows = [...t.querySelectorAll('tbody tr[data-url]')].map(
          (tr) =>
              [tr.dataset.url,
               Object.fromEntries(heads.map((k, i) => [k, tr.children[i].textContent]))]);
      return {heads, rows: Object.fromEntries(rows)};
    });
  };
  const search = await table('gsc', 'Search Traffic');
  for (const k of ['clicks', 'impressions', 'ctr', 'g_pos', 'ga_sessions'])
    assert.ok(search.heads.includes(k), `${k}: ${search.heads}`);
  const home = search.rows[`${summed.origin}/`];
  assert.equal(home.clicks, n(C.exportedClicks().get('/')));
  assert.equal(home.ga_sessions, String(C.ANALYTICS[0][2]));
  await shootSizes(page, 'sums-search-traffic', SIZES);
  let visitors = await table('ux', 'Visitor Behavior');
  for (const k of ['cl_sessions', 'cl_friction', 'cl_cited'])
    assert.ok(visitors.heads.includes(k), `${k}: ${visitors.heads}`);
  await C.sortGridBy(page, 'cl_sessions');
  visitors = await table('ux', 'Visitor Behavior');
  const shop = visitors.rows[`${summed.origin}/shop/`];
  assert.equal(shop.cl_sessions, String(C.CLARITY[1][1]));
  assert.equal(shop.cl_cited, String(C.CITED[0][1]));
  await shootSizes(page, 'sums-visitor-behavior', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

// The summed crawl open with the inspector on the demo's copy of its
// wrapping paper page: {page, problems, bare}, its bare address.
async function inspectCopy() {
  const opened = await openCrawl();
  const {page} = opened;
  await page.evaluate(() => window.ZeltoShell.go('urls', {urlset: 'internal'}));
  await page.waitForSelector('#grid tbody tr[data-url]');
  const bare = `${summed.origin}${C.COPIED}`;
  const copy = await page.evaluate(
      (b) => window.App.data.pages.map((p) => p.url).find((u) => u.startsWith(`${b}?`)), bare);
  assert.ok(copy, 'the demo crawls a copy of the wrapping paper page');
  await page.evaluate((url) => window.inspectUrl(url), copy);
  return Object.assign(opened, {bare});
}

test('a parameter copy shows its bare address\'s figures and says whose', {skip}, async () => {
  const {page, problems, bare} = await inspectCopy();
  await showTab(page, 'search');
  const tab = await page.textContent('#dview');
  assert.ok(tab.includes(`Visits${C.COPIED_CLARITY[1]}`), tab);
  assert.ok(tab.includes(`AI-Referred Sessions${C.AI_SESSIONS[0][3]}`), tab);
  const said = await page.$$eval('#dview [data-borrowed]', (ps) => ps.map((p) => p.textContent));
  assert.deepEqual(said, [
    `The figures of ${bare}: this address adds a query or fragment to it.`,
    `The figures of ${bare}: this address adds a query or fragment to it.`,
  ]);
  await shootSizes(page, 'sums-inspector-copy', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

// The Details tab marks a copy's Clarity figures as its bare address's, as
// the Search and Visits tab and All URLs do; it used to show them as the
// copy's own.
test('a parameter copy\'s Details mark its bare address\'s Clarity figures', {skip}, async () => {
  const {page, problems, bare} = await inspectCopy();
  await showTab(page, 'details');
  const rows = await page.$$eval('#dview tr', (trs) => trs.map((tr) => {
    const mark = tr.querySelector('td .kborrowed');
    return [
      tr.querySelector('th').textContent.trim(), tr.querySelector('td').textContent.trim(),
      mark ? mark.getAttribute('title') : ''
    ];
  }));
  const visits = rows.find((r) => r[0] === 'Visits (Clarity)');
  assert.deepEqual(visits, [
    'Visits (Clarity)', `${C.COPIED_CLARITY[1]}↩`,
    `The figure of ${bare}: this address adds a query or fragment to it.`
  ]);
  // The copy's own figures stay unmarked.
  assert.equal(rows.find((r) => r[0] === 'Status Code')[2], '');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a page group shows no clicks column where Search Console was not read', {skip}, async () => {
  const only = await C.analyticsOnlyHost();
  try {
    const {page, problems} = await openCrawl(only);
    const block = await dashboard(page, 'perf');
    await page.waitForSelector('#studio .blk[data-b="groups-traffic"] thead th');
    const heads = await page.$$eval(
        '#studio .blk[data-b="groups-traffic"] thead th', (ths) => ths.map((t) => t.dataset.k));
    assert.deepEqual(heads, ['group', 'sessions']);
    // Every organic session of the export once, in its page's group.
    const rows = (await block('groups-traffic')).rows;
    const organic = C.ANALYTICS.filter(([, channel]) => channel === 'Organic Search');
    assert.equal(
        rows.reduce((n, r) => n + Number(r[1].replace(/,/g, '')), 0), sum(organic, 2),
        JSON.stringify(rows));
    assert.ok(!rows.some((r) => /^t-/.test(r[0])), JSON.stringify(rows));
    await shootSizes(page, 'sums-groups-analytics-only', SIZES);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    only.host.close();
  }
});

// Each not-run box line of a category screen: [reason, whether it offers to
// connect], over the crawl's checks of that screen the engine did not run.
async function notRunLines(page, screen) {
  await page.evaluate((s) => window.ZeltoShell.go(s), screen);
  await page.waitForSelector('#grid .cnotrun li.cneed');
  return page.$$eval(
      '#grid .cnotrun li.cneed',
      (lis) => lis.map(
          (li) =>
              [li.querySelector('span').textContent, !!li.querySelector('[data-need="connect"]')]));
}

// A check whose source the crawl read (here imported) is never told to
// connect it, nor to add it: the line gives the engine's own reason.
test('a not-run check whose source was imported says its own reason', {skip}, async () => {
  const {page, problems} = await openCrawl();
  for (const [screen, category, kind, asked] of [
           ['ux', 'Visitor Behavior', 'clarity', 'Requires Microsoft Clarity'],
           [
             'gsc', 'Search Traffic', 'bingai',
             "Requires Bing Webmaster Tools' AI Performance export"
           ],
           [
             'gsc', 'Search Traffic', 'google',
             'Requires Google Search Console or Google Analytics 4'
           ],
  ]) {
    // The screen's checks of the source the engine did not run, in its words.
    const left = await page.evaluate(
        ([cat, k]) => window.App.data.checks
                          .filter(
                              (c) => c.state === 'cant' &&
                                  (window.ZELTO_NEEDS[c.check_id] || [])[2] === cat &&
                                  window.ZeltoNeeds.of(c.needs).kind === k)
                          .map((c) => String(c.needs).trim()),
        [category, kind]);
    assert.ok(left.length > 0, `${category}: no ${kind} check is left to read`);
    const lines = await notRunLines(page, screen);
    assert.ok(!lines.some(([reason]) => reason === asked), `${screen}: ${JSON.stringify(lines)}`);
    for (const said of left) {
      const own = said[0].toUpperCase() + said.slice(1);
      assert.ok(
          lines.some(([reason, connect]) => reason === own && !connect),
          `${screen}: "${own}" in ${JSON.stringify(lines)}`);
    }
    await shootSizes(page, `sums-not-run-${screen}`, SIZES);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// Analytics imported from an export with no AI-referred table: the crawl
// holds no AI-referred sessions, so neither the dashboard nor the AI
// Visibility screen tells them as 0, nor says no session came; both count
// the same pages ready for AI search.
test('AI-referred sessions an export lacks are said, never shown as 0', {skip}, async () => {
  const only = await C.analyticsOnlyHost();
  try {
    const {page, problems} = await openCrawl(only);
    const block = await dashboard(page, 'llm');
    await page.waitForSelector('#studio .blk[data-b="ai-view"] .db-tile');
    const ai = await block('ai-view');
    assert.deepEqual(ai.tiles[0], ['AI-Referred Sessions (Google Analytics)', 'Not in the Import']);
    const ready = ai.tiles.find(([l]) => l === 'HTML Pages Ready for AI Search')[1];
    await shootSizes(page, 'sums-dashboard-ai-no-table', SIZES);

    await page.evaluate(() => window.ZeltoShell.go('aivisibility'));
    await page.waitForSelector('.kstrip');
    const tiles = await page.$$eval(
        '.kstrip > *', (ts) => ts.map((t) => t.textContent.replace(/\s+/g, ' ').trim()));
    const tile = (label) => tiles.find((t) => t.includes(label)) || '';
    assert.ok(tile('AI-Referred Sessions').includes('Not in the Import'), tiles.join(' | '));
    assert.ok(tile('HTML Pages Ready for AI Search').includes(`${ready} /`), tiles.join(' | '));
    const text = await page.textContent('#studio');
    assert.ok(!text.includes('no AI-referred session, citation'), text);
    assert.ok(!/Connect Google Analytics/.test(text), 'Analytics was read from its export');
    assert.ok(
        text.includes('; the imported export has no AI-referred sessions.'),
        'the note says why the figure is missing');
    await shootSizes(page, 'sums-ai-visibility-no-table', SIZES);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    only.host.close();
  }
});
