// A crawl its URL limit ended, newer than the site's whole crawl, read by
// the window over the real engine host: the property view's latest crawl
// is the whole one, the cut crawl's Overview names the limit the person
// set, and For the Client, opened on the cut crawl, says the files would
// cover only what it fetched.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {shoot} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[], ['--max=9']]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

test('a crawl its URL limit ended is never read as the site', {skip, timeout: 300000}, async () => {
  const [whole, cut] = host.runs;
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  const picked = await page.evaluate(() => {
    const site = window.App.sites[0];
    return {
      newest: site.crawls[0].run,
      latest: window.K.latestCrawl(site).run,
      whole: site.crawls.map((c) => [c.run, c.whole, c.partial])
    };
  });
  assert.equal(picked.newest, cut, JSON.stringify(picked));
  assert.equal(
      picked.latest, whole, `the property reads the whole crawl: ${JSON.stringify(picked)}`);

  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, cut);
  await page.waitForFunction(
      () =>
          /URL limit of 9 HTML pages reached: /.test(document.getElementById('studio').innerText));
  await shoot(page, 'limit-overview');

  await page.evaluate(() => window.ZeltoShell.go('property'));
  await page.waitForSelector('[data-card="pc-client"] [data-figure="partial"]');
  const said = await page.textContent('[data-card="pc-client"] [data-figure="partial"]');
  assert.match(
      said,
      /^URL limit of 9 HTML pages reached: [\d,]+ \/ [\d,]+ URLs fetched\. The files cover only what this crawl fetched, not the whole site\./);
  await shoot(page, 'limit-client', '[data-card="pc-client"]');
  assert.deepEqual(problems, []);
  await page.close();
});
