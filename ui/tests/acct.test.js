// The URL Breakdown box's logic: sentences, exclusion patterns, news, the
// choice record, and the box drawn from a recorded "@ACCT" stream.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {KIT, loadWindow} = require('./support/window');

const STREAM = fs.readFileSync(path.join(__dirname, 'fixtures', 'acct-stream.txt'), 'utf8')
                   .split('\n')
                   .filter(Boolean);

function load(extra) {
  return loadWindow([...KIT, 'crawl/acct.js'], Object.assign({URL, dom: true}, extra));
}

// The box of a state as markup, for the tests to read.
const drawn = (Z, ...args) => Z.box(...args).outerHTML;

// Values made inside the page's window compare by their JSON.
const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));
const row = (b, more) => Object.assign(
    {
      b,
      n: 10,
      got: 0,
      q: 0,
      new: 0,
      subs: [],
      more: 0,
      src: [],
      pages: 1,
      ex: [],
      out: {},
      rel: null
    },
    more);

test('say gives each kind its sentence and advice', () => {
  const {ZeltoAcct} = load();
  const cases = [
    [
      row('pages', {n: 200, subs: [['0-3', 150], ['10-19', 30], ['20+', 20]]}),
      '50 of them (25%) are 10 or more clicks from the start URL: reached only through long chains of links, hard to reach for visitors and crawlers alike.',
      ''
    ],
    [row('pages', {n: 1000, subs: [['20+', 3]]}), /^3 of them \(<1%\)/, ''],
    [
      row('pages'),
      'Page URLs with no parameter, no malformed address and no crawl trap: the site\'s own pages.',
      ''
    ],
    [
      row('params', {pages: 1}),
      /^The same page again with a parameter added: tracking, a promotion, a sort or a filter\. Each one/,
      /^They spend/
    ],
    [
      row('params', {pages: 1200}),
      /^The same pages again with a parameter added, on 1,200 pages: .* Each one is crawled as a separate URL\.$/,
      /canonical/
    ],
    [
      row('broken', {pages: 1}),
      'A link on 1 page writes its address wrong. Each one is crawled as a separate URL.', /^Typos/
    ],
    [
      row('broken', {pages: 3}),
      'Links on 3 pages write their address wrong. Each one is crawled as a separate URL.', /^Typos/
    ],
    [
      row('images', {n: 21, pages: 4}),
      'Images the pages show: about 5 per page, on 4 pages. They count in the total, but they are not pages.',
      /^Fetched after the pages\./
    ],
    [row('images', {n: 3, pages: 0}), /about 0 per page, on 0 pages/, /./],
    [
      row('docs', {rel: [1, 1]}), 'PDFs and other documents the pages link.',
      'Fetched once each, to check that they answer. 1 of them is the same 1 file reached under page folders: the pages name it with a relative path (-/media/ without its leading slash, for example), so each folder makes its own copy.'
    ],
    [
      row('media', {rel: [5, 2]}), 'Video and audio files the pages use.',
      /5 of them are the same 2 files reached under page folders: the pages name them/
    ],
    [
      row('other', {rel: [0, 0]}), /^Files with no known type/,
      'Fetched once each, to check that they answer.'
    ],
  ];
  for (const [r, text, advice] of cases) {
    const s = ZeltoAcct.say(r);
    if (text instanceof RegExp)
      assert.match(s.text, text, r.b);
    else
      assert.equal(s.text, text, r.b);
    if (advice instanceof RegExp)
      assert.match(s.advice, advice, r.b);
    else
      assert.equal(s.advice, advice, r.b);
  }
});

test('the sentences of images and files tell of off-site links from the record drawn', () => {
  const {ZeltoAcct} = load();
  drawn(ZeltoAcct, {
    acct: {
      total: 1,
      rows: [],
      offsite:
          {files: 3, images: 1, hosts: [['a.cdn', 2], ['b.cdn', 1], ['c', 1], ['d', 1], ['e', 1]]}
    }
  });
  assert.match(
      ZeltoAcct.say(row('images')).advice,
      /The pages also show 1 image from other hosts: listed, not crawled\.$/);
  assert.match(
      ZeltoAcct.say(row('files')).advice,
      /The pages also load 3 files of this kind from other hosts \(a\.cdn, b\.cdn, c, d\): listed, not crawled\.$/);
});

test('exclusion patterns and whether they cover the kind', () => {
  const {ZeltoAcct} = load();
  const nine = Array.from({length: 9}, (_, i) => [`p${i}`, 1, '']);
  const cases = [
    [
      row('params',
          {subs: [['page&sort', 5, ''], ['q', 2, ''], ['?', 1, ''], ['a.b&page', 1, '']]}),
      '(?i)[?&;](?:page|sort|q|a\\.b)=', 10
    ],
    [row('params', {subs: nine}), '(?i)[?&;](?:p0|p1|p2|p3|p4|p5|p6|p7)=', null],
    [row('params', {subs: [['q', 2, '']], more: 1}), '(?i)[?&;](?:q)=', null],
    [
      row('trap', {subs: [['session', 3], ['calendar', 2], ['odd', 1]]}),
      '(?i)[?&;](?:sid|sessid|sessionid|session_id|phpsessid|jsessionid)=|(?i)[?&](?:date|day|month|year|week|cal|calendar|start_?date|end_?date)=',
      10
    ],
    [row('broken', {subs: [['slash', 1]]}), '^https?://[^/]+/[^?#]*//', 10],
    [
      row('images', {subs: [['/wp-content/uploads/*.jpg', 4]]}),
      '^https?://[^/]+/wp-content/uploads/.*\\.jpg(?:\\?|$)', 10
    ],
    [
      row('images', {subs: [['/a/*.jpg', 4], ['/b/*.png', 1]]}),
      '^https?://[^/]+/a/.*\\.jpg(?:\\?|$)', null
    ],
    [row('files', {subs: [['css', 4], ['js', 2]]}), '\\.(?:css|js)(?:\\?|$)', null],
    [row('other', {subs: [['none', 4]]}), '', null],
  ];
  for (const [r, pattern, patQueued] of cases) {
    const c = ZeltoAcct.choice(Object.assign(r, {q: 10}));
    assert.equal(c.pattern, pattern, JSON.stringify(r.subs));
    assert.equal(c.patQueued, patQueued, JSON.stringify(r.subs));
  }
});

test('the choice record of each kind', () => {
  const {ZeltoAcct} = load();
  const cases = [
    ['params', 'page', 'params', null],
    ['broken', 'page', 'broken', null],
    ['trap', 'page', 'trap', null],
    ['images', 'images', '', 4],
    ['docs', 'pdf', '', null],
    ['files', 'other', '', null],
    ['other', 'other', '', null],
  ];
  for (const [b, kind, bucket, kindQueued] of cases) {
    const c = ZeltoAcct.choice(
        row(b, {q: 4, got: 2, n: 9, ex: ['https://e.com/x'], subs: [['s', 1, '']]}));
    assert.deepEqual(
        {
          key: c.key,
          label: c.label,
          kind: c.kind,
          bucket: c.bucket,
          queued: c.queued,
          fetched: c.fetched,
          found: c.found,
          kindQueued: c.kindQueued,
          example: c.example
        },
        {
          key: 'acct:' + b,
          label: ZeltoAcct.NAME[b],
          kind,
          bucket,
          queued: 4,
          fetched: 2,
          found: 9,
          kindQueued,
          example: 'https://e.com/x'
        });
  }
  assert.equal(
      ZeltoAcct
          .choice(row('params', {ex: ['https://e.com/a'], subs: [['q', 1, 'https://e.com/b?q=1']]}))
          .example,
      'https://e.com/b?q=1');
});

test('parameter names are written as the example writes them', () => {
  const {ZeltoAcct} = load();
  assert.equal(
      ZeltoAcct.paramNames('page&sort', 'https://e.com/?Sort=asc&page=2'), '?page= + ?Sort=');
  assert.equal(ZeltoAcct.paramNames('page&sort', 'not an address'), '?page= + ?sort=');
  assert.equal(ZeltoAcct.paramNames('a', 'https://e.com/?A=1;a=2'), '?a=');
});

test(
    'news: none for the first record, new kinds from 20 URLs, new subkinds, surges, at most four',
    () => {
      const {ZeltoAcct} = load();
      const state = {};
      const rec = (rows) =>
          '@ACCT\t' + JSON.stringify({total: rows.reduce((a, r) => a + r.n, 0), at: 1, rows});
      assert.equal(
          ZeltoAcct.line(state, rec([row('pages', {n: 5000}), row('images', {n: 900})])), true);
      assert.deepEqual(plain(state.acctNews || []), []);
      ZeltoAcct.line(
          state, rec([row('pages', {n: 5000}), row('trap', {n: 19}), row('images', {n: 900})]));
      assert.deepEqual(plain(state.acctNews || []), []);
      ZeltoAcct.line(
          state, rec([
            row('pages', {n: 5000}), row('params', {n: 20, src: [['/shop/*', 20, 3, '']]}),
            row('trap', {n: 19}), row('images', {n: 900})
          ]));
      assert.deepEqual(
          plain(state.acctNews.map((x) => x.parts)),
          [['New:', 'Parameter Variants', '·', '20 URLs', '·', 'Found on', {code: '/shop/*'}]]);
      ZeltoAcct.line(state, rec([
                       row('pages', {n: 5000}),
                       row('params', {n: 20}),
                       row('trap', {n: 40, subs: [['calendar', 25, '']]}),
                       row('images', {n: 1600, new: 700, src: [['/gallery/*', 700, 9, '']]}),
                     ]));
      assert.deepEqual(
          plain(state.acctNews.map((x) => x.key)),
          ['surge:images', 'sub:trap:calendar', 'new:params']);
      assert.deepEqual(plain(state.acctNews[0].parts), [
        'In the last minute:', '+700', 'Images', '·', '100% of the new URLs', '·', 'Mostly from',
        {code: '/gallery/*'}
      ]);
      assert.deepEqual(
          plain(state.acctNews[1].parts),
          ['New in the last minute:', 'Crawl Traps', '·', '25 URLs', '·', 'Calendar']);
      // The same key again replaces, and the list keeps four.
      ZeltoAcct.addNews(
          state,
          [{key: 'new:params', parts: ['x']}, {key: 'a', parts: ['a']}, {key: 'b', parts: ['b']}],
          Date.now());
      assert.deepEqual(
          plain(state.acctNews.map((x) => x.key)), ['b', 'a', 'new:params', 'surge:images']);
      assert.equal(state.acctNews.length, 4);
    });

test('a line that is no record is left alone, one that is broken is consumed', () => {
  const {ZeltoAcct} = load();
  const state = {acct: {total: 1, rows: []}};
  assert.equal(ZeltoAcct.line(state, '@GROW\t{}'), false);
  assert.equal(ZeltoAcct.line(state, '@ACCT {"total": 2}'), false);
  assert.equal(ZeltoAcct.line(state, '@ACCT\t{"total": '), true);
  assert.deepEqual(plain(state.acct), {total: 1, rows: []});
});

test(
    'the box from a recorded stream: every kind, the bar adding up, news kept on the state', () => {
      const {ZeltoAcct} = load();
      const state = {};
      assert.match(drawn(ZeltoAcct, state), /The first count comes within a minute\./);
      for (const l of STREAM) assert.equal(ZeltoAcct.line(state, l), true);
      const last = JSON.parse(STREAM[STREAM.length - 1].slice(6));
      assert.deepEqual(plain(state.acct), last);
      const markup = drawn(ZeltoAcct, state, Date.now());
      for (const r of last.rows) assert.ok(markup.includes(ZeltoAcct.NAME[r.b]), r.b);
      assert.ok(
          markup.includes(`${last.total.toLocaleString('en-US')} URLs · every one in one bucket`));
      const widths = [...markup.matchAll(/width:\s*([\d.]+)%/g)].map((m) => Number(m[1]));
      assert.ok(Math.abs(widths.reduce((a, w) => a + w, 0) - 100) < 0.01, String(widths));
      assert.match(markup, /Fetched so far:/);
      assert.doesNotMatch(markup, /Always Crawled[^]*data-aact="0"/);
    });

test('the box folded draws no kind lines, and an "other" kind is tagged by its size', () => {
  const folded = load({rbOpen: (key) => key !== 'acct'});
  const state = {acct: {total: 999, rows: [row('other', {n: 999})]}};
  const m = drawn(folded.ZeltoAcct, state);
  assert.match(m, /class="box vacct folded"/);
  assert.doesNotMatch(m, /class="var"/);
  const {ZeltoAcct} = load();
  assert.match(drawn(ZeltoAcct, state), /ktag plain">Expected/);
  assert.match(
      drawn(ZeltoAcct, {acct: {total: 1000, rows: [row('other', {n: 1000})]}}),
      /ktag warn">To Review/);
  assert.match(
      drawn(
          ZeltoAcct, {acct: {total: 1, rows: [row('other', {n: 1})]}, keptChoices: ['acct:other']}),
      /ktag ok">Kept/);
});

test('a queue larger than what is left draws no not-crawled part', () => {
  const {ZeltoAcct} = load();
  const m = drawn(ZeltoAcct, {
    acct: {
      total: 10,
      rows: [row('images', {n: 10, got: 4, q: 9}), row('pages', {n: 10, got: 2, q: 1})]
    }
  });
  assert.equal(
      (m.match(/class="vsk"/g) || []).length, 2);  // the pages' segment and its legend swatch
  assert.doesNotMatch(m, /not crawled<\/span>/);
});
