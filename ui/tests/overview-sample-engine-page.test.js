// A sample of the site (two URLs of each page group) opened after the
// site's whole crawl, over the real engine host: its Overview says it
// covers part of the site, its HTML pages are not a fall against the whole
// crawl, and no figure counts as resolved a check whose earlier flags were
// only on pages the sample left out. The pages that link to a page it
// fetched may be among those it left out, so the orphan checks do not judge
// it: no flag, no ticket.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[], ['--sample=2']]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

// "−3" as -3, "+2" as 2, "Same" as 0; null without a pill.
function pillValue(text) {
  const m = /(Same|[+−]\s?[\d,]+)/.exec(text || '');
  if (!m) return null;
  if (m[1] === 'Same') return 0;
  const n = Number(m[1].slice(1).replace(/[,\s]/g, ''));
  return m[1][0] === '−' ? -n : n;
}

// The URLs the sample fetched or otherwise settled (not those it left out).
function sampled(run) {
  const db = path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const listed = spawnSync(SQLITE, [
    db,
    'SELECT url FROM urls WHERE state NOT IN (\'queued\', \'fetching\', \'held\') AND ' +
        'NOT (state = \'skipped\' AND coalesce(reason, \'\') = \'sample\')'
  ]);
  assert.equal(listed.status, 0, String(listed.stderr));
  return new Set(String(listed.stdout).split('\n').filter(Boolean));
}

test(
    'a sample reads as part of the site and resolves only what it fetched', {skip, timeout: 300000},
    async () => {
      const [whole, sample] = host.runs;
      const wholeData = JSON.parse((await host.answer('crawl_data', {run: whole})).text);
      const reached = sampled(sample);
      const flaggedOn = new Map();
      for (const f of wholeData.findings) {
        if (!flaggedOn.has(f.check_id)) flaggedOn.set(f.check_id, new Set());
        flaggedOn.get(f.check_id).add(f.url);
      }

      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        await window.loadCrawl(r);
        window.ZeltoShell.go('overview');
      }, sample);
      await page.waitForFunction(() => window.App.diff && window.App.diff.known);
      await page.waitForSelector('#studio [data-figure="fix"] .kpill');
      const diff = await page.evaluate(() => window.App.diff);
      assert.equal(diff.compared_with, whole);

      const banner = await page.textContent('#studio [data-status="part"]');
      assert.match(banner, /^Sample Crawl: [\d,]+ URLs fetched\./);
      assert.match(banner, /results cover part of the site/);
      assert.equal(
          pillValue(await page.textContent('#studio [data-figure="html200"]')), null,
          'the sample\'s fewer HTML pages read as a fall against the whole crawl');

      for (const [id, title] of diff.fixed) {
        const urls = [...(flaggedOn.get(id) || [])];
        assert.ok(
            urls.some((u) => reached.has(u)),
            `${id} (${title}) is listed as resolved though the whole crawl flagged it only on ` +
                'pages the sample left out');
      }
      for (const key of ['fix', 'review']) {
        const pill = await page.textContent(`#studio [data-figure="${key}"]`);
        const change = pillValue(pill);
        assert.notEqual(change, null, `the ${key} figure has no change pill: ${pill}`);
        assert.ok(
            -change <= diff.fixed.length,
            `the ${key} figure drops by ${- change} checks while ${
                diff.fixed.length} are resolved`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

// The checks that call a page orphaned when no fetched page links to it.
const ORPHANS = ['LI-021', 'XM-007'];

test('a sample leaves the orphan checks not checkable', {skip, timeout: 300000}, async () => {
  const [whole, sample] = host.runs;
  const wholeData = JSON.parse((await host.answer('crawl_data', {run: whole})).text);
  const data = JSON.parse((await host.answer('crawl_data', {run: sample})).text);
  const judged = (d, id) => (d.checks.find((c) => c.check_id === id) || {}).state;
  for (const id of ORPHANS) {
    assert.equal(judged(wholeData, id), 'found', `the whole crawl flags ${id}`);
    assert.equal(judged(data, id), 'cant', `the sample does not judge ${id}`);
  }
  const flagged = data.findings.filter((f) => ORPHANS.includes(f.check_id))
                      .map((f) => `${f.check_id} ${f.url}`);
  assert.deepEqual(flagged, []);
  const tickets =
      (data.tickets || []).filter((t) => ORPHANS.includes(t.check_id)).map((t) => t.check_id);
  assert.deepEqual(tickets, []);
});
