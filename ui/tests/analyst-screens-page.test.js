// The analyst screens' tables in Debian's Chromium over the demo crawl and
// fixture answers: the Competitors screen ranks only the checks that ran
// on every compared crawl, counts them by topic, shows the competitors'
// advantages in their tab, exports what it shows and opens a number's
// URLs filtered; a competitor crawl cut short ranks nothing; the Action
// Plan reorders only in its own order, edits an item in its dialog, takes
// a removed item back and exports its columns; Ask an Analyst opens a mail
// with the crawl's numbers; the calendar's strip opens its lists.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {offerClock, putOffOffer} = require('./support/rivals-offer');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;
const RIVAL = 'rival.example';

function fixture({rivalState = 'done', plan = [], schedules = []} = {}) {
  const fx = loadFixture(DEMO);
  const own = fx.answers.sites[0];
  const host = own.host;
  const ownRun = own.crawls[0].run;
  const rivalRun = 'rival.example-20261218-100000';
  fx.answers.sites = fx.answers.sites.concat({
    host: RIVAL,
    crawls: [Object.assign({}, own.crawls[0], {
      run: rivalRun,
      host: RIVAL,
      label: `Crawl of ${RIVAL}`,
      start: `https://${RIVAL}/`,
      state: rivalState,
      started_at: own.crawls[0].started_at - 86400,
      finished_at: own.crawls[0].finished_at - 86400,
      urls: 50,
    })],
  });
  fx.answers.projects = {
    $by: 'action',
    $of: {
      get: {
        folders: [],
        recent: [],
        pinned: [],
        order: [],
        competitors: {[host]: [RIVAL]},
        competitors2: {}
      },
      put: {$echo: 'input'},
    },
  };
  // HR-001 ran on this property's crawl alone: it counts on neither side.
  const sites = [
    {
      host: '127.0.0.1:8000',
      run: ownRun,
      html: 92,
      urls: 123,
      fix: 2,
      review: 1,
      pages_fail: 46,
      c2: 100,
      c3: 10,
      c4: 8,
      c5: 0,
      ms_median: 120,
      no_title: 2,
      no_desc: 10,
      no_h1: 0,
      js_pages: 0,
      flagged: {'AC-002': 'fix', 'DU-001': 'review', 'HR-001': 'fix'},
      ran: ['AC-002', 'DU-001', 'HR-001', 'AC-005'],
    },
    {
      host: RIVAL,
      run: rivalRun,
      html: 40,
      urls: 50,
      fix: 1,
      review: 1,
      pages_fail: 4,
      c2: 45,
      c3: 2,
      c4: 3,
      c5: 0,
      ms_median: 300,
      no_title: 0,
      no_desc: 2,
      no_h1: 0,
      js_pages: 0,
      flagged: {'AC-002': 'fix', 'AC-005': 'review'},
      ran: ['AC-002', 'DU-001', 'AC-005'],
    },
  ];
  Object.assign(fx.answers.store.$of, {
    sitescompare: {sites},
    plan: {$by: 'action', $of: {get: {items: plan}, put: {ok: true}}},
    analysis: {$by: 'action', $of: {get: {analyses: []}}},
    csvfile: {$by: 'action', $of: {put: {name: 'saved.csv', path: '/tmp/zelto-none/saved.csv'}}},
    dataforseo: {$by: 'action', $of: {get: {connected: false}}},
    schedule: {
      $by: 'action',
      $of: {
        get:
            {schedules, running: [], error: '', agent: {installed: true, skipped: false, error: ''}}
      }
    },
  });
  fx.answers.update_check = {
    available: false,
    current: '0.1.0',
    version: '0.1.0',
    links: {analyst: 'analysts@zelto.example'}
  };
  return {fx, host, ownRun, rivalRun};
}

async function openOn(fx, section) {
  const opened = await browser.page(fx, offerClock);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((run) => window.loadCrawl(run), fx.answers.sites[0].crawls[0].run);
  await page.waitForFunction(() => window.App.data);
  await putOffOffer(page);
  await page.evaluate((s) => window.ZeltoShell.go(s), section);
  return opened;
}

function storeCalls(page, cmd, action) {
  return page.evaluate(
      ([c, a]) => window.__ZELTO__.calls.filter(
          (x) => x.command === 'store' && x.args.cmd === c && x.args.action === a),
      [cmd, action]);
}

// The text of each metric row: [label, this property's cell, gap, rival's cell].
function metricRows(page) {
  return page.$$eval(
      '.cmptable tbody tr[data-metric]',
      (trs) => trs.map((tr) => ({
                         key: tr.dataset.metric,
                         cells: [...tr.children].map((c) => c.textContent.trim()),
                         tones: [...tr.children].map((c) => c.className),
                       })));
}

test(
    'the comparison ranks the checks that ran on both crawls, by topic, with the advantages in their tab',
    {skip}, async () => {
      const {fx, host} = fixture();
      const {page, problems} = await openOn(fx, 'competitors');
      await page.waitForSelector('.cmptable');
      const rows = await metricRows(page);
      const byKey = Object.fromEntries(rows.map((r) => [r.key, r]));
      // [metric, this property, gap, rival, this property's standing]
      const cases = [
        ['fix', /^1/, 'Tied', /^1/, 'cmptie'],
        ['review', /^1/, 'Tied', /^1/, 'cmptie'],
        ['c4', /^6\.5%/, /behind/, /^6\.0%/, 'cmpworst'],
        ['ms', /^120 ms/, /ahead/, /^300 ms/, 'cmpbest'],
        ['title', /^2\.2%/, /behind/, /^0\.0%/, 'cmpworst'],
        ['cat-accessibility', /^1/, /ahead/, /^2/, 'cmpbest'],
        ['cat-content', /^1/, /behind/, /^0/, 'cmpworst'],
        ['cat-hreflang', /^0/, 'Tied', /^0/, 'cmptie'],
      ];
      for (const [key, mine, gap, theirs, tone] of cases) {
        const r = byKey[key];
        assert.ok(r, `${key} is shown: ${rows.map((x) => x.key).join(', ')}`);
        const [, a, g, b] = r.cells;
        for (const [text, want] of [[a, mine], [g, gap], [b, theirs]]) {
          if (want instanceof RegExp)
            assert.match(text, want, `${key}: ${r.cells.join(' | ')}`);
          else
            assert.equal(text, want, `${key}: ${r.cells.join(' | ')}`);
        }
        assert.ok(r.tones[1].includes(tone), `${key}: ${r.tones[1]}`);
      }
      // The size rows are never ranked.
      assert.equal(byKey.html.cells[2], 'Size: Not Ranked');
      const studio = await page.textContent('#studio');
      assert.match(studio, /Checks With Flags by Category/);
      assert.match(studio, /Competitor Advantages \(7\)/);
      // The widest gap among the shares: Must Fix pages, 50% against 10%.
      assert.match(studio, /40 ptsWidest Gap: HTML Pages With Must Fix Flags/);
      await shoot(page, 'competitors-all');
      await shoot(page, 'competitors-table', '#studio .kres');

      // The checks behind a topic number, this property's own first.
      await page.click('[data-cmpexp="cat-accessibility"]');
      const sub = await page.textContent('tr[data-cmpsub="cat-accessibility"]');
      assert.match(sub, /Form Field Without a Label/);

      await page.click('[data-cmptab="adv"]');
      await page.waitForSelector('[data-ktable="cp-adv"]');
      const adv = await page.$$eval(
          '[data-ktable="cp-adv"] tbody tr', (trs) => trs.map((t) => t.children[0].textContent));
      assert.deepEqual(adv.sort(), [
        'HTML Pages With Must Fix Flags', 'Redirects (3xx)', 'Client Error (4xx)', 'No Response',
        'HTML Pages Missing Title', 'HTML Pages Missing Meta Description', 'Content'
      ].sort());
      await shoot(page, 'competitors-advantages');
      assert.deepEqual(await seriousViolations(page), []);

      await page.click('[data-cmptab="all"]');
      await page.click('[data-cmpcsv]');
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'store' && c.args.cmd === 'csvfile'));
      const [csv] = await storeCalls(page, 'csvfile', 'put');
      assert.equal(csv.args.arg, `competitors-${host}`);
      const lines = csv.args.input.trim().split(/\r?\n/);
      // The columns name each site as the toolbar does, never by its run folder.
      assert.equal(host, '127.0.0.1_8000');
      assert.equal(lines[0], `Metric,127.0.0.1:8000,${RIVAL},vs. Best Competitor`);
      assert.ok(
          lines.includes('Client Error (4xx),8 (6.5%),3 (6.0%),0.5 pts behind'), lines.join('\n'));
      assert.ok(
          lines.some((l) => l.startsWith('Accessibility: Checks With Flags,1,2,')),
          lines.join('\n'));

      // A status number opens the URL list with its range as the grid's filter.
      await page.click('tr[data-metric="c3"] td:nth-child(2) button');
      await page.waitForFunction(() => window.App.section === 'urls');
      const grid = await page.evaluate(
          () => JSON.parse(localStorage.getItem('zelto-grid') || '{}')['urls:internal:url']);
      assert.deepEqual(
          grid.list.map((c) => [c.k, c.op, c.v]), [['status', '>=', 300], ['status', '<', 400]]);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a competitor crawl cut short is not ranked and the screen has no tabs', {skip}, async () => {
  const {fx} = fixture({rivalState: 'stopped'});
  const {page, problems} = await openOn(fx, 'competitors');
  await page.waitForSelector('.cmptable');
  const studio = await page.textContent('#studio');
  assert.match(studio, /Its numbers are not comparable and are not ranked\./);
  assert.doesNotMatch(studio, /Competitor Advantages \(/);
  const tones = await page.$$eval('.cmptable td.cmpbest, .cmptable td.cmpworst', (t) => t.length);
  assert.equal(tones, 0);
  const strip = await page.textContent('#studio .kstrip');
  assert.match(strip, /Not Ranked/);
  assert.deepEqual(problems, []);
  await page.close();
});

const ITEMS = [
  {
    id: 'pa',
    title: 'Resolve: Form Field Without a Label',
    why: '12 URLs, Must Fix',
    check: 'AC-002',
    status: 'todo',
    done: false,
    owner: '',
    note: ''
  },
  {
    id: 'pb',
    title: 'Rewrite the delivery page',
    why: 'Customers ask about it',
    check: '',
    status: 'doing',
    done: false,
    owner: 'Ana',
    note: 'After the sale'
  },
  {
    id: 'pc',
    title: 'Resolve: Duplicate Title',
    why: '4 URLs, Review',
    check: 'DU-001',
    status: 'done',
    done: true,
    owner: '',
    note: ''
  },
];

async function lastPut(page, count) {
  await page.waitForFunction(
      (n) =>
          window.__ZELTO__.calls
              .filter(
                  (c) => c.command === 'store' && c.args.cmd === 'plan' && c.args.action === 'put')
              .length >= n,
      count);
  const puts = await storeCalls(page, 'plan', 'put');
  return JSON.parse(puts[puts.length - 1].args.input).items;
}

test(
    'the Action Plan reorders in its own order, edits in its dialog, undoes a removal and exports',
    {skip}, async () => {
      const {fx, host} = fixture({plan: ITEMS});
      const {page, problems} = await openOn(fx, 'plan');
      await page.waitForSelector('[data-ktable="pl-items"] tbody tr[data-pitem]');
      await shoot(page, 'action-plan');
      await shoot(page, 'action-plan-table', '#studio [data-ktable="pl-items"]');
      assert.deepEqual(await seriousViolations(page), []);

      await page.click('[data-pdown="pa"]');
      let items = await lastPut(page, 1);
      assert.deepEqual(items.map((i) => i.id), ['pb', 'pa', 'pc']);

      // Sorted by Owner, nothing moves.
      await page.click('[data-ktable="pl-items"] [data-ksort="owner"]');
      await page.waitForSelector('[data-pup="pa"]');
      const moves = await page.$$eval(
          '[data-pup], [data-pdown]', (bs) => bs.map((b) => [b.disabled, b.title]));
      assert.ok(
          moves.every(([off, t]) => off && t === 'Sort by # to reorder'), JSON.stringify(moves));
      // "#" sorts descending first, then ascending: the plan's own order.
      for (let i = 0; i < 2; i++) await page.click('[data-ktable="pl-items"] [data-ksort="n"]');
      await page.waitForSelector('[data-pdown="pb"]:not([disabled])');

      // The item dialog: a changed title is the user's own from now on.
      await page.click('tr[data-pitem="pa"] td:nth-child(3)');
      const dlg = page.locator('.kdlg', {hasText: 'Action Plan Item'});
      await dlg.waitFor();
      assert.match(await dlg.textContent(), /Form Field Without a Label \(AC-002\)/);
      await dlg.locator('#pl-title').fill('Label every form field');
      await dlg.locator('#pl-note').fill('Checkout first');
      await dlg.locator('#pl-save').click();
      items = await lastPut(page, 2);
      const pa = items.find((i) => i.id === 'pa');
      assert.equal(pa.title, 'Label every form field');
      assert.equal(pa.own, true);
      assert.equal(pa.note, 'Checkout first');

      // Removing, then Undo, puts the item back where it was.
      await page.click('tr[data-pitem="pb"] .kmore');
      await page.click('#kmenu button:has-text("Remove")');
      items = await lastPut(page, 3);
      assert.deepEqual(items.map((i) => i.id), ['pa', 'pc']);
      await page.click('#toast button:has-text("Undo")');
      items = await lastPut(page, 4);
      assert.deepEqual(items.map((i) => i.id), ['pb', 'pa', 'pc']);

      await page.click('[data-pcsv]');
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'store' && c.args.cmd === 'csvfile'));
      const [csv] = await storeCalls(page, 'csvfile', 'put');
      assert.equal(csv.args.arg, `action-plan-${host}`);
      const lines = csv.args.input.trim().split(/\r?\n/);
      assert.equal(lines[0], 'Order,Action,Rationale,Owner,Status,Note,Check,Resolved');
      assert.equal(
          lines[1],
          '1,Rewrite the delivery page,Customers ask about it,Ana,In Progress,After the sale,,');
      assert.equal(lines[3], '3,Resolve: Duplicate Title,"4 URLs, Review",,Done,,DU-001,');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('Ask an Analyst opens a mail with the crawl\'s key numbers', {skip}, async () => {
  const {fx, host} = fixture();
  const {page, problems} = await openOn(fx, 'analysis');
  await page.evaluate(() => window.ZeltoUpdate.check());
  await page.waitForFunction(() => window.ZeltoUpdate.links().analyst);
  await page.click('[data-qask]');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'openUrl'));
  const url = await page.evaluate(
      () => window.__ZELTO__.calls.find((c) => c.command === 'openUrl').args.url);
  const [to, query] = url.replace(/^mailto:/, '').split('?');
  const q = new URLSearchParams(query);
  assert.equal(to, 'analysts@zelto.example');
  assert.equal(q.get('subject'), `Zelto Quoril analysis: ${host}`);
  const body = q.get('body').split('\n');
  assert.equal(body[0], `Site: ${host}`);
  assert.match(
      body[1],
      /^Crawl: .+, 92 HTML pages, \d+ checks? with Must Fix flags, \d+ checks? with Review flags$/);
  assert.deepEqual(body.slice(2, 9), [
    '', 'What I would like the analysis to answer:', '', '',
    'Who it is for (client, team, board):', '', ''
  ]);
  assert.equal(body[9], '---');
  assert.match(
      body[10],
      /^Sent from Zelto SEO Platform .*\. Attach the Branded report \(Export\) if you can\.$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the calendar strip opens the lists of schedules, crawls and runs left', {skip}, async () => {
  const now = Math.floor(Date.now() / 1000);
  const schedules = [
    {
      id: 's1',
      host: '127.0.0.1_8000',
      kind: 'crawl',
      every: 'daily',
      time: '23:59',
      on: true,
      next: now + 3600,
      last: {at: now - 86400, ok: false, error: 'the site answered 503'}
    },
    {
      id: 's2',
      host: '127.0.0.1_8000',
      kind: 'cwv',
      every: 'weekly',
      day: 0,
      time: '06:00',
      on: false
    },
  ];
  const {fx} = fixture({schedules});
  const {page, problems} = await openOn(fx, 'calendar');
  await page.waitForSelector('#studio .kstrip [data-go="cal-list-schedules"]');
  const rows = [
    ['cal-list-schedules', 'Schedules of This Property', 'calsch', 2],
    ['cal-list-crawls', 'Crawls in', 'calcrawls', null],
    ['cal-list-runs', 'Scheduled Runs Left in', 'calruns', null],
  ];
  for (const [go, title, table] of rows) {
    await page.click(`#studio .kstrip [data-go="${go}"]`);
    const dlg = page.locator('.kdlg', {hasText: title});
    await dlg.waitFor();
    const text = await dlg.textContent();
    if (table === 'calsch') {
      assert.match(text, /Failed/);
      assert.match(text, /Disabled/);
      assert.equal(await dlg.locator('tbody tr[data-callist]').count(), 2);
    } else {
      assert.ok(
          (await dlg.locator(`[data-ktable="${table}"]`).count()) || /None in /.test(text), text);
    }
    await shoot(page, `calendar-${table}`);
    await dlg.locator('button:has-text("Close")').click();
  }
  // A row opens the schedule in its editor.
  await page.click('#studio .kstrip [data-go="cal-list-schedules"]');
  await page.click('.kdlg tbody tr[data-callist="s2"] td:first-child');
  await page.waitForFunction(() => /Edit Schedule of/.test(document.body.textContent));
  assert.deepEqual(problems, []);
  await page.close();
});
