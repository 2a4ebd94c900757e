// A crawl's lines read by kit/crawl-lines.js the same whatever pieces the
// engine's response arrives in: cut in two at every byte (inside a line,
// at its end, inside a character of two, three or four bytes) and one byte
// a read. A reader that drops the part of a line the previous read left
// over, or decodes a character cut between two reads as two, reads another
// crawl (or no JSON at all) from one of these cuts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const KEYS = [
  'url',
  'status',
  'content_type',
  'size',
  'ms',
  'depth',
  'kind',
  'inlinks',
  'unique_inlinks',
  'inlinks_body',
  'inlinks_nav',
  'outlinks',
  'external_outlinks',
  'title',
  'description',
  'h1',
  'canonical',
  'robots',
  'redirect_to',
  'render_need',
  'group'
];

function row(url, title, description, h1, group) {
  return [
    url,    200,   'text/html; charset=utf-8',
    1234,   56,    1,
    'html', 3,     2,
    2,      1,     5,
    1,      title, description,
    h1,     url,   'index, follow',
    null,   'no',  group
  ];
}

// The lines as the engine writes them: titles of one, two, three and four
// bytes a character, so that some cut falls inside each kind.
const LINES = [
  {keys: KEYS, counts: {findings: 3}},
  {
    pages: [
      row('https://a.test/', 'Home', 'plain text', 'Welcome', null),
      row('https://a.test/caf%C3%A9', 'Café crème', 'Ça coûte €5', 'Überblick', 'Blog'),
      row('https://a.test/ja', '日本語のページ', '説明文です', '見出し', 'Blog'),
      row('https://a.test/e', 'Rockets 🚀🚀', 'emoji 😀 text', '𝄞 music', null),
    ]
  },
  {
    findings: {
      check: 'ON-001',
      at: [0, 2],
      evidence: ['missing', 'кириллица'],
      severity: [0, 0],
      severities: ['fail']
    }
  },
  {
    findings: {
      check: 'IN-001',
      at: ['https://a.test/gone'],
      evidence: ['404 — 見つかりません'],
      severities: ['review']
    }
  },
  {rest: {run: 'a.test-1', site: 'https://a.test/', note: 'naïve — ✓'}},
  {end: true},
];
const BYTES = new TextEncoder().encode(LINES.map((l) => JSON.stringify(l)).join('\n') + '\n');

// A response whose body gives `pieces` one read each.
function responseOf(pieces) {
  let i = 0;
  return {
    body: {
      getReader: () => ({
        read: async () => (i < pieces.length ? {done: false, value: pieces[i++]} : {done: true}),
      }),
    },
  };
}

const {K} = loadWindow(KIT, {TextDecoder, TextEncoder});

// The crawl read from these pieces, as plain data.
async function readOf(pieces) {
  const crawl = await K.crawlFromLines(responseOf(pieces));
  return JSON.parse(
      JSON.stringify({pages: crawl.pages, findings: [...crawl.findings], rest: crawl}));
}

test('the lines read in one piece give the crawl they hold', async () => {
  const crawl = await readOf([BYTES]);
  assert.deepEqual(
      crawl.pages.map((p) => p.title), ['Home', 'Café crème', '日本語のページ', 'Rockets 🚀🚀']);
  assert.deepEqual(crawl.findings.map((f) => [f.check_id, f.url, f.evidence]), [
    ['ON-001', 'https://a.test/', 'missing'],
    ['ON-001', 'https://a.test/ja', 'кириллица'],
    ['IN-001', 'https://a.test/gone', '404 — 見つかりません'],
  ]);
  assert.equal(crawl.rest.note, 'naïve — ✓');
});

test('the lines cut in two at every byte read as the whole', async () => {
  const whole = await readOf([BYTES]);
  const differing = [];
  for (let at = 1; at < BYTES.length; at++) {
    let read;
    try {
      read = await readOf([BYTES.subarray(0, at), BYTES.subarray(at)]);
    } catch (e) {
      differing.push(`${at}: ${e}`);
      continue;
    }
    try {
      assert.deepEqual(read, whole);
    } catch (e) {
      differing.push(`${at}: another crawl`);
    }
  }
  assert.deepEqual(differing, [], 'the cuts at these bytes read otherwise than the whole');
});

test('the lines one byte a read read as the whole', async () => {
  const pieces = [];
  for (let at = 0; at < BYTES.length; at++) pieces.push(BYTES.subarray(at, at + 1));
  assert.deepEqual(await readOf(pieces), await readOf([BYTES]));
});

// The engine host ended before its last line (the system stops it when
// memory runs out): every read that stops short of the end line, inside a
// line or at its end, is refused with the reader's own sentence, never
// the parser's ("JSON Parse error: Expected ']'") nor a crawl read in part.
test('the lines stopped before their end are refused in words at every byte', async () => {
  const said = new Set();
  const end = BYTES.length - `${JSON.stringify({end: true})}\n`.length;
  for (let at = 1; at < end; at++) {
    try {
      await readOf([BYTES.subarray(0, at)]);
      said.add(`${at}: read as a crawl`);
    } catch (e) {
      said.add(typeof e === 'string' ? e : `${e.name}: ${e.message}`);
    }
  }
  assert.deepEqual([...said], ['the engine stopped before the whole crawl was read']);
});

// A streamed store word's answer cut short, or empty, is refused in words.
test('a store answer cut short is refused in words', () => {
  const whole = JSON.stringify({scores: {'https://a.test/': 1.5}});
  for (const text of ['', whole.slice(0, 10), `${whole}\n${whole}`]) {
    assert.throws(
        () => K.answerOfBody(text),
        (e) => e ===
            'the engine stopped before its whole answer was read; Try Again asks it once more',
        JSON.stringify(text));
  }
  assert.equal(JSON.stringify(K.answerOfBody(`${whole}\n`)), whole);
  assert.throws(() => K.answerOfBody('{"error": "no such crawl"}'), (e) => e === 'no such crawl');
});
