// The New Crawl wizard at the Full Audit level in Debian's Chromium: the
// competitor picker of the site shows in Scope and Limits, keeps what the
// user chose across the wizard's redraws, and hands the pick to the audit
// that waits for the crawl when it starts; the connections check of a crawl
// at an audit level asks about the audit.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');
const {offerClock, putOffOffer} = require('./support/rivals-offer');
const {shoot} = require('./support/shots');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const KEY = '127.0.0.1:8000';
const browser = browserForTests(test);
const {skip} = browser;

function fixture(connections) {
  const fx = loadFixture(DEMO);
  const host = fx.answers.sites[0].host;
  fx.answers.siteinfo = siteInfo(SITE, {});
  fx.answers.subdomains = {host: '127.0.0.1', sites: [], others: [], names: 0, error: null};
  fx.answers.store.$of.estimate = {pages: null, urls: null, disk_bytes: null, basis: {}};
  fx.answers.store.$of.crawlsettings = {
    $by: 'action',
    $of: {get: {properties: {}}, put: {properties: {}}}
  };
  fx.answers.store.$of.dataforseo = {$by: 'action', $of: {get: {connected: false}}};
  fx.answers.connections =
      connections || {google: {connected: false}, keys: {}, builtin: [], sites: {}};
  fx.answers.tools = {ollama: {running: false}, node: true};
  fx.answers.projects = {
    $by: 'action',
    $of: {
      get: {
        folders: [],
        recent: [],
        pinned: [],
        order: [],
        competitors:
            {[KEY]: ['rival.example', 'other.example'], [host]: ['rival.example', 'other.example']},
        competitors2: {}
      },
      put: {$echo: 'input'},
    },
  };
  return fx;
}

test(
    'the Full Audit level picks the competitors and the audit waits with them', {skip},
    async () => {
      const {page, problems} = await browser.page(fixture(), offerClock);
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSites);
      // Home's offer to group the competitors in a portfolio is put off.
      await putOffOffer(page);
      await page.evaluate(() => window.ZeltoWizard.open());
      await page.click('#wz-main');
      await page.fill('#wz-host', KEY);
      await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
      for (let i = 0; i < 5 && !(await page.locator('.wzcards').count()); i++) {
        await page.click('#wz-main');
        await settled(page);
      }
      await page.click('.wzcards button:has-text("Full Audit")');
      await page.waitForSelector('#wz-cp .cprow[data-cp="other.example"]');
      assert.match(await page.textContent('#wz'), /Competitors of 127\.0\.0\.1:8000/);
      await page.click('#wz-cp .cprow[data-cp="other.example"] button:has-text("Secondary")');
      // The wizard draws the step again; the choice stays.
      await page.click('.wzcards button:has-text("Site Audit")');
      await page.click('.wzcards button:has-text("Full Audit")');
      const pressed = await page.getAttribute(
          '#wz-cp .cprow[data-cp="other.example"] button:has-text("Secondary")', 'aria-pressed');
      assert.equal(pressed, 'true');
      await shoot(page, 'wizard-full-audit', '#wz');
      for (let i = 0; i < 8 && (await page.textContent('#wz-main')) !== 'Start Crawl'; i++)
        await page.click('#wz-main');
      assert.equal(await page.textContent('#wz-main'), 'Start Crawl');
      await page.click('#wz-main');
      await page.waitForFunction(() => window.App.pendingAudit);
      const pending = await page.evaluate(() => window.App.pendingAudit);
      assert.equal(pending.level, 'full');
      assert.deepEqual(pending.o.comps, ['rival.example']);
      assert.deepEqual(pending.o.secondary, ['other.example']);
      assert.deepEqual(problems, []);
      await page.close();
    });

// The Google sign-in of the site ended: the check before the start speaks of
// what starts, the audit at an audit level, the crawl at the crawl level.
const ENDED = {
  google: {connected: true, expired: true, accounts: ['me@shop.example'], email: 'me@shop.example'},
  // Kept under the site's address, port and all, as the engine keeps it.
  sites: {[KEY]: {gsc: true, ga4: false, account: 'me@shop.example'}},
  keys: {},
  builtin: [],
};
const GATE_CASES = [
  ['Full Audit', 'audit', 'Run Without It'],
  ['Site Audit', 'audit', 'Run Without It'],
  ['Crawl Only', 'crawl', 'Crawl Without It'],
];

test('the connections check asks about the audit a crawl starts', {skip}, async () => {
  for (const [level, word, go] of GATE_CASES) {
    const {page, problems} = await browser.page(fixture(ENDED), offerClock);
    await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSites);
    await putOffOffer(page);
    await page.evaluate(() => window.ZeltoWizard.open());
    await page.click('#wz-main');
    await page.fill('#wz-host', KEY);
    await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
    for (let i = 0; i < 5 && !(await page.locator('.wzcards').count()); i++) {
      await page.click('#wz-main');
      await settled(page);
    }
    await page.click(`.wzcards button:has-text("${level}")`);
    for (let i = 0; i < 8 && (await page.textContent('#wz-main')) !== 'Start Crawl'; i++)
      await page.click('#wz-main');
    assert.equal(await page.textContent('#wz-main'), 'Start Crawl', level);
    await page.click('#wz-main');
    // The site named by its address, its port kept.
    const gate = page.locator('.kdlg', {hasText: `Connections of ${KEY} Not Ready`});
    await gate.waitFor();
    assert.match(
        await gate.textContent(),
        new RegExp(`Zelto checked the connections this property uses before the ${word} starts`),
        level);
    assert.equal(await gate.locator('[data-cn-go]').textContent(), go, level);
    await gate.locator('button', {hasText: 'Cancel'}).click();
    await page.waitForFunction(() => !document.querySelector('.kdlg [data-cn-go]'));
    assert.equal(
        await page.evaluate(() => window.App.pendingAudit || null), null,
        `${level}: a start the user cancelled leaves no audit waiting`);
    assert.deepEqual(problems, [], level);
    await page.close();
  }
});
