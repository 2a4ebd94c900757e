// Compare Crawls' rules that draw nothing: which fields differ and how a
// change is judged, which flags are new, resolved or on URLs only one crawl
// has, what a partial crawl leaves out, and the traffic change per day.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const {ZeltoCompare} =
    loadWindow([...KIT, 'tools/compare-model.js', 'tools/compare.js'], {App: {}, URL});
// Answers made in the window's own realm, as plain values of this one.
const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));
const C =
    Object.assign({}, ZeltoCompare, {compare: (...args) => plain(ZeltoCompare.compare(...args))});

const DONE = {
  state: 'done',
  kind: 'crawl'
};
const SAMPLE = {
  state: 'done',
  kind: 'sample'
};
const check = (id, extra) =>
    Object.assign({check_id: id, title: `Check ${id}`, state: 'found'}, extra);
const page = (url, extra) => Object.assign(
    {url: `http://s.test${url}`, status: 200, title: 'T', h1: 'H', depth: 1, inlinks: 3}, extra);
const flag = (id, url, evidence, severity) =>
    ({check_id: id, url: `http://s.test${url}`, evidence, severity: severity || 'fail'});

test('each change of a field is judged better, worse or changed', () => {
  const cases = [
    ['status', '200', '301', 'worse'],
    ['status', '404', '200', 'better'],
    ['status', '301', '302', 'changed'],
    ['status', '', '500', 'better'],
    ['title', '', 'New title', 'better'],
    ['title', 'Old', '', 'worse'],
    ['title', 'Old', 'New', 'changed'],
    ['canonical', 'http://a/', '', 'worse'],
    ['indexability', 'Non-Indexable', 'Indexable', 'better'],
    ['indexability', 'Indexable', 'Non-Indexable', 'worse'],
    ['robots', 'noindex, follow', 'index', 'better'],
    ['robots', '', 'NOINDEX', 'worse'],
    ['robots', 'nofollow', 'none', 'changed'],
    ['depth', '3', '1', 'better'],
    ['depth', '1', '4', 'worse'],
    ['depth', '', '2', 'changed'],
    ['inlinks', '2', '9', 'better'],
    ['inlinks', '9', '2', 'worse'],
    ['redirect_to', 'http://a/', 'http://b/', 'changed'],
  ];
  for (const [key, a, b, want] of cases)
    assert.equal(C.judge(key, a, b), want, `${key} ${a} → ${b}`);
});

test('new, removed and changed URLs; depth and inlinks only between complete crawls', () => {
  const a = {pages: [page('/'), page('/gone/'), page('/x/', {depth: 2, inlinks: 5})]};
  const b = {pages: [page('/'), page('/new/'), page('/x/', {depth: 3, inlinks: 1, title: ''})]};
  const cases = [
    ['two complete crawls', DONE, DONE, ['Title', 'Crawl Depth', 'Inlinks']],
    ['a sample against a full crawl', DONE, SAMPLE, ['Title']],
    ['a crawl stopped at its limit', {state: 'limit', kind: 'crawl'}, DONE, ['Title']],
    // A watch crawl and an import hold part of the site, however they ended.
    ['a watch crawl against a full crawl', DONE, {state: 'done', kind: 'watch'}, ['Title']],
    ['an import against a full crawl', DONE, {state: 'done', kind: 'import'}, ['Title']],
    [
      'a crawl the run list does not call whole', DONE,
      {state: 'done', kind: 'crawl', whole: false, checks_ran: false}, ['Title']
    ],
    // Rendering that gave pages up leaves a crawl not whole, with every URL fetched.
    [
      'a crawl whose rendering gave pages up', DONE,
      {state: 'done', kind: 'crawl', whole: false, partial: '', checks_ran: true},
      ['Title', 'Crawl Depth', 'Inlinks']
    ],
  ];
  for (const [name, ma, mb, fields] of cases) {
    const r = C.compare(ma, a, mb, b);
    assert.equal(r.partialB, fields.length === 1 && mb !== DONE, `${name}: B is partial`);
    assert.deepEqual(r.new.map((p) => p.url), ['http://s.test/new/'], name);
    assert.deepEqual(r.removed.map((p) => p.url), ['http://s.test/gone/'], name);
    assert.deepEqual(r.changed.map((c) => c.field), fields, name);
    assert.equal(r.changed[0].judge, 'worse', `${name}: the title went`);
  }
});

test('indexability is compared through the value derived from the page', () => {
  const a = {pages: [page('/a/'), page('/b/'), page('/c/', {canonical: 'http://s.test/c/'})]};
  const b = {
    pages: [
      page('/a/', {robots: 'noindex'}), page('/b/', {status: 301}),
      page('/c/', {canonical: 'http://s.test/other/'})
    ]
  };
  const r = C.compare(DONE, a, DONE, b);
  const idx = r.changed.filter((c) => c.key === 'indexability');
  assert.deepEqual(idx.map((c) => [c.url.slice(13), c.a, c.b, c.judge]), [
    ['/a/', 'Indexable', 'Non-Indexable', 'worse'],
    ['/b/', 'Indexable', 'Non-Indexable', 'worse'],
    ['/c/', 'Indexable', 'Non-Indexable', 'worse'],
  ]);
});

test('flags are paired by check, URL and evidence', () => {
  const both = [page('/'), page('/p/')];
  const cases = [
    [
      'three on a URL in A, one of them in B',
      [flag('ON-1', '/p/', 'x'), flag('ON-1', '/p/', 'y'), flag('ON-1', '/p/', 'z')],
      [flag('ON-1', '/p/', 'y')],
      {same: 1, fres: ['x', 'z'], fnew: []},
    ],
    [
      'the same count with other evidence is neither new nor resolved',
      [flag('ON-1', '/p/', 'old words')],
      [flag('ON-1', '/p/', 'new words')],
      {same: 1, fres: [], fnew: []},
    ],
    [
      'one more in B, its evidence new',
      [flag('ON-1', '/p/', 'x')],
      [flag('ON-1', '/p/', 'x'), flag('ON-1', '/p/', 'w')],
      {same: 1, fres: [], fnew: ['w']},
    ],
    [
      'twice the same evidence against once',
      [flag('ON-1', '/p/', 'x'), flag('ON-1', '/p/', 'x')],
      [flag('ON-1', '/p/', 'x')],
      {same: 1, fres: ['x'], fnew: []},
    ],
  ];
  const checks = [check('ON-1')];
  for (const [name, fa, fb, want] of cases) {
    const r = C.compare(
        DONE, {pages: both, checks, findings: fa}, DONE, {pages: both, checks, findings: fb});
    assert.ok(r.flagsOK, name);
    assert.equal(r.same, want.same, name);
    assert.deepEqual(r.fres.map((f) => f.evidence), want.fres, name);
    assert.deepEqual(r.fnew.map((f) => f.evidence), want.fnew, name);
  }
});

test('only checks counted on both sides are compared', () => {
  const pages = [page('/'), page('/a-only/')];
  const pagesB = [page('/'), page('/b-only/')];
  const checksA = [
    check('ON-1'), check('ON-2'), check('AI-1', {needs: 'the AI reader on the main text'}),
    check('CO-9', {state: 'cant'}), check('GU-1', {guess: true}),
    check('ZZ-1', {state: undefined, pages_judged: 0, not_checkable: 4})
  ];
  const checksB = [
    check('ON-1'), check('AI-1', {needs: 'the AI reader'}), check('CO-9'),
    check('GU-1', {guess: true})
  ];
  const findings = (side) =>
      [flag('ON-1', '/', 'e'), flag('ON-1', `/${side}-only/`, 'e', 'review'),
       flag('ON-2', '/', 'e'), flag('AI-1', '/', side), flag('GU-1', '/', side),
       flag('CO-9', '/', side)];
  const r = C.compare(
      DONE, {pages, checks: checksA, findings: findings('a')}, DONE,
      {pages: pagesB, checks: checksB, findings: findings('b')});
  assert.equal(r.oneSide, 2, 'ON-2 on A and CO-9 on B');
  assert.equal(r.same, 1);
  assert.deepEqual(r.fgone.map((f) => f.url), ['http://s.test/a-only/']);
  assert.deepEqual(r.fonly.map((f) => f.url), ['http://s.test/b-only/']);
  assert.deepEqual(r.fnew, []);
  assert.deepEqual(r.fres, []);
  assert.deepEqual(r.sev, {
    a: {fix: 1, rev: 1, all: 2},
    b: {fix: 1, rev: 1, all: 2},
    a2: {fix: 1, rev: 0, all: 1},
    b2: {fix: 1, rev: 0, all: 1},
  });
});

test('a flag on an address of another site is new or resolved when both crawls asked it', () => {
  // The address is no page of either crawl: a link target on another site.
  const target = 'http://other.test/brewing-lab/';
  const pages = [page('/')];
  const checks = [check('IN-035B')];
  const on = (url) => ({check_id: 'IN-035B', url, evidence: 'answers 500', severity: 'fail'});
  const cases = [
    ['B flags it, A asked it', [], [on(target)], {a: new Set([target])}, {fnew: 1, fonly: 0}],
    ['B flags it, A never asked it', [], [on(target)], {a: new Set()}, {fnew: 0, fonly: 1}],
    ['B flags it, nothing read of A', [], [on(target)], undefined, {fnew: 0, fonly: 1}],
    ['A flagged it, B asked it', [on(target)], [], {b: new Set([target])}, {fres: 1, fgone: 0}],
    ['A flagged it, B never asked it', [on(target)], [], {b: new Set()}, {fres: 0, fgone: 1}],
  ];
  for (const [name, fa, fb, asked, want] of cases) {
    const r =
        C.compare(DONE, {pages, checks, findings: fa}, DONE, {pages, checks, findings: fb}, asked);
    for (const [tab, n] of Object.entries(want)) assert.equal(r[tab].length, n, `${name}: ${tab}`);
  }
});

test('flags are not compared when either crawl has no checks or was interrupted', () => {
  const data = {pages: [page('/')], checks: [check('ON-1')], findings: [flag('ON-1', '/', 'e')]};
  const cases = [
    ['both with checks', DONE, data, true],
    ['interrupted', {state: 'interrupted'}, data, false],
    ['blocked', {state: 'blocked'}, data, false],
    ['a record of no checks', {state: 'done', checks: 0}, data, false],
    ['no checks in the data', DONE, {pages: data.pages}, false],
  ];
  for (const [name, meta, other, want] of cases) {
    const r = C.compare(DONE, data, meta, other);
    assert.equal(r.flagsOK, want, name);
    if (!want) assert.deepEqual([r.fnew, r.fres, r.same], [[], [], 0], name);
  }
});

test('the traffic change reads per day when the periods differ in length', () => {
  const p28 = {days: 28};
  const p14 = {days: 14};
  const cases = [
    ['100 over 28 days, 50 over 14', 100, 50, p28, p14, 0],
    ['the same periods', 100, 50, p28, p28, -0.5],
    ['no clicks before', 0, 50, p28, p28, null],
    ['none before', null, 50, p28, p28, null],
    ['none after', 40, null, p28, p28, -1],
  ];
  for (const [name, a, b, pa, pb, want] of cases) {
    const got = C.change(a, b, pa, pb);
    if (want === null)
      assert.equal(got, null, name);
    else
      assert.ok(Math.abs(got - want) < 1e-9, `${name}: ${got}`);
  }
});

test('the traffic rows are one per changed URL, only with clicks or sessions', () => {
  const a = {pages: [page('/', {clicks: 10}), page('/b/')]};
  const b = {pages: [page('/', {clicks: 4, title: 'Other'}), page('/b/', {h1: ''})]};
  const r = C.compare(DONE, a, DONE, b);
  assert.equal(r.traffic.clicks, true);
  assert.equal(r.traffic.sessions, false);
  assert.deepEqual(
      r.traffic.rows.map(
          (row) => [row.url.slice(13), row.clicksA, row.clicksB, row.changes.length]),
      [['/', 10, 4, 1], ['/b/', null, null, 1]]);
  const none = C.compare(DONE, {pages: [page('/')]}, DONE, {pages: [page('/', {title: 'X'})]});
  assert.deepEqual(none.traffic.rows, []);
});

test('the first tab with entries is shown unless the user chose one', () => {
  const cases = [
    [{new: [], removed: [1], changed: [1], fnew: [1]}, 'removed'],
    [{new: [], removed: [], changed: [], fnew: [], fres: [], fgone: [1]}, 'fgone'],
    [{new: [], removed: [], changed: []}, 'new'],
  ];
  for (const [r, want] of cases) assert.equal(C.firstTab(r), want);
});

test('each side totals the flags its crawl\'s counts count', () => {
  // IN-047 is an alias of HT-002; RT-1 is no counted check (retired).
  const W = loadWindow([...KIT, 'tools/compare-model.js', 'tools/compare.js'], {
    App: {},
    URL,
    ZELTO_LIBRARY_ALIASES: {'IN-047': 'HT-002'},
  });
  const pages = [page('/'), page('/x/')];
  const checks = [check('ON-1'), check('HT-002'), check('IN-047'), check('RT-1')];
  const side = (extra) => ({
    pages,
    checks,
    counted: {'ON-1': 'must_fix', 'HT-002': 'review'},
    summary: {flags: 3},
    findings: [
      flag('ON-1', '/', 'e'), flag('HT-002', '/', 'e', 'review'),
      flag('IN-047', '/', 'same page as its primary', 'review'),
      flag('IN-047', '/x/', 'a page only the alias flagged', 'review'), flag('RT-1', '/', 'e'),
      ...extra
    ],
  });
  const r = plain(W.ZeltoCompare.compare(
      DONE, side([]), DONE, side([flag('IN-047', '/x/', 'twice on one page', 'review')])));
  const cases = [
    ['crawl A', r.sev.a.all, 3],
    ['crawl B', r.sev.b.all, 3],
    ['in both', r.same, 3],
    ['new', r.fnew.length, 0],
    ['checks on one side', r.oneSide, 0],
  ];
  for (const [name, got, want] of cases) assert.equal(got, want, name);
});

test('a flag on a page the other crawl\'s check could not read is neither new nor resolved', () => {
  const both = [page('/'), page('/p/')];
  const checks = [check('OR-1'), check('ON-1')];
  const on = (id, url) => flag(id, url, 'x');
  const kept = (...rows) => ({kept: true, rows});
  const url = (path) => `http://s.test${path}`;
  const cases = [
    [
      'no check read the page in B', [on('ON-1', '/p/')], [], null,
      kept(['*', url('/p/'), 'fetch']), {fres: 0, fnew: 0, unread: 1}
    ],
    [
      'the check read the page in B', [on('ON-1', '/p/')], [], null,
      kept(['OR-1', url('/p/'), 'unreadable']), {fres: 1, fnew: 0, unread: 0}
    ],
    [
      'the check read none of its pages in B', [on('OR-1', '/p/')], [], null,
      kept(['OR-1', '', 'source']), {fres: 0, fnew: 0, unread: 1}
    ],
    [
      'the check read its inspected pages alone in B', [on('OR-1', '/p/'), on('OR-1', '/')], [],
      null, kept(['OR-1', '', 'only'], ['OR-1', url('/'), 'read']), {fres: 1, fnew: 0, unread: 1}
    ],
    [
      'the check did not read the page in A', [], [on('OR-1', '/p/')],
      kept(['OR-1', url('/p/'), 'source']), null, {fres: 0, fnew: 0, unread: 1}
    ],
    [
      'a crawl that kept nothing read every page', [], [on('OR-1', '/p/')], {kept: false}, null,
      {fres: 0, fnew: 1, unread: 0}
    ],
  ];
  for (const [name, fa, fb, ua, ub, want] of cases) {
    const r = C.compare(
        DONE, {pages: both, checks, findings: fa, unread: ua}, DONE,
        {pages: both, checks, findings: fb, unread: ub});
    assert.ok(r.flagsOK, name);
    assert.equal(r.fres.length, want.fres, name);
    assert.equal(r.fnew.length, want.fnew, name);
    assert.equal(r.unread, want.unread, name);
  }
});

test('a check that reads the rendered page says nothing of a page one crawl rendered alone', () => {
  const rendered = {render_state: 'rendered'};
  const gaveUp = {render_state: 'render_timeout'};
  const needs = {
    dom: 'the rendered page where the crawl rendered it, else the raw HTML',
    audits: 'browser audits of the 5 most linked audited pages',
    raw: 'the raw HTML',
  };
  const cases = [
    ['rendered in A only', needs.dom, rendered, {}, {fres: 1, unrendered: 1}],
    ['rendered in B only', needs.dom, {}, rendered, {fres: 1, unrendered: 1}],
    ['Chrome gave the page up in B', needs.dom, rendered, gaveUp, {fres: 1, unrendered: 1}],
    [
      'the browser audits of a page rendered in A only', needs.audits, rendered, {},
      {fres: 1, unrendered: 1}
    ],
    ['rendered in both', needs.dom, rendered, rendered, {fres: 2, unrendered: 0}],
    ['rendered in neither', needs.dom, {}, {}, {fres: 2, unrendered: 0}],
    ['a check of the raw HTML', needs.raw, rendered, {}, {fres: 2, unrendered: 0}],
  ];
  for (const [name, basis, inA, inB, want] of cases) {
    const checks = [check('RD-1', {needs: basis})];
    // /p/ is rendered as the case says; / alike in both crawls.
    const r = C.compare(
        DONE, {
          pages: [page('/', rendered), page('/p/', inA)],
          checks,
          findings: [flag('RD-1', '/', 'x'), flag('RD-1', '/p/', 'x'), flag('RD-1', '/', 'y')]
        },
        DONE, {
          pages: [page('/', rendered), page('/p/', inB)],
          checks,
          findings: [flag('RD-1', '/', 'x')]
        });
    assert.equal(r.fres.length, want.fres, name);
    assert.equal(r.unrendered, want.unrendered, name);
    assert.equal(r.unread, 0, name);
  }
});

test(
    'the head\'s flag figures count the flags on the pages both crawls\' checks read alike', () => {
      const url = (p) => `http://s.test${p}`;
      const checks = [check('ON-1'), check('RD-1', {needs: 'the rendered page'})];
      const pagesA =
          [page('/', {render_state: 'rendered'}), page('/p/', {render_state: 'rendered'})];
      const pagesB = [page('/', {render_state: 'rendered'}), page('/p/')];
      const findings = [
        flag('ON-1', '/', 'e'), flag('ON-1', '/q/', 'e', 'review'), flag('RD-1', '/', 'e'),
        flag('RD-1', '/p/', 'e', 'review')
      ];
      const cases = [
        // B's check read every page: only the page B did not render is left out.
        [
          'B read every page', null, {a: {fix: 2, rev: 1, all: 3}, b: {fix: 2, rev: 0, all: 2}},
          {a: 1, b: 0}
        ],
        // Besides, B's ON-1 could not read /q/ (a source failed for it).
        [
          'B could not read /q/', {kept: true, rows: [['ON-1', url('/q/'), 'source']]},
          {a: {fix: 2, rev: 0, all: 2}, b: {fix: 2, rev: 0, all: 2}}, {a: 2, b: 0}
        ],
      ];
      for (const [name, unreadB, ground, off] of cases) {
        const r = C.compare(DONE, {pages: pagesA, checks, findings}, DONE, {
          pages: pagesB,
          checks,
          findings: findings.slice(0, 1).concat(findings[2]),
          unread: unreadB
        });
        assert.deepEqual(r.ground, ground, name);
        assert.deepEqual(r.offGround, off, name);
        assert.equal(r.sev.a.all, 4, `${name}: the table's total counts every flag`);
      }
    });
