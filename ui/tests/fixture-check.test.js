// Bridge fixtures are checked before the stand-in uses them: a bad one
// fails with a sentence that names what is wrong.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {loadFixture} = require('./support/fixtures');

test('bad fixtures are refused with a sentence', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-fx-'));
  fs.writeFileSync(path.join(dir, 'out.txt'), 'one\nRESULT {"a": 1}\ntwo\n');
  const cases = [
    ['an unknown command', {answers: {site: []}}, /"site" is not a shell command/],
    ['an unknown job kind', {jobs: {crawling: {}}}, /"crawling" is not a job kind/],
    ['a job without output', {jobs: {crawl: {ok: true}}}, /names no output file/],
    [
      'too many early lines', {jobs: {crawl: {output: 'out.txt', early: 3, ok: true}}},
      /between 0 and its 2 lines/
    ],
    [
      'a failure without an error', {jobs: {crawl: {output: 'out.txt', ok: false}}},
      /fails without an error text/
    ],
    [
      'an answer by argument without its table', {answers: {crawl_data: {$by: 'run'}}},
      /needs "\$by" and "\$of"/
    ],
  ];
  try {
    for (const [why, fx, message] of cases) {
      const file = path.join(dir, 'fx.json');
      fs.writeFileSync(file, JSON.stringify(fx));
      assert.throws(() => loadFixture(file), message, why);
    }
    const file = path.join(dir, 'ok.json');
    fs.writeFileSync(
        file, JSON.stringify({jobs: {crawl: {output: 'out.txt', early: 1, ok: true}}}));
    const job = loadFixture(file).jobs.crawl;
    assert.deepEqual(job.lines, ['one', 'two'], 'RESULT lines are kept as the result, not sent');
    assert.deepEqual(job.result, {a: 1});
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
