// The Share a Link dialog's choices and the link spec it sends, from the
// plan and a stored spec (no window: the two functions alone).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const window = {
  K: {}
};
vm.runInNewContext(
    fs.readFileSync(path.join(__dirname, '..', 'share', 'links.js'), 'utf8'), {window});
// Objects made inside the script's own context, compared as plain data.
const plain = (f) => (...a) => JSON.parse(JSON.stringify(f(...a)));
const choicesOf = plain(window.ZeltoLinks._choicesOf);
const linkSpec = plain(window.ZeltoLinks._linkSpec);

const PLAN = {
  title: 'Shared properties',
  sites: [
    {
      host: 'a.test',
      crawls: [{run: 'a2'}, {run: 'a1'}],
      files: [{path: '/r/a2/report.pdf', name: 'report.pdf'}],
      quoril: {plan: 2, analysis: 0, competitors: 0}
    },
    {
      host: 'b.test',
      crawls: [{run: 'b1'}],
      files: [],
      quoril: {plan: 0, analysis: 1, competitors: 3}
    },
    {host: 'c.test', crawls: [], files: [], quoril: {}},
  ],
};

test('a new link ticks every property and its newest crawl', () => {
  const c = choicesOf({hosts: ['a.test']}, PLAN);
  assert.equal(c.title, 'Shared properties');
  assert.deepEqual(c.hosts, {'a.test': true, 'b.test': true, 'c.test': true});
  assert.deepEqual(c.crawls, {'a.test': ['a2'], 'b.test': ['b1'], 'c.test': []});
  assert.deepEqual(c.quoril, {plan: true, analysis: true, competitors: true});
});

test('the stored spec of a link being updated decides the ticks', () => {
  const spec = {
    title: 'For Ann',
    hosts: ['b.test'],
    crawls: {'b.test': ['b1']},
    quoril: {competitors: false},
    files: [{host: 'b.test', path: '/gone/old.zelto'}, {host: 'a.test', path: '/r/a2/report.pdf'}],
  };
  const c = choicesOf({id: 'L1', spec}, PLAN);
  assert.equal(c.title, 'For Ann');
  assert.deepEqual(c.hosts, {'a.test': false, 'b.test': true, 'c.test': false});
  assert.deepEqual(
      c.extra['b.test'], [{path: '/gone/old.zelto', name: 'old.zelto', kind: 'file', bytes: 0}],
      'a stored file the plan no longer lists is an extra file, ticked');
  assert.deepEqual(c.files['b.test'], ['/gone/old.zelto']);
  assert.deepEqual(c.extra['a.test'], []);
  assert.equal(c.quoril.competitors, false);
  const none = choicesOf({id: 'L1', spec: {title: 'x'}}, PLAN);
  assert.deepEqual(
      none.hosts, {'a.test': true, 'b.test': true, 'c.test': true},
      'a spec without hosts ticks all');
});

test('the spec sent leaves out properties without a ticked crawl and their files', () => {
  const c = choicesOf({}, PLAN);
  c.crawls['b.test'] = [];
  c.files['a.test'] = ['/r/a2/report.pdf'];
  c.files['b.test'] = ['/x/b.pdf'];
  c.crawls['a.test'] = ['a1', 'a2'];
  c.title = '   ';
  c.quoril.analysis = false;
  assert.deepEqual(linkSpec({portfolio: 'p1'}, PLAN, c), {
    title: 'Shared properties',
    portfolio: 'p1',
    hosts: ['a.test'],
    crawls: {'a.test': ['a2', 'a1']},
    quoril: {plan: true, analysis: false, competitors: true},
    files: [{host: 'a.test', path: '/r/a2/report.pdf'}],
  });
  assert.equal(linkSpec({id: 'L9'}, PLAN, c).id, 'L9');
});

test('a new link ticks the crawl the Property page opens, not a newer import', () => {
  const {KIT, loadWindow} = require('./support/window');
  const crawl = (run, kind, state, urls) => ({run, kind, state, urls, started_at: 1767000000});
  const sites = [{
    host: '127.0.0.1_41791',
    crawls: [
      crawl('i3', 'import', 'done', 6), crawl('c2', 'crawl', 'stopped', 40),
      crawl('c1', 'crawl', 'done', 123)
    ],
  }];
  const W = loadWindow([...KIT, 'share/links.js'], {App: {sites}});
  const plan = {
    sites: [{host: '127.0.0.1:41791', crawls: [{run: 'i3'}, {run: 'c2'}, {run: 'c1'}]}]
  };
  const c = JSON.parse(JSON.stringify(W.ZeltoLinks._choicesOf({}, plan)));
  assert.deepEqual(c.crawls, {'127.0.0.1:41791': ['c1']});
});
