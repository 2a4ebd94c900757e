// A small site crawled by the real engine host and read in Debian's
// Chromium: pages kept out of the index by an X-Robots-Tag header (every
// form Google reads) are non-indexable in All URLs as the robots meta ones
// are, a header for another crawler leaves its page indexable; and the
// Local SEO screen lists the location pages whose LocalBusiness is written
// in JSON-LD, microdata or RDFa, judges each by what its markup holds, lists
// the pages without markup when its tile is clicked, and says of each
// profile of the last Listings Check how the engine compared it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {CHROMIUM} = require('./support/browser');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {openAllUrls, gridCells} = require('./support/urls-grid');
const {shoot} = require('./support/shots');
const {tableCells, byPath} = require('./support/table-cells');
const {keepListings} = require('./support/local-listings');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// Each header page: its path, the X-Robots-Tag it is sent with and whether
// it stays indexable.
const HEADERS = [
  ['/h/noindex', 'noindex', false],
  ['/h/noindex-nofollow', 'noindex, nofollow', false],
  ['/h/none', 'none', false],
  ['/h/none-upper', 'NONE', false],
  ['/h/googlebot', 'googlebot: noindex', false],
  ['/h/googlebot-none', 'GoogleBot: none', false],
  ['/h/two-agents', 'otherbot: nofollow, googlebot: noindex', false],
  ['/h/otherbot', 'otherbot: noindex', true],
  ['/h/unavailable', 'unavailable_after: 2001-01-01', false],
  ['/h/unavailable-rfc', 'unavailable_after: Fri, 25 Jun 2010 15:00:00 GMT', false],
  ['/h/unavailable-later', 'unavailable_after: 2040-06-25', true],
  ['/h/nofollow', 'nofollow', true],
  ['/h/googlebot-nofollow', 'googlebot: nofollow', true],
];
const METAS = [
  ['/m/noindex', 'noindex, follow'], ['/m/none', 'NONE'],
  ['/m/unavailable', 'unavailable_after: 2010-06-25']
];

const PHONE = '+1-207-555-0148';
const ADDRESS = (street) => ({street, locality: 'Port Alder', region: 'ME', postal: '04101'});

// The location pages: a store in JSON-LD, one in microdata with every
// property Google asks for, one in microdata with a name and a phone only,
// a dentist in RDFa, and a page showing a phone and a map with no markup.
const JSONLD = {
  '@context': 'https://schema.org',
  '@type': 'Store',
  name: 'Harbor Tea Wharf',
  telephone: PHONE,
  url: '/loc/jsonld',
  priceRange: '$$',
  address: {
    '@type': 'PostalAddress',
    streetAddress: '14 Wharf Street',
    addressLocality: 'Port Alder',
    addressRegion: 'ME',
    postalCode: '04101',
    addressCountry: 'US'
  },
  geo: {'@type': 'GeoCoordinates', latitude: 43.66123, longitude: -70.25123},
  openingHoursSpecification:
      [{'@type': 'OpeningHoursSpecification', dayOfWeek: 'Monday', opens: '09:00', closes: '17:00'}]
};

function microdata(full) {
  const a = ADDRESS('2 Quay Lane');
  return `<div itemscope itemtype="https://schema.org/Store">` +
      `<h1 itemprop="name">Harbor Tea Quay</h1>` +
      `<a itemprop="telephone" href="tel:${PHONE}">${PHONE}</a>` +
      (full ? `<div itemprop="address" itemscope itemtype="https://schema.org/PostalAddress">` +
               `<span itemprop="streetAddress">${a.street}</span>, ` +
               `<span itemprop="addressLocality">${a.locality}</span>, ` +
               `<span itemprop="addressRegion">${a.region}</span> ` +
               `<span itemprop="postalCode">${a.postal}</span></div>` +
               `<a itemprop="url" href="/loc/micro-full">Our shop</a>` +
               `<span itemprop="priceRange" content="$$"></span>` +
               `<div itemprop="geo" itemscope itemtype="https://schema.org/GeoCoordinates">` +
               `<span itemprop="latitude" content="43.66211"></span>` +
               `<span itemprop="longitude" content="-70.25211"></span></div>` +
               `<div itemprop="openingHoursSpecification" itemscope ` +
               `itemtype="https://schema.org/OpeningHoursSpecification">` +
               `<span itemprop="dayOfWeek" content="https://schema.org/Monday">Mondays</span> ` +
               `<span itemprop="opens" content="09:00">9</span>-` +
               `<span itemprop="closes" content="17:00">5</span></div>` :
              '') +
      '</div>';
}

function rdfa() {
  const a = ADDRESS('9 Mill Road');
  return '<div vocab="https://schema.org/" typeof="Dentist">' +
      '<h1 property="name">Port Alder Dental</h1>' +
      `<span property="telephone">${PHONE}</span>` +
      '<div property="address" typeof="PostalAddress">' +
      `<span property="streetAddress">${a.street}</span>, ` +
      `<span property="addressLocality">${a.locality}</span></div></div>`;
}

const LOCATIONS = {
  '/loc/jsonld': `<script type="application/ld+json">${JSON.stringify(JSONLD)}</script>` +
      '<h1>Harbor Tea Wharf</h1>',
  '/loc/micro-full': microdata(true),
  '/loc/micro-brief': microdata(false),
  '/loc/rdfa': rdfa(),
  '/loc/bare': `<h1>Our mill shop</h1><a href="tel:${PHONE}">Call us</a>` +
      '<iframe src="https://www.google.com/maps/embed?pb=mill"></iframe>',
};

const ALL = ['/', ...HEADERS.map(([p]) => p), ...METAS.map(([p]) => p), ...Object.keys(LOCATIONS)];

function startSite() {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const p = req.url;
      if (!ALL.includes(p)) {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        return res.end('none');
      }
      const headers = {'Content-Type': 'text/html; charset=utf-8'};
      const header = HEADERS.find(([h]) => h === p);
      if (header) headers['X-Robots-Tag'] = header[1];
      const meta = METAS.find(([m]) => m === p);
      const links = ALL.map((u) => `<a href="${u}">${u}</a>`).join(' ');
      res.writeHead(200, headers);
      return res.end(
          `<!doctype html><html lang="en"><head><title>Page ${p}</title>` +
          (meta ? `<meta name="robots" content="${meta[1]}">` : '') +
          `</head><body><main>${LOCATIONS[p] || `<h1>Page ${p}</h1>`}</main>` +
          `<footer>${links}</footer></body></html>`);
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const suite = ownSiteSuite(test, skip, 'zelto-robots-local-', startSite);

let crawledRun = null;
async function crawl(host, start) {
  if (crawledRun) return crawledRun;
  const done = await host.words(['crawl', start, '--rps=50']);
  const made = /RESULT (.*)/.exec(done.out);
  assert.ok(made, done.err);
  crawledRun = JSON.parse(made[1]).run;
  return crawledRun;
}

test(
    'a page kept out by its X-Robots-Tag header is non-indexable in All URLs',
    {skip, timeout: 600000}, async () => {
      const {browser, host, site} = suite;
      const start = `http://127.0.0.1:${site.address().port}/`;
      const run = await crawl(host, start);
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      try {
        await openAllUrls(page, run);
        const cells = await gridCells(page, ['indexability']);
        const want = {};
        for (const [p, , kept] of HEADERS) want[p] = kept ? 'Indexable' : 'Non-Indexable';
        for (const [p] of METAS) want[p] = 'Non-Indexable';
        want['/'] = 'Indexable';
        for (const [p, w] of Object.entries(want))
          assert.equal((cells[p] || {}).indexability, w, `${p}: ${JSON.stringify(cells[p])}`);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test(
    'All URLs\' Nofollow filter keeps the pages whose meta or X-Robots-Tag asks for it',
    {skip, timeout: 600000}, async () => {
      const {browser, host, site} = suite;
      const origin = `http://127.0.0.1:${site.address().port}`;
      const run = await crawl(host, `${origin}/`);
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      try {
        await openAllUrls(page, run);
        const kept = await page.evaluate(
            () => window.App.data.pages.filter(window.ZeltoTabs.testOf('nofollow'))
                      .map((p) => new URL(p.url).pathname)
                      .sort());
        assert.deepEqual(kept, [
          '/h/googlebot-none', '/h/googlebot-nofollow', '/h/noindex-nofollow', '/h/nofollow',
          '/h/none', '/h/none-upper', '/m/none'
        ].sort());
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

async function openLocal(page, run) {
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (r) => {
    window.localStorage.removeItem('zelto-view-local');
    await window.loadCrawl(r);
    window.ZeltoShell.go('local');
  }, run);
  await page.waitForSelector('[data-ktable="local:locations"] table');
}

test(
    'Local SEO lists the JSON-LD, microdata and RDFa locations by what their markup holds',
    {skip, timeout: 600000}, async () => {
      const {browser, host, site, folders} = suite;
      const port = site.address().port;
      const origin = `http://127.0.0.1:${port}`;
      const run = await crawl(host, `${origin}/`);
      folders.env.ZELTO_SECRETS_FILE = '1';
      keepListings(folders.env, port, origin, [
        ['/loc/jsonld', PHONE, '14 Wharf Street'],
        ['/loc/micro-full', '+1-207-555-0199', '2 Quay Lane'],
        ['/loc/rdfa', '+1-207-555-0177', '9 Mill Road'],
        ['/loc/bare', PHONE, '1 Mill Lane'],
      ]);
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      try {
        await openLocal(page, run);
        const strip = await page.textContent('.lolocs .kstrip');
        assert.match(strip, /5Location Pages/);
        assert.match(strip, /4With LocalBusiness Markup/);
        assert.match(strip, /1Without Markup/);
        const markup = byPath(await tableCells(page, 'local:locations'), 'lb_markup', origin);
        assert.deepEqual(markup, {
          '/loc/jsonld': 'Complete Markup',
          '/loc/micro-full': 'Complete Markup',
          '/loc/micro-brief': 'Lacks address',
          '/loc/rdfa': 'Could Add 4',
          '/loc/bare': 'None',
        });
        await shoot(page, 'local-locations-markups', '#grid');

        // The tile lists the pages without markup on this screen.
        await page.click('.lolocs .kstrip [data-lo-preset="none"]');
        await page.waitForFunction(
            () =>
                document.querySelectorAll('[data-ktable="local:locations"] tbody tr').length === 1);
        assert.deepEqual(
            Object.keys(byPath(await tableCells(page, 'local:locations'), 'lb_markup', origin)),
            ['/loc/bare']);
        // No other screen was asked for: the window says nothing of one.
        assert.doesNotMatch(await page.textContent('body'), /Not Available Yet/);

        await page.selectOption('#grid [data-gview]', 'listings');
        await page.waitForSelector('[data-ktable="local:listings"] table');
        const match = byPath(await tableCells(page, 'local:listings'), 'ls_match', origin);
        assert.deepEqual(match, {
          '/loc/jsonld': 'Matches',
          '/loc/micro-full': 'Differs: phone',
          '/loc/rdfa': 'Differs: phone',
          '/loc/bare': 'Not Compared',
        });
        assert.match(await page.textContent('#grid'), /2Profiles That Differ/);
        await shoot(page, 'local-listings-compared', '#grid');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
