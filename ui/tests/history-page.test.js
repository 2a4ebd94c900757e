// Historical Data in Debian's Chromium over the demo crawl, with the kept
// months, snapshots and crawl histories given as the engine host's store
// answers: the strip and cards, the change marks that only set complete
// months against each other, the graded Core Web Vitals, robots.txt
// versions and their dialog, the changes capped at 500 rows, the engine's
// own not-yet line where a store word is not served, and Archive Now.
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

const DAY = 86400;
const NOT_YET_GSC =
    'Not available yet: the Search Console archive comes with the Google connection.';
const NOT_YET_HISTORY = 'Not available yet: the crawl history comes with historical data.';

const GSC = {
  connected: true,
  months: [
    {month: '2026-10', pages: 40, clicks: 500, impressions: 9000, queries: 70, complete: true},
    {month: '2026-11', pages: 41, clicks: 450, impressions: 9100, queries: 71, complete: true},
    // Partial: set against nothing, and November not against it.
    {month: '2026-12', pages: 10, clicks: 90, impressions: 1000, queries: 20, complete: false},
  ],
};
const GA4 = {
  connected: false,
  months:
      [{month: '2026-11', sessions: 300, organic: 120, key_events: 4, pages: 12, complete: true}],
};
const CWV = {
  key: true,
  snapshots: [{
    at: 1797500000,
    rows: [
      {
        kind: 'origin',
        form: 'PHONE',
        metrics: {
          largest_contentful_paint: 2500,
          interaction_to_next_paint: 501,
          cumulative_layout_shift: 0.1
        }
      },
      {kind: 'origin', form: 'DESKTOP', metrics: {largest_contentful_paint: 9000}},
      {kind: 'url', form: 'PHONE', key: 'http://127.0.0.1:8000/', template: 'home', metrics: {}},
    ],
  }],
};

function history(changes, crawls) {
  return {
    robots: [
      {
        at: 1797000000,
        last: 1797100000,
        crawls: 2,
        status: 200,
        text: 'User-agent: *\nDisallow: /a\n'
      },
      {
        at: 1797500000,
        last: 1797586423,
        crawls: 1,
        status: 'timeout',
        text: 'User-agent: *\nDisallow: /b  \n\n'
      },
    ],
    sitemaps: [
      {at: 1797000000, files: 2, urls: 100, failed: 0},
      {at: 1797500000, files: 1, urls: 60, failed: 1},
    ],
    changes,
    changes_total: changes.length,
    pairs: Array.from({length: Math.max(crawls - 1, 0)}, () => ({shared: 80})),
  };
}

function manyChanges(n) {
  return Array.from({length: n}, (_, i) => ({
                                   at: 1797586423 - i,
                                   url: `http://127.0.0.1:8000/p${i}`,
                                   field: i % 2 ? 'title' : 'status',
                                   before: i % 2 ? 'Old' : 200,
                                   after: i % 2 ? '' : 'timeout',
                                 }));
}

// The demo fixture with `crawls` stored crawls and the store answers given.
function fixture(crawls, answers) {
  const fx = loadFixture(DEMO);
  const site = fx.answers.sites[0];
  const first = site.crawls[0];
  // Each crawl compared with the one before it, as the engine's run list
  // names it.
  const runOf = (i) => (i ? `${first.run}-${i}` : first.run);
  first.compared_with = crawls > 1 ? runOf(1) : null;
  for (let i = 1; i < crawls; i++)
    site.crawls.push(Object.assign({}, first, {
      run: runOf(i),
      started_at: first.started_at - i * 30 * DAY,
      compared_with: i + 1 < crawls ? runOf(i + 1) : null,
    }));
  Object.assign(fx.answers.store.$of, answers);
  fx.answers.connections = {
    $error: 'Not available yet: the connections status comes with the connections module.'
  };
  return fx;
}

async function openHistory(fx) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('history');
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('#studio [data-card="hc-map"]');
  return opened;
}

function cardText(page, id) { return page.textContent(`#studio [data-card="${id}"]`); }

test(
    'the grades of Core Web Vitals put a value at a bound in the better grade', {skip},
    async () => {
      const {page} = await browser.page(fixture(1, {}));
      await page.waitForFunction(() => window.ZeltoHistory);
      const cases = [
        ['largest_contentful_paint', 2500, 'good'],
        ['largest_contentful_paint', 2501, 'ni'],
        ['largest_contentful_paint', 4000, 'ni'],
        ['largest_contentful_paint', 4001, 'poor'],
        ['interaction_to_next_paint', 200, 'good'],
        ['interaction_to_next_paint', 500, 'ni'],
        ['interaction_to_next_paint', 501, 'poor'],
        ['cumulative_layout_shift', 0.1, 'good'],
        ['cumulative_layout_shift', 0.25, 'ni'],
        ['cumulative_layout_shift', 0.26, 'poor'],
        ['cumulative_layout_shift', null, null],
      ];
      for (const [field, value, want] of cases) {
        const got =
            await page.evaluate(([f, v]) => window.ZeltoHistory.grade(f, v), [field, value]);
        assert.equal(got, want, `${field} ${value}`);
      }
      const diff =
          await page.evaluate(() => window.ZeltoHistory.robotsDiff('a\nb  \nc\n\n', 'b\nc\nd\n'));
      assert.deepEqual(diff, {added: ['a'], removed: ['d']});
      await page.close();
    });

test('the cards show the kept months, snapshots and crawl histories', {skip}, async () => {
  const fx = fixture(3, {
    gscarchive: GSC,
    ga4archive: GA4,
    cwv: CWV,
    schedule: {schedules: [{host: '127.0.0.1_8000', kind: 'gsc', on: true}]},
    history: history(manyChanges(620), 3),
  });
  const {page, problems} = await openHistory(fx);
  await page.waitForSelector('#studio [data-card="hc-chg"] tbody tr');
  const head = await page.textContent('#studio .khead');
  assert.match(
      head,
      /Stored on this computer for 127\.0\.0\.1:8000 after the sources' retention ends, for as long as you keep it\./);
  const strip = await page.$$eval(
      '#studio .kstrip .k',
      (ks) =>
          ks.map((k) => [k.querySelector('span').textContent, k.querySelector('b').textContent]));
  assert.deepEqual(strip.map(([l]) => l), [
    'Stored Crawls', 'Oldest Crawl', 'Google Search Console Months Archived',
    'Core Web Vitals Snapshot', 'robots.txt Versions', 'Changes Across Crawls'
  ]);
  assert.deepEqual(
      [strip[0][1], strip[2][1], strip[3][1], strip[4][1], strip[5][1]],
      ['3', '3', '1', '2', '620']);

  // Search Console: November against October (both complete) has marks;
  // December (partial) and October (first) none.
  const gsc = await page.$$eval(
      '#studio [data-card="hc-gsc"] tbody tr',
      (trs) => trs.map(
          (tr) =>
              [tr.dataset.month, tr.querySelectorAll('.pchg').length,
               tr.lastElementChild.textContent]));
  assert.deepEqual(
      gsc, [['2026-12', 0, 'Partial'], ['2026-11', 2, 'Complete'], ['2026-10', 0, 'Complete']]);
  const nov = await page.textContent('#studio [data-card="hc-gsc"] tr[data-month="2026-11"]');
  assert.match(nov, /▼ 50/);
  assert.match(await cardText(page, 'hc-gsc'), /Edit Archive Schedule…/);
  // Analytics says it is not connected and the connections status is not
  // served: Connect… only.
  const ga4 = await cardText(page, 'hc-ga4');
  assert.match(ga4, /Connect…/);
  assert.doesNotMatch(ga4, /Archive Now/);

  // Core Web Vitals: the phone row of the origin, graded.
  const cwv = await page.$$eval(
      '#studio [data-card="hc-cwv"] tbody tr td .ktag',
      (tags) => tags.map((t) => [t.textContent, t.className]));
  assert.deepEqual(cwv.map(([t]) => t), ['2.5 s', '501 ms', '0.10']);
  assert.match(cwv[1][1], /bad/);
  await page.click('#studio [data-card="hc-cwv"] tbody tr');
  await page.waitForSelector('.kdlg');
  assert.match(await page.textContent('.kdlg'), /Origin \(the whole site\)/);
  assert.match(await page.textContent('.kdlg'), /Too Few Chrome Users on This URL/);
  await page.click('.kdlg [data-kclose]');

  // robots.txt: a status that is not a number, and the dialog's diff.
  assert.match(await cardText(page, 'hc-rob'), /No Response/);
  // The later version's line count is marked against the one before.
  assert.equal(
      await page.$$eval(
          '#studio [data-card="hc-rob"] [title="Lines in the version before"]', (m) => m.length),
      1);
  await page.click('#studio [data-card="hc-rob"] tr[data-version="1"]');
  await page.waitForSelector('.kdlg');
  const dlg = await page.textContent('.kdlg');
  assert.match(dlg, /1 line added, 1 line removed vs\. the version of /);
  assert.match(dlg, /\+ Disallow: \/b/);
  assert.match(dlg, /- Disallow: \/a/);
  await page.click('.kdlg [data-kclose]');

  // Sitemaps: failed files red, URLs listed marked against the crawl before.
  assert.equal(await page.$$eval('#studio [data-card="hc-map"] .ktag.bad', (t) => t.length), 1);
  assert.match(await cardText(page, 'hc-map'), /▼ 40/);

  // Changes: 3 crawls compared, at most 500 rows shown, a chip filters.
  const changes = await cardText(page, 'hc-chg');
  assert.match(changes, /3 crawls compared; only URLs two consecutive crawls share\./);
  const shownRows = () => page.evaluate(() => window.K.TABLES['history:changes'].rows.length);
  assert.equal(await shownRows(), 500);
  await page.click('#studio [data-card="hc-chg"] button[data-field="title"]');
  assert.equal(await shownRows(), 310);
  assert.match(await cardText(page, 'hc-chg'), /Empty/);

  // The property view reads the same answer: asked of the engine once.
  const told = await page.evaluate(async () => {
    const h = await window.ZeltoHistory.changes('127.0.0.1_8000');
    const asked =
        window.__ZELTO__.calls.filter((x) => x.command === 'store' && x.args.cmd === 'history');
    return [h.changes_total, h.robots.length, asked.length];
  });
  assert.deepEqual(told, [620, 2, 1]);

  // A Search Console month opens the Search Traffic checks.
  await page.click('#studio [data-card="hc-gsc"] tr[data-month="2026-11"]');
  await page.waitForFunction(() => window.App.section === 'gsc');
  assert.deepEqual(problems, []);
  await page.close();
});

test('with one stored crawl the changes card waits for a second', {skip}, async () => {
  const fx = fixture(1, {
    gscarchive: {connected: true, months: []},
    ga4archive: {connected: false, months: []},
    cwv: {key: false, snapshots: []},
    schedule: {schedules: []},
    history: history([], 1),
  });
  const {page, problems} = await openHistory(fx);
  await page.waitForFunction(
      () => /No Changes Yet/.test(document.getElementById('studio').textContent));
  const changes = await cardText(page, 'hc-chg');
  assert.match(changes, /Needs two stored crawls\./);
  assert.match(changes, /Changes show once two crawls of this property are stored\./);
  const want = [
    ['hc-gsc', /No Months Archived Yet.*Archive Now keeps every month from 16 months back\./],
    // The site by its address, not its folder key.
    ['hc-ga4', /Connect Google and choose the Google Analytics property of 127\.0\.0\.1:8000\./],
    ['hc-cwv', /No Snapshots Yet.*Add a Chrome UX Report key to store snapshots\./],
  ];
  for (const [id, re] of want) assert.match(await cardText(page, id), re, id);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a store word not served yet shows the engine\'s own line in its cards', {skip}, async () => {
  const fx = fixture(2, {
    gscarchive: {$error: NOT_YET_GSC},
    ga4archive: {$error: 'The archive folder could not be read.'},
    cwv: {$error: 'Not available yet: Core Web Vitals snapshots come with the Chrome UX Report.'},
    schedule: {$error: 'Not available yet: the schedules come with the crawl scheduler.'},
    history: {$error: NOT_YET_HISTORY},
  });
  const {page, problems} = await openHistory(fx);
  await page.waitForFunction(
      () => /The crawl history comes with historical data/.test(
          document.getElementById('studio').textContent));
  const want = [
    ['hc-gsc', /Not Available Yet.*The Search Console archive comes with the Google connection\./],
    ['hc-chg', /Not Available Yet.*The crawl history comes with historical data\./],
    ['hc-rob', /Not Available Yet/],
    ['hc-map', /Not Available Yet/],
    // A failure that is not the not-yet line counts as no answer.
    ['hc-ga4', /No Months Archived Yet/],
  ];
  for (const [id, re] of want) assert.match(await cardText(page, id), re, id);
  const strip = await page.textContent('#studio .kstrip');
  assert.match(strip, /Not Available Yet/);
  assert.doesNotMatch(strip, /robots\.txt/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Archive Now pulls the months, says so and reads them again', {skip}, async () => {
  const cases = [
    {pull: {months: ['2026-12']}, toast: 'Google Search Console Archived', reads: 2},
    {
      pull: {$error: 'Reading Search Console\nGoogle did not answer in time.\n'},
      toast: 'Google did not answer in time.',
      reads: 1
    },
  ];
  for (const c of cases) {
    const fx = fixture(1, {
      gscarchive: {$by: 'action', $of: {get: GSC, pull: c.pull}},
      ga4archive: GA4,
      cwv: CWV,
      schedule: {schedules: []},
      history: history([], 1),
    });
    const {page, problems} = await openHistory(fx);
    await page.waitForSelector('#studio [data-act="gsc-pull"]');
    await page.click('#studio [data-act="gsc-pull"]');
    await page.waitForFunction(
        (t) => (document.getElementById('toast').textContent || '').includes(t), c.toast);
    await page.waitForSelector('#studio [data-act="gsc-pull"]:not([disabled])');
    assert.equal(await page.textContent('#studio [data-act="gsc-pull"]'), 'Archive Now');
    const calls = await page.evaluate(
        () => window.__ZELTO__.calls
                  .filter((x) => x.command === 'store' && x.args.cmd === 'gscarchive')
                  .map((x) => `${x.args.action} ${x.args.arg}`));
    assert.equal(calls.filter((x) => x === 'pull 127.0.0.1_8000').length, 1);
    assert.equal(calls.filter((x) => x === 'get 127.0.0.1_8000').length, c.reads, c.toast);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test(
    'with two stored crawls the crawls card has the pick bar and opens a crawl', {skip},
    async () => {
      const fx = fixture(2, {
        gscarchive: GSC,
        ga4archive: GA4,
        cwv: CWV,
        schedule: {schedules: []},
        history: history([], 2),
      });
      const {page, problems} = await openHistory(fx);
      const card = '#studio [data-card="hc-crawls"]';
      await shoot(page, 'history-crawls', card);
      assert.equal(await page.isDisabled(`${card} [data-pbar="delete"]`), true);
      assert.equal(await page.locator(`${card} tr.kcur`).count(), 1, 'the open crawl is marked');
      await page.click(`${card} [data-pick]:not([disabled]) >> nth=-1`);
      await page.waitForSelector(`${card} [data-pbar="delete"]:not([disabled])`);
      assert.match(await page.textContent(`${card} [data-pbar="delete"]`), /Delete Selected \(1\)/);
      await page.click(`${card} [data-pbar="clear"]`);
      await page.waitForSelector(`${card} [data-pbar="delete"][disabled]`);
      // A row (not its tick or buttons) opens that crawl's overview.
      const older = fx.answers.sites[0].crawls[1].run;
      await page.click(`${card} tr[data-run="${older}"] td:nth-child(2)`);
      await page.waitForFunction(
          (run) => window.App.run === run && window.App.section === 'overview', older);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the property view\'s Historical Data rows open the section at their card', {skip},
    async () => {
      const fx = fixture(2, {
        gscarchive: GSC,
        ga4archive: GA4,
        cwv: CWV,
        schedule: {schedules: []},
        history: history(manyChanges(3), 2),
      });
      const {page, problems} = await openHistory(fx);
      for (const part of ['hc-gsc', 'hc-rob', 'hc-chg']) {
        await page.evaluate(() => window.ZeltoShell.go('property'));
        await page.waitForSelector(`[data-part="${part}"] button.klink`);
        await page.click(`[data-part="${part}"] button.klink`);
        await page.waitForSelector(`#studio [data-card="${part}"].kflash`);
        assert.equal(await page.evaluate(() => window.App.section), 'history', part);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
