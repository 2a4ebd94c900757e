// A running crawl's output lines read into its live record, and the
// figures and notices the record shows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');
const {fakeBridge} = require('./support/bridge');

function page() {
  const win = loadWindow(
      [
        ...KIT, 'engine.js', 'app.js', 'crawl/derive.js', 'crawl/jobs.js', 'crawl/grids.js',
        'crawl/actions.js', 'crawl/new-crawl.js', 'crawl/live.js', 'crawl/crawler-log.js',
        'crawl/controls.js'
      ],
      {__ZELTO__: fakeBridge({})});
  const record = (fields) =>
      win.ZeltoControls.newRecord(Object.assign({url: 'https://www.shop.test/'}, fields));
  return {win, record};
}
const plain = (v) => JSON.parse(JSON.stringify(v));

test('lines fill the record', async (t) => {
  const cases = [
    [
      'a 404 row with empty time and size',
      ['@URL\t404\ttext/html\t\t\t2\thttps://shop.test/x\t\t\t'], (r) => plain(r.rows[0]), {
        url: 'https://shop.test/x',
        status: 404,
        content_type: 'text/html',
        ms: null,
        size: null,
        depth: 2,
        title: '',
        chg: '',
        render_need: '',
        sm: false
      }
    ],
    [
      'a page the crawler found only in the XML sitemaps, and one a link reached',
      [
        '@URL\t200\ttext/html\t5\t10\t1\thttps://a/only\tA\t\t\tsitemap',
        '@URL\t200\ttext/html\t5\t10\t1\thttps://a/linked\tB\t\t\t'
      ],
      (r) => plain(r.rows.map((row) => row.sm)), [true, false]
    ],
    [
      'a status that is a word stays a word', ['@URL\ttimeout\t\t\t\t1\thttps://shop.test/y\t\t\t'],
      (r) => r.rows[0].status, 'timeout'
    ],
    [
      'a deeper HTML row raises the depth; other types do not',
      [
        '@URL\t200\ttext/html\t5\t10\t3\thttps://a/\tA\t\t',
        '@URL\t200\timage/png\t5\t10\t7\thttps://a/i.png\t\t\t'
      ],
      (r) => r.maxDepth, 3
    ],
    [
      'the queue line with sitemap counts', ['@Q\t5\t10\t20\t4\t8\t1\t2\t3\t6'],
      (r) => [r.fetched, r.queued, r.found, plain(r.kq)],
      [5, 10, 20, {pd: 4, pq: 8, rd: 1, rq: 2, sd: 3, sq: 6}]
    ],
    [
      'the run line names the run', ['@RUN shop.test-20261217-1'], (r) => [r.run, r.ready],
      ['shop.test-20261217-1', true]
    ],
    [
      'STEP 1 of 4 changes only the step count', ['STEP 1/4 Crawling'],
      (r) => [r.steps, r.phase, r.step], [4, 'Crawling', undefined]
    ],
    ['STEP 2 of 4 is rendering', ['STEP 2/4 Rendering'], (r) => r.phase, 'Rendering'],
    ['STEP 4 of 4 is tickets', ['STEP 4/4 Tickets'], (r) => r.phase, 'Tickets'],
    ['STEP 2 of 3 is checks', ['STEP 2/3 Checks'], (r) => r.phase, 'Checks'],
    [
      'a sitemaps phase keeps crawling and says its text', ['@PHASE\tSitemaps\tReading 3 sitemaps'],
      (r) => [r.phase, r.lastSaid], ['Crawling', 'Reading 3 sitemaps']
    ],
    ['offline 30 then online again', ['@OFFLINE\t30', '@OFFLINE\t-1'], (r) => r.offline, null],
    [
      'a wait caps at 120 seconds', ['@WAIT\t429\t300\t2\t6'],
      (r) => [r.wait.status, r.wait.secs, r.wait.n, r.wait.of], [429, 120, 2, 6]
    ],
    [
      'a check line that is not JSON is ignored', ['@CHK\t{"st":"prep"}', '@CHK\t{broken'],
      (r) => plain(r.chk), {st: 'prep'}
    ],
    [
      'kept URLs raise the fetched count', ['@Q\t3\t1\t4', '@KEPT\t40'], (r) => [r.kept, r.fetched],
      [40, 40]
    ],
    [
      'a note is kept once', ['@NOTE\tsitemap\tNo XML Sitemap', '@NOTE\tsitemap\tNo XML Sitemap'],
      (r) => r.notes.length, 1
    ],
    [
      'a plain line is what the crawler said, cut at 160', [`  ${'x'.repeat(200)}  `],
      (r) => r.lastSaid.length, 160
    ],
    [
      'a comparison line and its absence', ['@CMP shop.test-1', '@NOCMP\t'],
      (r) => [r.cmp, r.nocmp], ['', 'other']
    ],
  ];
  for (const [name, lines, read, expected] of cases) {
    await t.test(name, () => {
      const {win, record} = page();
      const r = record({});
      for (const line of lines) win.onLine(line, r);
      assert.deepEqual(read(r), expected);
    });
  }
});

test('logs and ticks are trimmed in blocks', () => {
  const {win, record} = page();
  const r = record({});
  for (let i = 0; i < 3001; i++) win.onLine(`line ${i}`, r);
  assert.equal(r.log.length, 2001);
  for (let i = 0; i < 601; i++)
    win.onLine(`@URL\t200\ttext/html\t1\t1\t1\thttps://a/${i}\t\t\t`, r);
  assert.equal(r.ticks.length, 301);
});

test('progress numbers', () => {
  const {win, record} = page();
  const t0 = 1_000_000;
  const cases = [
    [
      'five fetched, none queued, no limit', {fetched: 5, queued: 0, t0, asked: 3},
      (n) => n.line.startsWith('5 / 5 URLs (100%)') && n.width === 100 && n.left === 0
    ],
    [
      'a limit caps what is expected', {fetched: 5, queued: 100, max: 10, t0},
      (n) => n.of === 10 && n.width === 50 && n.leftSay === 'URLs left to fetch'
    ],
    [
      // The limit counts pages: the resources fetched beside them never
      // make the count pass 100% ("32 / 20 URLs (160%)").
      'a page limit with resources fetched past it',
      {fetched: 32, queued: 12, max: 20, kq: {pd: 20, pq: 10, rd: 12, rq: 2}, t0},
      (n) => n.of === 34 && n.line.startsWith('32 / 34 URLs (94%)') && n.width <= 100
    ],
    [
      'a page limit before the kinds are counted', {fetched: 32, queued: 12, max: 20, t0},
      (n) => n.of === 32 && n.line.startsWith('32 / 32 URLs (100%)')
    ],
    [
      'nothing expected yet reads 0%', {fetched: 0, queued: 0, t0},
      (n) => /\(0%\)/.test(n.line) && n.width === 0
    ],
    [
      'checks being prepared',
      {phase: 'Checks', steps: 4, step: 3, chk: {st: 'prep', prep: [1, 4]}, t0},
      (n) => n.line.startsWith('Preparing the checks: 1 of 4 parts ready') &&
          n.width === (2 + 0.0375) / 4 * 100
    ],
    [
      'checks running', {phase: 'Checks', steps: 4, step: 3, chk: {p: [50, 100]}, t0},
      (n) => n.line.startsWith('50 of 100 URLs checked') && n.left === 50
    ],
  ];
  for (const [name, fields, ok] of cases) {
    const nums = win.liveNums(record(Object.assign({phase: 'Crawling'}, fields)), t0 + 10_000);
    assert.ok(ok(nums), `${name}: ${JSON.stringify(nums)}`);
  }
});

test('notices under the progress', () => {
  const {win, record} = page();
  const t0 = 5_000_000;
  const now = t0 + 60_000;
  const cases = [
    ['offline', {offline: {since: t0}}, 'wait', /^No internet connection/],
    [
      'a refusal with a status, twice',
      {urlAt: now - 30_000, wait: {status: 429, secs: 120, n: 2, of: 6, at: now - 20_000}}, 'wait',
      /^shop\.test blocked ZeltoBot \(status code 429\), 2 times in a row\. Next request in 100 s\. The crawl stops after 6/
    ],
    [
      'no response', {urlAt: now - 5000, wait: {status: 0, secs: 5, n: 1, of: 6, at: now - 1000}},
      'wait', /^No response from shop\.test \(timeout or network error\)\. The crawl/
    ],
    [
      'quiet for 20 s with recent lines and nothing said',
      {urlAt: now - 20_000, lineAt: now - 5_000}, 'wait',
      /slow to respond to ZeltoBot \(each request waits up to 30 s\)/
    ],
    [
      'quiet with nothing from the crawler',
      {urlAt: now - 200_000, lineAt: now - 40_000, lastSaid: 'fetching'}, 'wait',
      /^No URL fetched for 3 min: nothing from the crawler for 40 s \(last: "fetching"\)/
    ],
    ['stopping with nothing fetched', {stopping: true}, 'slow', /^Stopping: no URLs fetched/],
    [
      'pausing for later', {stopping: true, later: true, fetched: 7}, 'slow',
      /^Pausing: saving the 7 URLs/
    ],
    [
      'saved as Zelto quits, after the stop it took',
      {stopping: true, stoppedAt: 'Crawling', quitting: true, fetched: 1}, 'slow',
      /^Saving before Zelto quits: 1 URL fetched, kept for Resume\./
    ],
    [
      'a later phase after 20 s', {phase: 'Checks', phaseAt: now - 30_000, fetched: 9}, 'slow',
      /^Fetching ended with 9 URLs · Running checks · /
    ],
  ];
  for (const [name, fields, kind, text] of cases) {
    const notice =
        win.waitNotice(record(Object.assign({t0, urlAt: now - 1000, lineAt: now}, fields)), now);
    assert.ok(notice, name);
    assert.equal(notice.kind, kind, name);
    assert.match(notice.text, text, name);
  }
  assert.equal(win.waitNotice(record({t0, urlAt: now - 1000, lineAt: now}), now), null);
});

test('the current rate from the last URL ticks', () => {
  const {win, record} = page();
  const now = 9_000_000;
  const cases = [
    ['two ticks a second apart', [now - 1000, now], 'now', '1 URL/s now'],
    ['half a second apart', [now - 1500, now - 1000, now - 500], 'now', '2 URL/s now'],
    ['the last tick is old', [now - 20_000, now - 19_000], 'now', 'Waiting for the next URL'],
    ['one tick is not a rate', [now], 'now', 'Waiting for the next URL'],
  ];
  for (const [name, ticks, , expected] of cases) {
    assert.equal(win.rateSay(record({ticks}), now), expected, name);
  }
  assert.equal(win.rateSay(record({ticks: [now - 1000, now], paused: true}), now), 'Paused');
  assert.equal(
      win.speedSay(record({rps: 1, asked: 3, rateWhy: 'the server answered 429'}), now),
      'Slowed to 1 URL/s (limit 3 URL/s): status code 429');
});
