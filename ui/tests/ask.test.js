// The question box's rules that draw nothing: the menu fitted to a
// question, a part of the question narrowing to a folder, a pick of one
// bot widened when the question names none, and the answer sentence.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));
const page = (path, extra) => Object.assign(
    {url: `https://s.test${path}`, status: 200, content_type: 'text/html', title: 'T', inlinks: 1},
    extra);

function load(extraChecks) {
  const checks = [
    {check_id: 'ON-036', title: 'Title Too Long', pages_judged: 3, findings: 1},
    {check_id: 'ON-037', title: 'Title Duplicated Across Pages', pages_judged: 3, findings: 0},
    {check_id: 'LI-001', title: 'Broken Internal Link', pages_judged: 3, findings: 2},
    ...(extraChecks || []),
  ];
  const App = {
    run: 'r1',
    data: {
      pages: [
        page('/'), page('/blog/post-a/'), page('/blog/post-b/', {status: 404}),
        page('/shop/green-tea/')
      ],
      checks,
      findings: [{check_id: 'LI-001', url: 'https://s.test/', severity: 'fail'}],
      changes: {compared_with: null},
      logs: {bots: [{name: 'Googlebot', who: 'Google Search', verified: 10, refused: 2}]},
    },
    byUrl: {},
  };
  const w = loadWindow([...KIT, 'crawl/urltabs.js', 'crawl/ask.js'], {App, URL});
  return {A: w.ZeltoAskParts, App};
}

test(
    'the fitted menu keeps every view and the checks the question names, within the budget', () => {
      const filler = Array.from(
          {length: 400},
          (_, i) => ({
            check_id: `XX-${String(i).padStart(3, '0')}`,
            title: `Title words about duplicated titles number ${i} ${'x'.repeat(30)}`,
          }));
      const {A} = load(filler);
      const menu = A.askMenu();
      const fitted = A.askFit('which pages break li-001 and have duplicated titles?', menu);
      const ids = fitted.map((i) => i.id);
      assert.ok(ids.includes('issues:LI-001'), 'the check the question names');
      assert.ok(ids.includes('titles:c:ON-037'), 'a check a URL tab lists is that tab\'s filter');
      assert.ok(ids.includes('logs:Googlebot') && ids.includes('gap:traffic'), 'every view stays');
      const size = fitted.reduce((n, i) => n + i.id.length + i.text.length + 24, 0);
      assert.ok(size <= 16000, `${size} characters`);
      assert.ok(fitted.length < menu.length, 'the checks scoring nothing are left out');
      assert.equal(
          ids.indexOf('issues:LI-001'), ids.findIndex((i) => i.startsWith('issues:')),
          'the named check first');
    });

test(
    'a part of the question narrows to a folder of the crawl, unless the view says it already',
    () => {
      const {A} = load();
      const item = {
        id: 'internal:all',
        text: 'All URLs tab: all urls',
        go: {tab: 'internal', filter: 'all'}
      };
      const cases = [
        ['blog posts', item, {q: '/blog/'}],
        ['the green tea section', item, {q: '/green-tea/'}],
        ['my pages', item, {}],
        ['the wiki', item, {missing: 'the wiki'}],
        ['blog', {id: 'x', text: 'Blog posts tab', go: {tab: 'internal'}}, {}],
        ['blog', {id: 'logs', text: 'Logs tab', go: {tab: 'logs'}}, {missing: 'blog'}],
      ];
      for (const [part, it, want] of cases) assert.deepEqual(plain(A.narrow(part, it)), want, part);
    });

test('a pick of one bot the question does not name widens to its tab', () => {
  const {A} = load();
  const menu = A.askMenu();
  const googlebot = menu.find((i) => i.id === 'logs:Googlebot');
  assert.equal(plain(A.widen(googlebot, 'what did the bots get?', menu)).id, 'logs');
  assert.equal(A.widen(googlebot, 'what did googlebot get?', menu), null);
  assert.equal(A.widen(googlebot, 'What did GOOGLEBOT get?', menu), null);
});

test('the answer sentence says what is shown, and what the box cannot do', () => {
  const {A} = load();
  const menu = A.askMenu();
  const codes4 = menu.find((i) => i.id === 'codes:4');
  const cases = [
    [
      'broken pages', codes4, {pick: 'codes:4', sure: 0.9}, {},
      /^Status Codes, Client Error \(4xx\): 1 \/ 4 URLs\.$/
    ],
    [
      'maybe broken', codes4, {pick: 'codes:4', sure: 0.2}, {},
      /^I could not be sure what you meant, so this is my best guess: Status Codes/
    ],
    [
      'rewrite the broken pages', codes4, {pick: 'codes:4'}, {},
      /; I could not rewrite anything: the box finds URLs in the crawl, it does not change them\.$/
    ],
    [
      'broken in the wiki', codes4, {pick: 'codes:4'}, {missing: 'the wiki'},
      /I could not narrow it to "the wiki", no folder of this crawl has that name/
    ],
    [
      'what is the weather', {id: 'none'}, {pick: 'none'}, {},
      /^I could not answer "what is the weather": nothing in the tabs/
    ],
    [
      'my traffic', menu.find((i) => i.id === 'gap:traffic'), {pick: 'gap:traffic'}, {},
      /^I could not do that: a crawl holds what the site serves/
    ],
  ];
  for (const [q, item, answer, applied, want] of cases)
    assert.match(A.askSaid(q, item, answer, applied), want, q);
});

test('a pick of one bot opens the Logs section with that bot selected', () => {
  const {A, App} = load();
  const menu = A.askMenu();
  A.askApply(menu.find((i) => i.id === 'logs:Googlebot'), {pick: 'logs:Googlebot'});
  assert.equal(App.section, 'log');
  assert.deepEqual(plain([App.sel.kind, App.sel.key]), ['bot', 'Googlebot']);
  A.askApply(menu.find((i) => i.id === 'codes:4'), {pick: 'codes:4', part: 'blog posts'});
  assert.equal(App.section, 'urls');
  assert.deepEqual(plain([App.filter, App.q, App.sel]), ['4', '/blog/', null]);
});
