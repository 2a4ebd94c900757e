// The rules of the section Crawl that draw nothing: which pattern lines the
// page refuses (the crawl's own syntax passes), full sitemap addresses, the
// agents that pose as a bot, values that count as the defaults', the memory
// a crawl may take, and the speed and number fields' readings.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const win = loadWindow(
    [...KIT, 'settings/settings-crawl.js', 'settings/settings-crawl-rows.js'],
    {document: {readyState: 'complete'}});
const C = win.ZeltoCrawlSettings;

test('the first pattern line that is no regular expression is the one refused', () => {
  const cases = [
    ['/blog/\n\\?sort=', ''],
    ['/ok/\n(\n[', '('],
    ['  \n/tag/\n', ''],
    ['(?P<year>\\d{4})/(?P=year)', ''],  // the crawl's named groups
    ['(?i)/Blog/', ''],                  // a leading inline flag
    ['a**', 'a**'],
    ['x\\', 'x\\'],
  ];
  for (const [text, bad] of cases) assert.equal(C.badLine(text), bad, text);
});

test('added sitemaps are full addresses, one a line', () => {
  const cases = [
    ['https://shop.example.com/sitemap.xml\n\nhttp://a.example/x', ''],
    ['https://shop.example.com/sitemap.xml\n/sitemap.xml', '/sitemap.xml'],
    ['https://shop.example.com', 'https://shop.example.com'],
    ['ftp://example.com/s.xml', 'ftp://example.com/s.xml'],
    ['https://exa mple.com/s.xml', 'https://exa mple.com/s.xml'],
  ];
  for (const [text, bad] of cases) assert.equal(C.notFullUrl(text), bad, text);
});

test('agents that pose as a bot', () => {
  const cases = [
    ['zeltobot', false],
    ['googlebot', true],
    ['baiduspider', true],
    ['chatgpt-user', true],
    ['claude-user', true],
    ['perplexity-user', true],
    ['meta-externalagent', true],
    ['chrome', false],
    ['custom', false],
    ['', false],
  ];
  for (const [key, bot] of cases) assert.equal(C.isBotAgent(key), bot, key);
});

test('empty values, and lists in another order, count as the same', () => {
  const same = [
    [undefined, ''],
    [null, 0],
    [false, []],
    ['', undefined],
    [['css', 'js'], ['js', 'css']],
    [3, 3],
    ['pages', 'pages'],
  ];
  const differ = [[3, 10], [['css'], []], [true, false], ['depth', 'pages'], [['css'], ['js']]];
  for (const [a, b] of same) assert.equal(C.sameValue(a, b), true, JSON.stringify([a, b]));
  for (const [a, b] of differ) assert.equal(C.sameValue(a, b), false, JSON.stringify([a, b]));
});

test('the memory crawls may take: free, plus what running crawls hold, less the reserve', () => {
  assert.equal(C.available({free_mb: 1400, reserve_mb: 200, running: [{mem_mb: 300}, {}]}), 1500);
  assert.equal(C.available({free_mb: 1000}), 1000);
  assert.equal(C.available({reserve_mb: 200}), null, 'unknown without free memory');
});

test('speeds and whole numbers read from typed text', () => {
  for (const [typed, max, kept] of [
           ['60', 50, 50], ['10', 3, 3], ['', 3, 0.1], ['abc', 50, 0.1], ['0', 50, 0.1],
           ['2.5', 3, 2.5]]) {
    assert.equal(C.clampSpeed(typed, max), kept, `${typed} up to ${max}`);
  }
  for (const [typed, kept] of [['-5', 0], ['abc', 0], ['', 0], ['12', 12], ['7.9', 7]]) {
    assert.equal(C.wholeNumber(typed), kept, typed);
  }
});
