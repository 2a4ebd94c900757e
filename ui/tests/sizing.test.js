// Competitor crawl sizing: what a site's XML Sitemaps declare turned into a
// proposed limit, the plan of the crawl, its sentence and the dialog's
// summary of several crawls.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const win = loadWindow([...KIT, 'analyst/sizing.js']);
const S = win.ZeltoSizing;
const declared = (n, more) =>
    Object.assign({sitemap_urls: n, sitemaps: ['https://a.example/sitemap.xml']}, more);

test('a declared count gives its proposal and the plan of each limit', () => {
  const rows = [
    // declared, proposal, plan at the proposal (or 750)
    [{sitemap_urls: 0}, null, 'sample'],
    [declared(600), null, 'all'],
    [declared(625), null, 'all'],
    [declared(626), 1000, 'all'],
    [declared(700), 1000, 'all'],
    [declared(2000), 2500, 'all'],
    [declared(4166), 5000, 'all'],
    [declared(4200), null, 'sample'],
    [{error: 'timed out', sitemap_urls: 900}, null, 'sample'],
  ];
  for (const [answer, proposal, kind] of rows) {
    assert.equal(S.propose(answer), proposal, JSON.stringify(answer));
    assert.equal(S.planWithin(answer, proposal || S.BASE).kind, kind, JSON.stringify(answer));
  }
  // Keeping 750 for a site whose sitemaps need 1,000 is a sample; increasing is a full crawl.
  assert.deepEqual({...S.planWithin(declared(800), 750)}, {kind: 'sample', max: 750});
  assert.deepEqual({...S.planWithin(declared(800), 1000)}, {kind: 'all', max: 1000});
});

test('the sentence says what the sitemaps declare and what the crawl will be', () => {
  const rows = [
    [
      declared(600),
      'Its XML Sitemap declares 600 URLs: 750 URLs cover them, so the site is crawled in full.'
    ],
    [declared(2000), 'Its XML Sitemap declares 2,000 URLs. Increase the crawl to 2,500 URLs?'],
    [
      declared(4200, {sitemaps: ['a', 'b', 'c']}),
      'Its 3 XML Sitemaps declare 4,200 URLs: too many to crawl in full here, so the crawl is a sample of 750 URLs, 5 per page group.'
    ],
    [
      declared(50000, {sitemap_capped: true}),
      'Its XML Sitemap declares at least 50,000 URLs: too many to crawl in full here, so the crawl is a sample of 750 URLs, 5 per page group.'
    ],
    [
      {sitemap_urls: 0},
      'No XML Sitemap found: the crawl is a sample of 750 URLs, 5 per page group.'
    ],
    [
      {error: 'The site did not answer.'},
      'Its XML Sitemaps could not be read (The site did not answer.): the crawl is a sample of 750 URLs, 5 per page group.'
    ],
    [null, ''],
  ];
  for (const [answer, text] of rows) assert.equal(S.sentence(answer), text);
});

test('two competitors at 750 and 2,500 URLs take about 54 minutes one after the other', () => {
  assert.equal(
      S.summary([750, 2500]),
      '2 crawls, up to 3,250 URLs in all, about 54 min at 1 URL/s, one after the other. A crawl that finds fewer URLs ends sooner.');
  assert.equal(
      S.summary([750]),
      'Up to 750 URLs, about 13 min at 1 URL/s. A crawl that finds fewer URLs ends sooner.');
  const durations =
      [[30, 'about 1 min'], [750, 'about 13 min'], [3600, 'about 1 h'], [5000, 'about 1 h 23 min']];
  for (const [n, text] of durations) assert.equal(S.duration(n), text);
});

test('a competitor crawl is queued at 1 URL a second without rendering', () => {
  const entry = S.form('www.Rival.example', {kind: 'sample', max: 750});
  assert.equal(entry.opts.url, 'https://rival.example/');
  assert.equal(entry.opts.rps, '1');
  assert.equal(entry.opts.max, '750');
  assert.equal(entry.opts.render, 'off');
  assert.equal(entry.opts.sample, 5);
});
