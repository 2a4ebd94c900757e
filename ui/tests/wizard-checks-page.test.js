// The New Crawl wizard's step "Checks and Data Sources" and its portfolio
// choice in Debian's Chromium: the tally over the check library maps, the
// presets and what Review then shows, checks needing what this crawl lacks
// listed as Not Run with the reason, Full Audit's forced switches, the
// DataForSEO block before its engine exists, a new portfolio written when
// the crawl starts, and the step free of serious accessibility faults.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {generatedFile} = require('./support/generated');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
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

const browser = browserForTests(test);
const {skip} = browser;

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

test('the tally counts the checks this engine has, not the whole library', {skip}, async () => {
  const own = engineChecks();
  assert.ok(Array.isArray(own), 'the build lists the checks of this engine (build the tree)');
  const {page, problems} = await toChecks(fixture());
  const counts = await page.evaluate((ids) => {
    const has = new Set(ids);
    const needs = Object.entries(window.ZELTO_NEEDS);
    return {
      library: needs.length,
      // The checks waiting for a written decision among them, as a crawl
      // counts them "not run".
      own: needs.filter(([id]) => has.has(id)).length,
      total: window.ZeltoNeeds.total(),
    };
  }, own);
  assert.ok(counts.own < counts.library, `${counts.own} of the library's ${counts.library}`);
  assert.equal(counts.total, counts.own);
  assert.match(
      await page.textContent('#wz-tally'),
      new RegExp(`/ ${counts.own} checks will run on this crawl`));
  const sum = await page.$$eval('#wz-tiles .wztile p b', (b) => b.length);
  assert.equal(sum, 16, 'every category has its tile');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a preset changes the tally and what Review shows', {skip}, async () => {
  const {page, problems} = await toChecks(fixture());
  const total = await page.evaluate(() => window.ZeltoNeeds.total());
  assert.match(
      await page.textContent('#wz-tally'), new RegExp(`/ ${total} checks will run on this crawl`));
  const all = await runCount(page);
  assert.equal(await page.getAttribute('[data-preset="all"]', 'aria-pressed'), 'true');
  const faults = {step: await serious(page)};

  await page.click('[data-preset="tech"]');
  const tech = await runCount(page);
  assert.ok(tech < all, `Technical SEO runs fewer checks (${tech} < ${all})`);
  assert.equal(await page.getAttribute('[data-preset="tech"]', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('[data-preset="all"]', 'aria-pressed'), 'false');
  assert.equal(await page.isChecked('[data-category="Content"] input'), false);
  assert.match(await page.textContent('[data-category="Content"]'), /Turned off/);
  assert.match(await page.textContent('[data-need="off"]'), /Categories Turned Off.*Enable All/);
  faults.preset = await serious(page);

  await page.click('#wz-main');
  const review = await stage(page);
  assert.match(review, new RegExp(`Checks${tech} / ${total} checks will run`));
  assert.match(
      review,
      /Categories DisabledContent, Images, Accessibility, AI Search, Search Traffic, Server Log, Visitor Behavior/);
  assert.match(review, /Check External Links(Yes|No)/);
  // Back on the step, one tile on again leaves no preset marked.
  await page.click('button[aria-label="Edit Checks"]');
  await page.click('[data-category="Content"] input');
  assert.ok(await runCount(page) > tech);
  assert.equal(await page.locator('#wz-preset [aria-pressed="true"]').count(), 0);
  await page.click('#wz-enableall');
  assert.equal(await runCount(page), all);
  assert.equal(await page.$('[data-need="off"]'), null);
  // Every category turned off: nothing runs, and Enable All is offered.
  const keys = await page.evaluate(() => window.ZeltoNeeds.CATEGORIES.map(([k]) => k));
  for (const key of keys) await page.click(`[data-category="${key}"] input`);
  assert.equal(await runCount(page), 0);
  assert.match(await page.textContent('[data-need="off"]'), /Enable All/);
  // The crawl starts with the turned-off categories.
  await page.click('#wz-main');
  await page.click('#wz-main');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const job = await page.evaluate(
      () => JSON.stringify(window.__ZELTO__.calls.find((c) => c.command === 'run_job').args));
  assert.match(job, /Visitor Behavior/, 'the crawl is told which categories are off');
  assert.deepEqual(faults, {step: [], preset: []});
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a check needing what this crawl lacks is listed as Not Run with its reason', {skip},
    async () => {
      const {page, problems} = await toChecks(fixture());
      if (await page.isChecked('#wz-lighthouse')) await page.click('#wz-lighthouse');
      // The server log checks wait for a log file to be chosen.
      const log = page.locator('[data-need="log"]');
      assert.match(await log.textContent(), /Requires a Server Log.*Choose…/);
      assert.doesNotMatch(await log.textContent(), /later version of Zelto/);
      const key = page.locator('[data-need="indexnow"]');
      assert.match(await key.textContent(), /Requires Your IndexNow Key.*Connect…/);
      // The AI reader's checks are counted apart, as a crawl's counts hold them.
      assert.equal(await page.locator('[data-need="ai"]').count(), 0);
      // Lighthouse switched off: its checks offer to turn it on.
      const lighthouse = await page.textContent('[data-need="lighthouse"]');
      assert.match(lighthouse, /Enable/);
      const rows =
          await page.$$eval('#wz-notrun .wzcount', (b) => b.map((x) => Number(x.textContent)));
      assert.deepEqual(rows, rows.slice().sort((a, b) => b - a), 'most first');

      // The count opens the list of those checks, each with its library link.
      const n = Number(await key.locator('.wzcount').textContent());
      await key.locator('.wzcount').click();
      await page.waitForSelector('.kdlg');
      assert.equal(
          await page.textContent('.kdlg h2'), `${checksTitle(n)}: Requires Your IndexNow Key`);
      assert.equal(await page.locator('.kdlg .kcklink').count(), n);
      const faults = {list: await serious(page)};
      await page.click('.kdlg [data-kclose]');

      // Enable turns Check External Links back on: the row goes, the count grows.
      await page.click('#wz-external');
      await page.waitForSelector('[data-need="external"]');
      const before = await runCount(page);
      await page.click('[data-need="external"] button:not(.wzcount)');
      assert.equal(await page.$('[data-need="external"]'), null);
      assert.ok(await runCount(page) > before);
      assert.equal(await page.isChecked('#wz-external'), true);

      // A URL limit makes the full-site checks wait for a complete crawl.
      await page.click('#wz-back');
      await page.click('#wz-back');
      await page.fill('#wz-max', '50');
      await page.click('#wz-main');
      await page.click('#wz-main');
      assert.match(
          await page.textContent('[data-need="full"]'),
          /Runs only when the crawl stays under its URL limit\..*Edit/);
      await page.click('[data-need="full"] button:not(.wzcount)');
      assert.equal(await page.textContent('.wzstep'), 'Scope and Limits');
      faults.scope = await serious(page);
      assert.deepEqual(faults, {list: [], scope: []});
      assert.deepEqual(problems, []);
      await page.close();
    });

// The site's crawls as the engine lists them ("host_port"), with the state
// of its one crawl. The library's check that compares two crawls is not in
// this engine yet, so the tests count it in.
function crawledAs(fx, state) {
  const site = fx.answers.sites.find((s) => s.host === KEY.replace(':', '_'));
  assert.ok(site, 'the demo lists the site under its engine key');
  site.crawls = site.crawls.slice(0, 1).map((c) => Object.assign({}, c, {state}));
  return fx;
}

test(
    'a site with a port and a finished crawl runs the checks that compare two crawls', {skip},
    async () => {
      for (const [state, waits] of [['done', false], ['limit', false], ['stopped', true]]) {
        const {page, problems} = await toChecks(crawledAs(fixture(), state), [], ['compare']);
        assert.equal(
            await page.locator('[data-need="compare"]').count(), waits ? 1 : 0,
            `a ${state} crawl of ${KEY}`);
        await shoot(page, `wizard-checks-${state}`, '#wz-notrun');
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

test('Full Audit forces external links and Lighthouse on and says why', {skip}, async () => {
  const {page, problems} = await toChecks(fixture());
  await page.click('#wz-external');
  // Lighthouse starts as Settings has it: on.
  assert.equal(await page.isChecked('#wz-lighthouse'), true);
  await page.click('#wz-back');
  await page.click('#wz-back');
  assert.match(await stage(page), /Requests: the URLs of 127\.0\.0\.1:8000, nothing else\./);
  assert.match(await stage(page), /Chrome UX Report \(not connected: they say Not run\)/);
  await page.click('.wzcard:has-text("Full Audit")');
  assert.match(
      await stage(page),
      /Adds: every HTML page rendered in Chrome, external links checked, competitors crawled as samples\./);
  await page.click('#wz-main');
  await page.click('#wz-main');
  assert.equal(await page.isChecked('#wz-external'), true);
  assert.equal(await page.isDisabled('#wz-external'), true);
  assert.equal(await page.isChecked('#wz-lighthouse'), true);
  assert.equal(await page.isDisabled('#wz-lighthouse'), true);
  assert.match(await stage(page), /Full Audit runs Lighthouse\./);
  assert.match(await stage(page), /Full Audit checks external links\./);
  await page.click('#wz-main');
  assert.match(await stage(page), /LighthouseYes \(Full Audit\)/);
  assert.match(await stage(page), /Check External LinksYes \(Full Audit\)/);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'DataForSEO is offered with a crawl: Connect… without a key, the switch with one', {skip},
    async () => {
      const none = await toChecks(fixture());
      assert.match(await stage(none.page), /DataForSEOGoogle and Bing index checks.*Connect…/);
      assert.doesNotMatch(await stage(none.page), /later version of Zelto/);
      await none.page.close();
      const {page, problems} = await toChecks(
          fixture({keys: {dataforseo: true}, builtin: ['crux'], bing: [], sites: {}}));
      assert.match(await stage(page), /Off for this crawl\. Turn it on to see the estimate\./);
      assert.equal(await page.isDisabled('#wz-dfs'), false);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'DataForSEO, once the engine asks it: connect without a key, the not-yet state with one',
    {skip}, async () => {
      const none = await toChecks(fixture(), ['dataforseo']);
      assert.match(await stage(none.page), /DataForSEOGoogle and Bing index checks.*Connect…/);
      await none.page.close();

      const keyed = await toChecks(
          fixture({keys: {dataforseo: true}, builtin: ['crux'], bing: [], sites: {}}),
          ['dataforseo']);
      const {page, problems} = keyed;
      assert.match(await stage(page), /Off for this crawl\. Turn it on to see the estimate\./);
      await page.waitForSelector('.knotyet');
      assert.match(await page.textContent('.knotyet'), /Not Available Yet/);
      await page.click('#wz-dfs');
      assert.equal(
          await page.locator('[aria-label="Spending Cap"] [aria-pressed="true"]').textContent(),
          '$1');
      await page.click('[aria-label="Spending Cap"] button:has-text("$5")');
      await page.click('#wz-main');
      assert.match(await stage(page), /DataForSEOEstimating…/);
      assert.deepEqual(await serious(page), []);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      const job = await page.evaluate(
          () => window.__ZELTO__.calls.find((c) => c.command === 'run_job').args);
      assert.match(JSON.stringify(job), /--dataforseo","5"|--dataforseo=5|"dataforseo":5/);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a new portfolio named in the wizard holds the property once the crawl starts', {skip},
    async () => {
      const {page, problems} = await toChecks(fixture());
      await page.click('#wz-back');
      await page.click('#wz-back');
      await page.click('#wz-back');
      assert.equal(await page.inputValue('#wz-client'), '');
      assert.deepEqual(
          await page.$$eval('#wz-client option', (o) => o.map((x) => x.textContent)),
          ['No Portfolio', 'Acme', 'New Portfolio…']);
      await page.selectOption('#wz-client', '+');
      assert.equal(await page.textContent('#wz-why'), 'Name the new portfolio, or choose one');
      await page.fill('#wz-newclient', 'Client Co');
      assert.deepEqual(await serious(page), []);
      for (let i = 0; i < 4; i++) await page.click('#wz-main');
      assert.match(await stage(page), /PortfolioClient Co/);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'projects' && c.args.action === 'put'));
      const folders = (await written(page)).map((f) => ({name: f.name, sites: f.sites}));
      assert.deepEqual(folders, [
        {name: 'Acme', sites: ['other.example']},
        {name: 'Client Co', sites: [SITE_KEY]},
      ]);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a property in a portfolio keeps it unless another is chosen', {skip}, async () => {
  const fx = fixture();
  const mine = JSON.parse(JSON.stringify(PROJECTS));
  mine.folders.push({id: 'beta', name: 'Beta', color: '#2BB5B5', sites: [KEY]});
  fx.answers.projects = {$by: 'action', $of: {get: mine, put: {$echo: 'input'}}};
  const {page, problems} = await toChecks(fx);
  for (let i = 0; i < 3; i++) await page.click('#wz-back');
  assert.equal(await page.inputValue('#wz-client'), 'beta');
  assert.match(await stage(page), /PortfolioPortfolio of this property/);
  await page.selectOption('#wz-client', 'acme');
  for (let i = 0; i < 4; i++) await page.click('#wz-main');
  assert.match(await stage(page), /PortfolioAcme/);
  await page.click('#wz-main');
  await page.waitForFunction(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'projects' && c.args.action === 'put'));
  const folders = (await written(page)).map((f) => [f.id, f.sites]);
  assert.deepEqual(folders, [['acme', ['other.example', SITE_KEY]], ['beta', []]]);
  assert.deepEqual(problems, []);
  await page.close();
});

// The wizard on the analysed site, at Review, with the given estimate.
async function toReview(estimate) {
  const fx = fixture();
  fx.answers.store.$of.estimate = estimate;
  const opened = await toChecks(fx);
  await opened.page.click('#wz-main');
  await opened.page.waitForSelector('#wz-size');
  return opened;
}

test('Before You Start sizes the site and the disk from the estimate', {skip}, async () => {
  const {page, problems} =
      await toReview({pages: 1200, urls: 3000, disk_bytes: 150000000, basis: {}});
  const size = await page.textContent('#wz-size');
  assert.match(size, /1,200HTML Pages \(XML Sitemaps\)/);
  assert.match(size, /3,000URLs in All/);
  assert.match(size, /150 MBDisk Needed/);
  assert.match(size, /Memoryi?Under 1 GB: Zelto keeps the crawl on disk, not in memory\./);
  assert.match(size, /Approximate: from a few HTML pages read now/);
  const faults = {review: await serious(page)};
  await page.click('button[aria-label="Edit Level"]');
  assert.match(
      await stage(page), /Requests: about 3,000 URLs of 127\.0\.0\.1:8000, nothing else\./);
  assert.match(await stage(page), /about 1,200 HTML pages/);
  assert.deepEqual(faults, {review: []});
  assert.deepEqual(problems, []);
  await page.close();
});

test('a disk too small says so and offers a URL limit', {skip}, async () => {
  const {page, problems} = await toReview({
    pages: 40,
    urls: 400,
    need: 999999999,
    free: 800000000,
    verdict: 'low',
    mix: {
      pages: 5,
      per_page: {images: 6, files: 1, docs: 0, pages: 20},
      params: [['color', 'size']],
      broken: {}
    },
  });
  const size = await page.textContent('#wz-size');
  assert.match(size, /1000 MBDisk Neededi?Not enough room: 800 MB free on this computer/);
  assert.match(size, /6Images per HTML Pagei?From 5 HTML pages read now/);
  assert.match(size, /Mostly images: about 6 per HTML page, about 240 in all\./);
  assert.match(size, /Links carry parameters \?color= \+ \?size=\. The same HTML pages again/);
  assert.match(size, /DiskAbout 1000 MB needed · 800 MB free on this computer Not Enough Room/);
  assert.deepEqual(await serious(page), []);
  await page.click('#wz-setmax');
  assert.equal(await page.textContent('.wzstep'), 'Scope and Limits');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'wz-max');
  assert.deepEqual(problems, []);
  await page.close();
});

test('an estimate that fails says why and the review goes on', {skip}, async () => {
  const {page, problems} = await toReview({$error: 'The runs folder could not be read.'});
  const size = await page.textContent('#wz-size');
  assert.match(size, /The runs folder could not be read\./);
  assert.match(size, /–HTML PagesNo XML Sitemap to count from/);
  assert.match(size, /No XML Sitemap to count the HTML pages from/);
  assert.equal(await page.isDisabled('#wz-main'), false);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the Server Log row says how to get the bots\' address lists this computer lacks', {skip},
    async () => {
      const note =
          'None of the 12 bots\' address lists is on this computer (Zelto ships none): until they ' +
          'are, their operators\' bots are not verified by list. Update the lists in Technical, ' +
          'Logs (or run `bridge ranges update`): each is downloaded from its operator.';
      // The window's own words, translatable, and no terminal command in a
      // person's text.
      const said = 'The bot address lists are not on this computer yet. Until they are, bots are ' +
          'not verified by list: Update the Lists in Technical, Logs downloads them.';
      for (const [answer, shown] of [[{lists: [], note}, true], [{lists: []}, false]]) {
        const fx = fixture();
        fx.answers.ranges = answer;
        const {page, problems} = await toChecks(fx);
        const row = page.locator('#wz-stage .wzrow[data-row="wz-log"]');
        if (shown) {
          await page.waitForFunction(
              () => /not on this computer yet/.test(
                  document.querySelector('#wz-stage .wzrow[data-row="wz-log"]').textContent));
          await shoot(page, 'wizard-server-log-lists', '#wz');
        }
        const text = await row.textContent();
        assert.equal(text.includes(said), shown, text);
        assert.equal(text.includes('bridge ranges update'), false, text);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });
