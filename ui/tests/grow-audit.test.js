// The audit by category on the live screen: shares, states and lines of
// categories and groups while the checks are prepared, read page by page,
// finished site-wide and written, and each check's status from "@CHK".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

// A small needs map: id → [group, need, category].
const NEEDS = {
  'IN-001': ['indexation', 'crawl', 'Indexability'],
  'IN-002': ['indexation', 'crawl', 'Indexability'],
  'IN-003': ['indexation', 'crawl', 'Indexability'],
  'RE-001': ['redirects', 'crawl', 'Indexability'],
  'ON-001': ['page_basics', 'crawl', 'Content'],
  'ON-002': ['page_basics', 'crawl', 'Content'],
};
const TREE = {
  Content: {page_basics: 2},
  Indexability: {indexation: 3, redirects: 1}
};
const ORDER = ['indexation', 'page_basics', 'redirects'];

function load() {
  const win = loadWindow([...KIT, 'crawl/grow.js', 'crawl/grow-images.js', 'crawl/grow-audit.js'], {
    ZELTO_NEEDS: NEEDS,
    App: {lives: []},
  });
  return win.ZeltoGrow;
}

// Plain copies: the window's arrays are of another realm.
const model = (G, chk, off) => JSON.parse(JSON.stringify(G.auditModel({run: 'r', chk}, off)));
const view = (cats) =>
    cats.map((c) => [c.name, c.state, c.line, c.groups.map((g) => [g.key, g.line])]);

test('categories come most checks first, groups likewise, each with its hue', () => {
  const cats = model(load(), {st: 'start', tree: TREE, order: ORDER});
  assert.deepEqual(
      cats.map((c) => [c.name, c.n, c.hue]), [['Indexability', 4, 262], ['Content', 2, 330]]);
  assert.deepEqual(
      cats[0].groups.map((g) => [g.key, g.label, g.n]),
      [['indexation', 'Indexation', 3], ['redirects', 'Redirects', 1]]);
  assert.deepEqual(
      cats[0].groups[0].checks.map((c) => [c.id, c.text]),
      [['IN-001', 'Waiting'], ['IN-002', 'Waiting'], ['IN-003', 'Waiting']]);
});

test('the lines follow the checks from preparing to the flags', () => {
  const G = load();
  const cases = [
    [
      'one part of three ready', {st: 'prep', prep: [1, 3]},
      [
        ['Indexability', 'run', '75% ready', [['indexation', 'Ready'], ['redirects', 'Waiting']]],
        ['Content', 'run', '0% ready', [['page_basics', 'Preparing Now']]],
      ]
    ],
    [
      'every part ready', {st: 'prep', prep: [3, 3]},
      [
        ['Indexability', 'read', 'Ready', [['indexation', 'Ready'], ['redirects', 'Ready']]],
        ['Content', 'read', 'Ready', [['page_basics', 'Ready']]],
      ]
    ],
    [
      'pages read, weighted by checks; a group without pages is site-wide',
      {st: 'pages', p: [5, 10], g: {indexation: [5, 10], page_basics: [10, 10]}},
      [
        ['Indexability', 'run', '50%', [['indexation', '50%'], ['redirects', 'Site-wide']]],
        ['Content', 'read', 'URLs read', [['page_basics', '100%']]],
      ]
    ],
    [
      'a category without page groups while pages are read',
      {st: 'pages', p: [5, 10], g: {page_basics: [5, 10]}},
      [
        ['Indexability', 'read', 'Site-wide', [['indexation', 'Site-wide'], ['redirects', 'Site-wide']]],
        ['Content', 'run', '50%', [['page_basics', '50%']]],
      ]
    ],
    [
      'site-wide checks', {st: 'site', p: [10, 10], g: {indexation: [10, 10]}},
      [
        ['Indexability', 'read', 'URLs read', [['indexation', '100%'], ['redirects', '100%']]],
        ['Content', 'read', 'URLs read', [['page_basics', '100%']]],
      ]
    ],
    [
      'done: flags, none, or nothing when unknown', {st: 'done', flags: {Indexability: 1}},
      [
        ['Indexability', 'done', '1 flag', [['indexation', '100%'], ['redirects', '100%']]],
        ['Content', 'done', '', [['page_basics', '100%']]],
      ]
    ],
  ];
  for (const [name, chk, want] of cases) {
    const cats = model(G, Object.assign({tree: TREE, order: ORDER}, chk));
    assert.deepEqual(view(cats), want, name);
  }
});

test('after the checks each check says its result, most flags first', () => {
  const G = load();
  const chk = {
    st: 'done',
    tree: TREE,
    flags: {Indexability: 5},
    ck: {
      'IN-001': [0, 'clean'],
      'IN-002': [5, 'found'],
      'IN-003': [0, 'na'],
      'RE-001': [0, 'cant']
    },
  };
  const [ix, content] = model(G, chk);
  assert.deepEqual(
      ix.groups[0].checks.map((c) => [c.id, c.text]),
      [['IN-002', '5 flags'], ['IN-001', 'No flags'], ['IN-003', 'Not applicable']]);
  assert.deepEqual(ix.groups[1].checks.map((c) => c.text), ['Not run']);
  assert.deepEqual(
      content.groups[0].checks.map((c) => c.text), ['Not run', 'Not run'],
      'a check without a result did not run');
});

test('while pages are read a check says whether its group is read, reading or site-wide', () => {
  const G = load();
  const [ix] = model(G, {st: 'pages', tree: TREE, g: {indexation: [3, 10]}});
  assert.deepEqual(ix.groups.map((g) => g.checks[0].text), ['Reading', 'Site-wide']);
  const [, content] = model(G, {st: 'site', tree: TREE});
  assert.equal(content.groups[0].checks[0].text, 'Finishing');
});

test('turned-off checks leave a group only when it lists more checks than it runs', () => {
  const G = load();
  const tree = {Indexability: {indexation: 2}};
  const off = new Set(['IN-002']);
  const [ix] = model(G, {st: 'start', tree}, off);
  assert.deepEqual(ix.groups[0].checks.map((c) => c.id), ['IN-001', 'IN-003']);
  const [all] = model(G, {st: 'start', tree: {Indexability: {indexation: 3}}}, off);
  assert.deepEqual(all.groups[0].checks.map((c) => c.id), ['IN-001', 'IN-002', 'IN-003']);
});
