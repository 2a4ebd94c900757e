// The section Crawl of Settings in Debian's Chromium, with the real engine
// host answering "crawlsettings" in a data folder of its own: the speed
// limits and "Own Setting", Crawls at Once against the memory, the
// defaults New Crawl reads, the Chrome UX Report key, and no serious
// accessibility fault. In a file of its own, beside settings-crawl-page,
// so that each stays well inside the per-file time limit on a loaded
// machine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {shoot} = require('./support/shots');
const {settled} = require('./support/settle');
const {engineFolders, askNow} = require('./support/crawlsettings-engine');
const S = require('./support/settings-crawl');

const {SITE, ADDRESS, skip, openCrawl, change, toastSays} = S;
const browser = browserForTests(test, skip);
const ready = (env, storage) => S.ready(browser, env, storage);

test('speeds keep their limits and only a differing value is an Own Setting', {skip}, async () => {
  const folders = engineFolders();
  const {page, problems} = await ready(folders.env);
  await openCrawl(page);
  const sites = await page.$$eval('#s-cscope option', (os) => os.map((o) => o.value));
  assert.deepEqual(
      sites, ['', ADDRESS, 'example.com'], 'a site with "www." is listed once, without it');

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
  for (const [host, mode] of [['', 'expert'], [ADDRESS, 'expert'], ['', 'simple']]) {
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
      await change(page, '#c-smadd', `https://${ADDRESS}/sitemap.xml\n/other.xml`);
      await toastSays(page, 'Not a full URL: /other.xml');
      assert.equal(await stored(`zelto-setup:${ADDRESS}`), null);
      await change(page, '#c-smadd', `https://${ADDRESS}/sitemap.xml`);
      await toastSays(page, `Saved. Every crawl of ${ADDRESS} reads these sitemaps too.`);
      assert.equal(
          JSON.parse(await stored(`zelto-setup:${ADDRESS}`)).c.sitemapsAdd,
          `https://${ADDRESS}/sitemap.xml`);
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
