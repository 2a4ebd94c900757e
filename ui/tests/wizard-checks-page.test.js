// The New Crawl wizard's step "Checks and Data Sources" in Debian's
// Chromium (support/wizard-checks.js): the tally over the check library
// maps, the presets and what Review then shows, checks needing what this
// crawl lacks listed as Not Run with the reason, the checks comparing two
// crawls on a site with a port, and the step free of serious accessibility
// faults. Full Audit's switches, DataForSEO and the Server Log row are
// wizard-sources-page; the portfolio choice and Before You Start are
// wizard-portfolio-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {shoot} = require('./support/shots');
const {KEY, fixture, serious, stage, checksTitle, runCount, engineChecks, crawledAs, wizardKit} =
    require('./support/wizard-checks');

const {skip, toChecks} = wizardKit(test);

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
