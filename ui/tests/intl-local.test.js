// The Local SEO topic's views (ZeltoIntl): the view memory, the location
// rows with their markup and profile texts, the figures, and the drawn
// Locations view with its empty state.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(extra) {
  const calls = [];
  const win = loadWindow(
      [...KIT, 'tools/intl-local.js'],
      Object.assign(
          {
            App: {
              issues: [],
              data: {site: 'https://www.harbortea.example/'},
              run: 'run1',
              byUrl: {},
              byCheck: {}
            },
            dom: true,
          },
          extra));
  win.engine = {
    store: (...args) => {
      calls.push(args);
      return new Promise(() => {});
    }
  };
  win.drawAll = () => {};
  return {win, I: win.ZeltoIntl, calls};
}

test('the view memory keeps a view of the panel, else the first', () => {
  const {win, I} = load();
  assert.equal(I.has('local'), true);
  assert.equal(I.has('content'), false);
  assert.equal(I.view('local'), 'locations');
  I.setView('local', 'pages');
  assert.equal(I.view('local'), 'pages');
  win.localStorage.setItem('zelto-view-local', 'matrix');
  assert.equal(I.view('local'), 'locations');
});

test('a location row describes the page\'s first node and its profile comparison', () => {
  const {I} = load();
  const facts = {
    local: {
      'https://s.test/a/': [
        {
          type: 'Store',
          name: 'A',
          phone: '1',
          address: 'x',
          has_hours: true,
          lat: 0,
          req: [],
          rec: []
        },
        {type: 'Dentist', name: 'B', req: ['name'], rec: []}
      ],
      'https://s.test/b/': [{type: 'Store', req: ['name', 'address'], rec: ['geo'], lat: ''}],
      'https://s.test/c/': [{type: 'Store', req: [], rec: ['geo', 'url', 'priceRange']}],
    }
  };
  const byUrl =
      new Map([['https://s.test/a/', {url: 'https://s.test/a/', indexability: 'Indexable'}]]);
  const rows = plain(I.locationRows(
      facts, {'https://s.test/a/': 'Differs: phone'}, byUrl,
      ['https://s.test/d/', 'https://s.test/a/']));
  assert.deepEqual(
      rows.map((r) => [r.url, r.lb_markup, r.lb_gbp, r.lb_geo || null, r.lb_hours || null]), [
        ['https://s.test/a/', 'Complete Markup', 'Differs: phone', 'Given', 'Given'],
        ['https://s.test/b/', 'Lacks name and address', 'Not Checked', 'Missing', 'Missing'],
        ['https://s.test/c/', 'Could Add 3', 'Not Checked', 'Missing', 'Missing'],
        ['https://s.test/d/', 'None', 'Not Checked', null, null],
      ]);
  assert.equal(rows[0].lb_type, 'Store');
  assert.equal(rows[0].indexability, 'Indexable');
  const figures = plain(I.figures(rows));
  // The tile of the pages without markup sets this screen's preset; it
  // leads nowhere else.
  assert.deepEqual(figures.map((f) => [f.l, f.v, f.tone || null, f.go || null, f.act || null]), [
    ['Location Pages', 4, null, null, null],
    ['With LocalBusiness Markup', 3, 'warn', null, null],
    ['Without Markup', 1, 'bad', null, {'data-lo-preset': 'none'}],
    ['Indexable', 4, null, null, null],
  ]);
});

test('the Locations view asks the site\'s state once and shows the empty state', () => {
  const {I, calls} = load();
  const empty = I.draw('local', {local: {}});
  assert.match(empty.textContent, /No Location Pages Found/);
  I.draw('local', {local: {}});
  assert.equal(calls.length, 1);
  assert.deepEqual(plain(calls[0]), ['localseo', 'get', 'harbortea.example', {run: 'run1'}]);
  const drawn = I.draw(
      'local', {local: {'https://s.test/a/': [{type: 'Store', name: 'A', req: [], rec: []}]}});
  assert.match(drawn.textContent, /Location Page/);
  assert.match(drawn.textContent, /Complete Markup/);
  assert.match(drawn.textContent, /Not Checked/);
});

test('a site on a port asks for its own records, not its host\'s', () => {
  const {I, calls} = load({
    App: {issues: [], data: {site: 'http://127.0.0.1:41801/'}, run: 'run2', byUrl: {}, byCheck: {}}
  });
  I.draw('local', {local: {}});
  assert.deepEqual(plain(calls[0]), ['localseo', 'get', '127.0.0.1_41801', {run: 'run2'}]);
});

test('a Listings Check row says what the profile gives and how it compares', () => {
  const {I} = load();
  const record = {
    locations: [
      {
        page: 'https://s.test/a/',
        asked: 'A',
        answered: true,
        profile:
            {title: 'A Co', address: '', phone: '1', category: 'Cafe', claimed: null, rating: 4}
      },
      {page: 'https://s.test/b/', asked: 'B', answered: true, profile: null},
      {page: 'https://s.test/c/', asked: 'C', answered: false, profile: null},
      {
        page: 'https://s.test/d/',
        asked: 'D',
        answered: true,
        profile: {title: 'D', claimed: false}
      },
    ]
  };
  const rows = plain(I.listingsRows(record, {'https://s.test/a/': 'Differs: phone'}));
  assert.deepEqual(
      rows.map((r) => [r.ls_title, r.ls_addr, r.ls_claimed, r.ls_rating, r.ls_match]), [
        ['A Co', null, null, 4, 'Differs: phone'],
        [null, null, null, null, 'Not Found'],
        [null, null, null, null, 'Still Queued'],
        ['D', null, 'Not Claimed', null, 'Not Compared'],
      ]);
  const facts = {
    local: {
      'https://s.test/a/': [{name: 'A', street: '1 High St', lat: 1, lng: 2}],
      'https://s.test/b/': [{name: ''}]
    }
  };
  assert.deepEqual(
      plain(I.listingsLocations(facts)),
      [{page: 'https://s.test/a/', name: 'A', street: '1 High St', lat: 1, lng: 2}]);
});

test('a Listings Check run sends the named locations with live as priority', async () => {
  const {I, calls, win} = load();
  I.saveForm(Object.assign(I.form(), {queue: 'live', cap: 3}));
  win.K.toast = () => {};
  I.runAction('listings', {local: {'https://s.test/a/': [{name: 'A'}]}});
  assert.deepEqual(plain(calls[0]), [
    'localseo', 'listings', 'harbortea.example',
    {locations: [{page: 'https://s.test/a/', name: 'A'}], queue: 'priority', cap: 3}
  ]);
});

test('the grid form: locations with coordinates, the unit, the searches and the cells', () => {
  const {I, calls} = load();
  const facts = {
    local: {
      'https://s.test/a/': [{name: 'A', lat: 1, lng: 2, country: ' United Kingdom '}],
      'https://s.test/b/': [{name: 'B', lat: '', lng: 2}],
      'https://s.test/c/': [{name: 'C', lat: 3, lng: 4, country: 'DE'}],
    }
  };
  const locs = plain(I.gridLocations(facts));
  assert.deepEqual(locs.map((l) => l.page), ['https://s.test/a/', 'https://s.test/c/']);
  assert.equal(I.unitOf(locs[0]), 'mi');
  assert.equal(I.unitOf(locs[1]), 'km');
  assert.equal(I.unitOf(null), 'km');
  const f = Object.assign(I.form(), {
    searches: 'plumber\n\n  emergency plumber  \nc\nd\ne\nf',
    size: 9,
    page: 'https://s.test/c/',
    queue: 'live',
    spacing: 2
  });
  assert.deepEqual(plain(I.searchesOf(f)), ['plumber', 'emergency plumber', 'c', 'd', 'e']);
  I.saveForm(f);
  I.runAction('grid', facts);
  const sent = plain(calls[0]);
  assert.deepEqual(sent.slice(0, 3), ['localseo', 'grid', 'harbortea.example']);
  assert.equal(sent[3].location.page, 'https://s.test/c/');
  assert.deepEqual(
      [sent[3].searches.length, sent[3].size, sent[3].spacing, sent[3].unit, sent[3].queue],
      [5, 9, 2, 'km', 'live']);
  assert.deepEqual(
      plain(I.cellOf({asked: true, rank: null, first: 'Joe', lat: 1, lng: 2})),
      ['none', '20+', 'Not in the first 20. First: Joe (1, 2)']);
  assert.deepEqual(
      plain(I.cellOf({asked: true, rank: 5, lat: 1, lng: 2})), ['warn', '5', 'Position 5 (1, 2)']);
  assert.deepEqual(plain(I.cellOf({asked: false, lat: 1, lng: 2}))[1], '…');
});
