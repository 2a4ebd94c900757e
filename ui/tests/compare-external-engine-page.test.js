// Compare Crawls over two crawls of the demo site that checked its links to
// other sites, in Debian's Chromium over the real engine host: the demo's
// other site (demo/other/) answers a server error on one link target in
// both crawls, which the second crawl flags. Both crawls asked that address,
// so the flag is a new flag of Crawl B, never one on a URL Crawl A did not
// fetch, and the window names the earlier crawl by its date, never by its
// run key or the site's folder key. The two crawls are the run's shared
// crawl "external" (support/shared-crawl.js), made before the files run.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The link target of demo/other/ that answers 500, and the check that
// flags a server error seen in two crawls.
const BROKEN = '/brewing-lab/';
const CHECK = 'IN-035B';

let browser, host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('external');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

test(
    'a flag on a link target both crawls asked is a new flag of Crawl B, said without run keys',
    {skip}, async () => {
      const [first, second] = host.runs;
      const data = JSON.parse((await host.answer('crawl_data', {run: second})).text);
      const flag = data.findings.find((f) => f.check_id === CHECK && f.url.endsWith(BROKEN));
      assert.ok(flag, `the second crawl flags ${BROKEN} (${CHECK})`);
      assert.match(flag.evidence, /answered 500 in the previous crawl of [A-Z][a-z]{2} \d+, \d{4}/);
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      try {
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate(async (run) => {
          await window.loadCrawl(run);
          window.ZeltoShell.go('compare');
        }, second);
        await page.waitForSelector('[data-cp-tab="fnew"]');
        assert.equal(await page.inputValue('#cp-a'), first);
        const tabs = await page.$$eval('[data-cp-tab]', (els) => els.map((e) => e.dataset.cpTab));
        assert.ok(!tabs.includes('fonly'), `no flags on URLs not in Crawl A: ${tabs.join(' ')}`);
        await page.click('[data-cp-tab="fnew"]');
        await page.waitForSelector('[data-ktable="cp-fnew"] tbody tr td');
        const rows = await page.$$eval(
            '[data-ktable="cp-fnew"] tbody tr', (trs) => trs.map((tr) => tr.textContent));
        const row = rows.find((r) => r.includes(CHECK) && r.includes(BROKEN));
        assert.ok(row, rows.join('\n'));
        const shown = plain(await page.textContent('#studio'));
        assert.doesNotMatch(shown, /Crawl A did not fetch these URLs/);
        for (const key of [first, first.split('-')[0]]) assert.ok(!shown.includes(key), key);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
