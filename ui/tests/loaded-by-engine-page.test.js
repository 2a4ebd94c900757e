// A broken file's inspector, in Debian's Chromium over the real engine host
// on the demo crawl: the pages that load an image are its users, not its
// `<a href>` inlinks, so the inspector's Details names as many of them as
// the file's broken-resource flag counts. Its Details used to say "Internal
// Inlinks 0" beside a flag "loaded as an image by 1 page", and nothing else
// of the pages using it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {showTab, detailRows} = require('./support/inspector-kit');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});


test('a broken image names the pages that load it as its flag counts them', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  const flagged = await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('urls', {urlset: 'internal'});
    return window.App.data.findings
        .map((f) => [f.url, /loaded as an image by (\d+) pages?\b/.exec(f.evidence || '')])
        .filter(([, said]) => said)
        .map(([url, said]) => [url, Number(said[1])]);
  }, host.runs[0]);
  const image = flagged.find(([url]) => /old-storefront\.png$/.test(url));
  assert.ok(image, JSON.stringify(flagged));
  const [url, users] = image;
  const want = users === 1 ? '1 page' : `${users} pages`;

  await page.evaluate((u) => window.inspectUrl(u), url);
  await page.waitForSelector('#dtabs [data-dtab="details"]');
  await showTab(page, 'details');
  const details = await detailRows(page);
  assert.equal(details['Loaded By'], want, JSON.stringify(details));
  assert.deepEqual(problems, []);
  await page.close();
});
