// Settings › Crawl and New Crawl share one memory of a site's setup, in
// Debian's Chromium with the real engine host answering "crawlsettings":
// what the section saves for a property is what the wizard opens with for
// the site, over its last crawl and its crawl settings file, and what a
// crawl started from the wizard keeps is what the section shows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');
const {BRIDGE, engineFolders, askNow, openRouted} = require('./support/crawlsettings-engine');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const KEY = '127.0.0.1:8000';

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;

// The wizard's reading of the site: no platform, no sitemap.
const SITEINFO = siteInfo(SITE);

// The setting fields a site owns, as the section and the wizard hold them.
const OWN = [
  'reader', 'renderHow', 'speed', 'ownSite', 'agent', 'chrome', 'max', 'ua', 'external',
  'lighthouse', 'sitemaps', 'aiReview'
];



function fixture() {
  const fx = loadFixture(DEMO);
  fx.answers.sites = fx.answers.sites.concat([{host: KEY, crawls: []}]);
  fx.answers.siteinfo = SITEINFO;
  fx.answers.subdomains = {host: '127.0.0.1', sites: [], others: [], names: 0, error: null};
  fx.answers.store.$of.estimate = {pages: null, urls: null, disk_bytes: null, basis: {}};
  fx.answers.tools = {ollama: {running: false}, node: true};
  return fx;
}


const browser = browserForTests(test, skip);

function ready(env, storage) { return openRouted(browser, fixture(), env, storage); }

async function openCrawl(page, host) {
  await page.evaluate((h) => {
    window.ZeltoSettings.setMode('expert');
    window.ZeltoSettings.open({section: 'Crawl', host: h});
  }, host);
  await page.waitForSelector('#c-speed');
}

async function change(page, selector, value) {
  await page.evaluate(([sel, v]) => {
    const el = document.querySelector(sel);
    el.value = v;
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
  }, [selector, value]);
}

// The rows of the section tagged "Own Setting".
const ownRows = (page) => page.evaluate(
    () => [...document.querySelectorAll('#s-panes .srow')]
              .filter(
                  (r) => [...r.querySelectorAll('.ktag')].some(
                      (t) => t.textContent === 'Own Setting'))
              .map((r) => r.querySelector('.sname').firstChild.textContent.trim()));

// What the section's fields show.
const shown = (page) => page.evaluate(() => {
  const value = (id) => document.getElementById(id).value;
  const on = (id) => document.getElementById(id).getAttribute('aria-checked') === 'true';
  return {
    speed: value('c-speed'),
    max: value('c-max'),
    depth: value('c-depth'),
    render: value('c-render'),
    include: value('c-inc'),
    external: on('c-external'),
    lighthouse: on('c-lighthouse'),
    sitemaps: on('c-sitemaps'),
  };
});

// The wizard's state (null when closed), in the fields the section shows,
// and the effective setup the section draws, its scope record completed as
// the section completes it, each as plain values.
const wizardAndSetup = (page, key) => page.evaluate(([k, own]) => {
  const s = window.ZeltoWizard.state();
  const setup = window.ZeltoWizard.setupOf(k);
  setup.c = Object.assign(window.ZeltoWizardMemory.freshC(), setup.c);
  const pick = (o) => Object.fromEntries(own.map((f) => [f, o[f]]));
  const pickC = (c) => Object.fromEntries(Object.keys(setup.c).map((f) => [f, c[f]]));
  return {
    wizard: s && Object.assign(pick(s), {c: pickC(s.c)}),
    setup: Object.assign(pick(setup), {c: pickC(setup.c)}),
  };
}, [key, OWN]);

test(
    'what Settings › Crawl saves for a property is what New Crawl opens with for the site', {skip},
    async () => {
      const folders = engineFolders('zelto-crawlset-wz-');
      const {env} = folders;
      // The property's crawl settings file sets a depth; its last crawl
      // left external links off; the defaults crawl at 2 URL/s.
      assert.equal(
          askNow(
              env, ['crawlsettings', 'put'], JSON.stringify({property: KEY, set: {max_depth: 4}}))
              .status,
          0);
      const {page, problems} = await ready(env, {
        'zelto-setup-defaults': JSON.stringify({speed: 2}),
        [`zelto-crawlopts:${KEY}`]: JSON.stringify({url: SITE, rps: 2, external: false}),
      });
      await openCrawl(page, KEY);
      await page.waitForFunction(() => document.getElementById('c-depth').value === '4');
      await change(page, '#c-speed', '5');
      await page.waitForSelector('#c-own');
      await page.check('#c-own');
      await change(page, '#c-max', '40');
      await page.selectOption('#c-render', 'off');
      await page.waitForFunction(() => document.getElementById('c-render').value === 'off');
      await change(page, '#c-inc', '/blog/');
      await openCrawl(page, KEY);
      assert.deepEqual(await shown(page), {
        speed: '5',
        max: '40',
        depth: '4',
        render: 'off',
        include: '/blog/',
        external: false,
        lighthouse: true,
        sitemaps: true,
      });
      assert.deepEqual(await ownRows(page), [
        'URL Limit', 'Crawl Depth Limit', 'Speed', 'JavaScript Rendering', 'Check External Links'
      ]);
      assert.deepEqual(
          await page.evaluate((k) => JSON.parse(localStorage.getItem(`zelto-setup:${k}`)), KEY),
          {speed: 5, ownSite: true, max: 40, reader: 'html', c: {include: '/blog/'}},
          'only what was changed is the property\'s own');

      await page.evaluate(() => window.ZeltoSettings.close());
      await page.evaluate((site) => window.ZeltoWizard.open({host: site}), SITE);
      await page.waitForFunction(() => window.ZeltoWizard.state().c.depth === 4);
      const {wizard, setup} = await wizardAndSetup(page, KEY);
      assert.deepEqual(wizard, setup);
      assert.deepEqual(
          [
            wizard.speed, wizard.ownSite, wizard.max, wizard.reader, wizard.external,
            wizard.c.include
          ],
          [5, true, 40, 'html', false, '/blog/']);
      assert.match(
          await page.textContent('#wz-stage'), /Speed5 URL\/s/, 'the review shows the saved speed');
      assert.deepEqual(problems, []);
      await page.close();
      folders.done();
    });

test(
    'what a crawl started from New Crawl keeps is what Settings › Crawl shows for the site', {skip},
    async () => {
      const folders = engineFolders('zelto-crawlset-wz-');
      const {page, problems} =
          await ready(folders.env, {'zelto-setup-defaults': JSON.stringify({speed: 2})});
      await page.evaluate(() => window.ZeltoWizard.open());
      await page.click('#wz-main');
      await page.fill('#wz-host', KEY);
      await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
      assert.equal(
          await page.evaluate(() => window.ZeltoWizard.state().speed), 2,
          'a typed site starts from the defaults');
      await page.click('#wz-main');
      await page.fill('#wz-max', '40');
      await page.click('#wz-main');
      assert.match(await page.textContent('#wz-stage'), /Speed: 2 URL\/s · User Agent: ZeltoBot/);
      await page.click('#wz-allset2');
      await page.fill('#wz-speed', '1.5');
      await page.click('#wz-main');
      await page.click('#wz-main');
      assert.match(await page.textContent('#wz-stage'), /Speed1\.5 URL\/s/);
      const {wizard} = await wizardAndSetup(page, KEY);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));

      await openCrawl(page, KEY);
      const row = await shown(page);
      assert.deepEqual([row.speed, row.max], ['1.5', '40']);
      // The analysis found no need for JavaScript, so the crawl ran without
      // the rendering Settings' default has: the site's own setting too.
      assert.deepEqual(await ownRows(page), ['URL Limit', 'Speed', 'JavaScript Rendering']);
      const {setup} = await wizardAndSetup(page, KEY);
      assert.deepEqual(setup, wizard, 'the section draws what the wizard started with');
      assert.equal(
          await page.evaluate((k) => window.ZeltoWizard.setupOf(k).own, KEY), true,
          'a started crawl keeps the site\'s own settings');
      assert.deepEqual(problems, []);
      await page.close();
      folders.done();
    });

// The texts of the section's defaults: the Applies To line and the
// property choice's labels.
const defaultsHead = (page) => page.evaluate(
    () => ({
      line: [...document.querySelectorAll('#s-panes .srow')]
                .find((r) => /Applies To/.test(r.textContent))
                .textContent.replace(/\s+/g, ' '),
      options: [...document.querySelectorAll('#s-cscope option')].map((o) => o.textContent),
    }));

test(
    'a site whose last crawl checked external links keeps them on over the defaults, and ' +
        'Settings › Crawl and New Crawl say it is the site\'s own until Reset to Defaults',
    {skip}, async () => {
      const folders = engineFolders('zelto-crawlset-last-');
      // Settings turned external links off for every property after the
      // site's crawl from Home's start row, which left only its options.
      const {page, problems} = await ready(folders.env, {'zelto-external': 'off'});
      await page.evaluate(
          (url) => window.engine.crawl(
              {url, rps: 3, max: 0, external: true, lighthouse: true, render: 'off'}, () => {},
              () => {}),
          SITE);
      assert.equal(
          await page.evaluate(
              (k) => JSON.parse(localStorage.getItem(`zelto-crawlopts:${k}`)).external, KEY),
          true, 'the last crawl is kept under the site\'s address, port and all');
      assert.equal(await page.evaluate((k) => localStorage.getItem(`zelto-setup:${k}`), KEY), null);

      await page.evaluate(() => {
        window.ZeltoSettings.setMode('expert');
        window.ZeltoSettings.open({section: 'Crawl'});
      });
      await page.waitForSelector('#s-cscope');
      const head = await defaultsHead(page);
      assert.match(head.line, /1 property with crawl settings of its own keeps them\./, head.line);
      assert.ok(head.options.includes(`${KEY} (Own Settings)`), head.options.join(' | '));
      assert.equal(await page.evaluate(() => window.ZeltoExternal()), false);

      await openCrawl(page, KEY);
      assert.equal((await shown(page)).external, true);
      assert.ok((await ownRows(page)).includes('Check External Links'));
      assert.ok(await page.$('[data-cact="reset"]'), 'the property offers Reset to Defaults');

      await page.evaluate(() => window.ZeltoSettings.close());
      await page.evaluate((site) => window.ZeltoWizard.open({host: site}), SITE);
      await page.waitForSelector('#wz-reset');
      assert.equal(await page.evaluate(() => window.ZeltoWizard.state().external), true);
      const review = (await page.textContent('#wz-stage')).replace(/\s+/g, ' ');
      assert.match(
          review, /Settings from the (crawl of .+|latest crawl)\. Reset to Defaults/, review);
      assert.match(
          review,
          new RegExp(`${KEY.replace(/\./g, '\\.')}'s own crawl settings, used by its Re-Crawl`),
          review);
      await page.evaluate(() => window.ZeltoWizard.close());

      // Reset to Defaults in Settings: the defaults hold for the site again.
      await openCrawl(page, KEY);
      await page.click('[data-cact="reset"]');
      await page.waitForFunction(() => !document.querySelector('[data-cact="reset"]'));
      assert.equal((await shown(page)).external, false);
      await page.evaluate(() => window.ZeltoSettings.close());
      await page.evaluate((site) => window.ZeltoWizard.open({host: site}), SITE);
      await page.waitForSelector('#wz-stage');
      assert.equal(await page.evaluate(() => window.ZeltoWizard.state().external), false);
      assert.match(
          await page.textContent('#wz-stage'),
          /The defaults for every property, from Settings › Crawl/);
      assert.deepEqual(problems, []);
      await page.close();
      folders.done();
    });

test('Settings › Crawl offers robots.txt\'s Use Draft, as New Crawl does', {skip}, async () => {
  const folders = engineFolders('zelto-crawlset-draft-');
  const {page, problems} = await ready(folders.env, {});
  await openCrawl(page, KEY);
  const buttons =
      await page.$$eval('[data-crobots]', (bs) => bs.map((b) => ({
                                                           value: b.getAttribute('data-crobots'),
                                                           disabled: b.disabled,
                                                           title: b.title,
                                                         })));
  const draft = buttons.find((b) => b.value === 'draft');
  assert.equal(draft.disabled, false);
  assert.doesNotMatch(draft.title || '', /later version of Zelto/);
  assert.deepEqual(buttons.filter((b) => b.disabled).map((b) => b.value), []);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});
