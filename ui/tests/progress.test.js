// In Progress and resume with changes, without a page: which crawls wait
// for a person, which scheduled crawls show as held back, the offers and
// checks of the resume options, and the changes record sent to the engine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const siteKey = (u) => String(u || '')
                           .toLowerCase()
                           .replace(/^[a-z]+:\/\//, '')
                           .replace(/[/?#].*$/, '')
                           .replace(/^www\./, '');

function progressWindow(app, engine) {
  return loadWindow(
      [...KIT, 'queue/queue.js', 'queue/queue-rows.js', 'queue/progress.js', 'crawl/resumeopts.js'],
      {
        App: Object.assign({lives: [], sites: [], queue: []}, app),
        siteKey,
        liveName: (r) => siteKey(r && r.url),
        engine,
      });
}

test('a crawl waits for a person only while its last verification is open', () => {
  const {ZeltoProgress: P} = progressWindow();
  const cases = [
    [['@HUMAN\t{"host":"a.example"}'], true],
    [['@HUMAN\t{}', 'a line', '@HUMAN-END\t{}'], false],
    [['@HUMAN-END\t{}', '@HUMAN\t{}', 'https://a.example/ 200'], true],
    [['@HUMANS are fine'], false],
    [[], false],
  ];
  for (const [log, want] of cases) assert.equal(P.waitsForPerson({log}), want, log.join(' | '));
  // Only the last 400 lines count.
  const old = ['@HUMAN\t{}'].concat(Array(400).fill('https://a.example/x 200'));
  assert.equal(P.waitsForPerson({log: old}), false);
});

test('the live crawl rows say what each crawl does', () => {
  const win = progressWindow();
  const base = {url: 'https://a.example/', log: [], phase: 'Crawling', run: 'a-run'};
  win.App.lives = [
    Object.assign({}, base, {paused: true}),
    Object.assign({}, base, {url: 'https://b.example/', stopping: true, kind: 'resume'}),
    Object.assign({}, base, {url: 'https://c.example/', log: ['@HUMAN\t{}'], sample: 5}),
  ];
  win.App.live = win.App.lives[0];
  const items = win.ZeltoProgress.items();
  assert.deepEqual(items.map((it) => [it.host, it.kind, it.tag, it.what.split(':')[0]]), [
    ['a.example', 'Crawl', 'Paused', 'Paused'],
    ['b.example', 'Resumed Crawl', 'Stopping', 'Stopping and saving what it fetched'],
    [
      'c.example', 'Sample Crawl', 'Waiting',
      'c.example shows a human verification. Solve it in the Chrome window, then the crawl continues.'
    ],
  ]);
  // The crawl on screen while several run is not the primary one.
  assert.equal(items[0].more, 'On screen now');
  assert.equal(items[0].go, false);
  // Pause and Resume With Changes only while crawling and not stopping.
  const labels = (it) => it.menu.filter(Boolean).map((m) => m.l);
  assert.ok(labels(items[0]).includes('Resume'));
  assert.ok(!labels(items[1]).includes('Pause') && !labels(items[1]).includes('Resume'));
});

test('a due scheduled crawl shows as held back only with a fresh waiting record', async () => {
  const now = Date.now() / 1000;
  const schedule = (host, waitedAgo, next) => ({
    id: host,
    host,
    kind: 'crawl',
    on: true,
    next: now + next,
    every: 'daily',
    time: '03:00',
    waiting: {why: 'slots', at: now - waitedAgo, running: 2, at_once: 2},
  });
  const answer = {
    schedules: [
      schedule('fresh.example', 30, -60),
      schedule('old.example', 181, -60),
      schedule('later.example', 30, 3600),
    ],
    running: [],
  };
  const win = progressWindow({}, {store: async (cmd) => (cmd === 'schedule' ? answer : {})});
  await win.ZeltoProgress.readSchedules();
  const held = win.ZeltoProgress.items().filter((it) => it.kind === 'Scheduled Crawl');
  assert.deepEqual(held.map((it) => [it.host, it.tag]), [['fresh.example', 'Waiting']]);
  assert.equal(
      held[0].what,
      'Waiting for a free slot: 2 crawls running, Crawls at Once is 2. It starts when one ends.');
});

test('a failed schedules answer reads as no schedules', async () => {
  const win = progressWindow({}, {
    store: async () => {
      throw 'Not available yet: the crawl schedule comes with the crawl scheduler.';
    }
  });
  await win.ZeltoProgress.readSchedules();
  assert.deepEqual(win.ZeltoProgress.items(), []);
});

test('continuing past the URL limit offers all found and twice, rounded up', () => {
  const R = progressWindow().ZeltoResumeOpts;
  assert.deepEqual(
      {...R.limitOffer(5000, 2345, 5000)}, {allFound: 8000, twice: 10000, start: 8000});
  // A limit far above what was found starts the field 1,000 above the limit.
  assert.deepEqual({...R.limitOffer(900, 50, 20000)}, {allFound: 1000, twice: 40000, start: 21000});
  const ctx = {top: 3, limit: true, counted: 5000};
  const fields = (v) => Object.assign({rps: 1, include: [], exclude: [], max: 8000}, v);
  const cases = [
    [{}, ''],
    [{max: null}, ''],
    [
      {max: 4000},
      'URL Limit: above the 5,000 HTML pages already fetched, or empty for no limit, so the crawl can go on.'
    ],
    [
      {max: 5000},
      'URL Limit: above the 5,000 HTML pages already fetched, or empty for no limit, so the crawl can go on.'
    ],
    [{rps: 3.25}, 'Speed: between 0.25 and 3 URL/s.'],
    [{rps: 0}, 'Speed: between 0.25 and 3 URL/s.'],
    [{include: ['/blog/', '(']}, 'Include: this pattern is not a valid regular expression: ('],
    [{exclude: ['[a-']}, 'Exclude: this pattern is not a valid regular expression: [a-'],
  ];
  for (const [v, want] of cases) assert.equal(R.problemOf(fields(v), ctx), want, JSON.stringify(v));
});

test('the changes record holds only what differs, in the engine\'s words', () => {
  const R = progressWindow().ZeltoResumeOpts;
  const opts = {max: 5000, include: ['/a/'], exclude: [], skip: ['pdf', 'css']};
  const same = {
    max: 5000,
    max_depth: null,
    include: ['/a/'],
    exclude: [],
    skip: ['css', 'pdf'],
    drop_params: false,
    follow_nofollow: false,
    fetch: 'http',
  };
  assert.equal(R.changesOf(same, opts, 'http'), null);
  assert.equal(R.engineChanges(null), null);
  const changed = Object.assign({}, same, {max: 9000, exclude: ['/tag/'], fetch: 'chrome'});
  assert.deepEqual(
      {...R.engineChanges(R.changesOf(changed, opts, 'http'))},
      {max: 9000, exclude: ['/tag/'], chrome: true});
  // The file kinds, URL parameters and internal nofollow go to the engine as they are.
  const scope = Object.assign({}, same, {skip: ['pdf'], drop_params: true, follow_nofollow: true});
  const plain = (v) => JSON.parse(JSON.stringify(v));
  assert.deepEqual(
      plain(R.engineChanges(R.changesOf(scope, opts, 'http'))),
      {skip: ['pdf'], drop_params: true, follow_nofollow: true});
  assert.deepEqual(
      plain(R.engineChanges(R.changesOf({...same, skip: []}, opts, 'http'))), {skip: []});
});

test(
    'the rows name a site with a port as people write it, and keep its key for the actions',
    async () => {
      const now = Date.now() / 1000;
      const sites = [
        {host: '127.0.0.1_45239', crawls: [{run: 'bg', state: 'running', started_at: now - 60}]},
        {host: 'www.shop.example', crawls: [{run: 'sv', saving: true, started_at: now - 60}]},
      ];
      const answer = {
        schedules: [{
          id: 's1',
          host: 'localhost_8000',
          kind: 'crawl',
          on: true,
          next: now + 3600,
          every: 'daily',
          time: '03:00'
        }],
        running: [],
      };
      const win =
          loadWindow([...KIT, 'queue/queue.js', 'queue/queue-rows.js', 'queue/progress.js'], {
            App: {lives: [], sites, sitesAt: Date.now(), queue: []},
            siteKey,
            liveName: (r) => siteKey(r && r.url),
            engine: {store: async (cmd) => (cmd === 'schedule' ? answer : {})},
            dom: '<div id="studio"></div>',
          });
      await win.ZeltoProgress.readSchedules();
      win.ZeltoProgress.draw();
      const doc = win.document;
      const text = (sel) => [...doc.querySelectorAll(sel)].map((n) => n.textContent.trim());
      // [the item's key, the name its row shows]
      const rows = [['127.0.0.1_45239', '127.0.0.1:45239'], ['shop.example', 'shop.example']];
      const items = win.ZeltoProgress.items();
      assert.deepEqual(items.map((it) => it.host), rows.map((r) => r[0]));
      assert.deepEqual(text('.prow:not(.pnext) .phost b'), rows.map((r) => r[1]));
      assert.deepEqual(
          [...doc.querySelectorAll('.prow:not(.pnext) .kmore')].map(
              (b) => b.getAttribute('aria-label')),
          rows.map((r) => `More for ${r[1]}`));
      assert.deepEqual(text('.pnext .phost b'), ['localhost:8000']);
      assert.match(doc.body.textContent, /localhost:8000 · /, 'the next scheduled run');
      assert.doesNotMatch(doc.body.textContent, /_45239|_8000/);
    });
