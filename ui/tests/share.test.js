// Zelto files in the page: the size text and the offered file name as
// tables, the progress reader, and both dialogs drawn over a stand-in
// engine: what is chosen at the start, the job's words, the disabled
// buttons of a plan or a file with nothing to do, engine texts as text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(extra) {
  return loadWindow(
      [...KIT, 'share/share.js'],
      Object.assign(
          {App: {sites: []}, dom: true, addEventListener() {}, removeEventListener() {}}, extra));
}

const settle = () => new Promise((r) => setTimeout(r, 10));

test('sizes read in decimal units, at least 1 KB', () => {
  const S = load().ZeltoShare;
  const cases = [
    [0, '1 KB'], [undefined, '1 KB'], [499, '1 KB'], [1500, '2 KB'], [999999, '1000 KB'],
    [1000000, '1 MB'], [12400000, '12 MB'], [1500000000, '1.5 GB']
  ];
  for (const [n, want] of cases) assert.equal(S.mb(n), want, String(n));
});

test('the offered file name follows the kind of share', () => {
  const S = load().ZeltoShare;
  const day = new Date().toISOString().slice(0, 10);
  const cases = [
    [{portfolio: {id: 'f1', name: 'North/South'}}, `North South ${day}.zelto`],
    [{portfolio: {id: 'f1', name: 'a::b'}}, `a b ${day}.zelto`],
    [{portfolio: {id: 'f1', name: ''}}, `Portfolio ${day}.zelto`],
    [{properties: [{host: 'www.shop.test'}]}, `shop.test ${day}.zelto`],
    [{crawls: [{host: 'www.shop.test', run: 'r1'}]}, 'shop.test r1.zelto'],
  ];
  for (const [plan, want] of cases) assert.equal(S.fileName(plan), want);
});

function engineFor(plan, ends) {
  const calls = [];
  return {
    calls,
    store: async (cmd, action, arg, input) => {
      calls.push(['store', cmd, action, arg, input]);
      if (action === 'plan') return plan;
      return ends.look;
    },
    exportList: async () => ({
      places: [
        {id: 'downloads', path: '/d', name: 'Downloads'}, {id: 'x', path: '/srv/x', name: 'Shared'}
      ]
    }),
    shareMake: async (args, onLine) => {
      calls.push(['share', args]);
      onLine('STEP 1/1 writing x');
      onLine('@SHARE\t0\t0');
      return ends.make;
    },
    shareInstall: async (file, onLine) => {
      calls.push(['install', file]);
      onLine('@SHARE\t5\t10');
      return ends.install;
    },
    reveal: async () => {},
    openUrl: async () => {},
  };
}

test('a property share starts with every crawl that can go, and sends its words', async () => {
  const hostile = '<img src=x onerror="window.owned=1">';
  const plan = {
    kind: 'property',
    crawls: [
      {run: 'r1', host: 'shop.test', bytes: 5000000, bodies_bytes: 3000000, busy: ''},
      {run: 'r2', host: 'shop.test', bytes: 1000000, bodies_bytes: 0, busy: hostile},
    ],
    properties: [{host: 'shop.test'}],
    portfolio: null,
    data_bytes: 2000000,
  };
  const engine = engineFor(plan, {
    make: {
      ok: true,
      result: {
        file: '/d/shop.zelto',
        bytes: 1234,
        crawls: 1,
        bodies: true,
        left_out: [{run: 'r2', why: hostile}]
      }
    }
  });
  const win = load({engine});
  win.ZeltoShare.open({hosts: ['shop.test']});
  await settle();
  const doc = win.document;
  const text = doc.body.textContent;
  assert.ok(text.includes('Share This Property as a Zelto File'));
  assert.ok(text.includes(hostile), 'a busy reason is text');
  assert.equal(doc.querySelectorAll('img').length, 0);
  const boxes = [...doc.querySelectorAll('input[data-run]')];
  assert.deepEqual(boxes.map((b) => [b.checked, b.disabled]), [[true, false], [false, true]]);
  assert.ok(text.includes('7 MB'), 'the total is the chosen crawl and the data');
  // The stored HTML off: each size and the total lose the body store.
  const bodies = doc.querySelector('input[data-opt="bodies"]');
  bodies.checked = false;
  bodies.dispatchEvent(new doc.defaultView.Event('change'));
  assert.ok(doc.body.textContent.includes('4 MB'), doc.body.textContent);
  doc.querySelector('[data-share="save"]').click();
  await settle();
  const share = engine.calls.find((c) => c[0] === 'share');
  const day = new Date().toISOString().slice(0, 10);
  assert.deepEqual(JSON.parse(JSON.stringify(share[1])), [
    '--name', `shop.test ${day}.zelto`, '--kind', 'property', '--host', 'shop.test', '--crawl',
    'r1', '--no-bodies'
  ]);
  assert.ok(doc.body.textContent.includes('Saved:'));
  assert.ok(doc.body.textContent.includes('Left out:'));
  assert.equal(doc.querySelectorAll('img').length, 0);
  assert.equal(win.owned, undefined);
});

test('one busy crawl alone cannot be saved; a plan with properties can', async () => {
  for (const [props, disabled] of [[[], true], [[{host: 'shop.test'}], false]]) {
    const plan = {
      crawls: [{run: 'r1', host: 'shop.test', bytes: 1, busy: 'Running Now'}],
      properties: props,
      portfolio: null,
      data_bytes: 0
    };
    const win = load({engine: engineFor(plan, {})});
    win.ZeltoShare.open({runs: ['r1']});
    await settle();
    assert.equal(win.document.querySelectorAll('input[data-run]').length, 0, 'one crawl: no boxes');
    assert.equal(win.document.querySelector('[data-share="save"]').disabled, disabled);
  }
});

test(
    'a file whose crawls are all here offers nothing to install; a failure shows its last line',
    async () => {
      const look = {
        crawls: [{run: 'r1', host: 'shop.test', state: 'here', bytes: 10}],
        properties: [],
        portfolio: null,
        made_with: 'Zelto 1',
        made_at: '2026-12-19T10:00:00+00:00',
        file_bytes: 10
      };
      let win = load({engine: engineFor(null, {look})});
      await win.ZeltoShare.install('/f.zelto');
      const b = win.document.querySelector('[data-share="install"]');
      assert.equal(b.textContent, 'Nothing New to Install');
      assert.equal(b.disabled, true);
      assert.ok(win.document.body.textContent.includes('Already on This Computer'));

      look.crawls[0].state = 'renamed';
      const engine = engineFor(
          null, {look, install: {ok: false, error: 'first\nThis is not a Zelto file.\n'}});
      win = load({engine});
      await win.ZeltoShare.install('/f.zelto');
      win.document.querySelector('[data-share="install"]').click();
      await settle();
      assert.deepEqual(engine.calls.map((c) => c[0]), ['store', 'install']);
      assert.ok(win.document.body.textContent.includes('This is not a Zelto file.'));
      assert.ok(!win.document.body.textContent.includes('first'));
    });
