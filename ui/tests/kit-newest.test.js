// K.newestWins: of a reader's questions whose answers land in any order,
// only the newest question's answer is written, and every caller reads
// what the newest question gave.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const K = loadWindow([...KIT]).K;

// Asks `asked.length` questions of one reader; question i answers
// `asked[i]` (a value, or an Error it fails with) once its turn in `order`
// comes. Returns what was written and what each caller got.
async function run(asked, order) {
  const ask = K.newestWins();
  const written = [];
  const gates = asked.map(() => {
    const g = {};
    g.open = new Promise((resolve) => {
      g.go = resolve;
    });
    return g;
  });
  const read = async (current, i) => {
    await gates[i].open;
    if (asked[i] instanceof Error) throw asked[i];
    if (current()) written.push(asked[i]);
    return asked[i];
  };
  const calls = asked.map((_, i) => ask(read, i).then((v) => v, (e) => `failed: ${e.message}`));
  for (const i of order) {
    gates[i].go();
    await new Promise((resolve) => setImmediate(resolve));
  }
  return {written, got: await Promise.all(calls)};
}

test('only the newest question is written, and every caller gets its answer', async () => {
  const cases = [
    // [name, answers, order of landing, written, what each caller got]
    ['in order', ['a', 'b'], [0, 1], ['b'], ['b', 'b']],
    ['the older lands last', ['a', 'b'], [1, 0], ['b'], ['b', 'b']],
    ['three, the middle last', ['a', 'b', 'c'], [2, 0, 1], ['c'], ['c', 'c', 'c']],
    ['one alone', ['a'], [0], ['a'], ['a']],
    ['an older failure is dropped', [new Error('gone'), 'b'], [1, 0], ['b'], ['b', 'b']],
    [
      'the newest failure reaches every caller', ['a', new Error('gone')], [0, 1], [],
      ['failed: gone', 'failed: gone']
    ],
  ];
  for (const [name, answers, order, written, got] of cases)
    assert.deepEqual(await run(answers, order), {written, got}, name);
});

test('a question asked after the others settled starts afresh', async () => {
  const ask = K.newestWins();
  const read = async (current, v) => (current() ? v : 'stale');
  assert.equal(await ask(read, 'a'), 'a');
  assert.equal(await ask(read, 'b'), 'b');
});
