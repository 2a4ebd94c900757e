// The dashboard blocks over a property's kept data, in Debian's Chromium
// with the real engine host in a scratch home: Search Console and Analytics
// months planted as the archive writes them give day lines and 28-day
// comparisons, tracked searches their positions and the choose dialog, Core
// Web Vitals snapshots their rated values and page groups, the action plan
// its progress; no block fails and nothing serious for accessibility.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders, runEngineNow} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {openFirstCrawl, openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const STORE = [
  'clarity', 'cwv', 'gscarchive', 'tracked', 'market', 'plan', 'ga4archive', 'news', 'crawlsettings'
];

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;
const browser = browserForTests(test, skip);

function iso(ms) { return new Date(ms).toISOString().slice(0, 10); }
const DAY = 86400000;
const LAST = Date.parse('2026-12-10T00:00:00Z');

// Month files as the archive writes them: October and November whole,
// December to the 10th; 10 clicks a day until November 12, 20 after.
function plantArchives(data, site) {
  const months = [
    ['2026-10', '2026-10-01', '2026-10-31'], ['2026-11', '2026-11-01', '2026-11-30'],
    ['2026-12', '2026-12-01', '2026-12-10']
  ];
  for (const kind of ['gsc', 'ga4']) {
    const folder = path.join(data, kind, site);
    fs.mkdirSync(folder, {recursive: true});
    for (const [month, from, to] of months) {
      const days = [];
      for (let t = Date.parse(from + 'T00:00:00Z'); t <= Date.parse(to + 'T00:00:00Z'); t += DAY) {
        const n = iso(t) <= '2026-11-12' ? 10 : 20;
        days.push(kind === 'gsc' ? [iso(t), n, 100, 5] : [iso(t), 3 * n, n, 1]);
      }
      const rec = {month, complete: month !== '2026-12', from, to, days, totals: {}};
      if (kind === 'gsc') rec.queries = [['shoes', 300, 3000, 2.5], ['socks', 20, 900, 8.4]];
      fs.writeFileSync(path.join(folder, `${month}.json`), JSON.stringify(rec));
    }
  }
}

function plantCwv(data, site) {
  fs.mkdirSync(path.join(data, 'cwv'), {recursive: true});
  const phone = (kind, key, metrics, extra) =>
      Object.assign({kind, form: 'PHONE', key, state: 'ok', metrics}, extra || {});
  fs.writeFileSync(path.join(data, 'cwv', `${site}.json`), JSON.stringify({
    calls: 5,
    snapshots: [{
      at: LAST / 1000,
      rows: [
        phone('origin', 'http://x', {
          largest_contentful_paint: 2100,
          interaction_to_next_paint: 320,
          cumulative_layout_shift: 0.3
        }),
        phone('url', 'http://x/blog/a', {largest_contentful_paint: 2600}, {template: 'blog'}),
        phone('url', 'http://x/p', {}, {template: 'product', state: 'no data'}),
      ],
    }],
    history: [{
      kind: 'origin',
      form: 'PHONE',
      state: 'ok',
      ends: ['2026-11-22', '2026-11-29', '2026-12-06'],
      metrics: {
        largest_contentful_paint: [2700, 2400, 2100],
        interaction_to_next_paint: [300, 310, 320],
        cumulative_layout_shift: [0.2, 0.25, 0.3]
      }
    }],
  }));
}

// Tracked searches as a read left them: "blue shoes" seen all 14 days,
// "red socks" only in the week before the last.
function plantTracked(data, site) {
  const days = [];
  for (let k = 0; k < 14; k++) {
    const d = iso(LAST - k * DAY);
    days.push([d, 'blue shoes', 2, 40, k < 7 ? 4 : 6]);
    if (k >= 7) days.push([d, 'red socks', 0, 5, 11]);
  }
  fs.mkdirSync(path.join(data, 'tracked'), {recursive: true});
  fs.writeFileSync(
      path.join(data, 'tracked', `${site}.json`),
      JSON.stringify(
          {queries: ['blue shoes', 'red socks'], days, read: LAST / 1000, to: iso(LAST)}));
}

async function openWithData(home) {
  const opened = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  const {page} = opened;
  await openFirstCrawl(page);
  const host = await page.evaluate(() => window.K.siteKey(window.crawlMeta().host));
  const site = host.toLowerCase().replace(/^www\./, '');
  plantArchives(home.env.ZELTO_DATA, site);
  plantCwv(home.env.ZELTO_DATA, site);
  plantTracked(home.env.ZELTO_DATA, site);
  // Google's ranking updates as the news word keeps them: one ended with
  // 28 days on either side, one ended 10 days before the last kept day.
  fs.writeFileSync(path.join(home.env.ZELTO_DATA, 'news.json'), JSON.stringify({
    at: Date.now() / 1000,
    answer: {
      updates: [
        {
          title: 'October core update',
          url: 'https://status.example/a',
          begin: '2026-11-01',
          end: '2026-11-05'
        },
        {title: 'November spam update', url: '', begin: '2026-11-25', end: '2026-11-30'},
      ],
      blog: [],
      docs: [],
    },
  }));
  const plan = {
    items: [
      {id: 'a', title: 'Fix the titles', owner: 'Ann', done: true, check: 'ON-036'},
      {id: 'b', title: 'Mend redirects', owner: 'Ann', status: 'doing', check: 'NO-SUCH-1'},
      {id: 'c', title: 'Write copy', status: 'todo'},
    ]
  };
  const put = runEngineNow(home.env, ['plan', 'put', host], JSON.stringify(plan));
  assert.equal(put.status, 0, put.err);
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('#studio .dashv .db-grid');
  return Object.assign(opened, {host});
}

async function show(page, tab) {
  await page.evaluate((t) => {
    window.SIP.state.tab = t;
    window.drawDash(document.getElementById('studio'));
  }, tab);
  await page.waitForFunction(
      (t) => document.querySelectorAll('#studio .blk').length ===
              window.SIP.PRESETS[t].blocks.length &&
          !document.querySelector('#studio .blk .kspin'),
      tab);
  const failed = await page.$$eval('#studio .blk .cn-line.bad', (b) => b.map((x) => x.textContent));
  assert.deepEqual(failed, [], `${tab}: no block fails to draw`);
}

const text = (page, id) => page.textContent(`#studio .blk[data-b="${id}"]`);

test(
    'kept Google data, tracked searches, Core Web Vitals and the plan draw their blocks', {skip},
    async () => {
      const home = engineFolders('zelto-dashdata-');
      const {page, problems, host} = await openWithData(home);
      try {
        await show(page, 'perf');
        const cases = [
          // block, what its text holds
          ['gsc', /560Clicks, Last 28 Days▲ 280/],
          ['gsc', /2,800Impressions, Last 28 DaysSame/],
          ['ga4', /1,680Sessions, Last 28 Days▲ 840/],
          ['ga4', /28Key Events, Last 28 DaysSame/],
          ['gsc-queries', /shoes.*300.*3,000.*2\.5/],
        ];
        for (const [id, want] of cases) assert.match(await text(page, id), want, id);
        assert.equal(await page.locator('#studio .blk[data-b="gsc"] svg path.db-line').count(), 1);
        await shoot(page, 'dashboard-traffic');

        await show(page, 'kw');
        const rows = await page.$$eval(
            '#studio .blk[data-b="keywords"] tbody tr', (trs) => trs.map((t) => t.textContent));
        assert.match(rows.find((r) => r.includes('blue shoes')), /blue shoes4\.0▲ 2\.0/);
        assert.match(rows.find((r) => r.includes('red socks')), /red socksNot Shown/);
        assert.match(await text(page, 'keywords'), /Read Dec 10/);
        await shoot(page, 'dashboard-keywords');

        // The choose dialog: past 25 Save waits; a new search is kept by the
        // engine, and the read that follows says why it could not run.
        await page.click('#studio [data-dash-track]');
        await page.waitForSelector('.kdlg #trk-add');
        assert.equal(
            await page.textContent('.kdlg h2'),
            `Tracked Searches of ${host.replace(/_(\d+)$/, ':$1')}`);
        await page.fill('#trk-add', Array.from({length: 30}, (_, i) => `search ${i}`).join('\n'));
        assert.match(
            await page.textContent('#trk-count'), /32 of 25 chosen: remove 7 searches to save/);
        assert.equal(await page.isDisabled('#trk-save'), true);
        assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
        await shoot(page, 'dashboard-tracked-dialog');
        await page.fill('#trk-add', '  Green Hats \nblue shoes');
        assert.match(await page.textContent('#trk-count'), /3 of 25 chosen$/);
        await page.click('#trk-save');
        await page.waitForSelector('.kdlg', {state: 'detached'});
        const kept = JSON.parse(runEngineNow(home.env, ['tracked', 'get', host]).out);
        assert.deepEqual(kept.queries, ['blue shoes', 'red socks', 'green hats']);

        await show(page, 'cwv');
        const cwv = await text(page, 'cwv');
        assert.match(cwv, /2\.1 sLCP.*320 msINP.*0\.30CLS/);
        assert.match(cwv, /one point a week, from the Chrome UX Report History/);
        const tones = await page.$$eval(
            '#studio .blk[data-b="cwv"] .db-tile',
            (t) => t.map((x) => x.className.split(' ').pop()));
        assert.deepEqual(tones, ['ok', 'warn', 'bad']);
        assert.match(await text(page, 'cwv-groups'), /blog.*2\.6 s/);
        assert.match(await text(page, 'cwv-groups'), /Too Few Chrome Users/);
        assert.match(await text(page, 'budget'), /Up to 5 Chrome UX Report requests/);
        assert.match(await text(page, 'budget'), /Tracked Searches 3 of 25/);
        await shoot(page, 'dashboard-cwv');

        await show(page, 'prog');
        const prog = await text(page, 'program');
        assert.match(prog, /1To Do.*1In Progress.*1Done, of 3 items/);
        assert.match(prog, /Ann1 \/ 2.*No Owner0 \/ 1/);
        assert.match(prog, /Mend redirects.*Not Run/);
        assert.match(prog, /Write copy.*No Check/);
        await shoot(page, 'dashboard-program');

        await show(page, 'algo');
        const updates = await page.$$eval(
            '#studio .blk[data-b="algo"] tbody tr', (trs) => trs.map((t) => t.textContent));
        // 10 clicks a day until November 12, 20 after: the 28 days before the
        // first update 280, after it (Nov 6 to Dec 3) 7 × 10 + 21 × 20 = 490.
        assert.match(updates.find((r) => r.includes('October')), /Ranking Update.*280490\+75%/);
        assert.match(updates.find((r) => r.includes('November')), /Too Recent/);
        assert.equal(await page.locator('#studio .blk[data-b="algo"] rect.db-band').count(), 2);
        await shoot(page, 'dashboard-updates');
        assert.deepEqual(await seriousViolations(page, '#studio'), []);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });
