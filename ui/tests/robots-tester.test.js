// The robots.txt Tester's own matcher against the table the crawl's matcher
// (zelto_robots) is held to in tests/outputs/crawl_tools: the same verdict
// and the same deciding line for every case, and how a test input is read.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {KIT, loadWindow} = require('./support/window');

const TABLE = path.join(__dirname, '..', '..', 'tests', 'crawl', 'robots', 'tester_cases.json');

function load() {
  return loadWindow([...KIT, 'tools/robots.js'], {App: {}, URL, TextEncoder}).ZeltoRobots;
}

test('the tester decides every shared case as the crawl does, by the same line', () => {
  const R = load();
  const {cases} = JSON.parse(fs.readFileSync(TABLE, 'utf8'));
  assert.ok(cases.length > 20);
  for (const c of cases) {
    const got = R.match(c.robots, c.agent, c.url);
    assert.equal(got.allowed, c.allowed, c.why);
    assert.equal(got.rule ? got.rule.line : null, c.line, c.why);
  }
});

test('a test input is a path, a URL, a host name or, failing those, a path of its own', () => {
  const R = load();
  const cases = [
    ['/a?b=1', '/a?b=1'],
    ['https://s.test/x/y?z#f', '/x/y?z'],
    ['s.test/shop', '/shop'],
    ['s.test', '/'],
    ['  /trim ', '/trim'],
    ['http://[bad', '/http://[bad'],
  ];
  for (const [input, want] of cases) assert.equal(R.pathOf(input), want, input);
});
