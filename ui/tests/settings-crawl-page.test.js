// The section Crawl of Settings in Debian's Chromium, with the real engine
// host (build/engine/app/bridge) answering "crawlsettings" in a data folder
// of its own: the every-crawl exclusions saved from the section come back
// after a reload and reach a new crawl's stored options, refusals are
// sentences, a property's check switches and platform settings are reset
// through the engine, the speed limits and "Own Setting", Crawls at Once
// against the memory, and no serious accessibility fault.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const {spawnSync} = require('node:child_process');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');
const {settled} = require('./support/settle');
const {BRIDGE, engineFolders, ask, askNow, openRouted} = require('./support/crawlsettings-engine');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = '127.0.0.1_8000';
// The crawl settings keep the property under its address.
const ADDRESS = '127.0.0.1:8000';

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;



function settingsFile(env) {
  return JSON.parse(fs.readFileSync(path.join(env.ZELTO_DATA, 'crawl-settings.json'), 'utf8'));
}

const SLOTS = {
  at_once: 2,
  running: [{run: 'other', mem_mb: 300}],
  free_mb: 1400,
  reserve_mb: 200,
  total_mb: 16000,
  need: {off: 900, on: 1600, measured: {off: 0, on: 0}},
};

function fixture() {
  const fx = loadFixture(DEMO);
  const of = fx.answers.store.$of;
  of.location = {runs: '/home/ann/.local/share/zelto/runs', say: ''};
  of.slots = SLOTS;
  fx.answers.tools = {
    $error: 'Not available yet: the command-line tools comes with the tools installer.'
  };
  fx.answers.sites = fx.answers.sites.concat([{host: 'www.example.com', crawls: []}]);
  return fx;
}


const browser = browserForTests(test, skip);

function ready(env, storage) { return openRouted(browser, fixture(), env, storage); }

async function openCrawl(page, host, mode) {
  await page.evaluate(([h, m]) => {
    window.ZeltoSettings.setMode(m || 'simple');
    window.ZeltoSettings.open({section: 'Crawl', host: h || null});
  }, [host, mode]);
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

const toast = (page) => page.evaluate(() => document.querySelector('#toast .ktoast-t').textContent);

async function toastSays(page, text) {
  await page.waitForFunction((t) => {
    const el = document.querySelector('#toast .ktoast-t');
    return !!el && el.textContent === t;
  }, text);
}

// A small site on 127.0.0.1: the start page links /a and /b.
function startSite() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(req.url === '/' ? '<a href="/a">a</a> <a href="/b">b</a>' : `<p>${req.url}</p>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function storedOptions(env, run) {
  const db = path.join(env.ZELTO_RUNS, run, 'crawl.sqlite');
  const read = spawnSync(
      '/usr/bin/python3',
      [
        '-c',
        'import sqlite3,sys;print(sqlite3.connect(sys.argv[1]).execute("SELECT value FROM settings WHERE key=\'crawl_options\'").fetchone()[0])',
        db,
      ],
      {encoding: 'utf8'});
  assert.equal(read.status, 0, read.stderr);
  return JSON.parse(read.stdout);
}

test(
    'the every-crawl exclusions come back after a reload and reach a new crawl', {skip},
    async () => {
      const folders = engineFolders();
      const {env} = folders;
      // An older version kept exclusions in the defaults record: they move
      // into the engine's file at the first draw, after what it holds.
      assert.equal(askNow(env, ['crawlsettings', 'put'], '{"exclude": ["/cart/"]}').status, 0);
      const {page, problems} = await ready(env, {
        'zelto-setup-defaults': JSON.stringify({speed: 2, c: {exclude: '/old/\n/cart/\n'}}),
      });
      await openCrawl(page);
      await page.waitForFunction(() => document.getElementById('c-xall').value === '/cart/\n/old/');
      assert.deepEqual(settingsFile(env).exclude, ['/cart/', '/old/']);
      assert.equal(
          await page.evaluate(
              () => JSON.parse(localStorage.getItem('zelto-setup-defaults')).c.exclude),
          '');

      await change(page, '#c-xall', '/cart/\n\n  /b$  \n');
      await toastSays(page, 'Saved. Every crawl leaves these URLs out.');
      assert.deepEqual(settingsFile(env).exclude, ['/cart/', '/b$']);

      await page.reload();
      await page.waitForFunction(() => window.App && window.App.loaded);
      await openCrawl(page, SITE);
      // The line is drawn again once the engine's settings are read.
      const want =
          'For this property, on top of the 2 patterns every crawl leaves out (All properties).';
      const lineOf = () => {
        const row =
            [...document.querySelectorAll('#s-panes .srow')].find((r) => r.querySelector('#c-exc'));
        return row ? row.querySelector('.sline').textContent : '';
      };
      await page.waitForFunction(`(${lineOf})() === ${JSON.stringify(want)}`).catch(() => {});
      assert.equal(await page.evaluate(lineOf), want);
      await page.click('#s-panes [data-cact="defaults"]');
      await page.waitForSelector('#c-xall');
      assert.equal(await page.inputValue('#c-xall'), '/cart/\n/b$');

      const site = await startSite();
      try {
        const url = `http://127.0.0.1:${site.address().port}/`;
        const crawl = await ask(env, ['crawl', url, '--rps=100']);
        assert.equal(crawl.status, 0, crawl.err);
        const result = JSON.parse(crawl.out.slice(crawl.out.lastIndexOf('RESULT ') + 7));
        assert.equal(result.fetched, 2, 'the start page and /a; /b is left out');
        assert.deepEqual(storedOptions(env, result.run).exclude, ['/cart/', '/b$']);
      } finally {
        site.close();
      }
      assert.deepEqual(problems, []);
      await page.close();
      folders.done();
    });

test('a bad pattern is refused in a sentence and nothing is saved', {skip}, async () => {
  const folders = engineFolders();
  const {env} = folders;
  assert.equal(askNow(env, ['crawlsettings', 'put'], '{"exclude": ["/keep/"]}').status, 0);
  const {page, problems} = await ready(env);
  await openCrawl(page);
  await page.waitForFunction(() => document.getElementById('c-xall').value === '/keep/');

  // The page's own test: the first bad line, the typed text kept.
  await change(page, '#c-xall', '/keep/\n(\n/x/');
  await page.waitForSelector('#c-xall-err:not([hidden])');
  assert.equal(await page.textContent('#c-xall-err'), 'Invalid regex: (');
  assert.equal(await page.getAttribute('#c-xall', 'aria-invalid'), 'true');
  assert.equal(await page.inputValue('#c-xall'), '/keep/\n(\n/x/');
  assert.deepEqual(settingsFile(env).exclude, ['/keep/']);
  // Another property forgets the typed text.
  await page.selectOption('#s-cscope', SITE);
  await page.waitForSelector('#c-exc');
  await page.click('#s-panes [data-cact="defaults"]');
  await page.waitForSelector('#c-xall');
  assert.equal(await page.inputValue('#c-xall'), '/keep/');
  assert.equal(await page.isHidden('#c-xall-err'), true);

  // A pattern the browser takes and the engine refuses: its sentence.
  await change(page, '#c-xall', '(?<=a+)b');
  await page.waitForFunction(
      () => /not saved/.test((document.querySelector('#toast .ktoast-t') || {}).textContent));
  assert.match(
      await toast(page),
      /^The crawl settings were not saved, because they would have these problems: exclude: '\(\?<=a\+\)b' is not a valid regex \(.+\)\.$/);
  assert.deepEqual(settingsFile(env).exclude, ['/keep/']);

  // A property's Exclude keeps a bad line out of its setup too.
  await openCrawl(page, SITE);
  await change(page, '#c-exc', '/tag/\n[');
  await page.waitForSelector('#c-exc-err:not([hidden])');
  assert.equal(await page.textContent('#c-exc-err'), 'Invalid regex: [');
  assert.equal(await page.evaluate((k) => localStorage.getItem(`zelto-setup:${k}`), SITE), null);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test('a property\'s check switches and platform settings are reset through the engine', {skip}, async () => {
  const folders = engineFolders();
  const {env} = folders;
  const switches = {
    off: ['zz-unknown-check'],
    level: {'aa-other-check': 'Review', 'mm-check': 'Must Fix'}
  };
  for (const input
           of [{property: SITE, set: {checks: switches}}, {property: SITE, profile: 'wordpress'}]) {
    const r = askNow(env, ['crawlsettings', 'put'], JSON.stringify(input));
    assert.equal(r.status, 0, r.err);
  }
  const {page, problems} = await ready(env);
  await openCrawl(page, SITE, 'expert');
  await page.waitForSelector('[data-cact="platform"]');
  const view = await page.evaluate(() => {
    const rowOf = (name) => [...document.querySelectorAll('#s-panes .srow')].find(
        (r) => r.querySelector('.sname').firstChild.textContent.trim() === name);
    return {
      heading: [...document.querySelectorAll('#s-panes .ssub')].map((h) => h.textContent)[0],
      platform: rowOf('Platform').querySelector('.sline').textContent,
      remove: rowOf('Platform').querySelector('button').textContent,
      switches: rowOf('Check Switches').querySelector('.sline').textContent,
      tags: [...rowOf('Check Switches').querySelectorAll('.ktag')].map((t) => t.textContent),
      reset: rowOf('Check Switches').querySelector('[data-cact="checks"]').textContent,
    };
  });
  assert.equal(view.heading, `Crawl Settings of ${SITE}`);
  assert.match(
      view.platform,
      /^WordPress settings applied [A-Z][a-z]+ \d{1,2}, \d{4}\. Remove takes away exactly the URL patterns, XML Sitemaps and speed they added\.$/);
  assert.equal(view.remove, 'Remove WordPress Settings');
  assert.equal(
      view.switches,
      `3 checks changed for ${
          SITE}: aa-other-check (Run as Review) · mm-check (Run as Must Fix) · zz-unknown-check (Turned Off)`);
  assert.deepEqual(view.tags, ['3 Checks Changed']);
  assert.equal(view.reset, 'Reset 3 Checks');

  await page.click('[data-cact="platform"]');
  await toastSays(page, 'WordPress settings removed');
  assert.equal(settingsFile(env).properties[ADDRESS].platform, undefined);
  assert.equal(await page.isVisible('[data-cact="platform"]'), false);

  await page.click('[data-cact="checks"]');
  await toastSays(page, `Every check runs with its own level for ${SITE}.`);
  assert.equal((settingsFile(env).properties[ADDRESS] || {}).checks, undefined);
  assert.match(
      await page.evaluate(() => document.getElementById('s-panes').textContent),
      /Every check runs with its own level\. Open a check and choose Turn Off/);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test('a reset the engine refuses keeps the switches and says why', {skip}, async () => {
  const folders = engineFolders();
  const {env} = folders;
  const r = askNow(
      env, ['crawlsettings', 'put'],
      JSON.stringify({property: SITE, set: {checks: {off: ['some-check']}}}));
  assert.equal(r.status, 0, r.err);
  const {page, problems} = await ready(env);
  await openCrawl(page, SITE, 'expert');
  await page.waitForSelector('[data-cact="checks"]');
  // The file turns unreadable behind the window's back, once the window has
  // no answer of the engine still to come (one could write it again).
  await settled(page);
  fs.writeFileSync(path.join(env.ZELTO_DATA, 'crawl-settings.json'), '{not json');
  await page.click('[data-cact="checks"]');
  await page.waitForFunction(
      () =>
          /is not valid JSON/.test((document.querySelector('#toast .ktoast-t') || {}).textContent));
  assert.match(await toast(page), /^The crawl settings file .* is not valid JSON: /);
  assert.equal(await page.isVisible('[data-cact="checks"]'), true);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test('speeds keep their limits and only a differing value is an Own Setting', {skip}, async () => {
  const folders = engineFolders();
  const {page, problems} = await ready(folders.env);
  await openCrawl(page);
  const sites = await page.$$eval('#s-cscope option', (os) => os.map((o) => o.value));
  assert.deepEqual(
      sites, ['', SITE, 'example.com'], 'a site with "www." is listed once, without it');

  await change(page, '#c-speed', '10');
  await toastSays(page, 'Saved as the defaults');
  assert.equal(
      await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-setup-defaults')).speed), 3);
  assert.equal(await page.inputValue('#c-speed'), '3');

  await openCrawl(page, 'example.com');
  const tags = () => page.evaluate(
      () => [...document.querySelectorAll('#s-panes .srow')]
                .filter((r) => r.querySelector('.ktag.warn'))
                .map((r) => r.querySelector('.sname').firstChild.textContent.trim()));
  await change(page, '#c-speed', '3');
  await toastSays(page, 'Saved for example.com');
  assert.deepEqual(await tags(), [], 'a speed saved equal to the default is no own setting');
  assert.equal(await page.isVisible('#c-own'), false);
  await change(page, '#c-speed', '60');
  await page.waitForSelector('#c-own');
  assert.equal(await page.inputValue('#c-speed'), '50');
  assert.deepEqual(await tags(), ['Speed']);
  await page.check('#c-own');
  for (const [typed, kept] of [['-5', 0], ['abc', 0], ['12', 12]]) {
    await change(page, '#c-max', typed);
    assert.equal(
        await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-setup:example.com')).max),
        kept, typed);
  }
  assert.deepEqual(
      await page.evaluate(() => {
        const s = JSON.parse(localStorage.getItem('zelto-setup:example.com'));
        return [s.speed, s.ownSite];
      }),
      [50, true]);
  await openCrawl(page, 'example.com');
  assert.equal(await page.inputValue('#c-max'), '12');
  assert.deepEqual(await tags(), ['URL Limit', 'Speed']);
  // The Applies To row offers the reset, and the defaults list the owner.
  await page.click('[data-cact="reset"]');
  await toastSays(page, 'Reset to Defaults');
  assert.deepEqual(await tags(), []);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test('Crawls at Once weighs each choice against the memory free now', {skip}, async () => {
  const folders = engineFolders();
  const {page, problems} = await ready(folders.env, {'zelto-crawls-at-once': '1'});
  await openCrawl(page);
  await page.waitForSelector('table.smem');
  await page.selectOption('#s-atonce', '2');
  await toastSays(page, 'Up to 2 crawls at once, never two of one site.');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-crawls-at-once')), '2');
  const table = await page.$$eval(
      'table.smem tbody tr',
      (rows) => rows.map(
          (r) => [...r.children]
                     .map((c) => c.textContent.trim())
                     .concat(r.classList.contains('on') ? ['shown'] : [])));
  // 1,400 free + 300 held by a running crawl − 200 kept = 1,500 MB.
  assert.deepEqual(table, [
    ['1 Crawl', '900 MB', '1,600 MB', 'Fits Now Without rendering'],
    ['2 Crawls', '1,800 MB', '3,200 MB', 'Too Much Now', 'shown'],
    ['3 Crawls', '2,700 MB', '4,800 MB', 'Too Much Now'],
    ['4 Crawls', '3,600 MB', '6,400 MB', 'Too Much Now'],
  ]);
  const text = await page.evaluate(() => document.getElementById('s-panes').textContent);
  assert.match(
      text,
      /With 2 crawls at once they would take about 1,800 MB, more than the memory free now\./);
  assert.match(
      text,
      /Free memory now: 1,400 MB of 16,000 MB\. Zelto keeps 200 MB free for this computer\. A crawl takes about 900 MB, 1,600 MB with rendering on: Zelto's measure/);
  await page.selectOption('#s-atonce', '1');
  await toastSays(page, 'One crawl at a time: the queue runs one site after another.');
  assert.equal(await page.evaluate(() => window.ZeltoQueue.atOnce()), 1);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test('Crawls at Once has one "i", and its note holds the tip', {skip}, async () => {
  const folders = engineFolders();
  const {page, problems} = await ready(folders.env);
  await openCrawl(page);
  await page.waitForSelector('#s-atonce');
  const row = page.locator('.srow', {has: page.locator('#s-atonce')});
  const marks = row.locator('.sinfo, .kinfo');
  assert.equal(await marks.count(), 1);
  await marks.click();
  const how = await row.locator('.show').textContent();
  const tip = await page.evaluate(() => window.ZeltoInfo.setAtOnce[1]);
  assert.ok(how.includes(tip), how);
  assert.match(how, /Each crawl is its own engine on this computer\./);
  await shoot(page, 'settings-crawls-at-once', '.srow:has(#s-atonce)');
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test('the section has no critical or serious accessibility fault', {skip}, async () => {
  const folders = engineFolders();
  const {env} = folders;
  askNow(env, ['crawlsettings', 'put'], JSON.stringify({property: SITE, profile: 'shopify'}));
  askNow(
      env, ['crawlsettings', 'put'],
      JSON.stringify({property: SITE, set: {checks: {off: ['a-check']}}}));
  const {page, problems} = await ready(env);
  const {default: AxeBuilder} = require('@axe-core/playwright');
  for (const [host, mode] of [['', 'expert'], [SITE, 'expert'], ['', 'simple']]) {
    await openCrawl(page, host, mode);
    await page.waitForFunction(
        () => document.getElementById('c-xall') || document.getElementById('c-exc'));
    const result = await new AxeBuilder({page}).include('#s-panes').analyze();
    assert.deepEqual(
        result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
            .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
        [], `${host || 'defaults'} in ${mode}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});

test(
    'the defaults land in the keys New Crawl reads, and a property refuses a partial sitemap address',
    {skip}, async () => {
      const folders = engineFolders();
      const {page, problems} = await ready(folders.env);
      await openCrawl(page, '', 'expert');
      const stored = (key) => page.evaluate((k) => localStorage.getItem(k), key);
      for (const mode of ['off', 'g10']) {
        await page.selectOption('#c-render', mode);
        await toastSays(page, 'Saved as the defaults');
        assert.equal(await stored('zelto-render'), mode);
      }
      await page.click('#c-external');
      await page.waitForFunction(
          () => document.getElementById('c-external').getAttribute('aria-checked') === 'false');
      assert.equal(await stored('zelto-external'), 'off');
      await page.click('#c-sitemaps');
      await page.waitForFunction(
          () => document.getElementById('c-sitemaps').getAttribute('aria-checked') === 'false');
      await page.click('#c-sitemaps');
      await page.waitForFunction(
          () => document.getElementById('c-sitemaps').getAttribute('aria-checked') === 'true');
      assert.equal(JSON.parse(await stored('zelto-setup-defaults')).sitemaps, true);

      await page.selectOption('#c-agent', 'googlebot');
      await page.waitForFunction(
          () => /reverse DNS or IP range: a crawl from this computer is not the real bot/.test(
              document.getElementById('s-panes').textContent));
      assert.equal(await page.evaluate(() => window.ZeltoAccess.agent()), 'googlebot');
      await page.selectOption('#c-agent', 'custom');
      await page.waitForSelector('#c-ua');
      await change(page, '#c-ua', '  MyAgent/1.0  ');
      assert.equal(await stored('zelto-agent-custom'), 'MyAgent/1.0');

      await page.click('#c-chrome');
      await page.waitForSelector('#c-render[disabled]');
      assert.equal(await page.inputValue('#c-render'), 'all');
      assert.equal(await page.evaluate(() => window.ZeltoAccess.chromeOn()), true);

      await openCrawl(page, SITE, 'expert');
      await change(page, '#c-smadd', `https://${SITE}/sitemap.xml\n/other.xml`);
      await toastSays(page, 'Not a full URL: /other.xml');
      assert.equal(await stored(`zelto-setup:${SITE}`), null);
      await change(page, '#c-smadd', `https://${SITE}/sitemap.xml`);
      await toastSays(page, `Saved. Every crawl of ${SITE} reads these sitemaps too.`);
      assert.equal(
          JSON.parse(await stored(`zelto-setup:${SITE}`)).c.sitemapsAdd,
          `https://${SITE}/sitemap.xml`);
      assert.deepEqual(problems, []);
      await page.close();
      folders.done();
    });

// The Chrome UX Report key reaches the engine's secret store (its file in
// the test's data folder) and is not kept by the page; an empty field saves
// nothing and says what to do.
test('the Chrome UX Report key is saved by the engine, not the page', {skip}, async () => {
  const folders = engineFolders();
  const env = Object.assign(folders.env, {ZELTO_SECRETS_FILE: '1'});
  const {page, problems} = await ready(env);
  await openCrawl(page);
  await page.click('#c-crux-save');
  await toastSays(page, 'Paste the Chrome UX Report key first, then save it.');
  await page.fill('#c-crux-key', '  AIzaTestCruxKey123  ');
  await page.click('#c-crux-save');
  await toastSays(page, 'Chrome UX Report key saved. The next Lighthouse run uses it.');
  assert.equal(await page.inputValue('#c-crux-key'), '');
  const secrets = JSON.parse(fs.readFileSync(path.join(env.ZELTO_DATA, 'secrets.json'), 'utf8'));
  assert.equal(secrets['zelto-crux-key'], 'AIzaTestCruxKey123');
  const kept = await page.evaluate(() => JSON.stringify(localStorage));
  assert.doesNotMatch(kept, /AIzaTestCruxKey123/);
  assert.deepEqual(problems, []);
  await page.close();
  folders.done();
});
