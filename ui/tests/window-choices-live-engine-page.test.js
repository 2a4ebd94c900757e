// The window's choices made while a crawl of the demo site runs, in
// Debian's Chromium over the real engine host, with the demo crawl stored
// (support/choices-window.js; the others are window-choices-engine-page):
//   - the property switcher, while a crawl runs, opens the property chosen
//     by a click or by its typed name and Enter; its list keeps the
//     keyboard as the crawl's count moves on; its In Progress row names the
//     crawl with its port and leads back to the live screen;
//   - a crawl stopped and deleted while it runs leaves the window: no
//     sidebar count and no screen of it;
//   - the search typed on the live screen, given back after the page's web
//     process was lost, filters the crawled URLs again.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {choicesWindow, focusAt, startSlow} = require('./support/choices-window');

const {site, openPage} = choicesWindow(test, 'choices-live');

// The switcher's rows of a property: the button that opens it.
const propertyButton = (siteHost) => `#tree .tprop[data-host="${siteHost}"] .tname`;
const liveShown = (page) =>
    page.evaluate(() => Boolean(document.querySelector('#studio .livescreen')));

test(
    'the property switcher opens another property while a crawl runs, and leads back to it',
    {skip: site.skip, timeout: 240000}, async () => {
      const {page, problems, shell} = await openPage();
      await startSlow(page, `http://127.0.0.1:${site.port()}/`);
      const demoHost = await page.evaluate(
          (run) => window.App.sites.find((s) => s.crawls.some((c) => c.run === run)).host,
          site.host().runs[0]);

      // The In Progress row names the crawl with its port.
      await page.click('#sw');
      await page.waitForSelector('#tree .tlive .tname');
      assert.equal(
          (await page.textContent('#tree .tlive .tname')).trim(), `127.0.0.1:${site.port()}`);

      // By the keyboard: Down into the list, which keeps it while the
      // crawl's count moves on and the list is drawn again.
      await page.keyboard.press('Control+k');
      await page.waitForFunction(() => document.activeElement.id === 't-q');
      const onProperty = () => page.evaluate(() => {
        const a = document.activeElement;
        return a.closest('.tprop') ? a.closest('.tprop').dataset.host : null;
      });
      for (let i = 0; i < 4 && !(await onProperty()); i++) await page.keyboard.press('ArrowDown');
      const row = await onProperty();
      assert.ok(row, `the keyboard is on a property row, not ${await focusAt(page)}`);
      await page.evaluate(() => {
        window.__drawn = 0;
        new MutationObserver(() => window.__drawn++)
            .observe(document.querySelector('#tree .tbody'), {childList: true});
      });
      await page.waitForFunction(() => window.__drawn >= 3, null, {timeout: 60000});
      assert.equal(
          await page.evaluate(() => {
            const a = document.activeElement;
            return a.matches('.tname') && a.closest('.trow') ? a.closest('.trow').dataset.host :
                                                               a.id || a.tagName;
          }),
          row, 'the keyboard stayed on the row through the redraws');

      // Enter on it opens the property in place of the live screen.
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.App.data && window.App.browse);
      await settled(page);
      assert.equal(await liveShown(page), false, 'Enter on a row opens the property');

      // The In Progress row leads back to the live screen.
      await page.click('#sw');
      await page.click('#tree .tlive .tname');
      await page.waitForFunction(() => document.querySelector('#studio .livescreen'));
      assert.equal(await page.evaluate(() => window.App.browse), false);

      // A click on a property, then its typed name and Enter.
      await page.click('#sw');
      await page.click(propertyButton(demoHost));
      await page.waitForFunction(() => window.App.browse && window.App.data);
      await settled(page);
      assert.equal(await liveShown(page), false, 'a click on a property opens it');
      await page.evaluate(() => window.focusLive(window.App.liveRecord, true));
      await page.waitForFunction(() => document.querySelector('#studio .livescreen'));
      await page.keyboard.press('Control+k');
      await page.keyboard.type(demoHost.split(':')[0]);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.App.browse && window.App.data);
      await settled(page);
      assert.equal(await liveShown(page), false, 'the typed name and Enter open the property');

      assert.deepEqual(problems, []);
      await page.close();
      await shell.stopAllEnded();
    });

// A crawl stopped, open on its Overview, resumed: the open crawl is the
// one running.
test(
    'a resumed crawl deleted while it runs leaves the window', {skip: site.skip, timeout: 240000},
    async () => {
      const {page, problems, shell} = await openPage();
      await startSlow(page, `http://127.0.0.1:${site.port()}/`);
      const run = await page.evaluate(() => window.App.live.run);
      await page.waitForFunction(() => window.App.live.fetched >= 2, null, {timeout: 60000});
      await page.click('#b-stop');
      await page.click('.kchoice[data-choice="stop"]');
      await page.waitForFunction(
          (r) => !window.App.lives.length && window.App.run === r && window.App.data, run,
          {timeout: 120000});
      await settled(page);
      await page.evaluate((r) => window.resumeCrawl(r, {focus: true}), run);
      await page.waitForFunction(
          (r) => window.App.live && window.App.live.run === r && window.App.live.fetched >= 1, run,
          {timeout: 60000});
      await page.click('#b-stop');
      await page.click('.kchoice[data-choice="delete"]');
      await page.waitForFunction(() => !window.App.lives.length, null, {timeout: 120000});
      await page.waitForFunction(() => /The crawl is in the Trash/.test(document.body.textContent));
      await settled(page);
      const after = await page.evaluate(
          () => ({
            run: window.App.run,
            counts: [...document.querySelectorAll('#nav [data-section] .nc')].map(
                (c) => `${c.closest('[data-section]').dataset.section} ${c.textContent}`),
          }));
      assert.notEqual(after.run, run, 'the deleted crawl is not the open one');
      assert.deepEqual(
          after.counts.filter((c) => /^(issues|urls) /.test(c)), [],
          'no sidebar count of the deleted crawl');
      await page.click('#nav [data-section="issues"]');
      await settled(page);
      assert.notEqual(await page.evaluate(() => window.App.run), run);
      assert.deepEqual(problems, []);
      await page.close();
      await shell.stopAllEnded();
    });

test(
    'the search given back after the page\'s web process was lost filters the crawled URLs',
    {skip: site.skip, timeout: 240000}, async () => {
      const {page, problems, shell} = await openPage();
      await startSlow(page, `http://127.0.0.1:${site.port()}/`);
      await page.waitForFunction(() => window.App.live.rows.length >= 3, null, {timeout: 60000});
      // A search that some of the crawled URLs hold: the path of one.
      const term = await page.evaluate(() => {
        const row = window.App.live.rows.find((r) => new URL(r.url).pathname.length > 1);
        return row ? new URL(row.url).pathname : '';
      });
      assert.ok(term, 'a page below the root was fetched');
      await page.fill('#lf-q', term);
      const shownUrls = () => page.evaluate(
          () => [...document.querySelectorAll('.feedrows .kurl')].map((u) => u.title));
      await page.waitForFunction(
          (t) => [...document.querySelectorAll('.feedrows .kurl')].every(
              (u) => u.title.includes(t)),
          term, {timeout: 30000});
      shell.lose('ended');
      await page.reload();
      await page.waitForFunction(
          (t) => window.App && window.App.restored && document.querySelector('#lf-q') &&
              document.querySelector('#lf-q').value === t,
          term, {timeout: 60000});
      await page.waitForFunction(
          () => window.App.live && window.App.live.rows.length >= 3, null, {timeout: 60000});
      await settled(page);
      const rows = await shownUrls();
      assert.ok(rows.length > 0, `the search finds ${term}`);
      for (const url of rows)
        assert.ok(url.includes(term), `${url} shown holds the search ${term}`);
      assert.deepEqual(problems, []);
      await page.close();
      await shell.stopAllEnded();
    });
