// The Rendering tool's figures: pages in the HTML or needing JavaScript,
// shares, the lead sentence and the block other views read.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));
const page = (url, need, more) =>
    Object.assign({url, status: 200, content_type: 'text/html', render_need: need}, more);

function load() {
  return loadWindow([...KIT, 'tools/rendering-view.js'], {App: {}}).ZeltoRenderView;
}

test('pages are counted by how they show their content', () => {
  const V = load();
  const data = {
    pages: [
      page('a', 'server'),
      page('b', 'server'),
      page('c', 'javascript'),
      page('d', 'partial'),
      page('e', ''),
      page('f', 'javascript', {status: 404}),
      page('g', 'server', {content_type: 'image/png'}),
    ],
  };
  const s = V.summary(data);
  assert.deepEqual(
      [s.html, s.judged, plain(s.counts)], [5, 4, {server: 2, partial: 1, javascript: 1}]);
  assert.equal(
      V.lead(s),
      '1 of 4 HTML pages need JavaScript to show their content: a crawler that does not run JavaScript reads them without it.');
  const none = V.summary({pages: [page('a', 'server'), page('b', 'partial')]});
  assert.equal(
      V.lead(none),
      'Every HTML page carries its content in the HTML the server sends, 1 only part of it.');
  assert.equal(
      V.lead(V.summary({pages: [page('a', 'server')]})),
      'Every HTML page carries its content in the HTML the server sends.');
});

test('shares round to whole percents, never to 0 or 100 when they are not', () => {
  const V = load();
  const cases = [
    [0, 10, '0%'], [1, 1000, '<1%'], [999, 1000, '>99%'], [1, 3, '33%'], [5, 5, '100%'],
    [3, 0, '0%']
  ];
  for (const [n, of, want] of cases) assert.equal(V.share(n, of), want, `${n} of ${of}`);
});

test('the block names the pages missing content from the rendering checks that ran', () => {
  const V = load();
  const data = {
    pages: [page('a', 'javascript'), page('b', 'server')],
    checks: [{check_id: 'PE-008', state: 'found'}, {check_id: 'ON-029', state: 'cant'}],
    findings: [
      {check_id: 'PE-008', url: 'a'}, {check_id: 'PE-008', url: 'a'}, {check_id: 'ON-029', url: 'b'}
    ],
    bot_view: {agents: [{gets_page: 3, sampled: 3}, {gets_page: 1, sampled: 3}]},
  };
  const b = V.block(data);
  assert.deepEqual([b.missing, b.full, b.of], [1, 1, 2]);
  assert.equal(V.ONLY_JS.length, 15);
});

// A crawl that rendered its pages while no rendering check has a record (the
// group is not in this version) says so beside the "Not Checked" cells.
test('the rendering checks say why none ran on a rendered crawl', () => {
  const cases = [
    [[], true],
    [[{check_id: 'PE-008', state: 'found'}], false],
    [[{check_id: 'ON-029', state: 'cant'}], false],
  ];
  for (const [checks, said] of cases) {
    const App = {
      section: 'rendering',
      data: {
        pages: [page('https://a.test/', 'javascript'), page('https://a.test/b', 'server')],
        rendering: {on: true, rendered: 2},
        checks,
        findings: [],
      },
    };
    const w = loadWindow([...KIT, 'tools/rendering-view.js'], {App, dom: true});
    const grid = w.document.createElement('div');
    assert.equal(w.ZeltoRenderView.draw(grid), true);
    const note = grid.querySelector('.rnotbuilt');
    assert.equal(!!note, said, JSON.stringify(checks));
    if (said) {
      assert.equal(
          note.textContent,
          'None of these checks ran: Zelto’s rendering checks are not in this version yet. The pages were rendered all the same, and the tiles above count what Chrome showed.');
      assert.match(grid.textContent, /Not Checked/);
    }
  }
});
