// Home's page tests share this: the demo site crawled by the real engine
// host before a file's tests, the projects record put beside the crawls,
// a browser, and the pages each test opens. Each file runs in its own
// process and inside its own time limit.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./browser');
const {demoHost, answerWith, missing} = require('./engine-host');
const {settled} = require('./settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// Registers the crawls (demoHost's entries) and the browser around a file's
// tests; `record(main, rival)` is the projects record put beside them. Once
// they are there, `given` is called with the answer, whose `browser`,
// `host`, `main` (the crawled property) and `rival` (its competitor,
// "localhost" on the same port) are then set.
function homeCrawls(test, crawls, record, given) {
  const home = {skip};
  test.before(async () => {
    if (skip) return;
    const host = await demoHost(crawls);
    home.host = host;
    home.main = `127.0.0.1_${host.port}`;
    home.rival = `localhost_${host.port}`;
    const put =
        await host.words(['projects', 'put'], JSON.stringify(record(home.main, home.rival)));
    assert.equal(put.status, 0, put.err);
    home.browser = await openBrowser();
    given(home);
  });
  test.after(async () => {
    if (home.browser) await home.browser.close();
    if (home.host) home.host.close();
  });

  // The real engine answers what the fixture lacks; the one-time proposal to
  // put the competitors in a portfolio of their own is declined beforehand.
  async function prepare(page) {
    await answerWith(page, home.host);
    await page.addInitScript(
        (h) => localStorage.setItem('zelto-rivals-declined', JSON.stringify([h])), home.main);
    // Home keeps its view and its search: every page starts from the cards,
    // whatever an earlier test left typed.
    await page.addInitScript(() => {
      localStorage.removeItem('zelto-home-view');
      localStorage.removeItem('zelto-home-filter');
    });
  }

  // Home with the property and its crawled competitor drawn.
  async function openPage() {
    const opened = await home.browser.page({answers: {}, jobs: {}, engine: true}, prepare);
    const {page} = opened;
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.waitForSelector('.hmfam');
    // The projects record and the schedules answer arrive after the first draw.
    await page.waitForSelector('.hmcomp:not(.hmcomp-head)');
    await page.waitForFunction(() => window.ZeltoHome.schedulesAnswer());
    return opened;
  }

  // The property view of the crawled property, from its card.
  async function openProperty(page) {
    await page.click(`.hmcard-link[data-prop="${home.main}"] .hmhost`);
    await page.waitForSelector('[data-card="pc-crawls"] tr[data-run]');
  }

  // Home whose family has no crawled competitor (the rival deleted, or
  // never crawled).
  async function openLater() {
    const opened = await home.browser.page({answers: {}, jobs: {}, engine: true}, prepare);
    await opened.page.waitForFunction(() => window.App && window.App.loaded);
    await opened.page.waitForSelector(`.hmcard-link[data-prop="${home.main}"]`);
    await opened.page.waitForFunction(() => window.ZeltoHome.schedulesAnswer());
    // Answers still coming draw Home again, which would take the focus a
    // test gives a card.
    await settled(opened.page);
    return opened;
  }

  // The critical and serious accessibility faults axe finds in `selector`
  // (the central panel by default).
  async function axeOf(page, selector) {
    const {default: AxeBuilder} = require('@axe-core/playwright');
    const result = await new AxeBuilder({page}).include(selector).analyze();
    return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }

  const axe = (page) => axeOf(page, '#studio');

  // A property's own crawl settings, as the engine keeps them.
  async function ownSettings(name) {
    const got = await home.host.words(['crawlsettings', 'get']);
    assert.equal(got.status, 0, got.err);
    // Stored under the site's address: "127.0.0.1:8000" for the key "127.0.0.1_8000".
    return (JSON.parse(got.out).properties || {})[name.replace(/_(\d{1,5})$/, ':$1')] || {};
  }

  return Object.assign(home, {prepare, openPage, axe, openProperty, openLater, axeOf, ownSettings});
}

// The family home-page and home-crawls-page share: the demo site crawled
// three times (a crawl stopped at its URL limit and a full crawl of
// 127.0.0.1, and a crawl of the same site as "localhost"), the localhost
// property its competitor, pinned and recent, beside a competitor never
// crawled. `given` as for homeCrawls.
function homeFamily(test, given) {
  return homeCrawls(
      test, [['--max=20'], [], {host: 'localhost'}],
      (m, r) => ({competitors: {[m]: [r, 'never-crawled.test']}, pinned: [r], recent: [r]}), given);
}

module.exports = {
  homeCrawls,
  homeFamily
};
