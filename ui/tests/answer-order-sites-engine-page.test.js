// The property list read twice, its answers landing out of order, in
// Debian's Chromium over the real engine host on two crawls of the demo
// site: the older crawl is deleted through its menu while the list read
// after it is held back, then the property through its last crawl's menu,
// whose list answers at once; once the held list lands, Home still shows
// no property. The page used to keep whichever list came back last (the
// deleted property was back), and the first deletion, ended last, drew the
// property screen over Home.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {hold} = require('./support/held-answer');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'twice');

// The runs the engine lists now.
async function engineRuns() {
  const sites = JSON.parse((await suite.host.answer('sites', {})).text);
  return sites.flatMap((s) => s.crawls.map((c) => c.run));
}

// Deletes crawl `run` through its menu on the property screen.
async function deleteFromMenu(page, run) {
  await page.click(`[data-card="pc-crawls"] tr[data-run="${run}"] [data-pact="menu"]`);
  await page.click('#kmenu button:has-text("Delete…")');
}

test(
    'a list read before the last deletion that lands after it brings no deleted crawl back', {skip},
    async () => {
      const {page, problems} = await suite.page();
      try {
        const [older, newer] = suite.host.runs;
        await page.evaluate(() => window.ZeltoSites.openProperty(window.App.sites[0].host));
        await page.waitForSelector(`[data-card="pc-crawls"] tr[data-run="${older}"]`);

        await hold(page, 'sites', [], {once: true});
        await deleteFromMenu(page, older);
        await page.waitForFunction(() => window.__held.asked > 0);
        await page.waitForFunction((r) => !window.crawlMeta(r), older);
        assert.deepEqual(await engineRuns(), [newer], 'the engine moved the older crawl away');

        await deleteFromMenu(page, newer);
        await page.click('[data-delprops]');
        await page.waitForFunction(() => window.App.section === 'home' && !window.App.run);
        await settled(page);
        assert.deepEqual(await engineRuns(), [], 'the engine holds no crawl');
        // The toast names the property by its address, as people write it.
        const said = await page.textContent('.ktoast-t');
        assert.match(said, /^127\.0\.0\.1:\d+ is deleted\. Its crawls are in the Trash\.$/);

        await page.evaluate(() => window.__held.go());
        await settled(page);
        await shootSizes(page, 'answer-order-deleted', AT_960);
        const seen = await page.evaluate(() => ({
                                           sites: window.App.sites.map((x) => x.host),
                                           section: window.App.section,
                                           home: document.querySelector('#studio').innerText,
                                         }));
        assert.deepEqual(seen.sites, [], 'the property list the page keeps');
        assert.equal(seen.section, 'home');
        assert.match(seen.home, /No Crawls Yet/, 'Home');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
