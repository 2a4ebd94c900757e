// Add Competitors… reads hosts out of whatever was pasted: addresses, full
// URLs with "www." and paths, or a message; direct ones past the five
// primary places become indirect, sites already listed stay as they are,
// and the summary says so.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(lists) {
  const l = lists || {};
  return loadWindow([...KIT, 'analyst/compare-model.js', 'analyst/compare-lists.js'], {
           App: {sites: [], section: ''},
           ZeltoSites: {
             competitorsOf: () => l.primary || [],
             secondaryOf: () => l.secondary || [],
             setAsideOf: () => l.off || [],
           },
         })
      .ZeltoCompetitors;
}
const plain = (x) => JSON.parse(JSON.stringify(x));

// [name, listed, direct text, indirect text, direct, indirect, moved over, already listed]
const CASES = [
  [
    'a message with www. and full addresses', {},
    'Hi! Our rivals are https://www.Rival-One.example/shop/tea, www.rival-two.example; and (rival-three.example).',
    '', ['rival-one.example', 'rival-two.example', 'rival-three.example'], [], [], []
  ],
  [
    'a sixth direct competitor', {primary: ['a.example', 'b.example', 'c.example', 'd.example']},
    'e.example f.example', '', ['e.example'], ['f.example'], ['f.example'], []
  ],
  [
    'sites already listed and the property itself',
    {primary: ['a.example'], secondary: ['s.example']}, 'a.example shop.example new.example',
    's.example other.example', ['new.example'], ['other.example'], [], ['a.example', 's.example']
  ],
  ['nothing that is a host', {}, 'call me on Monday', 'no-dot', [], [], [], []],
];

test('the hosts pasted into Add Competitors… and where they go', () => {
  for (const [name, lists, direct, indirect, wantDirect, wantIndirect, over, already] of CASES) {
    const C = load(lists);
    const plan = plain(C.addPlan('shop.example', direct, indirect));
    assert.deepEqual(plan.direct, wantDirect, name);
    assert.deepEqual(plan.indirect, wantIndirect, name);
    assert.deepEqual(plan.over, over, name);
    assert.deepEqual(plan.already, already, name);
  }
});

test('the summary of what Add Competitors… would add', () => {
  const C = load({primary: ['a.example', 'b.example', 'c.example', 'd.example']});
  const plan = C.addPlan('shop.example', 'e.example f.example a.example', '');
  assert.equal(
      C.addSummary(plan, false),
      '1 direct competitor: e.example. 1 indirect competitor: f.example. Over the 5 direct ones: f.example added as indirect. Already listed, left as they are: a.example.');
  assert.equal(
      C.addSummary(C.addPlan('shop.example', '', ''), true),
      'Paste them as they came: addresses, full URLs or a message, one or many per line.');
  assert.match(
      C.addSummary(C.addPlan('shop.example', 'e.example', ''), true),
      /Crawled next: e\.example, 750 URLs each unless their XML Sitemaps call for more \(asked next\)\./);
});
