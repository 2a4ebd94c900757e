// The section Crawl of Settings in Debian's Chromium, with the real engine
// host (build/engine/app/bridge) answering "crawlsettings" in a data folder
// of its own: the every-crawl exclusions saved from the section come back
// after a reload and reach a new crawl's stored options, refusals are
// sentences, and a property's check switches and platform settings are
// reset through the engine. The speeds, Crawls at Once, the defaults New
// Crawl reads and accessibility are settings-crawl-speeds-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {settled} = require('./support/settle');
const {engineFolders, ask, askNow} = require('./support/crawlsettings-engine');
const S = require('./support/settings-crawl');

const {
  SITE,
  ADDRESS,
  skip,
  settingsFile,
  openCrawl,
  change,
  toast,
  toastSays,
  startSite,
  storedOptions
} = S;
const browser = browserForTests(test, skip);
const ready = (env, storage) => S.ready(browser, env, storage);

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
      await openCrawl(page, ADDRESS);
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
  await page.selectOption('#s-cscope', ADDRESS);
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
  await openCrawl(page, ADDRESS);
  await change(page, '#c-exc', '/tag/\n[');
  await page.waitForSelector('#c-exc-err:not([hidden])');
  assert.equal(await page.textContent('#c-exc-err'), 'Invalid regex: [');
  assert.equal(await page.evaluate((k) => localStorage.getItem(`zelto-setup:${k}`), ADDRESS), null);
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
  await openCrawl(page, ADDRESS, 'expert');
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
  assert.equal(view.heading, `Crawl Settings of ${ADDRESS}`);
  assert.match(
      view.platform,
      /^WordPress settings applied [A-Z][a-z]+ \d{1,2}, \d{4}\. Remove takes away exactly the URL patterns, XML Sitemaps and speed they added\.$/);
  assert.equal(view.remove, 'Remove WordPress Settings');
  assert.equal(
      view.switches,
      `3 checks changed for ${
          ADDRESS}: aa-other-check (Run as Review) · mm-check (Run as Must Fix) · zz-unknown-check (Turned Off)`);
  assert.deepEqual(view.tags, ['3 Checks Changed']);
  assert.equal(view.reset, 'Reset 3 Checks');

  await page.click('[data-cact="platform"]');
  await toastSays(page, 'WordPress settings removed');
  assert.equal(settingsFile(env).properties[ADDRESS].platform, undefined);
  assert.equal(await page.isVisible('[data-cact="platform"]'), false);

  await page.click('[data-cact="checks"]');
  await toastSays(page, `Every check runs with its own level for ${ADDRESS}.`);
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
  await openCrawl(page, ADDRESS, 'expert');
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
