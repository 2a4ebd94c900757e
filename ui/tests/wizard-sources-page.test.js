// The data sources of the New Crawl wizard's step "Checks and Data
// Sources" in Debian's Chromium (support/wizard-checks.js): Full Audit's
// forced switches and why, the DataForSEO block before and once its engine
// exists, and the Server Log row's word on the bots' address lists. The
// tally, presets and Not Run list are wizard-checks-page; the portfolio
// choice and Before You Start are wizard-portfolio-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {shoot} = require('./support/shots');
const {fixture, serious, stage, wizardKit} = require('./support/wizard-checks');

const {skip, toChecks} = wizardKit(test);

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
