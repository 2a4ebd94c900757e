// A small site crawled by the real engine host and read in Debian's
// Chromium: LocalBusiness markup nested in another node (a WebPage's
// mainEntity, an Organization's department, in JSON-LD and in microdata)
// gives its page a row in Local SEO's Locations view, whose tiles count
// the pages LO-900 judged and flagged; and LO-913 flags the profiles of
// the last Listings Check that differ from a page's microdata or RDFa, as
// the Listings Check view says they differ.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {CHROMIUM} = require('./support/browser');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {shoot} = require('./support/shots');
const {tableCells, byPath} = require('./support/table-cells');
const {keepListings} = require('./support/local-listings');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const PHONE = '+1-207-555-0148';
const OTHER_PHONE = '+1-207-555-0199';

const address = (street) => ({
  '@type': 'PostalAddress',
  streetAddress: street,
  addressLocality: 'Port Alder',
  addressRegion: 'ME',
  postalCode: '04101',
  addressCountry: 'US'
});
const store = (name, street) => ({
  '@type': 'Store',
  name,
  telephone: PHONE,
  address: address(street),
});
const jsonld = (value) => `<script type="application/ld+json">${JSON.stringify(value)}</script>`;

function microdataDepartment() {
  return '<div itemscope itemtype="https://schema.org/Organization">' +
      '<span itemprop="name">Harbor Tea Company</span>' +
      '<div itemprop="department" itemscope itemtype="https://schema.org/Store">' +
      '<h1 itemprop="name">Harbor Tea Quay</h1>' +
      `<span itemprop="telephone">${PHONE}</span>` +
      '<div itemprop="address" itemscope itemtype="https://schema.org/PostalAddress">' +
      '<span itemprop="streetAddress">2 Quay Lane</span>, ' +
      '<span itemprop="addressLocality">Port Alder</span></div></div></div>';
}

function rdfa() {
  return '<div vocab="https://schema.org/" typeof="Dentist">' +
      '<h1 property="name">Port Alder Dental</h1>' +
      `<span property="telephone">${PHONE}</span>` +
      '<div property="address" typeof="PostalAddress">' +
      '<span property="streetAddress">9 Mill Road</span>, ' +
      '<span property="addressLocality">Port Alder</span></div></div>';
}

// Every location page marks its business up inside another node, but the
// RDFa one and the page that shows a phone and a map with no markup.
const LOCATIONS = {
  '/loc/main-entity': jsonld({
                        '@context': 'https://schema.org',
                        '@type': 'WebPage',
                        name: 'Visit the wharf shop',
                        mainEntity: store('Harbor Tea Wharf', '14 Wharf Street'),
                      }) +
      '<h1>Harbor Tea Wharf</h1><p>14 Wharf Street</p>',
  '/loc/department': jsonld({
                       '@context': 'https://schema.org',
                       '@type': 'Organization',
                       name: 'Harbor Tea Company',
                       department: [store('Harbor Tea Mill', '3 Mill Lane')],
                     }) +
      '<h1>Harbor Tea Mill</h1><p>3 Mill Lane</p>',
  '/loc/micro-department': microdataDepartment(),
  '/loc/rdfa': rdfa(),
  '/loc/bare': `<h1>Our mill shop</h1><a href="tel:${PHONE}">Call us</a>` +
      '<iframe src="https://www.google.com/maps/embed?pb=mill"></iframe>',
};

const ALL = ['/', ...Object.keys(LOCATIONS)];

function startSite() {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      if (!ALL.includes(req.url)) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        return res.end('none');
      }
      const links = ALL.map((u) => `<a href="${u}">${u}</a>`).join(' ');
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      return res.end(
          `<!doctype html><html lang="en"><head><title>Page ${req.url}</title></head>` +
          `<body><main>${LOCATIONS[req.url] || '<h1>Harbor Tea</h1>'}</main>` +
          `<footer>${links}</footer></body></html>`);
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const suite = ownSiteSuite(test, skip, 'zelto-local-nested-', startSite);

// What the Locations view and the crawl's checks say: the tiles, the rows
// with their markup tag, and LO-900's and LO-913's figures.
function seen(page, origin) {
  return page.evaluate((o) => {
    const text = (el) => el.textContent.replace(/\s+/g, ' ').trim();
    const figures = {};
    for (const k of document.querySelectorAll('.lolocs .kstrip .k'))
      figures[k.querySelector('span').firstChild.textContent.trim()] = text(k.querySelector('b'));
    const rows = {};
    for (const tr of document.querySelectorAll(
             '[data-ktable="local:locations"] tbody tr[data-url]'))
      rows[tr.dataset.url.slice(o.length)] = true;
    const check = (id) => window.App.data.checks.find((c) => c.check_id === id) || {};
    const flagged = (id) =>
        ((window.App.byCheck || {})[id] || []).map((f) => f.url.slice(o.length)).sort();
    return {
      figures,
      rows: Object.keys(rows).sort(),
      lo900: {judged: check('LO-900').pages_judged, flagged: flagged('LO-900')},
      lo913: {judged: check('LO-913').pages_judged, flagged: flagged('LO-913')},
    };
  }, origin);
}

test(
    'nested LocalBusiness markup gets its row, the tiles count what LO-900 judged, and LO-913 ' +
        'flags what the Listings Check says differs',
    {skip, timeout: 600000}, async () => {
      const {browser, host, site, folders} = suite;
      const port = site.address().port;
      const origin = `http://127.0.0.1:${port}`;
      folders.env.ZELTO_SECRETS_FILE = '1';
      keepListings(folders.env, port, origin, [
        ['/loc/main-entity', PHONE, '14 Wharf Street'],
        ['/loc/micro-department', OTHER_PHONE, '2 Quay Lane'],
        ['/loc/rdfa', OTHER_PHONE, '9 Mill Road'],
      ]);
      const done = await host.words(['crawl', `${origin}/`, '--rps=50']);
      const made = /RESULT (.*)/.exec(done.out);
      assert.ok(made, done.err);
      const run = JSON.parse(made[1]).run;
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      try {
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.App.sites.length);
        await page.evaluate(async (r) => {
          window.localStorage.removeItem('zelto-view-local');
          await window.loadCrawl(r);
          window.ZeltoShell.go('local');
        }, run);
        await page.waitForSelector('[data-ktable="local:locations"] table');
        const got = await seen(page, origin);
        assert.deepEqual(got.rows, Object.keys(LOCATIONS).sort(), JSON.stringify(got));
        assert.equal(got.figures['Location Pages'], String(got.lo900.judged), JSON.stringify(got));
        assert.equal(got.lo900.judged, 5);
        assert.deepEqual(got.lo900.flagged, ['/loc/bare']);
        assert.equal(got.figures['Without Markup'], '1', JSON.stringify(got.figures));
        assert.equal(got.figures['With LocalBusiness Markup'], '4', JSON.stringify(got.figures));
        await shoot(page, 'local-locations-nested', '#grid');

        await page.selectOption('#grid [data-gview]', 'listings');
        await page.waitForSelector('[data-ktable="local:listings"] table');
        const match = byPath(await tableCells(page, 'local:listings'), 'ls_match', origin);
        assert.deepEqual(match, {
          '/loc/main-entity': 'Matches',
          '/loc/micro-department': 'Differs: phone',
          '/loc/rdfa': 'Differs: phone',
        });
        // LO-913 flags the same two differences, reading the microdata
        // and the RDFa as the Listings Check does.
        assert.deepEqual(got.lo913.flagged, ['/loc/micro-department', '/loc/rdfa']);
        assert.equal(got.lo913.judged, 3);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
