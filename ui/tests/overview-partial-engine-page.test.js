// A crawl that holds only part of the site (stopped after nine URLs), set
// against the site's whole crawl by the real engine host: its Overview
// lists as resolved only checks whose earlier flags were on pages it
// reached, and the Must Fix and Review figures never count a drop that the
// Resolved list does not show; a check the comparison set apart (one that
// judges a page by pages the stopped crawl never fetched) has no change
// against the whole crawl, in Top Checks or in its category's list.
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
  host = await demoHost([[], ['--max=9']]);
  // The second crawl as a stop leaves it: nine URLs fetched, the rest queued.
  const db = path.join(host.env.ZELTO_RUNS, host.runs[1], 'crawl.sqlite');
  const marked = spawnSync(SQLITE, [
    db,
    'INSERT OR REPLACE INTO settings VALUES(\'stopped\', ' +
        '\'by the user after 9 fetched; Resume continues it\')'
  ]);
  assert.equal(marked.status, 0, String(marked.stderr));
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

test(
    'a partial crawl resolves only what it fetched, in one figure', {skip, timeout: 300000},
    async () => {
      const [whole, part] = host.runs;
      const wholeData = JSON.parse((await host.answer('crawl_data', {run: whole})).text);
      // The URLs the stopped crawl never reached: left in its queue, or
      // listed by the whole crawl only.
      const db = path.join(host.env.ZELTO_RUNS, part, 'crawl.sqlite');
      const wholeDb = path.join(host.env.ZELTO_RUNS, whole, 'crawl.sqlite');
      const listed = spawnSync(SQLITE, [
        db,
        `ATTACH '${wholeDb}' AS w; SELECT url FROM urls WHERE state IN ` +
            '(\'queued\', \'fetching\', \'held\') UNION SELECT url FROM w.urls ' +
            'WHERE url NOT IN (SELECT url FROM main.urls)'
      ]);
      assert.equal(listed.status, 0, String(listed.stderr));
      const unreached = new Set(String(listed.stdout).split('\n').filter(Boolean));
      assert.ok(unreached.size > 0, 'the stopped crawl left URLs in its queue');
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
      }, part);
      await page.waitForFunction(() => window.App.diff && window.App.diff.known);
      await page.waitForSelector('#studio [data-figure="fix"] .kpill');
      const diff = await page.evaluate(() => window.App.diff);
      assert.equal(diff.compared_with, whole);

      for (const [id, title] of diff.fixed) {
        const urls = [...(flaggedOn.get(id) || [])];
        assert.ok(
            urls.some((u) => !unreached.has(u)),
            `${id} (${title}) is listed as resolved though the whole crawl flagged it only on ` +
                'pages the stopped crawl did not fetch');
      }
      // The Resolved figure is the list's length, and no figure drops by
      // more checks than the list resolves.
      if (await page.$('#studio [data-figure="resolved"]')) {
        const shown = await page.textContent('#studio [data-figure="resolved"] b');
        assert.equal(Number(shown.replace(/,/g, '')), diff.fixed.length);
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

// Each flagged check's row in the list `rows` selects: [check id, its change
// pill's text or null].
function pillsOf(page, rows) {
  return page.$$eval(rows, (list) => list.map((r) => {
    const pill = r.querySelector('.kpill');
    return [r.dataset.check, pill ? pill.textContent : null];
  }));
}

test(
    'a stopped crawl shows no change for a check its comparison set apart', {skip, timeout: 300000},
    async () => {
      const part = host.runs[1];
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        await window.loadCrawl(r);
        window.ZeltoShell.go('overview');
      }, part);
      await page.waitForFunction(() => window.App.diff && window.App.diff.known);
      await page.waitForSelector('#studio .ovlist .ovrow[data-check]');
      // The checks flagging now that the comparison did not set against the
      // whole crawl: no earlier count and not New.
      const apart = new Set(await page.evaluate(() => {
        const d = window.App.diff;
        const fresh = new Set((d.new || []).map((n) => n[0]));
        return window.App.issues
            .filter(
                (c) => Number(c.count) > 0 && d.was_urls[c.check_id] === undefined &&
                    !fresh.has(c.check_id))
            .map((c) => c.check_id);
      }));
      assert.ok(apart.size > 0, 'the stopped crawl flags checks its comparison set apart');

      const rows = [...await pillsOf(page, '#studio .ovlist .ovrow[data-check]')];
      const topics = await page.evaluate(() => window.ZeltoShell.TOPICS.map((t) => t[0]));
      for (const topic of topics) {
        await page.evaluate((t) => window.ZeltoShell.go(t), topic);
        await page.waitForFunction(
            (t) => window.App.section === t && document.querySelector('#grid .tlist'), topic);
        rows.push(...await pillsOf(page, '#grid .ccheck[data-check]'));
      }
      const shown = rows.filter(([id]) => apart.has(id));
      assert.ok(shown.length > 0, `no check set apart is listed: ${[...apart].join(', ')}`);
      const pilled = shown.filter(([, pill]) => pill !== null);
      assert.deepEqual(
          pilled, [], 'a check set apart is shown with a change against the whole crawl');
      assert.deepEqual(problems, []);
      await page.close();
    });
