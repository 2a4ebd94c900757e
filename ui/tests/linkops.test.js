// Link Opportunities' rules that draw nothing: the answer kept per crawl
// and read back, and the Action Plan items of the chosen rows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

test('the kept answer of a crawl is read back only when it parses and has rows', () => {
  const {ZeltoLinkOps: L} = loadWindow([...KIT, 'tools/linkops.js'], {App: {}, URL});
  const row = {target: 'https://s.test/a', source: 'https://s.test/b', phrase: 'A', context: 'x'};
  const huge = {rows: [Object.assign({}, row, {context: 'w'.repeat(2000001)})], phrases: 1};
  const cases = [
    ['an answer with rows', {rows: [row], phrases: 4}, {rows: [row], phrases: 4}],
    ['an answer with no rows', {rows: [], phrases: 4}, {rows: [], phrases: 4}],
    ['an answer cut at 2,000,000 characters', huge, null],
    ['an answer without rows', {phrases: 4}, null],
  ];
  for (const [name, answer, want] of cases) {
    L.keep(`run-${name}`, answer);
    assert.deepEqual(plain(L.restore(`run-${name}`)), want, name);
  }
  assert.equal(L.restore('never-kept'), null);
});

test('each chosen row becomes one Action Plan item, the same phrase from two sources two', () => {
  const {ZeltoLinkOps: L} = loadWindow([...KIT, 'tools/linkops.js'], {App: {}, URL});
  const rows = [
    {target: 'https://s.test/tea/', source: 'https://s.test/blog/a', phrase: 'Green tea'},
    {target: 'https://s.test/tea/', source: 'https://s.test/blog/b', phrase: 'Green tea'},
  ];
  const items = plain(L.planItems(rows));
  assert.equal(items.length, 2);
  assert.match(items[0].title, /^Add internal link to .*tea\/$/);
  assert.match(items[1].why, /^From .*blog\/b, anchor text "Green tea"$/);
  assert.notEqual(L.keyOf(rows[0]), L.keyOf(rows[1]));
});
