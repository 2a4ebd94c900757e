// Crawler identity and access: a block record's title, the stored agent
// read back, what a crawl starts with, the waiting human verification and
// the next steps of a diagnosis.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(storage) {
  return loadWindow([...KIT, 'crawl/access-words.js', 'crawl/access.js'], {App: {}, storage})
      .ZeltoAccess;
}

// The window words a known code itself, whatever head the engine wrote, so
// that the title is read in the window's language; an unknown code keeps
// the engine's head.
test('a block record\'s title by its code, vendor and status', () => {
  const A = load();
  const cases = [
    [{head: 'Engine title', code: 'blocked'}, 'Blocked by bot protection'],
    [{head: 'Engine title', code: 'something new'}, 'Engine title'],
    [{code: 'not_found', status: 404}, 'The start address was not found (404)'],
    [{code: 'unavailable', status: 503}, 'The site is unavailable (503)'],
    [
      {code: 'blocked', vendor: 'Cloudflare', status: 403},
      'Blocked by Cloudflare bot protection (403)'
    ],
    [{code: 'blocked'}, 'Blocked by bot protection'],
    [{code: 'challenge', status: 503}, 'The site shows a browser check (503)'],
    [{code: 'interactive', vendor: 'DataDome'}, 'DataDome shows a CAPTCHA'],
    [{code: 'geo'}, 'Blocked in this country or region'],
    [{code: 'geo', status: 451}, 'Blocked in this country or region (451)'],
    [
      {code: 'rate_limited', status: 429}, 'Rate limited (429): the server requested fewer requests'
    ],
    [{code: 'robots'}, 'robots.txt disallows this user agent'],
    [{code: 'unreachable'}, 'No response from the site'],
    [{code: 'something new', status: 'TLS'}, 'The site blocked the crawl (TLS)'],
    [{}, 'The site blocked the crawl'],
  ];
  for (const [record, want] of cases) assert.equal(A.head(record), want, JSON.stringify(record));
});

test('the stored agent reads back only when listed; a custom agent needs its text', () => {
  const cases = [
    [{}, 'zeltobot', {agent: 'zeltobot', ua: '', chrome: false}],
    [{'zelto-agent': '#'}, 'zeltobot', {agent: 'zeltobot', ua: '', chrome: false}],
    [{'zelto-agent': 'nobot'}, 'zeltobot', {agent: 'zeltobot', ua: '', chrome: false}],
    [
      {'zelto-agent': 'gptbot', 'zelto-chrome': 'on'}, 'gptbot',
      {agent: 'gptbot', ua: '', chrome: true}
    ],
    [
      {'zelto-agent': 'custom', 'zelto-agent-custom': '  '}, 'custom',
      {agent: 'zeltobot', ua: '', chrome: false}
    ],
    [
      {'zelto-agent': 'custom', 'zelto-agent-custom': 'MyBot/1'}, 'custom',
      {agent: 'custom', ua: 'MyBot/1', chrome: false}
    ],
  ];
  for (const [storage, key, args] of cases) {
    const A = load(storage);
    assert.equal(A.agent(), key, JSON.stringify(storage));
    assert.deepEqual(plain(A.crawlArgs()), args, JSON.stringify(storage));
  }
});

test('the waiting human verification and the newest block record', () => {
  const A = load();
  const human = '@HUMAN\t{"host": "shop.test", "wait": 300}';
  assert.deepEqual(plain(A.humanRecord(['@URL\tx', human])), {host: 'shop.test', wait: 300});
  assert.equal(A.humanRecord([human, '@HUMAN-END\tsolved']), null);
  assert.equal(A.humanRecord(['@HUMAN\t{broken']), null);
  const lines = ['@BLOCK\t{"code": "robots"}', '@URL\tx', '@BLOCK\t{"code": "geo"}'];
  assert.equal(A.newestRecord(lines, '@BLOCK').code, 'geo');
  assert.equal(A.newestRecord(['@BLOCK\tnot json'], '@BLOCK'), null);
});

test('the next steps: the record\'s own, else its known keys', () => {
  const A = load();
  assert.deepEqual(
      plain(A.stepsOf({next: ['chrome', 'unknown', 'slower']})).map((s) => [s.key, s.button]),
      [['chrome', 'Re-Crawl With Chrome'], ['slower', '']]);
  assert.deepEqual(
      plain(A.stepsOf({steps: [{key: 'x', text: 'Do this', button: 'Go'}], next: ['chrome']})),
      [{key: 'x', text: 'Do this', button: 'Go'}]);
  // A step the window knows is in its own words, the engine's text aside.
  assert.deepEqual(
      plain(A.stepsOf({steps: [{key: 'retry', text: 'Engine words', button: 'Engine button'}]})), [{
        key: 'retry',
        text: 'Wait until the site is back, then crawl again.',
        button: 'Crawl Again…'
      }]);
});
