// The browser program's route rules as plain logic: which hosts a rule
// covers, which requests get the site's headers, and how pacing reports
// its waits.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { Rules, matchesSuffix, hostOf } = require(path.join(process.env.ZELTO_SOURCE_DIR || path.join(__dirname, '..', '..', '..'), 'engine', 'browser', 'program', 'rules.js'));

test('a host suffix covers the host and its subdomains, never a lookalike', () => {
  const cases = [
    ['ads.example.com', ['example.com'], true],
    ['example.com', ['example.com'], true],
    ['badexample.com', ['example.com'], false],
    ['example.com.evil.net', ['example.com'], false],
    ['', ['example.com'], false],
  ];
  for (const [host, suffixes, want] of cases) assert.strictEqual(matchesSuffix(host, suffixes), want, host);
});

test('refused URLs match as exact text; host ends match as plain text', () => {
  const r = new Rules({ abort_urls: ['https://cdn.test/app.js?v=1'], abort_host_ends: ['hotjar.com'] }, () => {});
  const cases = [
    ['https://cdn.test/app.js?v=1', 'cdn.test', true],
    ['https://cdn.test/app.js?v=2', 'cdn.test', false],
    ['https://cdn.test/app.js', 'cdn.test', false],
    ['https://static.hotjar.com/c.js', 'static.hotjar.com', true],
    ['https://nothotjar.com/c.js', 'nothotjar.com', true],
    ['https://hotjar.com.evil.test/c.js', 'hotjar.com.evil.test', false],
    ['https://shop.test/', 'shop.test', false],
  ];
  for (const [url, host, want] of cases) assert.strictEqual(r.aborted(url, host, 'script'), want, url);
});

test('the site headers go to the site host names exactly', () => {
  const r = new Rules({ site_hosts: ['shop.test', 'www.shop.test'], headers: { 'X-Allow': 's3cret' } }, () => {});
  const cases = [
    ['https://shop.test/a', true],
    ['http://WWW.shop.test:8080/b', true],
    ['https://cdn.shop.test/c.js', false],
    ['https://other.test/', false],
    ['not a url', false],
  ];
  for (const [url, gets] of cases) {
    assert.strictEqual(r.headersFor(url, { Accept: '*/*' })['X-Allow'] === 's3cret', gets, url);
  }
  assert.strictEqual(hostOf('not a url'), '');
});

test('pacing spaces the site requests and reports each wait as a span', async () => {
  const spans = [];
  // Half a second between requests: wide enough that a busy machine's
  // scheduling delays never let a request miss the slot it should wait for.
  const r = new Rules({ site_hosts: ['127.0.0.1'], rps: 2 }, (s) => spans.push(s));
  for (let i = 0; i < 3; i++) await r.pace('http://127.0.0.1/p' + i);
  await r.pace('http://elsewhere.test/'); // another host is never paced
  assert.strictEqual(spans.length, 2);
  // A wait asks for at most one interval; a timer may fire late on a busy
  // machine, so the span is held to the interval plus that slack. The
  // spacing below is what pacing promises.
  const LATE_TIMER_MS = 250;
  for (const s of spans)
    assert.ok(s.end_ms > s.start_ms && s.end_ms - s.start_ms <= 500 + LATE_TIMER_MS, JSON.stringify(s));
  assert.ok(spans[1].end_ms - spans[0].end_ms >= 499.5);
});
