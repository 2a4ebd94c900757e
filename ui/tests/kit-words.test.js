// The kit's words and formats: counts, times, dates and clocks, crawl
// states and tones, resuming, short URLs and CSV cells.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function kit(storage, extra) { return loadWindow([...KIT], Object.assign({storage}, extra)).K; }

test('counts take the singular for exactly one', () => {
  const K = kit();
  const cases = [
    [0, 'URL', undefined, '0 URLs'],
    [1, 'URL', undefined, '1 URL'],
    [2, 'URL', undefined, '2 URLs'],
    [1500, 'URL', undefined, '1,500 URLs'],
    [1234567, 'page', undefined, '1,234,567 pages'],
    [1, 'property', 'properties', '1 property'],
    [3, 'property', 'properties', '3 properties'],
    [null, 'URL', undefined, '0 URLs'],
    ['7', 'URL', undefined, '7 URLs'],
  ];
  for (const [n, one, many, expected] of cases)
    assert.equal(K.count(n, one, many), expected, `${n} ${one}`);
  assert.equal(K.n(undefined), '0');
  assert.equal(K.n(98765.5), '98,765.5');
});

test('time ago', () => {
  const K = kit();
  const now = 1_800_000_000;
  const cases = [
    [0, 'just now'],
    [59, 'just now'],
    [60, '1 min ago'],
    [3599, '59 min ago'],
    [3600, '1 h 00 min ago'],
    [47 * 3600, '47 h 00 min ago'],
    [47 * 3600 + 5 * 60, '47 h 05 min ago'],
    [48 * 3600, '2 days ago'],
    [10 * 86400, '10 days ago'],
  ];
  for (const [ago, expected] of cases) assert.equal(K.ago(now - ago, now), expected, `${ago} s`);
});

test('timestamps: seconds below 100 billion, else milliseconds', () => {
  const K = kit();
  assert.equal(K.toDate(1_700_000_000).getTime(), 1_700_000_000_000);
  assert.equal(K.toDate(1_700_000_000_000).getTime(), 1_700_000_000_000);
  assert.equal(K.toDate('1700000000').getTime(), 1_700_000_000_000);
  assert.equal(K.toDate('2026-10-27T13:33:00Z').getTime(), Date.UTC(2026, 9, 27, 13, 33));
  assert.equal(K.toDate('not a date'), null);
  assert.equal(K.dt(null), '');
});

test('dates and clocks by preference', () => {
  // Local times, so the zone of the machine does not matter.
  const at = new Date(2024, 9, 7, 13, 5).getTime();
  const morning = new Date(2024, 9, 7, 9, 5).getTime();
  const cases = [
    ['iso with year', {'zelto-datefmt': 'iso'}, (K) => K.dayY(at), '2024-10-07'],
    ['dmy with year', {'zelto-datefmt': 'dmy'}, (K) => K.dayY(at), '07/10/2024'],
    ['mdy with year', {'zelto-datefmt': 'mdy'}, (K) => K.dayY(at), '10/07/2024'],
    ['mdy and auto clock use 12 hours', {'zelto-datefmt': 'mdy'}, (K) => K.time(at), '1:05 PM'],
    [
      'dmy and auto clock use 24 hours, two digits', {'zelto-datefmt': 'dmy'},
      (K) => K.time(morning), '09:05'
    ],
    ['iso and auto clock use 24 hours', {'zelto-datefmt': 'iso'}, (K) => K.time(at), '13:05'],
    [
      'a 12-hour clock wins over dmy', {'zelto-datefmt': 'dmy', 'zelto-clock': '12'},
      (K) => K.time(at), '1:05 pm'
    ],
    [
      'a 24-hour clock wins over mdy', {'zelto-datefmt': 'mdy', 'zelto-clock': '24'},
      (K) => K.time(morning), '09:05'
    ],
    ['auto date in English', {}, (K) => K.dayY(at), 'Oct 7, 2024'],
    [
      'auto date and clock in English', {}, (K) => K.fmtDate(at, {year: true, time: true}),
      'Oct 7, 2024, 1:05 PM'
    ],
    [
      'dt adds the year of another year', {'zelto-datefmt': 'iso'}, (K) => K.dt(at),
      '2024-10-07 13:05'
    ],
    [
      'iso weekday before the date', {'zelto-datefmt': 'iso'},
      (K) => K.fmtDate(at, {weekday: true, year: true}), 'Mon 2024-10-07'
    ],
    ['long day', {}, (K) => K.longDay(at), 'Monday, October 7, 2024'],
    ['month title', {}, (K) => K.monthTitle(at), 'October 2024'],
    [
      'clock text in 12 hours', {'zelto-clock': '12', 'zelto-datefmt': 'mdy'},
      (K) => K.clock('13:33'), '1:33 PM'
    ],
    [
      'clock text in 24 hours keeps the rest', {'zelto-clock': '24'}, (K) => K.clock('7:30 UTC'),
      '07:30 UTC'
    ],
    ['other clock text comes back unchanged', {}, (K) => K.clock('soon'), 'soon'],
    [
      'an unknown preference reads as auto', {'zelto-datefmt': 'xyz'}, (K) => K.dayY(at),
      'Oct 7, 2024'
    ],
  ];
  for (const [why, storage, fn, expected] of cases) {
    const K = kit(storage);
    assert.equal(fn(K).replace(/\u202f|\u00a0/g, ' '), expected, why);
  }
});

test('the year shows only when it is not the current one', () => {
  const K = kit({'zelto-datefmt': 'iso'});
  const thisYear = new Date(new Date().getFullYear(), 0, 15, 8, 0);
  assert.equal(K.day(thisYear.getTime()), '01-15');
  assert.equal(K.day(new Date(2001, 0, 15).getTime()), '2001-01-15');
});

test('schedules', () => {
  const K = kit({'zelto-clock': '24'});
  const cases = [
    [{every: 'daily', time: '06:00'}, 'Every day at 06:00'],
    [{every: 'weekly', time: '18:30', day: 4}, 'Every Friday at 18:30'],
    [{every: 'weekly', time: '18:30'}, 'Every Monday at 18:30'],
    [{every: 'weeks', time: '9:00', day: 2, n: 3}, 'Every 3 weeks on Wednesday at 09:00'],
    [{every: 'weeks', time: '9:00', day: 2}, 'Every 2 weeks on Wednesday at 09:00'],
    [{every: 'monthly', time: '10:15', day: 12}, 'Monthly on day 12 at 10:15'],
    [{every: 'monthly', time: '10:15'}, 'Monthly on day 1 at 10:15'],
  ];
  for (const [s, expected] of cases) assert.equal(K.every(s), expected);
  assert.equal(K.scheduleKind('gsc'), 'Google Search Console Archive');
  assert.equal(K.scheduleKind('crawl'), 'Full Site Crawl');
});

test('crawl kinds and types', () => {
  const K = kit();
  const cases = [
    [
      {kind: 'import', label: 'Screaming Frog export of shop.test'}, 'Screaming Frog Import',
      'import'
    ],
    [{kind: 'import', label: 'Something else'}, 'Import', 'import'],
    [{kind: 'watch'}, 'Monitoring', 'watch'],
    [{kind: 'sample'}, 'Sample Crawl', 'sample'],
    [{kind: 'sections'}, 'Specific Folders Crawl', 'sections'],
    [{kind: 'list'}, 'URL List', 'list'],
    [{kind: 'crawl'}, 'Full Site Crawl', 'full'],
    [{kind: 'mystery'}, 'Full Site Crawl', 'full'],
  ];
  for (const [c, type, key] of cases) {
    assert.equal(K.crawlType(c), type);
    assert.equal(K.kindKey(c.kind), key);
  }
});

test('crawl states, tones and sentences', () => {
  const cases = [
    ['complete', {state: 'done', urls: 10}, 'Complete', 'live', ''],
    ['empty', {state: 'empty'}, 'No URLs fetched', 'bad', 'No URLs fetched.'],
    [
      'blocked with a code', {state: 'blocked', blocked_status: 403}, 'Blocked', 'bad',
      'Blocked: status code 403.'
    ],
    ['blocked without a code', {state: 'blocked'}, 'Blocked', 'bad', 'Blocked.'],
    [
      'damaged', {state: 'damaged', damaged: 'The crawl database of r1 cannot be read.'}, 'Damaged',
      'bad', 'The crawl database of r1 cannot be read.'
    ],
    [
      'interrupted', {state: 'interrupted', urls: 40, left: 60}, 'Interrupted', 'warn',
      'Interrupted: 40 / 100 URLs fetched.'
    ],
    [
      'stopped with URLs left',
      {state: 'stopped', urls: 1200, left: 30, stopped_stage: 'rendering'}, 'Stopped', 'warn',
      'Stopped: 1,200 / 1,230 URLs fetched.'
    ],
    [
      'stopped during rendering with nothing left',
      {
        state: 'stopped',
        urls: 50,
        left: 0,
        stopped_stage: 'rendering',
        steps: {render: {done: 20, of: 50}}
      },
      'Crawled, Rendering Stopped',
      'part',
      'Stopped during Rendering in Chrome: all 50 URLs fetched, 20 of 50 pages rendered.',
    ],
    [
      'stopped during Lighthouse', {
        state: 'stopped',
        urls: 33,
        left: 0,
        stopped_stage: 'Lighthouse',
        lighthouse: {done: 2, of: 15}
      },
      'Crawled, Lighthouse Stopped', 'part',
      'Stopped during Lighthouse: all 33 URLs fetched, 2 of 15 pages measured.'
    ],
    [
      'stopped during Lighthouse at its URL limit, the queue past the limit left', {
        state: 'stopped',
        urls: 33,
        left: 57,
        opts: {max: 20},
        stopped_stage: 'Lighthouse',
        lighthouse: {done: 2, of: 15}
      },
      'Crawled, Lighthouse Stopped', 'part',
      'Stopped during Lighthouse: all 33 URLs fetched, 2 of 15 pages measured.'
    ],
    [
      'stopped during the log', {state: 'stopped', urls: 5, stopped_stage: 'log file'},
      'Crawled, Server Log Stopped', 'part', 'Stopped during the Server Log: all 5 URLs fetched.'
    ],
    [
      // Its command ended during the checks, once every URL was fetched.
      'stopped during the checks',
      {state: 'stopped', urls: 131, left: 0, checks_ran: false, stopped_stage: ''},
      'Crawled, Checks Stopped', 'part',
      'Stopped during the checks: all 131 URLs fetched, the checks and the tickets did not run.'
    ],
    [
      // A stop while fetching keeps its words, however its checks went.
      'stopped while fetching', {state: 'stopped', urls: 40, left: 9, checks_ran: false}, 'Stopped',
      'warn', 'Stopped: 40 / 49 URLs fetched.'
    ],
    [
      'limit', {state: 'limit', urls: 500, left: 9}, 'URL limit reached', 'warn',
      'URL limit reached at 500 URLs.'
    ],
    [
      // The limit the person set is named: it counts pages, not URLs.
      'limit set', {state: 'limit', urls: 32, left: 12, opts: {max: 20}}, 'URL limit reached',
      'warn', 'URL limit of 20 HTML pages reached: 32 / 44 URLs fetched.'
    ],
    [
      // Aborted during its checks: the run list says done, checks not run.
      'checks aborted', {state: 'done', kind: 'crawl', urls: 124, checks_ran: false},
      'Checks Not Run', 'warn', 'The checks did not run on this crawl: 124 URLs fetched.'
    ],
    [
      // An import holds no checks of its own to have run.
      'an import', {state: 'done', kind: 'import', urls: 4, checks_ran: false}, 'Complete', 'live',
      ''
    ],
    [
      'saving', {state: 'stopped', saving: true, urls: 3}, 'Saving', 'warn',
      'Saving what it fetched: Resume once it is saved.'
    ],
  ];
  const K = kit();
  for (const [why, c, state, tone, say] of cases) {
    assert.equal(K.crawlState(c), state, why);
    assert.equal(K.crawlTone(c), tone, why);
    assert.equal(K.crawlSay(c), say, why);
  }
  const aborted = {state: 'done', kind: 'crawl', urls: 124, checks_ran: false, started_at: 1};
  assert.equal(K.notRun(aborted), 'Not run: the checks did not run on this crawl');
  // Cut off before its checks ran, or once they had run (killed in its
  // Tickets step): only the first has no flags to show.
  const cut = {state: 'interrupted', kind: 'crawl', urls: 63, findings: 60859, checks: 480};
  assert.equal(K.notRun({...cut, checks_ran: false}), 'Not run: the crawl was interrupted');
  assert.equal(K.notRun({...cut, checks_ran: true}), '');
  assert.equal(K.flags({...cut, checks_ran: true}), '60,859');
  assert.match(K.crawlOption(aborted), / · Checks Not Run$/);
});

// The crawl a site's screens read is its newest whole one: a newer crawl
// its URL limit ended, or one whose checks did not run, is passed over.
// The translator replaces whole texts: a stopped crawl's state word is one
// text of the English list for every stage, not a stage name put into a
// sentence, which would stay in English inside a translated one.
test('the state word of a crawl stopped after its fetching is a whole text', () => {
  const K = kit();
  const sources = new Set(require('../i18n/lang/en.json'));
  for (const stage of Object.keys(K.STAGE_NAME)) {
    const word = K.crawlState({state: 'stopped', urls: 5, left: 0, stopped_stage: stage});
    assert.match(word, /^Crawled, .+ Stopped$/, stage);
    assert.ok(sources.has(word), `"${word}" is a text of its own in en.json`);
  }
});

// So too what the crawl's end says and what Resume does, by stage: each a
// text of its own that the German table words whole.
test('what a crawl stopped after its fetching says is a whole text in every stage', () => {
  const K = kit();
  const sources = new Set(require('../i18n/lang/en.json'));
  const german = require('../i18n/lang/de.json');
  for (const stage of Object.keys(K.STAGE_NAME)) {
    const said = K.crawlSay({state: 'stopped', urls: 5, left: 0, stopped_stage: stage});
    const texts = [said.replace(/\b5\b/, '{1}'), K.RESUME_AT[stage], K.CHECKS_RAN_RESUME_AT[stage]];
    for (const text of texts) {
      assert.ok(sources.has(text), `${stage}: "${text}" is a text of its own in en.json`);
      assert.ok(german[text], `${stage}: "${text}" has its German words`);
    }
  }
});

test('the latest crawl of a site is its newest whole one', () => {
  const K = kit();
  const crawl = (run, extra) => Object.assign({run, kind: 'crawl', state: 'done'}, extra);
  const cases = [
    [
      'a newer crawl its limit ended',
      [crawl('cut', {state: 'limit', whole: false}), crawl('whole', {whole: true})], 'whole'
    ],
    [
      'a newer crawl without checks (an entry without whole)',
      [crawl('unchecked', {checks_ran: false}), crawl('whole', {checks_ran: true})], 'whole'
    ],
    ['only a cut crawl', [crawl('cut', {state: 'limit', whole: false})], 'cut'],
  ];
  for (const [why, crawls, run] of cases) assert.equal(K.latestCrawl({crawls}).run, run, why);
  assert.equal(K.wholeCrawl(crawl('s', {stopped: true, whole: true})), false, 'a stopped copy');
});

test('a crawl is compared with the crawl its run list entry names', () => {
  const K = kit();
  const crawl = (run, at, extra) =>
      Object.assign({run, kind: 'crawl', state: 'done', whole: true, started_at: at}, extra);
  // The engine's list: the newest sample names the first sample, past a
  // whole crawl of the site and a sample whose rendering gave up.
  const listed = [
    crawl('sample-2', 40, {kind: 'sample', whole: false, compared_with: 'sample-1'}),
    crawl('gave-up', 30, {kind: 'sample', whole: false, compared_with: 'sample-1'}),
    crawl('sample-1', 20, {kind: 'sample', whole: false, compared_with: null}),
    crawl('first', 10, {compared_with: null}),
  ];
  const cases = [
    ['the entry names its base', {run: 'sample-2', started_at: 40}, listed, 'sample-1'],
    ['the entry names none', {run: 'sample-1', started_at: 20}, listed, null],
    ['the base named is not listed', {run: 'gave-up'}, listed.slice(0, 2), null],
    // A live crawl not listed yet, and entries of an older engine: the
    // newest earlier whole crawl.
    ['a crawl not listed', {run: 'live', started_at: 50}, listed, 'first'],
    [
      'entries that do not say', {run: 'b', started_at: 30},
      [crawl('b', 30), crawl('cut', 20, {state: 'limit', whole: false}), crawl('a', 10)], 'a'
    ],
  ];
  for (const [why, c, crawls, run] of cases) {
    const got = K.comparedCrawl(c, crawls);
    assert.equal(got ? got.run : null, run, why);
  }
});

test('the Overview says what kind of crawl its changes are set against', () => {
  const K = kit();
  const cases = [
    [{kind: 'crawl'}, 'vs. the previous complete crawl'],
    [{kind: 'sample'}, 'vs. the previous sample crawl'],
    [{kind: 'list'}, 'vs. the previous list crawl'],
    [{kind: 'import'}, 'vs. the previous import'],
    [{}, 'vs. the previous complete crawl'],
    [null, 'vs. the previous complete crawl'],
  ];
  for (const [base, said] of cases) assert.equal(K.comparedSay(base), said, JSON.stringify(base));
});

test('live crawls read their live state', () => {
  const App = {
    lives: [{run: 'r1', paused: true}, {run: 'r2'}, {run: 'r3', ended: true}],
    live: null
  };
  const K = kit({}, {App});
  assert.equal(K.crawlState({run: 'r1', state: 'running'}), 'Paused');
  assert.equal(K.crawlTone({run: 'r1', state: 'running'}), 'warn');
  assert.equal(K.crawlState({run: 'r2', state: 'done'}), 'In Progress');
  assert.equal(K.crawlTone({run: 'r2', state: 'done'}), 'live');
  assert.equal(K.crawlState({run: 'r3', state: 'stopped'}), 'Stopped');
  assert.equal(
      K.notRun({run: 'r1', state: 'running'}), 'Paused: the checks run when the crawl ends');
  assert.equal(K.resumable({run: 'r2', state: 'interrupted'}), false);
});

// Resume Saved Crawls never starts two crawls of one site: the newest
// saved crawl of each site goes, none of a site crawled now.
test('the saved crawls resumed now are one of each site not crawled now', () => {
  const K = kit();
  const saved = [
    {run: 'a-old', host: 'shop.test', started_at: 1},
    {run: 'b', host: 'blog.test', started_at: 2},
    {run: 'a-new', host: 'www.shop.test', started_at: 3},
    {run: 'c', host: 'news.test', started_at: 4},
  ];
  const runs = (list) => list.map((c) => c.run);
  const free = K.resumableNow(saved, []);
  assert.deepEqual(runs(free.now), ['b', 'a-new', 'c']);
  assert.deepEqual(runs(free.waiting), ['a-old']);
  const busy = K.resumableNow(saved, ['https://news.test/']);
  assert.deepEqual(runs(busy.now), ['b', 'a-new']);
  assert.deepEqual(runs(busy.waiting), ['a-old', 'c']);
});

test('resuming', () => {
  const K = kit();
  const cases = [
    [
      'stopped during rendering, nothing left',
      {state: 'stopped', left: 0, stopped_stage: 'rendering', render: {done: 2, of: 9}}, true,
      'Resume',
      'Resume renders the other 7 pages in Chrome, then runs the steps left and the checks.'
    ],
    [
      'stopped with URLs left', {state: 'stopped', left: 12, stopped_stage: 'rendering'}, true,
      'Resume',
      'Resume fetches the 12 URLs left in its queue, then runs the steps after the crawl and the checks.'
    ],
    [
      'stopped during Lighthouse at its URL limit',
      {state: 'stopped', urls: 33, left: 57, opts: {max: 20}, stopped_stage: 'Lighthouse'}, true,
      'Resume', 'Resume runs the steps the crawl did not finish, then the checks.'
    ],
    [
      'plain stop with nothing left', {state: 'stopped', left: 0}, false, 'Resume',
      'Resume runs the steps the crawl did not finish, then the checks.'
    ],
    [
      'interrupted', {state: 'interrupted', left: 3}, true, 'Resume',
      'Resume fetches the 3 URLs left in its queue, then runs the steps after the crawl and the checks.'
    ],
    [
      'past the limit', {state: 'limit', left: 100}, true, 'Continue Past the Limit…',
      'Resume fetches the 100 URLs left in its queue, then runs the steps after the crawl and the checks.'
    ],
    [
      'done with a stuck rendering step', {
        state: 'done',
        left: 0,
        stalled: [{step: 'rendering', minutes: 15}],
        render: {done: 1, of: 4}
      },
      true, 'Resume', 'Resume renders the other 3 pages in Chrome, then runs the checks again.'
    ],
    [
      'done with a stuck Lighthouse step',
      {state: 'done', stalled: [{step: 'Lighthouse', minutes: 15}]}, true, 'Resume',
      'Resume runs the stuck step again, then the checks.'
    ],
    [
      'an import is never resumable', {kind: 'import', state: 'interrupted', left: 3}, false,
      'Resume', null
    ],
    ['a complete crawl', {state: 'done'}, false, 'Resume', null],
    [
      // The kept URL limit holds: a resume fetches none of the queue and
      // goes on at the step the stop came in.
      'reached its kept limit, then stopped in a later step',
      {state: 'stopped', left: 38, urls: 10, opts: {max: 10}, stopped_stage: 'Lighthouse'}, true,
      'Resume', 'Resume runs the steps the crawl did not finish, then the checks.'
    ],
  ];
  for (const [why, c, resumable, label, say] of cases) {
    assert.equal(K.resumable(c), resumable, why);
    assert.equal(K.resumeLabel(c), label, why);
    if (say) assert.equal(K.resumeSay(c), say, why);
  }
  const sample = {kind: 'sample', state: 'done', left: 40};
  assert.equal(K.resumable(sample), false);
  assert.equal(K.sampleRest(sample), true);
  assert.equal(
      K.sampleRestSay(sample),
      'Fetches the 40 URLs this sample left out, then runs the checks again: the crawl becomes a full crawl.');
});

test('crawl dates, names and options', () => {
  const K = kit({'zelto-datefmt': 'iso', 'zelto-clock': '24'});
  const cases = [
    [{label: 'Zelto crawl of 2026-10-27'}, '2026-10-27'],
    [{label: 'Screaming Frog export of March'}, 'March'],
    [{label: 'Sitebulb Audit of Jan 5'}, 'Jan 5'],
    [{label: 'watch crawl of today'}, 'today'],
  ];
  for (const [c, expected] of cases) assert.equal(K.crawlDate(c), expected);
  const c = {
    label: 'Zelto crawl of 2026-10-27',
    kind: 'sample',
    urls: 1500,
    state: 'limit',
    host: 'shop.test'
  };
  assert.equal(K.crawlName(c), 'Crawl of 2026-10-27');
  assert.equal(
      K.crawlOption(c, true),
      'shop.test · 2026-10-27 · Sample Crawl · 1,500 URLs · URL limit reached');
  assert.equal(
      K.notRun({state: 'blocked', blocked_status: 503}), 'Not run: the crawl was blocked (503)');
  assert.equal(
      K.notRun({state: 'done', findings: 0, checks: 0}), 'Not run: no checks in this crawl');
  assert.equal(K.notRun({state: 'done', findings: 4, checks: 90}), '');
});

test('short URLs against the crawl origin', () => {
  const App = {
    data: {
      start: 'https://start.test/',
      pages: [
        {url: 'https://Shop.test/a', status: 200, content_type: 'text/html'},
        {url: 'https://shop.test/b', status: 200, content_type: 'text/html; charset=utf-8'},
        {url: 'https://other.test/', status: 200, content_type: 'text/html'},
        {url: 'https://img.test/x.png', status: 200, content_type: 'image/png'},
        {url: 'https://img.test/y.png', status: 200, content_type: 'image/png'},
        {url: 'https://img.test/z.png', status: 200, content_type: 'image/png'},
      ],
    },
  };
  const K = kit({}, {App});
  const cases = [
    ['https://shop.test', '/'],
    ['https://shop.test/', '/'],
    ['https://SHOP.test/blog/post?x=1', '/blog/post?x=1'],
    ['https://shop.test?q=1', '?q=1'],
    ['https://shop.test#top', '#top'],
    ['https://shop.test.evil/x', 'https://shop.test.evil/x'],
    ['https://other.test/a', 'https://other.test/a'],
    ['http://shop.test/a', 'http://shop.test/a'],
    ['', '/'],
  ];
  for (const [url, expected] of cases) assert.equal(K.short(url), expected, url);
  const full = loadWindow([...KIT], {storage: {'zelto-urlform': 'full'}, App}).K;
  assert.equal(full.short('https://shop.test/blog'), 'https://shop.test/blog');
});

test('CSV cells: formula guard and quoting', () => {
  const K = kit();
  const cases = [
    ['=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['=1+1', '\'=1+1'],
    ['+cmd', '\'+cmd'],
    ['@SUM(A1)', '\'@SUM(A1)'],
    ['-x', '\'-x'],
    ['-5', '-5'],
    ['-5.25', '-5.25'],
    ['+5', '+5'],
    ['-1.5e3', '-1.5e3'],
    ['-2+3+cmd|\' /C calc\'!A0', '\'-2+3+cmd|\' /C calc\'!A0'],
    ['-5 ', '\'-5 '],
    ['\t=1+1', '\'\t=1+1'],
    ['\r@SUM(A1)', '"\'\r@SUM(A1)"'],
    ['plain', 'plain'],
    ['a,b', '"a,b"'],
    ['say "hi"', '"say ""hi"""'],
    ['line\nbreak', '"line\nbreak"'],
    ['cr\rhere', '"cr\rhere"'],
    [42, '42'],
    [null, ''],
    [undefined, ''],
  ];
  for (const [cell, expected] of cases)
    assert.equal(K.csvCell(cell), expected, JSON.stringify(cell));
  assert.equal(
      K.csvText(['URL', 'Title'], [['https://a/', '=cmd|x'], ['https://b/', 'B, b']]),
      'URL,Title\nhttps://a/,\'=cmd|x\nhttps://b/,"B, b"\n');
});

test('connection tags and stamps', () => {
  const K = kit({'zelto-datefmt': 'iso', 'zelto-clock': '24'}, {dom: true});
  const tones = [
    ['Connected', 'ktag live'],
    ['Choose an Account', 'ktag warn'],
    ['Not Connected', 'ktag bad'],
    ['Not Needed', 'ktag off'],
  ];
  for (const [state, cls] of tones) {
    const tag = K.svcTag(state);
    assert.deepEqual([tag.className, tag.textContent], [cls, state], state);
  }
  assert.match(K.connStamp('gsc', 'Error').textContent, /Not seen working on this computer yet/);
  const at = new Date(2020, 4, 6, 7, 8).getTime() / 1000;
  assert.match(K.connStamp('gsc', 'Connected', at).textContent, /Verified 2020-05-06 07:08/);
  assert.match(K.connStamp('gsc', 'Connected').textContent, /Last verified 2020-05-06 07:08/);
  assert.match(K.connStamp('gsc', 'Partial').textContent, /Last worked 2020-05-06 07:08/);
  assert.equal(K.connStamp('gsc', 'Not Needed'), null);
});

test('storage failures fall back to defaults', () => {
  const broken = {
    getItem() { throw new Error('denied'); },
    setItem() { throw new Error('full'); },
    get length() { throw new Error('denied'); },
  };
  const win = loadWindow([...KIT], {localStorage: broken});
  assert.equal(win.K.perOf('t'), 25);
  assert.equal(win.K.urlForm(), 'path');
  win.K.set('zelto-x', '1');
  assert.equal(win.__zeltoUsedBefore, false);
  assert.equal(loadWindow([...KIT], {storage: {'zelto-sort:x': '{}'}}).__zeltoUsedBefore, true);
});

test('another owner\'s sentence loses only its closing full stop before the page\'s own', () => {
  const K = kit();
  const cases = [
    ['The pattern is wrong; correct the pattern.', 'The pattern is wrong; correct the pattern'],
    ['Try again later...', 'Try again later'],
    ['パターンを修正してください。', 'パターンを修正してください'],
    ['No stop at the end', 'No stop at the end'],
    ['  Spaced.  ', 'Spaced'],
    ['Version 2.5 is out', 'Version 2.5 is out'],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [text, want] of cases) assert.equal(K.clause(text), want, String(text));
});
