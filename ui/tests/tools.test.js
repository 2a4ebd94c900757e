// The tools' rules that draw nothing: stored extraction values, segments,
// the folders of Site Structure and their tree order, the crawl map's tree,
// classes and limits, and the evidence of an extraction.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(extra) {
  return loadWindow(
      [...KIT, 'tools/extras.js'],
      Object.assign({App: {}, URL}, extra || {}));
}

test('stored extraction values read as numbers only when they are plain decimals', () => {
  const {ZeltoExtras: X} = load();
  assert.deepEqual(
      plain(['12', '3.5', '12a', '.5', '1.', null].map(X.valueOf)),
      [12, 3.5, '12a', '.5', '1.', null]);
});

test('a URL takes the first segment in list order whose regex matches', () => {
  const App = {
    data: {
      site: 'shop.test',
      pages: [
        {url: 'https://shop.test/blog/a'}, {url: 'https://shop.test/shop/b'},
        {url: 'https://shop.test/c'}
      ]
    }
  };
  const storage = {
    'zelto-segments:shop.test': JSON.stringify([
      {name: 'Blog', rx: '/blog/'}, {name: 'Broken', rx: '('}, {name: 'Any', rx: 'shop\\.test/'}
    ])
  };
  const {ZeltoExtras: X} = load({App, storage});
  X.assignSegments();
  assert.deepEqual(
      App.data.pages.map((p) => p.segment), ['Blog', 'Any', 'Any'],
      'a regex that does not compile is skipped');
});

test(
    'the flags sum the traffic of the distinct URLs they flag, only where the source is there',
    () => {
      const pages = [{url: 'a', clicks: 5, ga_sessions: 2}, {url: 'b', clicks: 1}];
      const App = {
        data: {pages, gsc: {matched: 2}},
        byUrl: {a: pages[0], b: pages[1]},
        byCheck: {'ON-001': [{url: 'a'}, {url: 'a'}, {url: 'b'}]},
        issues: [{check_id: 'ON-001'}],
      };
      const {ZeltoExtras: X} = load({App});
      X.issueSums();
      assert.deepEqual(
          plain(App.issues[0]),
          {check_id: 'ON-001', clicks: 6, visits: null, sessions: null, keyev: null});
    });

