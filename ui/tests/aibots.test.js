// The AI Bots view's rules that draw nothing: the rows of the user agents
// with their robots.txt figures and other responses, and the test's date.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const {ZeltoBots: B} = loadWindow([...KIT, 'tools/aibots.js'], {App: {}, URL});
const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

test('each agent and robots.txt token is one row, an unreadable robots.txt said so', () => {
  const rows = plain(B.agentRows({
    agents: [
      {
        name: 'GPTBot',
        assistant: 'ChatGPT',
        gets_page: 3,
        sampled: 4,
        robots_allowed: 80,
        robots_of: 92,
        labels: {'Full page': 3, Refused: 1}
      },
      {
        name: 'ClaudeBot',
        assistant: '',
        gets_page: 4,
        sampled: 4,
        robots_of: null,
        labels: {'Full page': 4, 'Stopped at a bot check': 0}
      },
    ],
    robots_only:
        [{name: 'Google-Extended', what: 'Gemini training', robots_allowed: 92, robots_of: 92}],
  }));
  assert.deepEqual(rows.map((r) => [r.name, r.gets, r.robots_ok, r.other]), [
    ['GPTBot', '3 / 4', '80 / 92', 'Blocked: 1'],
    ['ClaudeBot', '4 / 4', 'robots.txt not readable', ''],
    ['Google-Extended', '', '92 / 92', ''],
  ]);
});

test('other responses name each label but a full page, in the window\'s words', () => {
  const cases = [
    [{'Full page': 2}, ''],
    [{'Stopped at a bot check': 2, Redirected: 1}, 'Bot check: 2, Redirected: 1'],
    [{Refused: 1, 'No response': 3}, 'Blocked: 1, No response: 3'],
  ];
  for (const [labels, want] of cases) assert.equal(B.otherResponses(labels), want);
});

test('the test\'s date reads from its month-day-year text, else stays text', () => {
  const cases = [
    ['December 19, 2026, 7:43 PM', [2026, 11, 19, 19, 43]],
    ['Dec 9, 2026, 12:05 AM', [2026, 11, 9, 0, 5]],
    ['Saturday, December 19, 2026, 1:43 PM CST', [2026, 11, 19, 13, 43]],
    ['yesterday', null],
  ];
  for (const [text, want] of cases) {
    const d = B.checkedDate(text);
    assert.deepEqual(
        d ? [d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getMinutes()] : null, want,
        text);
  }
});
