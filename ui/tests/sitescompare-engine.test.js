// The comparison of stored crawls by the real engine host over two crawls
// of the demo site under two names: each crawl's size, flagged checks,
// status classes and on-page gaps as its crawl data holds them, and a run
// that is not there marked missing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {missing, demoHost} = require('./support/engine-host');

const why = missing();

test(
    'sitescompare sets two stored crawls side by side', {skip: why || false, timeout: 240000},
    async () => {
      const host = await demoHost([['--max=40'], {host: 'localhost', options: ['--max=20']}]);
      try {
        const got = await host.words(['sitescompare', 'get', `${host.runs.join(',')},no-such-run`]);
        assert.equal(got.status, 0, got.err);
        const {sites} = JSON.parse(got.out);
        assert.equal(sites.length, 3);
        for (const [i, run] of host.runs.entries()) {
          const e = sites[i];
          const data = JSON.parse((await host.words(['crawl-data', run])).out);
          const html = data.pages.filter(
              (p) => p.status === 200 && String(p.content_type).includes('text/html'));
          assert.equal(e.run, run);
          assert.equal(e.host, data.site);
          assert.equal(e.urls, data.pages.length);
          assert.equal(e.html, html.length);
          assert.equal(e.no_title, html.filter((p) => !p.title).length);
          assert.equal(e.c2 + e.c3 + e.c4 + e.c5 <= e.urls, true);
          const flagged = new Set(data.findings.map((f) => f.check_id));
          assert.equal(e.fix + e.review, flagged.size);
          assert.ok(e.ran.length > 0);
          assert.equal(typeof e.ms_median, 'number');
        }
        assert.notEqual(sites[0].host, sites[1].host);
        assert.equal(sites[2].missing, true);
        const none = await host.words(['sitescompare', 'get']);
        assert.equal(none.status, 1);
        assert.match(none.err, /needs the crawls to compare/);
      } finally {
        host.close();
      }
    });
