// Two crawls of the demo by the real engine host, the Overview of the newer
// one set against the older one.
//
// The pills against the previous crawl count only the checks both crawls
// ran: when the older crawl did not run some of the checks that flag now
// (Lighthouse off then, a source not connected), the Must Fix and Review
// pills and All Flags' flags pill say what they said before, where they
// counted those checks as new flags ("+4 vs. Previous Crawl"); the tile
// whose figure counts more than its pill says what the pill compares.
//
// And the Overview's By Category "Checks Run" and the PDF report's table
// count alike, category by category, each saying what it counts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');

const SQLITE = '/usr/bin/sqlite3';
const PDFTOTEXT = '/usr/bin/pdftotext';
// How long a write waits for a reader to let the crawl's database go.
const BUSY_MS = 240000;
// The Must Fix checks of the newer crawl the older one is made not to run.
const NOT_RUN_BEFORE = 4;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
    !fs.existsSync(PDFTOTEXT) ? `${PDFTOTEXT} is not installed; scripts/setup installs it` :
                                missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('twice');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

function runSql(run, sql) {
  const db = path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const done = spawnSync(SQLITE, ['-cmd', `.timeout ${BUSY_MS}`, db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
}

async function openNewer(page, section) {
  await page.evaluate(async ([run, sec]) => {
    await window.loadSites();
    await window.loadCrawl(run);
    window.ZeltoShell.go(sec);
  }, [host.runs[1], section]);
  await page.waitForFunction(() => window.App.data && window.App.issues && window.App.diff);
}

// The pills against the previous crawl: the Overview's Must Fix and Review
// figures, All Flags' Must Fix, Review and Flags figures.
async function pills(page) {
  await openNewer(page, 'overview');
  await page.waitForSelector('#studio [data-figure="fix"] .kpill');
  const pill = async (key) =>
      plain(await page.textContent(`#studio [data-figure="${key}"] .kpill`));
  const overview = {fix: await pill('fix'), review: await pill('review')};
  await openNewer(page, 'issues');
  // All Flags' strip, its pills drawn once the comparison is in.
  const flags = '#grid .afstrip';
  await page.waitForFunction(() => !!document.querySelector('#grid .afstrip .kpill'));
  const strip = await page.$$eval(
      `${flags} > *`,
      (cells) => cells.map(
          (c) =>
              [c.textContent.replace(/\s+/g, ' ').trim(),
               (c.querySelector('.kpill') || {}).textContent || null]));
  // A cell's text is its figure, then its label.
  const of = (label) =>
      (strip.find(([t]) => new RegExp(`^[\\d,]+ ?${label}`).test(t)) || [null, null])[1];
  return Object.assign(overview, {allFix: of('Must Fix Checks?'), allFlags: of('Flags')});
}

test(
    'a check the previous crawl never ran is no rise in the pills against it',
    {skip, timeout: 280000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const before = await pills(page);
      for (const [key, said] of Object.entries(before))
        assert.ok(said, `${key}: ${JSON.stringify(before)}`);

      // The older crawl did not run some of the Must Fix checks flagging now.
      await openNewer(page, 'overview');
      const ids = await page.evaluate(
          (n) => window.App.issues.filter((c) => c.type === 'Fix' && c.count > 0)
                     .slice(0, n)
                     .map((c) => c.check_id),
          NOT_RUN_BEFORE);
      assert.equal(ids.length, NOT_RUN_BEFORE);
      const list = ids.map((id) => `'${id}'`).join(',');
      runSql(
          host.runs[0],
          `UPDATE checks_run SET state='cant' WHERE check_id IN (${list}); ` +
              `DELETE FROM findings WHERE check_id IN (${list});`);

      const after = await pills(page);
      assert.deepEqual(after, before, 'the pills count only the checks both crawls ran');
      // The Must Fix figure counts those checks, its pill does not: the tile
      // says what its pill compares, where "Same" stood alone beside a
      // figure the previous crawl's was 4 under.
      await openNewer(page, 'overview');
      const sub = async (key) =>
          plain(await page.textContent(`#studio [data-figure="${key}"] .ksub`));
      assert.equal(await sub('fix'), 'Same vs. Previous Crawl, on the checks both crawls ran');
      assert.equal(await sub('review'), 'Same vs. Previous Crawl');
      assert.match(
          await page.getAttribute('#studio [data-figure="fix"] .kpill', 'title'),
          /counting only the checks both crawls ran/);
      // Nor are those checks new against the previous crawl.
      const fresh = await page.evaluate(() => [...window.App.diff.newSet]);
      for (const id of ids) assert.ok(!fresh.includes(id), id);
      assert.deepEqual(problems, []);
      await page.close();
    });

// Each category screen's Must Fix and Review pills set its own checks
// against the previous crawl's among them, where each once set its count
// against the previous crawl's whole totals ("−88" on a category of eleven
// Must Fix checks). Two crawls of one unchanged site: the Overview says
// Same, and so does every category.
test(
    'a category screen\'s pills set its own checks against the previous crawl\'s',
    {skip, timeout: 280000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const whole = await pills(page);
      assert.deepEqual([whole.fix, whole.review], ['Same', 'Same'], JSON.stringify(whole));
      // The categories with a flag now; the Server Log's checks are a
      // screen of their own, without pills.
      const flagged = await page.evaluate(() => {
        const topics = window.ZeltoShell.TOPICS.map((t) => t[0]);
        const of = window.App.issues.filter((c) => c.count > 0)
                       .map((c) => window.ZeltoShell.topicOf(c))
                       .filter((t) => topics.includes(t));
        return [...new Set(of)];
      });
      assert.ok(flagged.length > 3, flagged.join(' '));
      for (const topic of flagged) {
        await openNewer(page, topic);
        await page.waitForSelector('#grid .csum .kpill');
        const said = await page.$$eval(
            '#grid .csum > span',
            (spans) =>
                spans.slice(0, 2).map((s) => (s.querySelector('.kpill') || {}).textContent || ''));
        assert.deepEqual(said, ['Same', 'Same'], topic);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

// The Overview's names of a category the PDF names otherwise.
const NAMED = {
  'Server Log': 'Log Files'
};

// The By Category rows of the Overview: {category: [ran, of]}.
async function overviewRows(page) {
  await openNewer(page, 'overview');
  await page.waitForSelector('#studio [data-card="ov-cats"] tr.ovcat');
  const rows = await page.$$eval(
      '#studio [data-card="ov-cats"] tr.ovcat',
      (trs) => trs.map(
          (tr) =>
              [tr.querySelector('th').textContent.trim(), tr.lastElementChild.textContent.trim()]));
  return Object.fromEntries(
      rows.filter(([, v]) => /\d+ \/ \d+/.test(v))
          .map(([k, v]) => [k, v.split(' / ').map((x) => Number(x.replace(/,/g, '')))]));
}

// The PDF's table "Flags by category": {category: [ran, of]}.
async function reportRows() {
  const made = await host.answer(
      'store',
      {cmd: 'report', action: 'make', arg: host.runs[1], input: JSON.stringify({notes: ''})});
  assert.ok(made.text, made.error);
  const said = JSON.parse(made.text);
  const pdf = said.path ||
      path.join(
          host.env.ZELTO_DOWNLOADS,
          fs.readdirSync(host.env.ZELTO_DOWNLOADS).find((f) => f.endsWith('.pdf')) || '');
  assert.ok(pdf.endsWith('.pdf') && fs.existsSync(pdf), made.text);
  const text = spawnSync(PDFTOTEXT, ['-layout', pdf, '-'], {encoding: 'utf8'});
  assert.equal(text.status, 0, text.stderr);
  const table = text.stdout.slice(text.stdout.indexOf('Flags by category'));
  const rows = {};
  for (const m of table.matchAll(/^\s*([A-Z][A-Za-z .&-]+?)\s{2,}([\d,]+) ?\/ ?([\d,]+)\s/gm))
    rows[m[1].trim()] = [Number(m[2].replace(/,/g, '')), Number(m[3].replace(/,/g, ''))];
  return {rows, text: text.stdout};
}

test(
    'the Overview\'s Checks Run and the PDF\'s table count the same, and say what they count',
    {skip, timeout: 280000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const shown = await overviewRows(page);
      assert.match(
          plain(await page.textContent('#studio [data-card="ov-cats"]')),
          /Checks Run: the checks that ran, of those that could run on this crawl/);
      const {rows, text} = await reportRows();
      assert.match(plain(text), /Checks run: the checks that ran, of those that could run/);
      assert.ok(Object.keys(shown).length > 3, JSON.stringify(shown));
      for (const [category, counts] of Object.entries(shown))
        assert.deepEqual(
            rows[NAMED[category] || category], counts,
            `${category}: ${JSON.stringify(rows)}\n${
                text.slice(
                    text.indexOf('Flags by category'), text.indexOf('Flags by category') + 2500)}`);
      assert.deepEqual(problems, []);
      await page.close();
    });

// A pill's change as a number: "Same" 0, "+3" 3, "−2" -2.
const change = (said) =>
    said === 'Same' ? 0 : Number(String(said).replace('−', '-').replace(/[+,]/g, ''));

// A check the previous crawl ran and found nothing with, that flags now, is
// a check newly flagging: the Must Fix pill counts it as one more.
test(
    'a check the previous crawl ran clean and that flags now rises in the pills',
    {skip, timeout: 280000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const before = await pills(page);
      await openNewer(page, 'overview');
      const id = await page.evaluate(
          () => (window.App.issues.find(
                     (c) => c.type === 'Fix' && c.count > 0 && !c.guess &&
                         (window.App.diff.was_urls || {})[c.check_id] !== undefined) ||
                 {}).check_id);
      assert.ok(id, 'a Must Fix check both crawls flag');
      runSql(
          host.runs[0],
          `DELETE FROM findings WHERE check_id='${id}'; ` +
              `UPDATE checks_run SET findings=0 WHERE check_id='${id}';`);
      const after = await pills(page);
      assert.equal(
          change(after.fix), change(before.fix) + 1, `${id}: ${JSON.stringify([before, after])}`);
      const fresh = await page.evaluate(() => [...window.App.diff.newSet]);
      assert.ok(fresh.includes(id), `${id} is new against the previous crawl`);
      assert.deepEqual(problems, []);
      await page.close();
    });
