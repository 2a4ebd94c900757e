// The New Crawl wizard's platform question, saved profiles and data sources
// in Debian's Chromium: what each shows, what reaches the engine, what is
// kept in local storage (never a typed secret), and every changed step free
// of serious accessibility faults.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');
const {mirrorSent} = require('./support/prefs-mirror');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const KEY = '127.0.0.1:8000';

const SITEINFO = siteInfo(SITE, {platform: 'Shopify', platforms: [{key: 'shopify'}]});
const VIEW = {
  host: KEY,
  headers: [],
  header_lines: '',
  cookies: false,
  user: '',
  password: false,
  mark: '(saved)'
};
// The engine's answers to "crawlsettings": the record, and for a preview
// what the Shopify profile would set.
const SETTINGS = {
  $by: 'action',
  $of: {
    get: {properties: {}},
    put: {
      properties: {[KEY]: {platform: {name: 'shopify', applied: '2026-12-18'}}},
      profile:
          {exclude: ['/cart', '/checkouts/'], sitemap_fallbacks: ['/sitemap.xml'], rps: [3, 1]},
    },
  },
};
// The engine's connections status: the Google accounts signed in are
// listed, and the check before a crawl looks the site's account up there.
const CONNECTED = {
  google: {
    connected: true,
    email: 'ann@example.com',
    accounts: ['ann@example.com'],
    client: true,
    revoked: []
  },
  keys: {bing: true},
  bing: ['k1'],
  builtin: ['crux'],
  sites: {[KEY]: {gsc: 'sc-domain:127.0.0.1', ga4: '4242'}},
};

const browser = browserForTests(test);
const {skip} = browser;

function fixture(changes) {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = SITEINFO;
  fx.answers.subdomains = {host: '127.0.0.1', sites: [], others: [], names: 0, error: null};
  fx.answers.store.$of.siteaccess = VIEW;
  fx.answers.store.$of.estimate = {pages: null, urls: null, disk_bytes: null, basis: {}};
  fx.answers.store.$of.crawlsettings = SETTINGS;
  fx.answers.connections = CONNECTED;
  fx.answers.tools = {ollama: {running: false}, node: true};
  return Object.assign(fx, changes || {});
}

async function serious(page) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('#wz').analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

// A fresh page with empty storage, the wizard on the analysed site.
// `built`: sources this engine does not use yet, taken as if it did (their
// wizard rows as they will read then).
async function toAnalysis(fx, built) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((keys) => {
    for (const key of keys || []) delete window.ZeltoWizardRules.NOT_IN_ENGINE[key];
    localStorage.clear();
    window.ZeltoWizard.open();
  }, built || []);
  await page.click('#wz-main');
  await page.fill('#wz-host', KEY);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  return opened;
}

async function stage(page) { return page.textContent('#wz-stage'); }

// A store call's test, in the page (as a text) and here.
// Store calls of a command, leaving out the colour the page saves once
// for a property that has none.
const isCall = (cmd, action) =>
    `((c) => c.command === 'store' && c.args.cmd === '${cmd}' && c.args.action === '${action}' &&
        !/^\\{"property":"[^"]*","set":\\{"color":"[^"]*"\\}\\}$/.test(c.args.input || ''))`;
const isStore = (c, cmd, action) => c.command === 'store' && c.args.cmd === cmd &&
    c.args.action === action &&
    !/^\{"property":"[^"]*","set":\{"color":"[^"]*"\}\}$/.test(c.args.input || '');

test(
    'a detected platform is offered, previewed, and applied when the crawl starts', {skip},
    async () => {
      const {page, problems} = await toAnalysis(fixture());
      await page.waitForSelector('#wz-plat');
      assert.match(await page.textContent('#wz-plat'), /Detected: Shopify\. Apply Its Settings\?/);
      await page.click('#wz-platfold summary');
      await page.waitForFunction(
          () => /URL patterns left out/.test(document.getElementById('wz-platfold').textContent));
      const fold = await page.textContent('#wz-platfold');
      assert.match(fold, /\/cart/);
      assert.match(fold, /XML Sitemaps tried when robots\.txt names none\/sitemap\.xml/);
      assert.match(fold, /Speed: 1 URL\/s at most/);
      assert.match(
          await page.textContent('#wz-plat'), /Shopify limits unsigned crawlers most strictly/);
      const faults = {site: await serious(page)};
      await page.click('[data-plat="apply"]');
      assert.equal(await page.getAttribute('[data-plat="apply"]', 'aria-pressed'), 'true');
      const previews = await page.evaluate(`window.__ZELTO__.calls.filter(${
          isCall('crawlsettings', 'put')}).map((c) => JSON.parse(c.args.input))`);
      assert.deepEqual(
          previews, [{property: KEY, profile: 'shopify', strict: false, preview: true}],
          'one preview for the variant');
      for (let i = 0; i < 4; i++) await page.click('#wz-main');
      const review = await stage(page);
      assert.match(review, /Platform SettingsShopify settings applied when the crawl starts/);
      assert.match(review, /Speed1 URL\/s/, 'the speed cap of the platform');
      faults.summary = await serious(page);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      const calls = await page.evaluate(() => window.__ZELTO__.calls);
      const apply = calls.findIndex(
          (c) => isStore(c, 'crawlsettings', 'put') && !JSON.parse(c.args.input).preview);
      assert.ok(apply >= 0, 'the profile was applied');
      assert.deepEqual(
          JSON.parse(calls[apply].args.input), {property: KEY, profile: 'shopify', strict: false});
      assert.ok(apply < calls.findIndex((c) => c.command === 'run_job'), 'before the crawl starts');
      // The answer of the application is the property's crawl settings now.
      assert.deepEqual(
          await page.evaluate((k) => window.ZeltoWizard.props(null)[k].platform, KEY),
          {name: 'shopify', applied: '2026-12-18'});
      assert.deepEqual(faults, {site: [], summary: []});
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a property that has the platform\'s settings says since when, and is not asked', {skip},
    async () => {
      const fx = fixture();
      fx.answers.store.$of.crawlsettings = {
        $by: 'action',
        $of: {get: SETTINGS.$of.put, put: SETTINGS.$of.put}
      };
      const {page, problems} = await toAnalysis(fx);
      await page.waitForFunction(
          () => /settings applied/.test(document.getElementById('wz-stage').textContent));
      assert.match(
          await stage(page), /Platform Shopify · Shopify settings applied December 18, 2026/);
      assert.equal(await page.$('#wz-plat'), null);
      for (let i = 0; i < 4; i++) await page.click('#wz-main');
      assert.match(
          await stage(page), /Platform SettingsShopify settings applied December 18, 2026/);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      const puts = await page.evaluate(
          `window.__ZELTO__.calls.filter(${isCall('crawlsettings', 'put')}).length`);
      assert.equal(puts, 0, 'nothing applied again');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('Not Now is remembered for the site, and Show Settings asks again', {skip}, async () => {
  const fx = fixture();
  fx.answers.store.$of.crawlsettings = {
    $by: 'action',
    $of: {get: {properties: {}}, put: {$error: 'The settings file is locked.'}}
  };
  const {page, problems} = await toAnalysis(fx);
  await page.click('[data-plat="no"]');
  assert.equal(
      await page.evaluate((k) => localStorage.getItem(`zelto-platform-no:${k}`), KEY), 'shopify');
  assert.equal(await page.$('#wz-plat'), null);
  await page.evaluate(() => window.ZeltoWizard.close());
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', KEY);
  await page.waitForSelector('#wz-platagain');
  assert.equal(await page.textContent('#wz-platagain'), 'Show Shopify Settings');
  assert.equal(await page.$('#wz-plat'), null);
  await page.click('#wz-platagain');
  await page.waitForSelector('#wz-plat');
  assert.equal(
      await page.evaluate((k) => localStorage.getItem(`zelto-platform-no:${k}`), KEY), null);
  // A failed application stops the start with the engine's sentence.
  await page.click('[data-plat="strict"]');
  for (let i = 0; i < 4; i++) await page.click('#wz-main');
  assert.match(
      await stage(page),
      /Shopify settings, filter and sort URLs left out, applied when the crawl starts/);
  await page.click('#wz-main');
  await page.waitForFunction(() => document.getElementById('wz-err').textContent !== '');
  assert.equal(await page.textContent('#wz-err'), 'The settings file is locked.');
  assert.equal(
      await page.evaluate(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job')),
      false);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'profiles are saved, applied, restored and deleted, and never keep a typed secret', {skip},
    async () => {
      const {page, problems} = await toAnalysis(fixture());
      await page.click('[data-plat="no"]');
      await page.click('#wz-main');
      const faults = {};
      await page.fill('#wz-max', '40');
      await page.selectOption('#wz-prof', '+');
      await page.click('#wz-psave');
      assert.equal(await page.textContent('#wz-perr'), 'Name the profile');
      faults.save = await serious(page);
      // A secret typed into the authentication box, saved to the keyring.
      await page.click('#wz-main');
      await page.click('#wz-acc');
      await page.fill('#wa-h', 'X-Stage-Key: typed-header-1');
      await page.fill('#wa-p', 'typed-password-3');
      await page.click('#wa-save');
      await page.waitForFunction(`window.__ZELTO__.calls.some(${isCall('siteaccess', 'put')})`);
      await page.click('#wz-back');
      await page.selectOption('#wz-prof', '+');
      await page.fill('#wz-pname', 'Shop');
      await page.click('#wz-psave');
      assert.equal(await page.inputValue('#wz-prof'), 'p:Shop');
      const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-profiles')));
      assert.equal(saved.length, 1);
      assert.equal(saved[0].name, 'Shop');
      assert.equal(saved[0].v.max, 40);
      assert.deepEqual(Object.keys(saved[0].v).sort(), [
        'agent', 'c', 'chrome', 'external', 'level', 'lhPages', 'lighthouse', 'max', 'reader',
        'renderHow', 'sample', 'scope', 'sections', 'sitemaps', 'speed', 'ua'
      ]);
      // Applied over other values, then the first entry brings them back.
      await page.fill('#wz-max', '99');
      await page.selectOption('#wz-prof', 'p:Shop');
      assert.equal(await page.inputValue('#wz-max'), '40');
      await page.selectOption('#wz-prof', '');
      assert.equal(await page.inputValue('#wz-max'), '99');
      assert.match(
          await page.textContent('#wz-prof option[value=""]'), /^(Default|Latest crawl \(.+\))$/);
      await page.selectOption('#wz-prof', 'p:Shop');
      for (let i = 0; i < 3; i++) await page.click('#wz-main');
      assert.match(await stage(page), /ProfileShop/);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      // Neither local storage nor anything else the page sent holds the
      // secrets, the preference mirror read once it holds the last change.
      await mirrorSent(page);
      await settled(page);
      const stored = await page.evaluate(() => JSON.stringify(Object.assign({}, localStorage)));
      const others = await page.evaluate(`JSON.stringify(window.__ZELTO__.calls.filter((c) => !(${
          isCall('siteaccess', 'put')})(c)))`);
      for (const secret of ['typed-header-1', 'typed-password-3']) {
        assert.ok(!stored.includes(secret), `${secret} is in local storage`);
        assert.ok(!others.includes(secret), `${secret} went to the engine outside the keyring`);
      }
      // Deleting the applied profile forgets it.
      await page.evaluate((site) => window.ZeltoWizard.open({host: site}), SITE);
      await page.click('text=Scope and Limits');
      await page.selectOption('#wz-prof', 'p:Shop');
      await page.selectOption('#wz-prof', '-');
      faults.remove = await serious(page);
      await page.click('[data-prof="Shop"]');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-profiles')), '[]');
      assert.equal(await page.inputValue('#wz-prof'), '');
      assert.deepEqual(faults, {save: [], remove: []});
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the data sources show what this crawl reads, or that connecting is not available yet', {skip},
    async () => {
      const {page, problems} = await toAnalysis(fixture());
      await page.click('[data-plat="no"]');
      for (let i = 0; i < 3; i++) await page.click('#wz-main');
      const checks = await stage(page);
      assert.match(
          checks,
          /Google Search Console and Google Analytics 4Google Search Console sc-domain:127\.0\.0\.1 · Google Analytics 4 4242/);
      assert.match(
          checks, /Bing Webmaster ToolsClicks, queries, crawl errors and indexed URLs from Bing\./);
      assert.match(checks, /Built-in key\./);
      assert.match(checks, /Server LogThe raw requests of search engine and AI crawlers/);
      assert.equal(await page.locator('[data-source] .ktag').count(), 3);
      const faults = {checks: await serious(page)};
      await page.click('#wz-main');
      assert.match(
          await stage(page),
          /Data SourcesGoogle Search Console, Google Analytics 4, Bing Webmaster Tools, Chrome UX Report/);
      await page.close();

      const none = await toAnalysis(fixture({
        answers: Object.assign(fixture().answers, {
          connections:
              {$error: 'Not available yet: connecting a service comes with the connections module.'}
        })
      }));
      await none.page.click('[data-plat="no"]');
      for (let i = 0; i < 3; i++) await none.page.click('#wz-main');
      await none.page.waitForSelector('.knotyet');
      const text = await stage(none.page);
      assert.doesNotMatch(text, /Google Search Console and Google Analytics 4/);
      assert.match(text, /Bing Webmaster Tools.*Not Connected/);
      assert.match(text, /connecting a service comes with the connections module\./);
      faults.notYet = await serious(none.page);
      // Connecting opens the Connections sheet, which says it is not
      // available yet in the engine's words; closing it comes back here.
      await none.page.click('[data-source="bing"] button');
      await none.page.waitForSelector('#cm.on .knotyet');
      assert.match(
          await none.page.textContent('#csheet'),
          /connecting a service comes with the connections module\./);
      await none.page.click('#cn-close');
      await none.page.waitForSelector('#cm', {state: 'hidden'});
      await none.page.click('#wz-main');
      assert.match(await stage(none.page), /Data SourcesNone connected/);
      assert.deepEqual(faults, {checks: [], notYet: []});
      assert.deepEqual(problems.concat(none.problems), []);
      await none.page.close();
    });

test(
    'subdomains that answer with HTML pages can be chosen as crawls of their own', {skip},
    async () => {
      const fx = fixture();
      fx.answers.siteinfo = Object.assign({}, SITEINFO, {
        pick: 'https://example.test/',
        platform: '',
        platforms: [],
      });
      fx.answers.subdomains = {
        host: 'example.test',
        sites: [
          {host: 'blog.example.test', status: 200, url: 'https://blog.example.test/'},
          {host: 'shop.example.test', status: 200, url: 'https://shop.example.test/'},
        ],
        others: [{host: 'api.example.test', status: 200, error: 'It answers with no HTML page.'}],
        names: 3,
        error: null,
      };
      const opened = await browser.page(fx);
      const {page, problems} = opened;
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(() => {
        localStorage.clear();
        window.ZeltoWizard.open();
      });
      await page.click('#wz-main');
      await page.fill('#wz-host', 'example.test');
      await page.waitForFunction(
          () => /Crawl Subdomains Too\?/.test(document.getElementById('wz-stage').textContent));
      const text = await stage(page);
      assert.match(text, /Subdomains 2 \/ 3 subdomains return HTML pages/);
      assert.match(text, /blog, shop: each one is its own crawl, one after the other\./);
      assert.match(text, /Only example\.test/);
      await page.click('text=Choose Subdomains');
      assert.match(await page.textContent('#wz-subs'), /0 \/ 2 chosen/);
      assert.match(
          await page.textContent('#wz-subs'), /1 more: APIs, staging, admin or no response/);
      assert.deepEqual(await serious(page), []);
      await page.click('#wz-subsall');
      assert.match(await page.textContent('#wz-subs'), /2 \/ 2 chosen Select None/);
      await page.uncheck('[id="wz-sub-shop.example.test"]');
      for (let i = 0; i < 4; i++) await page.click('#wz-main');
      assert.match(await stage(page), /Subdomainsblog Edit/);
      assert.equal(await page.textContent('#wz-main'), 'Start 2 Crawls');
      await page.click('#wz-main');
      // One crawl starts, the other waits in the queue.
      await page.waitForFunction(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job').length +
                  (window.App.queue || []).length >=
              2);
      await settled(page);
      const started = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job')
                    .map((c) => c.args.args[0]));
      const queued = await page.evaluate(() => (window.App.queue || []).map((e) => e.opts.url));
      assert.deepEqual(
          [...started, ...queued].sort(), ['https://blog.example.test/', 'https://example.test/']);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the property\'s crawl settings fill what the remembered setup leaves open', {skip},
    async () => {
      const fx = fixture();
      fx.answers.store.$of.crawlsettings = {
        $by: 'action',
        $of: {
          get: {properties: {[`www.${KEY}`]: {rps: 2, max_urls: 77, render: 'off', max_depth: 4}}},
          put: SETTINGS.$of.put
        }
      };
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate((k) => {
        localStorage.clear();
        localStorage.setItem(`zelto-setup:${k}`, JSON.stringify({speed: 1, level: 'audit'}));
      }, KEY);
      await page.evaluate((site) => window.ZeltoWizard.open({host: site}), SITE);
      await page.waitForFunction(
          () => /URL Limit77/.test(document.getElementById('wz-stage').textContent));
      const review = await stage(page);
      assert.match(review, /Speed1 URL\/s/, 'the remembered speed stays');
      assert.match(review, /JavaScript RenderingOff/);
      await page.click('text=Scope and Limits');
      assert.match(
          await stage(page),
          /127\.0\.0\.1:8000's own crawl settings, used by its Re-Crawl and its scheduled crawls\./);
      const setup = await page.evaluate((k) => window.ZeltoWizard.setupOf(k), KEY);
      assert.equal(setup.speed, 1);
      assert.equal(setup.max, 77);
      assert.equal(setup.c.depth, 4);
      assert.equal(setup.own, true);
      // Without a remembered setup the line names the defaults.
      await page.evaluate((k) => {
        window.ZeltoWizard.resetSetup(k);
        window.ZeltoWizard.close();
        window.ZeltoWizard.open({host: `http://${k}/`});
      }, KEY);
      await page.click('text=Scope and Limits');
      assert.match(await stage(page), /The defaults for every property, from Settings › Crawl\./);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'once the engine reads a server log, its row reads Cloudflare\'s logging, or turns it on behind Cloudflare',
    {skip}, async () => {
      const logging = fixture();
      logging.answers.store.$of.cloudflare = {
        $by: 'action',
        $of: {status: {set: true, enabled: true, since: '2026-12-01', last_complete: 1797586423}}
      };
      const a = await toAnalysis(logging, ['log']);
      await a.page.click('[data-plat="no"]');
      for (let i = 0; i < 3; i++) await a.page.click('#wz-main');
      await a.page.waitForFunction(
          () => /From Cloudflare/.test(document.getElementById('wz-stage').textContent));
      assert.match(
          await stage(a.page),
          /Server LogFrom Cloudflare: the crawler requests logged since .+ are read before the checks\. Last export .+\.Logging/);
      const faults = {logging: await serious(a.page)};
      await a.page.close();

      const behind = fixture();
      behind.answers.siteinfo =
          Object.assign({}, SITEINFO, {protection: {names: ['Cloudflare'], blocked: false}});
      behind.answers.connections =
          Object.assign({}, CONNECTED, {keys: {bing: true, cloudflare: true}});
      behind.answers.store.$of.cloudflare = {
        $by: 'action',
        $of: {status: {set: false}, setup: {ok: true, zone: 'example.test'}}
      };
      const b = await toAnalysis(behind, ['log']);
      await b.page.click('[data-plat="no"]');
      for (let i = 0; i < 3; i++) await b.page.click('#wz-main');
      assert.match(await stage(b.page), /This site is behind Cloudflare\./);
      faults.behind = await serious(b.page);
      await b.page.click('#wz-cf');
      await b.page.waitForFunction(
          () => /Cloudflare logs on/.test(document.getElementById('toast').textContent));
      assert.match(
          await b.page.textContent('#toast'),
          /Cloudflare logs on for example\.test\. Crawler requests are logged from now on\./);
      const asked = await b.page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.cmd === 'cloudflare')
                    .map((c) => `${c.args.action} ${c.args.arg}`));
      assert.deepEqual(asked, [`status ${KEY}`, `setup ${KEY}`, `status ${KEY}`]);
      assert.deepEqual(faults, {logging: [], behind: []});
      assert.deepEqual(a.problems.concat(b.problems), []);
      await b.page.close();
    });
