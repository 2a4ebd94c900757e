// The fixture check's comparison: key paths of an answer, and the sentences
// that name what the engine no longer sends or newly sends.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {keyPaths, keyDifference} = require('../dev/record');

test('key paths merge array items and stand one key for URL and preference maps', () => {
  const value = [
    {host: 'a', crawls: [{run: 'r'}, {run: 's', left: 1}]},
    {changed: {'https://a/1': ['title'], 'http://a/2': []}, prefs: {'zelto-x': '1'}}
  ];
  assert.deepEqual([...keyPaths(value)].sort(), [
    '[].changed', '[].changed.<url>', '[].crawls', '[].crawls[].left', '[].crawls[].run', '[].host',
    '[].prefs', '[].prefs.<pref>'
  ]);
});

test('differences are named both ways, and equal shapes give none', () => {
  const cases = [
    [{a: 1, b: {c: 2}}, {a: 5, b: {c: 9}}, []],
    [{a: 1, b: 2}, {a: 1}, ['x: the engine no longer sends .b']],
    [{a: 1}, {a: 1, d: [{e: 1}]}, ['x: the engine now sends .d, which the fixture lacks']],
    // An empty list on either side says nothing about its items' keys.
    [{a: 1, d: []}, {a: 1, d: [{e: 1}]}, []],
    [{d: [{e: 1, f: [{g: 1}]}]}, {d: [{e: 1, f: []}]}, []],
    [
      {d: [{e: 1}]}, {d: [{h: 1}]},
      [
        'x: the engine no longer sends .d[].e',
        'x: the engine now sends .d[].h, which the fixture lacks'
      ]
    ],
  ];
  for (const [fixture, real, expected] of cases)
    assert.deepEqual(keyDifference('x', fixture, real), expected);
});
