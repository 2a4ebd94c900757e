// The check categories: a check's category by its library entry, group and
// id, the counts per category, a not-run check's need and action, and the
// page facts merged into page rows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {KIT, loadWindow} = require('./support/window');
const {generatedFolder} = require('./support/generated');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(extra) {
  const win =
      loadWindow([...KIT, 'crawl/needs.js'], Object.assign({App: {issues: []}, dom: true}, extra));
  const map = fs.readFileSync(path.join(generatedFolder(), 'needs-map.js'), 'utf8');
  vm.runInContext(map, win, {filename: 'needs-map.js'});
  for (const file of ['crawl/rule-text.js', 'crawl/categories.js', 'crawl/category-actions.js']) {
    vm.runInContext(
        fs.readFileSync(path.join(__dirname, '..', file), 'utf8'), win, {filename: file});
  }
  return win;
}

test('a check\'s category: library category, then group, then id prefix, then Other', () => {
  const {ZeltoShell: S} = load();
  const cases = [
    [{check_id: 'XX-001', category: 'Hreflang'}, 'hreflang'],
    [{check_id: 'XX-001', category: 'Visitor Experience'}, 'ux'],
    [{check_id: 'XX-001', group: 'logs'}, 'log'],
    [{check_id: 'XX-001', group: 'schema_markup'}, 'structured'],
    [{check_id: 'RI-900', group: 'nothing'}, 'structured'],
    [{check_id: 'LH-001'}, 'performance'],
    [{check_id: 'ZZ-001', group: 'nothing'}, 'other'],
    [{check_id: 'D12x'}, 'other'],
    // From the needs map: a check's category need not follow its family.
    [{check_id: 'PE-036'}, 'content'],
    [{check_id: 'HT-038'}, 'security'],
  ];
  for (const [check, want] of cases) assert.equal(S.topicOf(check), want, JSON.stringify(check));
});

test('counts per category leave AI-only checks out', () => {
  const {ZeltoShell: S} = load();
  const checks = [
    {check_id: 'ON-001', type: 'Fix', count: 3, aiCount: 0},
    {check_id: 'ON-002', type: 'Review', count: 1, aiCount: 0},
    {check_id: 'ON-003', type: 'Review', count: 0, aiCount: 2},
    {check_id: 'ON-004', count: 0, aiCount: 0, state: 'cant', why: 'render'},
    {check_id: 'ON-005', count: 0, aiCount: 0, state: 'na'},
    {check_id: 'ON-007', count: 0, aiCount: 0, state: 'clean'},
  ];
  assert.deepEqual(
      plain(S.topicStats(checks).content), {fix: 1, rev: 1, ran: 3, all: 5, cant: 1, na: 1});
  assert.deepEqual(plain(S.topicStats([]).log), {fix: 0, rev: 0, ran: 0, all: 0, cant: 0, na: 0});
});

test('a not-run check\'s need and the action that lets it run', () => {
  const connectedBing =
      load({ZeltoConnections: {each: () => [{key: 'bing', on: true}]}}).ZeltoShell;
  const {ZeltoShell: S} = load();
  const cases = [
    [S, {state: 'cant', why: 'render', needs: 'Google Search Console'}, 'render', 'render'],
    [S, {state: 'cant', needs: 'Bing Webmaster Tools'}, 'bing', 'connect'],
    [connectedBing, {state: 'cant', needs: 'Bing Webmaster Tools'}, 'bing', 'recheck-bing'],
    [S, {state: 'cant', needs: 'a server log'}, 'log', 'log'],
    [S, {state: 'cant', needs: 'nothing known'}, 'other', 'other'],
  ];
  for (const [shell, check, kind, key] of cases) {
    const need = shell.needOf(Object.assign({count: 0, aiCount: 0}, check));
    assert.equal(need.kind, kind, check.needs);
    assert.equal(shell.actKey(need), key, check.needs);
  }
  assert.equal(S.needOf({count: 2, type: 'Fix'}), null);
  assert.equal(S.actButton('render').getAttribute('data-need'), 'render');
  assert.equal(S.actButton('offhost'), null);
});

test('page facts fill the category columns of a page row', () => {
  const {ZeltoShell: S} = load();
  const f = {
    hreflang: {
      'https://s.test/':
          [['en', 'https://s.test/'], ['de', 'https://s.test/de/'], ['de', 'https://s.test/at/']]
    },
    schema: {'https://s.test/': ['Organization', 'WebSite']},
    local: {'https://s.test/': [{type: 'Bakery', name: 'Buns', phone: '555'}]},
    images: {'https://s.test/a.png': {alt: null, pages: 4}},
  };
  const page = plain(S.enrich({url: 'https://s.test/'}, f));
  assert.deepEqual(
      [page.hl_langs, page.hl_targets, page.sd_types, page.lb_type, page.lb_phone],
      ['en, de', 3, 'Organization, WebSite', 'Bakery', '555']);
  assert.equal(page.hl_tip, 'en: https://s.test/\nde: https://s.test/de/\nde: https://s.test/at/');
  assert.deepEqual(
      plain(S.enrich({url: 'https://s.test/a.png'}, f)),
      {url: 'https://s.test/a.png', im_alt: null, im_pages: 4});
  assert.deepEqual(plain(S.enrich({url: 'https://s.test/x'}, f)), {url: 'https://s.test/x'});
});

test('page facts are asked once per crawl, and a failure gives empty facts', async () => {
  let asked = 0;
  const engine = {
    store: async (cmd, action, run) => {
      asked++;
      if (run === 'bad') throw new Error('Traceback\nno');
      return {schema: {'https://s.test/': ['Product']}};
    },
  };
  const {ZeltoShell: S} = load({engine});
  const ready = new Promise((resolve) => assert.equal(S.pageFacts('r1', resolve), null));
  assert.equal(S.pageFacts('r1'), null, 'still reading');
  const got = await ready;
  assert.deepEqual(plain(got.schema), {'https://s.test/': ['Product']});
  assert.deepEqual(plain(S.pageFacts('r1').hreflang), {});
  assert.equal(asked, 1);
  const failed = await new Promise((resolve) => S.pageFacts('bad', resolve));
  assert.deepEqual(plain(failed), {hreflang: {}, schema: {}, images: {}, local: {}});
});

test('the DataForSEO cap: 5 when empty or not a number, else clamped to 0.5-50', () => {
  const {ZeltoShell: S} = load();
  const cases =
      [['', 5], [undefined, 5], ['abc', 5], ['80', 50], ['0.1', 0.5], ['12.5', 12.5], [' 7 ', 7]];
  for (const [value, want] of cases) assert.equal(S.capOf(value), want, String(value));
});

test('a check\'s rule drops remarks and a leading Fail, Flag on or Flagged when', () => {
  const {ZeltoShell: S} = load();
  const cases = [
    ['Fail when the title is missing (from the HTML head)', 'When the title is missing'],
    ['flag on: pages over 2 MB', 'Pages over 2 MB'],
    ['Flagged when a canonical (any) points elsewhere', 'A canonical points elsewhere'],
    ['', ''],
  ];
  for (const [acceptance, want] of cases) assert.equal(S.ruleOf({acceptance}), want, acceptance);
});

test('AI review and rechecks wait for a running crawl or job, and start nothing', () => {
  const toasts = [];
  const started = [];
  const run = (kind) => started.push(kind);
  for (const busy of [{busy: true, lives: []}, {busy: false, lives: [{}]}]) {
    const {ZeltoShell: S, K} = load({App: Object.assign({issues: []}, busy), run});
    K.toast = (text) => toasts.push(text);
    S.needGo('ai');
    S.needGo('recheck-google');
  }
  assert.deepEqual(started, []);
  assert.deepEqual(toasts, [
    'A crawl is running: run AI review when it ends',
    'A crawl is running: run the checks when it ends',
    'A crawl is running: run AI review when it ends',
    'A crawl is running: run the checks when it ends',
  ]);
  // With nothing running the recheck reads the connected services.
  const calls = [];
  const engine = {recheck: (run, onLine, extra) => calls.push([run, extra])};
  const {ZeltoShell: S} = load({
    App: {issues: [], busy: false, lives: [], run: 'r1'},
    engine,
    run: (kind, title, start) => start(() => {}),
  });
  S.needGo('recheck-bing');
  assert.deepEqual(plain(calls), [['r1', ['--sources']]]);
});
