// The Dashboard section's page tests' shared kit: the demo crawl's
// recorded answers, the property's stored data and the user's own
// dashboards asked of the real engine host in a scratch home, and the
// section opened over them in Debian's Chromium. dash-engine-page and
// dash-edit-engine-page use it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./browser');
const {BRIDGE} = require('./engine-run');
const {loadFixture} = require('./fixtures');
const {openFirstCrawl, openRouted} = require('./engine-route');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');
const STORE = [
  'clarity', 'cwv', 'gscarchive', 'tracked', 'market', 'plan', 'ga4archive', 'news', 'crawlsettings'
];
const LIMIT = '10 dashboards is the limit: delete one to make another.';

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;

// The file's browser around its tests, and the Dashboard section opened in
// it over the engine host of the home `env`.
function dashKit(test) {
  const browser = browserForTests(test, skip);
  async function openDash(env) {
    const opened = await openRouted(browser, loadFixture(DEMO), env, STORE);
    const {page} = opened;
    await openFirstCrawl(page);
    await page.evaluate(() => window.ZeltoShell.go('dashboard'));
    await page.waitForSelector('#studio .dashv .db-grid');
    return opened;
  }
  return {openDash};
}

function mine(n) {
  return Array.from(
      {length: n}, (_, i) => ({id: `d${i}`, name: `Mine ${i}`, blocks: [{b: 'k-pages', size: 1}]}));
}

const said = (page) => page.textContent('#d-said');

module.exports = {
  skip,
  LIMIT,
  dashKit,
  mine,
  said
};
