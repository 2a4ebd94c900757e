// The Local SEO topic's Locations view in Debian's Chromium over the
// answers recorded from the engine crawling the demo site, with the page
// facts and the local state the engine host gives: the figures, the rows
// with their markup and profile tags, the view switch to HTML Pages and
// back, and the empty state.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const dataOf = (fx) => Object.values(fx.answers.crawl_data.$of)[0];

// The demo's two Store pages as the engine's page facts give them, and a
// Listings Check that found the first.
function withLocal(fx, local, compare) {
  const origin = dataOf(fx).site.replace(/\/$/, '');
  const facts = {hreflang: {}, schema: {}, images: {}, local: {}};
  for (const [p, nodes] of Object.entries(local)) facts.local[origin + p] = nodes;
  fx.answers.store.$of.pagefacts = facts;
  const cmp = {};
  for (const [p, text] of Object.entries(compare)) cmp[origin + p] = text;
  fx.answers.store.$of.localseo = {
    host: '127.0.0.1',
    grid: {grids: []},
    listings: null,
    pending: {grid: [], listings: []},
    prices: {},
    read: 'November 21, 2026',
    sizes: [5, 7, 9],
    connected: false,
    compare: cmp
  };
  return fx;
}

async function openLocal(fx) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.localStorage.removeItem('zelto-view-local');
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  await page.evaluate(() => window.ZeltoShell.go('local'));
  return opened;
}

const STORE = {
  type: 'Store',
  name: 'Harbor Tea Co.',
  phone: '(207) 555-0148',
  address: '14 Wharf Street, Port Alder, ME, 04101, US',
  has_hours: true,
  lat: 43.66,
  lng: -70.25,
  req: [],
  rec: [],
  street: '14 Wharf Street',
  locality: 'Port Alder',
  country: 'US'
};

test(
    'the Locations view lists the location pages with markup and profile tags', {skip},
    async () => {
      const fx = withLocal(
          loadFixture(DEMO),
          {'/contact/': [STORE], '/de/kontakt/': [Object.assign({}, STORE, {rec: ['url', 'geo']})]},
          {'/contact/': 'Differs: phone'});
      const {page, problems} = await openLocal(fx);
      await page.waitForSelector('#grid .lolocs table');
      const text = await page.textContent('#grid .lolocs');
      assert.match(text, /2Location Pages/);
      assert.match(text, /Complete Markup/);
      assert.match(text, /Could Add 2/);
      await page.waitForFunction(
          () => /Differs: phone/.test(document.querySelector('#grid .lolocs').textContent));
      await shoot(page, 'local-locations', '#grid');
      // The view switch leads to the HTML pages and back.
      await page.selectOption('#grid [data-gview]', 'pages');
      await page.waitForSelector('#grid .cpages table');
      assert.equal(
          await page.evaluate(() => window.localStorage.getItem('zelto-view-local')), 'pages');
      await page.selectOption('#grid [data-gview]', 'locations');
      await page.waitForSelector('#grid .lolocs');
      assert.deepEqual(problems, []);
    });

// The columns a table shows, by key.
const headersOf = (page, id) => page.evaluate(
    (grid) => [...document.querySelectorAll(`[data-ktable="${grid}"] th`)].map(
        (th) => th.dataset.k),
    id);

// Shows one hidden column through the frame's column chooser.
async function showColumn(page, box, label) {
  await page.click(`${box} [data-gcols]`);
  await page.waitForSelector('#gpop:not([hidden]) .gcolist');
  await page.fill('#gpop .gcsearch', label.toLowerCase());
  await page.check('#gpop .gcol:not([hidden]) input');
}

test(
    'hidden columns of the Locations table come in through the column chooser', {skip},
    async () => {
      const fx = withLocal(loadFixture(DEMO), {'/contact/': [STORE]}, {});
      const {page, problems} = await openLocal(fx);
      await page.waitForSelector('#grid .lolocs table');
      const before = await headersOf(page, 'local:locations');
      assert.deepEqual(before, ['url', 'lb_name', 'lb_markup', 'lb_gbp']);
      await page.click('#grid .lolocs [data-gcols]');
      await page.waitForSelector('#gpop:not([hidden]) .gcolist');
      const offered = await page.evaluate(
          () => [...document.querySelectorAll('#gpop .gcol label')].map(
              (l) => l.textContent.trim()));
      for (const label of ['Address', 'Business Type', 'Phone', 'Opening Hours', 'Coordinates'])
        assert.ok(offered.includes(label), `${label} is offered: ${offered}`);
      await page.keyboard.press('Escape');
      await showColumn(page, '#grid .lolocs', 'Phone');
      await page.waitForFunction(
          () => [...document.querySelectorAll('[data-ktable="local:locations"] th')].some(
              (th) => th.dataset.k === 'lb_phone'));
      assert.match(await page.textContent('#grid .lolocs table'), /\(207\) 555-0148/);
      // The choice is kept for the grid: drawn again, the column stays.
      await page.evaluate(() => window.drawAll());
      await page.waitForSelector('#grid .lolocs table');
      assert.ok((await headersOf(page, 'local:locations')).includes('lb_phone'));
      await shoot(page, 'local-locations-phone', '#grid');
      assert.deepEqual(problems, []);
    });

test('without location pages the view says how to name them', {skip}, async () => {
  const fx = withLocal(loadFixture(DEMO), {}, {});
  dataOf(fx).findings = dataOf(fx).findings.filter((f) => f.check_id !== 'LO-900');
  const {page} = await openLocal(fx);
  await page.waitForSelector('#grid .lolocs');
  assert.match(await page.textContent('#grid .lolocs'), /No Location Pages Found/);
  await shoot(page, 'local-empty', '#grid');
});

test('the Listings Check view lists each profile beside its page', {skip}, async () => {
  const fx = withLocal(loadFixture(DEMO), {'/contact/': [STORE]}, {'/contact/': 'Differs: phone'});
  const origin = dataOf(fx).site.replace(/\/$/, '');
  Object.assign(fx.answers.store.$of.localseo, {
    connected: true,
    prices: {maps: {standard: 0.0006}, business: {standard: 0.0015, priority: 0.003}},
    listings: {
      at: '2026-03-02T10:15:00+00:00',
      host: '127.0.0.1',
      queue: 'standard',
      spent: 0.0015,
      cap: 2.0,
      errors: [],
      pending: 0,
      read: 'November 21, 2026',
      locations: [
        {
          page: `${origin}/contact/`,
          asked: 'Harbor Tea Co.',
          answered: true,
          profile: {
            title: 'Harbor Tea Co.',
            address: '14 Wharf St, Port Alder, ME 04101',
            phone: '+1 207-555-0199',
            url: '',
            category: 'Tea store',
            claimed: true,
            rating: 4.6,
            votes: 12,
            place_id: '',
            cid: '',
            lat: null,
            lng: null,
            hours: false
          }
        },
        {page: `${origin}/de/kontakt/`, asked: 'Harbor Tea Co.', answered: false, profile: null},
      ]
    }
  });
  const opened = await browser.page(
      fx,
      (page) =>
          page.addInitScript(() => window.localStorage.setItem('zelto-view-local', 'listings')));
  const {page, problems} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  await page.evaluate(() => window.ZeltoShell.go('local'));
  await page.waitForSelector('#grid .lolist table');
  const text = await page.textContent('#grid .lolist');
  assert.match(text, /Differs: phone/);
  assert.match(text, /Still Queued/);
  assert.match(
      text, /One call each at \$0\.0015: about \$0\.00, never more than your cap of \$2\.00\./);
  assert.deepEqual(
      await headersOf(page, 'local:listings'), ['ls_page', 'ls_title', 'ls_phone', 'ls_match']);
  await showColumn(page, '#grid .lolist', 'Rating');
  await page.waitForFunction(
      () => [...document.querySelectorAll('[data-ktable="local:listings"] th')].some(
          (th) => th.dataset.k === 'ls_rating'));
  assert.match(await page.textContent('#grid .lolist table'), /4\.6/);
  await page.keyboard.press('Escape');
  await showColumn(page, '#grid .lolist', 'Claimed');
  await page.waitForFunction(
      () => /Claimed/.test(document.querySelector('[data-ktable="local:listings"]').textContent));
  await shoot(page, 'local-listings', '#grid');
  assert.deepEqual(problems, []);
});

test('the Local Rank Grid view prices the form and draws the last grid', {skip}, async () => {
  const fx = withLocal(loadFixture(DEMO), {'/contact/': [STORE]}, {});
  const origin = dataOf(fx).site.replace(/\/$/, '');
  const cells = [];
  for (let r = 0; r < 5; r++) {
    for (let c = 0; c < 5; c++) {
      const i = r * 5 + c;
      cells.push({
        row: r,
        col: c,
        lat: 43.66 + r / 100,
        lng: -70.25 + c / 100,
        asked: i < 22,
        rank: i < 22 ? [1, 2, 5, 14, null][i % 5] : null,
        title: '',
        first: 'Port Alder Teas'
      });
    }
  }
  Object.assign(fx.answers.store.$of.localseo, {
    connected: true,
    prices: {maps: {standard: 0.0006, priority: 0.0012, live: 0.002}, business: {standard: 0.0015}},
    pending: {
      grid: [{
        at: 'x',
        key: [],
        tasks: [{id: 'a', tag: '0:4:2'}, {id: 'b', tag: '0:4:3'}, {id: 'c', tag: '0:4:4'}]
      }],
      listings: []
    },
    grid: {
      grids: [{
        at: '2026-03-02T10:15:00+00:00',
        host: '127.0.0.1',
        location: {page: `${origin}/contact/`, lat: 43.66, lng: -70.25},
        size: 5,
        spacing: 1.0,
        unit: 'mi',
        queue: 'standard',
        zoom: '14z',
        runs: [{
          search: 'tea shop',
          cells,
          points: 25,
          asked: 22,
          found: 18,
          avg: 5.5,
          top3: 0.409,
          top10: 0.614
        }],
        spent: 0.015,
        cap: 2.0,
        errors: ['post-1: not asked, Zelto stopped at your cap ($2.00)'],
        pending: 3,
        read: 'November 21, 2026'
      }]
    },
  });
  const opened = await browser.page(fx, (page) => page.addInitScript(() => {
    window.localStorage.setItem('zelto-view-local', 'grid');
    window.localStorage.setItem(
        'zelto-grid-form', JSON.stringify({size: 9, searches: 'tea shop\nloose leaf tea'}));
  }));
  const {page, problems} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  await page.evaluate(() => window.ZeltoShell.go('local'));
  await page.waitForSelector('#grid .logrid');
  const text = await page.textContent('#grid .logridview');
  assert.match(
      text,
      /162 calls 81 points × 2 searches at \$0\.0006: about \$0\.10, never more than your cap of \$2\.00\./);
  assert.match(text, /3 points still in DataForSEO's queue/);
  assert.match(text, /41%/);
  assert.match(text, /DataForSEO did not answer every call/);
  assert.equal(await page.locator('#grid .logrid .locell').count(), 25);
  await shoot(page, 'local-grid', '#grid');
  // A grid size button changes the form and the estimate.
  await page.click('#grid [data-lo-size="5"]');
  await page.waitForFunction(
      () => /50 calls/.test(document.querySelector('#grid .logridview').textContent));
  assert.deepEqual(problems, []);
});
