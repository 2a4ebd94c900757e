// Status-code marks and value tones, and the kit's code pills.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const win = loadWindow([...KIT, 'crawl/codes.js'], {dom: true});
const {K, ZeltoCodes} = win;

// The numbers a text would mark, as text.
function marked(text) {
  return Array.from(ZeltoCodes.findCodes(text), ([a, b]) => text.slice(a, b));
}

test('codes found in prose', () => {
  const cases = [
    ['the server answered 503 twice', ['503']],
    ['Forbidden (403) on every page', ['403']],
    ['Forbidden(403)', ['403']],
    ['got status 429 from the CDN', ['429']],
    ['Status code 404 and status codes 500', ['404', '500']],
    ['HTTP 301 to the new host', ['301']],
    ['it returned 200, then returns 304', ['200', '304']],
    ['Too many requests (429), Gateway timeout (504)', ['429', '504']],
    ['listening on port 8080', []],
    ['crawled in 2024', []],
    ['found 1500 URLs', []],
    ['found 404 URLs', []],
    ['status 600 is not a code', []],
    ['status 099', []],
    ['code 4045', []],
    ['zipcode 404', []],
    ['Not found 404 without parentheses', []],
    ['Blocked (403', []],
  ];
  for (const [text, expected] of cases) assert.deepEqual(marked(text), expected, text);
});

test('code pill classes', () => {
  const cases = [
    ['200', 'kc2'],
    ['301', 'kc3'],
    ['404', 'kc4'],
    ['429', 'kc429'],
    ['503', 'kc5'],
    ['5xx', 'kc5'],
    ['101', 'kc1'],
    ['0', 'kcx'],
    ['', 'kcx'],
    ['timeout', 'kcx'],
    [404, 'kc4'],
  ];
  for (const [status, cls] of cases) assert.equal(K.codeClass(status), cls, String(status));
  assert.equal(K.code('').outerHTML, '<span class="kcode kcx">–</span>');
  assert.equal(K.code('<b>').outerHTML, '<span class="kcode kcx">&lt;b&gt;</span>');
});

test('response times', () => {
  const cases = [
    [800, 'ok', 'Fast: 800 ms or less'],
    [801, 'warn', 'To watch: over 800 ms'],
    [1800, 'warn', 'To watch: over 800 ms'],
    [1801, 'bad', 'Slow: over 1,800 ms'],
  ];
  for (const [ms, tone, tip] of cases) {
    assert.equal(ZeltoCodes.msTone(ms), tone);
    const [value, unit] = ZeltoCodes.ms(ms);
    assert.equal(value.outerHTML, `<span class="ktone ${tone}" title="${tip}">${K.n(ms)}</span>`);
    assert.equal(unit, ' ms');
  }
  assert.equal(ZeltoCodes.msTone(''), '');
  assert.equal(ZeltoCodes.msTone(null), '');
});

test('lengths, depths, inlinks and counts', () => {
  const cases = [
    [ZeltoCodes.len('title', 61), 'warn', 'Over 60 characters'],
    [ZeltoCodes.len('title', 29), 'warn', 'Under 30 characters'],
    [ZeltoCodes.len('title', 30), '', null],
    [ZeltoCodes.len('description', 155), '', null],
    [ZeltoCodes.len('description', 69), 'warn', 'Under 70 characters'],
    [ZeltoCodes.len('h1', 0), 'warn', 'Under 1 characters'],
    [ZeltoCodes.len('h1', 71), 'warn', 'Over 70 characters'],
    [ZeltoCodes.len('alt', 500), '', null],
    [
      ZeltoCodes.depth(4), 'warn',
      '4 clicks from the start URL: Indexable URL Is at Crawl Depth 4 or More flags it'
    ],
    [
      ZeltoCodes.depth(3), '',
      '3 clicks from the start URL: Indexable URL Is at Crawl Depth 4 or More flags it'
    ],
    [
      ZeltoCodes.inlinks(0, {status: 200, content_type: 'text/html', depth: 2}), 'warn',
      'No internal inlink: an orphan HTML page'
    ],
    [ZeltoCodes.inlinks(0, {status: 200, content_type: 'text/html', depth: 0}), '', null],
    [ZeltoCodes.inlinks(0, {status: 404, content_type: 'text/html', depth: 2}), '', null],
    [ZeltoCodes.inlinks(0, {status: 200, content_type: 'application/pdf', depth: 2}), '', null],
    [ZeltoCodes.inlinks(3, {status: 200, content_type: 'text/html', depth: 2}), '', null],
  ];
  for (const [span, tone, tip] of cases) {
    assert.equal(span.className, ['ktone', tone].filter(Boolean).join(' '), span.outerHTML);
    assert.equal(span.getAttribute('title'), tip, span.outerHTML);
  }
  assert.equal(ZeltoCodes.count(0, 'bad').outerHTML, '<span class="ktone bad">0</span>');
  assert.equal(ZeltoCodes.count(12, 'bad').outerHTML, '<span class="ktone bad kb">12</span>');
  assert.equal(ZeltoCodes.count(1200, '').outerHTML, '<span class="ktone kb">1,200</span>');
});
