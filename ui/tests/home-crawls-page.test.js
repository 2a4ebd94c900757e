// The property view in Debian's Chromium over the real engine host, with
// the family of home-page (support/home-host.js, homeFamily): it lists the
// property's crawls, newest first, and says what the engine does not serve
// yet; an older crawl offers the latest and is deleted through its menu to
// the Trash; deleting a property's only crawl asks to delete the property.
// Home itself is home-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {homeFamily} = require('./support/home-host');

// A site as people write its address ("127.0.0.1:8000" for the folder key
// "127.0.0.1_8000").
const shown = (key) => key.replace(/_(\d{1,5})$/, ':$1');

let host;
let main;
let rival;
const home = homeFamily(test, (h) => ({host, main, rival} = h));
const {skip, openPage, axe, openProperty} = home;

test(
    'the property view lists the crawls, and says what the engine does not serve yet', {skip},
    async () => {
      const {page, problems} = await openPage();
      await openProperty(page);
      const seen = await page.evaluate(() => {
        const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
        const notYet = {};
        // The engine keeps the schedules, the Action Plan and the Core Web
        // Vitals snapshots, and lists the files made.
        for (const id of ['pc-sch', 'pc-plan', 'pc-files', 'pc-cwv'])
          notYet[`${id} kept`] = text(document.querySelector(`[data-card="${id}"]`));
        return {
          section: window.App.section,
          title: text(document.querySelector('.pphead h1')),
          rows: [...document.querySelectorAll('[data-card="pc-crawls"] tr[data-run]')].map(
              (tr) => [tr.getAttribute('data-run'), tr.classList.contains('kcur')]),
          strip: text(document.querySelector('.ppstrip')),
          stored: text(document.querySelector('[data-part="hc-crawls"] b')),
          comps: text(document.querySelector('[data-card="pc-comp"] .ppcomps')),
          notYet,
          gsc: text(document.querySelector('[data-card="pc-gsc"] .pcard-b')),
          crawlButton: text(document.querySelector('#pp-recrawl')),
        };
      });
      assert.equal(seen.section, 'property');
      // The heading shows the address ("host:port"), not the engine's key.
      const address = main.replace(/_(\d+)$/, ':$1');
      assert.match(seen.title, new RegExp(`${address.replace(/\./g, '\\.')} Complete`));
      assert.deepEqual(
          seen.rows, [[host.runs[1], true], [host.runs[0], false]],
          'newest first, the open one marked');
      assert.match(seen.strip, /URLs \(Latest Crawl\).*Must Fix Checks.*Review Checks/);
      assert.equal(seen.stored, '2');
      assert.match(seen.comps, new RegExp(`${rival}.*Crawled.*never-crawled\\.test.*Not Crawled`));
      for (const [id, text] of Object.entries(seen.notYet)) {
        if (id.endsWith(' kept'))
          assert.doesNotMatch(text || '', /Not Available Yet/, `${id} reads the engine's answer`);
        else
          assert.match(text || '', /^Not Available Yet/, `${id} shows the not-yet state`);
      }
      assert.match(seen.notYet['pc-sch kept'], /No schedules yet/);
      assert.match(seen.notYet['pc-cwv kept'], /Not Connected.*Add a Chrome UX Report key/);
      // The engine keeps Search Console months; no Google account is signed in.
      assert.match(seen.gsc || '', /^Not Connected.*Connect…$/);
      assert.equal(seen.crawlButton, 'Re-Crawl…');
      assert.deepEqual(await axe(page), []);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'an older crawl offers the latest; deleting it through its menu moves it to the Trash', {skip},
    async () => {
      const {page, problems} = await openPage();
      await openProperty(page);
      const older = host.runs[0];
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('property');
      }, older);
      await page.waitForSelector(`tr.kcur[data-run="${older}"]`);
      assert.match(await page.textContent('#studio'), /This is the crawl of .*The latest crawl is/);
      await page.click(`tr[data-run="${older}"] [data-pact="menu"]`);
      await page.click('#kmenu button:has-text("Delete…")');
      await page.waitForFunction(
          (run) => !document.querySelector(`tr[data-run="${run}"]`) &&
              document.querySelector('tr.kcur[data-run]'),
          older);
      const asked = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                    .map((c) => c.args.text));
      assert.match(
          asked.pop(),
          /^Move the crawl of .* to the Trash\? Restore in the Trash brings it back\.$/);
      assert.equal(
          await page.getAttribute('tr.kcur[data-run]', 'data-run'), host.runs[1],
          'the newest opens');
      const sites = JSON.parse((await host.answer('sites', {})).text);
      const runs = sites.flatMap((s) => s.crawls.map((c) => c.run));
      assert.equal(runs.includes(older), false, 'the engine no longer lists it');
      assert.equal(runs.includes(host.runs[1]), true);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('deleting the only crawl of a property asks to delete the property', {skip}, async () => {
  const {page, problems} = await openPage();
  const run = host.runs[2];
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('property');
    window.ZeltoProperty.deleteCrawl(r);
  }, run);
  await page.waitForSelector('[data-delprops]');
  assert.equal(await page.textContent('.kdlg-box h2'), `Delete ${shown(rival)}?`);
  assert.match(
      await page.textContent('.kdlg-b'),
      /Its crawl goes to the Trash, where Restore brings it back\./);
  await page.click('[data-delprops]');
  await page.waitForFunction(() => window.App.section === 'home' && !window.App.run);
  const sites = JSON.parse((await host.answer('sites', {})).text);
  assert.deepEqual(sites.map((s) => s.host), [main]);
  const record = JSON.parse((await host.answer('projects', {action: 'get'})).text);
  assert.deepEqual([record.pinned, record.recent], [[], []], 'it leaves the projects record');
  assert.deepEqual(problems, []);
  await page.close();
});
