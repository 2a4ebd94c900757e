// Home's rules that draw nothing: filtering by search, portfolio and the
// not-finished mode; the sort orders with pinned properties first; families
// of a property and its competitors (an owner comes along with a competitor
// that matches); flags per URL and the competitor bars; the strip's counts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const HOUR = 3600;
const T0 = 1797500000;

function crawl(run, o) {
  return Object.assign(
      {
        run,
        kind: 'crawl',
        state: 'done',
        started_at: T0,
        urls: 100,
        findings: 50,
        checks: 10,
        html200: 80
      },
      o || {});
}

const SITES = [
  {host: 'shop.test', crawls: [crawl('s2', {started_at: T0 + 5 * HOUR, urls: 300, findings: 90})]},
  {host: 'rival.test', crawls: [crawl('r1', {started_at: T0 + 9 * HOUR, urls: 50, findings: 100})]},
  {
    host: 'blog.test',
    crawls: [crawl('b1', {started_at: T0 + 1 * HOUR, state: 'stopped', left: 4})]
  },
  {
    host: 'www.alpha.test',
    crawls: [crawl('a1', {started_at: T0 + 2 * HOUR, state: 'blocked', urls: 1})]
  },
];

const RECORD = {
  folders: [
    {id: 'acme', name: 'Acme', sites: ['shop.test']},
    {id: 'acme-b', name: 'Blogs', parent: 'acme', sites: ['blog.test']},
    {id: 'solo', name: 'Solo', sites: ['alpha.test']},
  ],
  pinned: ['blog.test'],
  order: ['alpha.test', 'shop.test'],
  competitors: {'shop.test': ['rival.test', 'never.test']},
};

function load(record) {
  const engine = {projects: async () => record || RECORD, notYet: () => null};
  const win = loadWindow(
      [
        ...KIT, 'property/sites.js', 'property/site-cells.js', 'home/home-view.js',
        'home/home-live.js', 'home/home-cards.js'
      ],
      {App: {sites: SITES, lives: []}, engine});
  return win.ZeltoSites.loadProjects().then(() => win);
}

const hosts = (list) => Array.from(list, (s) => s.host);
const plain = (x) => JSON.parse(JSON.stringify(x));

test(
    'the filter keeps by search text, portfolio (with its sub-portfolios) and the not-finished mode',
    async () => {
      const {ZeltoHome: H} = await load();
      const cases = [
        [{q: 'RIVAL '}, false, ['rival.test']],
        [{q: 'acme'}, false, ['shop.test', 'blog.test']],
        [{q: 'blogs'}, false, ['blog.test']],
        [{folder: 'acme'}, false, ['shop.test', 'blog.test']],
        [{folder: 'acme-b'}, false, ['blog.test']],
        [{folder: '-'}, false, ['rival.test']],
        [{}, true, ['blog.test', 'www.alpha.test']],
        [{q: 'alpha', folder: 'acme'}, false, []],
      ];
      for (const [filter, notFinished, want] of cases)
        assert.deepEqual(
            hosts(H.filterSites(SITES, filter, notFinished)), want, JSON.stringify(filter));
    });

test('sorting puts pinned properties first, then the chosen order', async () => {
  const {ZeltoHome: H} = await load();
  const cases = [
    ['recent', ['blog.test', 'rival.test', 'shop.test', 'www.alpha.test']],
    ['name', ['blog.test', 'www.alpha.test', 'rival.test', 'shop.test']],
    ['flags', ['blog.test', 'rival.test', 'shop.test', 'www.alpha.test']],
    ['urls', ['blog.test', 'shop.test', 'rival.test', 'www.alpha.test']],
    ['mine', ['blog.test', 'www.alpha.test', 'shop.test', 'rival.test']],
    ['org', ['blog.test', 'shop.test', 'www.alpha.test', 'rival.test']],
    ['nonsense', ['blog.test', 'rival.test', 'shop.test', 'www.alpha.test']],
  ];
  for (const [sort, want] of cases) assert.deepEqual(hosts(H.sortSites(SITES, sort)), want, sort);
});

test(
    'a competitor joins its owner\'s family, and brings the owner when only it matches',
    async () => {
      const {ZeltoHome: H} = await load();
      const sorted = H.sortSites(SITES, 'recent');
      const all = H.familiesOf(sorted, sorted);
      assert.deepEqual(
          plain(all.map((f) => [f.main.host, hosts(f.comps)])),
          [['blog.test', []], ['shop.test', ['rival.test']], ['www.alpha.test', []]]);
      const onlyRival = H.familiesOf(sorted, H.filterSites(sorted, {q: 'rival'}));
      assert.deepEqual(
          onlyRival.map((f) => [f.main.host, hosts(f.comps)]), [['shop.test', ['rival.test']]]);
    });

test('owners that list each other never loop', async () => {
  const {ZeltoHome: H} =
      await load({competitors: {'shop.test': ['rival.test'], 'rival.test': ['shop.test']}});
  const fams = H.familiesOf(SITES, SITES);
  assert.equal(fams.length > 0, true);
  const members = fams.flatMap((f) => [f.main.host, ...hosts(f.comps)]);
  assert.equal(new Set(members).size, members.length, 'a host shows once');
});

test('flags per URL, its comparison with the main, and the bar widths', async () => {
  const {ZeltoHome: H} = await load();
  assert.equal(H.flagsPerUrl(SITES[0]), 0.3);
  assert.equal(H.flagsPerUrl(SITES[3]), null, 'a blocked crawl ran no checks');
  assert.equal(H.flagsPerUrl({host: 'x', crawls: [crawl('x', {urls: 0})]}), null);
  const classes =
      [[2, 1, 'better'], [1.1, 1, 'same'], [0.5, 1, 'worse'], [null, 1, 'same'], [1, null, 'same']];
  for (const [comp, main, want] of classes)
    assert.equal(H.perUrlClass(comp, main), want, `${comp} vs ${main}`);
  const widths = [[0, 10, 2], [5, 10, 50], [10, 10, 100], [null, 10, 0], [-1, 10, 0], [3, 0, 100]];
  for (const [v, max, want] of widths) assert.equal(H.barWidth(v, max), want, `${v} of ${max}`);
});

test(
    'the strip counts main properties, competitors, portfolios, crawls and the unfinished',
    async () => {
      const {ZeltoHome: H} = await load();
      const items = H.stripItems(SITES);
      const by = Object.fromEntries(items.map((i) => [i.l, i]));
      assert.equal(by.Properties.v, 3);
      assert.equal(by.Competitor.v, 1);
      assert.equal(by.Portfolios.v, 3);
      assert.equal(by.Crawls.v, 4);
      assert.equal(by['Active Schedules'].v, 'Reading');
      assert.equal(by['Crawls Not Finished'].v, 2);
      assert.equal(by['Crawls Not Finished'].title, 'blog.test: Stopped\nalpha.test: Blocked');
    });

test('the Next Crawl cell names a site with a port by its address', async () => {
  const {ZeltoHome: H} = await load();
  const next = Date.now() / 1000 + 3600;
  const s = (id, host, at) => ({id, host, kind: 'crawl', every: 'daily', on: true, next: at});
  const cases = [
    ['127.0.0.1_41811', '127.0.0.1:41811'],
    ['shop.test', 'shop.test'],
    ['www.shop.test_8080', 'shop.test:8080'],
  ];
  for (const [host, shown] of cases) {
    H.keepSchedules({schedules: [s('a', host, next), s('b', 'later.test', next + 60)]});
    const cell = H.stripItems(SITES).find((i) => i.l === 'Next Crawl');
    assert.equal(cell.sub, shown, host);
    assert.ok(cell.title.startsWith(`${shown}: `), cell.title);
  }
});

test('one property without competitors has no Competitors cell', async () => {
  const {ZeltoHome: H} = await load({});
  const labels = plain(H.stripItems([SITES[0]]).map((i) => i.l));
  assert.deepEqual(labels, ['Property', 'Portfolios', 'Crawl', 'Active Schedules']);
});

test(
    'scheduled rows: running, starting within the hour, and waiting only while fresh and due',
    () => {
      const win = loadWindow(
          [
            ...KIT, 'property/sites.js', 'property/site-cells.js', 'home/home-view.js',
            'home/home-live.js', 'home/home-cards.js', 'home/home-sched.js'
          ],
          {App: {sites: SITES, lives: []}});
      const H = win.ZeltoHome;
      const now = T0;
      const s = (id, o) =>
          Object.assign({id, host: `${id}.test`, kind: 'crawl', every: 'daily', on: true}, o);
      const answer = {
        schedules: [
          s('run', {next: now + 60}),
          s('soon', {next: now + 3600}),
          s('late', {next: now + 3601}),
          s('off', {next: now + 60, on: false}),
          s('cwv', {next: now + 60, kind: 'cwv'}),
          s('wait',
            {next: now - 10, waiting: {why: 'slots', at: now - 180, running: 2, at_once: 2}}),
          s('stale', {next: now - 10, waiting: {why: 'slots', at: now - 181}}),
          s('ahead', {next: now + 7200, waiting: {why: 'slots', at: now}}),
        ],
        running: [{host: 'run.test', run: 'r'}, {host: 'loose.test', run: 'l'}],
      };
      const rows = plain(H.rowsOf(answer, now))
                       .map((r) => [r.kind, r.host, r.schedule ? r.schedule.id : null]);
      assert.deepEqual(rows, [
        ['running', 'run.test', 'run'],
        ['running', 'loose.test', null],
        ['soon', 'soon.test', 'soon'],
        ['waiting', 'wait.test', 'wait'],
      ]);
    });

test('postponing counts from the next time, or from now while running or past it', () => {
  const win = loadWindow(
      [
        ...KIT, 'property/sites.js', 'property/site-cells.js', 'home/home-view.js',
        'home/home-live.js', 'home/home-cards.js', 'home/home-sched.js'
      ],
      {App: {sites: [], lives: []}});
  const H = win.ZeltoHome;
  const ahead = plain(H.postponeChoices({next: T0 + 600}, false, T0));
  assert.equal(ahead.base, T0 + 600);
  assert.deepEqual(ahead.choices.map((c) => [c.label, c.at - ahead.base]), [
    ['1 Hour Later', 3600], ['3 Hours Later', 10800], ['6 Hours Later', 21600],
    ['9 Hours Later', 32400]
  ]);
  const running = plain(H.postponeChoices({next: T0 + 600}, true, T0));
  assert.deepEqual(
      [running.base, running.choices[0].label, running.choices[1].label],
      [T0, 'In 1 Hour', 'In 3 Hours']);
  assert.equal(plain(H.postponeChoices({next: T0 - 5}, false, T0)).fromNext, false);
});

test('a property\'s flags cell speaks of its latest crawl, not a newer import', async () => {
  // The engine's comparison of the pair the cell asks for: seven checks
  // newly flagged over the checks both crawls judged.
  const asked = [];
  const engine = {
    store: (cmd, action, arg) => {
      asked.push([cmd, action, arg]);
      return {
        known: true,
        new: ['A-1', 'A-2', 'A-3', 'A-4', 'A-5', 'A-6', 'A-7'],
        fixed: [],
        was: {must_fix: 100, review: 50},
      };
    },
  };
  const win = loadWindow([...KIT, 'property/sites.js', 'property/site-cells.js'], {
    App: {sites: []},
    dom: true,
    engine,
  });
  const at = (d) => Date.UTC(2026, 11, d) / 1000;
  const site = {
    host: 'shop.test',
    crawls: [
      {run: 'i', kind: 'import', state: 'done', started_at: at(30), flagged: 1, findings: 1},
      {
        run: 'c2',
        kind: 'crawl',
        state: 'done',
        started_at: at(29),
        flagged: 157,
        findings: 432,
        checks: 491,
        html200: 92
      },
      {
        run: 'c1',
        kind: 'crawl',
        state: 'done',
        started_at: at(28),
        flagged: 150,
        findings: 400,
        checks: 491,
        html200: 90
      },
    ],
  };
  const S = win.ZeltoSites;
  const node = S.flagsHtml(site);
  // The change is drawn once the engine's comparison is known.
  await new Promise((r) => setTimeout(r, 0));
  const cell = node.textContent.replace(/\s+/g, ' ').trim();
  assert.match(cell, /157 ?checks with flags · 432 flags$/);
  assert.equal(S.comparableOf(site).run, 'c1', 'the crawl before the latest is compared');
  assert.deepEqual(asked, [['issuediff', 'get', 'c2\tc1']], 'the engine compares the latest crawl');
  assert.match(cell, /^▲ 7 /, 'the change is counted against it');
});
