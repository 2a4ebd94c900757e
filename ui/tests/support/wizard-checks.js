// The New Crawl wizard's later steps' page tests' shared kit: the recorded
// demo answers for the analysed site (its access, estimate, connections and
// projects record), the wizard opened at the checks step or at Review, and
// the readers of its tally, stage, written portfolios and axe faults.
// wizard-checks-page, wizard-sources-page and wizard-portfolio-page use it.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {generatedFile} = require('./generated');
const {browserForTests} = require('./browser');
const {loadFixture, siteInfo} = require('./fixtures');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');

const SITE = 'http://127.0.0.1:8000/';

const KEY = '127.0.0.1:8000';

// The site as the engine and the projects record key it.
const SITE_KEY = '127.0.0.1_8000';

const NOT_YET = 'Not available yet: paid data comes with the DataForSEO module.';

const SITEINFO = siteInfo(SITE, {platform: null});

const PROJECTS = {
  folders: [{id: 'acme', name: 'Acme', color: '#4C8DFF', sites: ['other.example']}],
  recent: [],
  pinned: [],
  order: [],
  competitors: {},
  competitors2: {},
};

function fixture(connections) {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = SITEINFO;
  fx.answers.subdomains = {host: '127.0.0.1', sites: [], others: [], names: 0, error: null};
  fx.answers.store.$of.siteaccess =
      {host: KEY, headers: [], header_lines: '', cookies: false, user: '', password: false};
  fx.answers.store.$of.estimate = {pages: null, urls: null, disk_bytes: null, basis: {}};
  fx.answers.store.$of.crawlsettings = {$by: 'action', $of: {get: {properties: {}}}};
  fx.answers.store.$of.cloudflare = {$error: 'Not available yet: Cloudflare logs come later.'};
  fx.answers.store.$of.dataforseo = {$error: NOT_YET};
  fx.answers.connections = connections || {keys: {}, builtin: [], bing: [], sites: {}};
  fx.answers.tools = {ollama: {running: false}, node: true};
  fx.answers.projects = {$by: 'action', $of: {get: PROJECTS, put: {$echo: 'input'}}};
  return fx;
}

async function serious(page) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('#wz').analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function stage(page) { return page.textContent('#wz-stage'); }

// The portfolios of the last projects record the page wrote.
async function written(page) {
  const puts = await page.evaluate(
      () => window.__ZELTO__.calls.filter(
          (c) => c.command === 'projects' && c.args.action === 'put'));
  return JSON.parse(puts[puts.length - 1].args.input).folders;
}

// The dialog title's count of checks ("1 Check", "3 Checks").
function checksTitle(n) { return `${n} ${n === 1 ? 'Check' : 'Checks'}`; }

async function runCount(page) { return Number(await page.textContent('#wz-tally .wzbig')); }

// The build's list of the checks this engine has, as the page reads it.
function engineChecks() {
  const file = generatedFile('/engine-checks.js');
  const text = fs.readFileSync(file, 'utf8');
  const line = text.split('\n').find((l) => l.startsWith('window.ZELTO_ENGINE_CHECKS = '));
  return JSON.parse(line.slice(line.indexOf('=') + 1).trim().replace(/;$/, ''));
}

// The site's crawls as the engine lists them ("host_port"), with the state
// of its one crawl. The library's check that compares two crawls is not in
// this engine yet, so the tests count it in.
function crawledAs(fx, state) {
  const site = fx.answers.sites.find((s) => s.host === KEY.replace(':', '_'));
  assert.ok(site, 'the demo lists the site under its engine key');
  site.crawls = site.crawls.slice(0, 1).map((c) => Object.assign({}, c, {state}));
  return fx;
}

// The helpers that open pages in a test file's own browser.
function wizardKit(test) {
  const browser = browserForTests(test);

  // A fresh page, the wizard on the analysed site, at the checks step.
  // `built`: sources this engine does not use yet, taken as if it did (their
  // wizard rows as they will read then); `needs`: the library's checks of
  // these needs counted as this engine's.
  async function toChecks(fx, built, needs) {
    const opened = await browser.page(fx);
    const {page} = opened;
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(([keys, kinds]) => {
      for (const key of keys) delete window.ZeltoWizardRules.NOT_IN_ENGINE[key];
      const more = Object.entries(window.ZELTO_NEEDS).filter(([, e]) => kinds.includes(e[1]));
      window.ZELTO_ENGINE_CHECKS.push(...more.map(([id]) => id));
      localStorage.clear();
      window.ZeltoWizard.open();
    }, [built || [], needs || []]);
    await page.click('#wz-main');
    await page.fill('#wz-host', KEY);
    await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
    for (let i = 0; i < 3; i++) await page.click('#wz-main');
    await page.waitForSelector('#wz-tally');
    return opened;
  }

  // The wizard on the analysed site, at Review, with the given estimate.
  async function toReview(estimate) {
    const fx = fixture();
    fx.answers.store.$of.estimate = estimate;
    const opened = await toChecks(fx);
    await opened.page.click('#wz-main');
    await opened.page.waitForSelector('#wz-size');
    return opened;
  }

  return {browser, skip: browser.skip, toChecks, toReview};
}

module.exports = {
  KEY,
  SITE_KEY,
  PROJECTS,
  fixture,
  serious,
  stage,
  written,
  checksTitle,
  runCount,
  engineChecks,
  crawledAs,
  wizardKit
};
