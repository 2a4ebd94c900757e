// One demo crawl, crawled by the real engine host, counted the same on every
// surface that shows its counts: the crawl's summary (crawl_counts), the
// Overview's figures and its Checks Run line, Home's line of the property,
// the Export sheet's rows, the number of checks New Crawl counts, the run
// log's last line, and `zelto findings` with and without --checks. And the
// crawl's own lines played into a live screen: the Stop dialog opened at
// its first URL counts the URLs fetched as the live line does while the
// crawl goes on behind it.
//
// With ZELTO_UI_SHOTS set, the screens are saved there at 1,440 and 800 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {BUILD} = require('./support/engine-run');
const {settled} = require('./support/settle');

const ZELTO = path.join(BUILD, 'bin', 'zelto');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(ZELTO) ? `${ZELTO} is missing: build the tree first` :
                            missing();

let browser;
let host;

function run(args) {
  return new Promise((resolve) => {
    const child = spawn(ZELTO, args, {env: host.env});
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (status) => resolve({status, out, err}));
  });
}

const n = (v) => Number(v).toLocaleString('en-US');

// The workbook's Summary as openpyxl (Debian's python3-openpyxl) reads it:
// how many checks each Type holds, and the lines under the table.
function summaryOf(file) {
  const script = [
    'import sys, json, collections, openpyxl',
    'ws = openpyxl.load_workbook(sys.argv[1])["Summary"]',
    'rows = [r for r in ws.iter_rows(values_only=True)]',
    'at = next(i for i, r in enumerate(rows) if r and r[0] == "Category" and r[7] == "Type")',
    'types = collections.Counter(r[7] for r in rows[at + 1:] if r[7])',
    'foot = " | ".join(str(r[0]) for r in rows[at + 1:] if r[0] and not r[7])',
    'print(json.dumps({"types": types, "foot": foot}))',
  ].join('\n');
  const r = spawnSync('/usr/bin/python3', ['-c', script, file], {encoding: 'utf8'});
  assert.equal(r.status, 0, `openpyxl ${file}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();
// The widths the screens are looked at.
const SHOT_SIZES = [['1440', {width: 1440, height: 900}], ['800', {width: 800, height: 900}]];

// Saves the page at each width of SHOT_SIZES when ZELTO_UI_SHOTS names a
// folder, and leaves it wide.
async function shoot(page, name) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const [width, size] of SHOT_SIZES) {
    await page.setViewportSize(size);
    await settled(page);
    await page.screenshot({path: path.join(folder, `counts-${name}-${width}.png`)});
  }
  await page.setViewportSize(SHOT_SIZES[0][1]);
  await settled(page);
}

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

test('every surface shows the demo crawl\'s counts', {skip, timeout: 300000}, async () => {
  const runId = host.runs[0];
  const data = JSON.parse((await host.answer('crawl_data', {run: runId})).text);
  const c = data.summary;
  const flagged = c.must_fix + c.review;
  assert.ok(c.checks > 100 && c.ran < c.checks && flagged > 10, JSON.stringify(c));

  // The run log's last line of the checks.
  const log = fs.readFileSync(path.join(host.env.ZELTO_RUNS, runId, 'crawl.log'), 'utf8');
  assert.match(
      log,
      new RegExp(`\\n${n(c.ran)} checks ran of ${n(c.checks)} counted \\(${
          n(c.must_fix)} Must Fix, ${n(c.review)} Review, ${n(c.not_run)} not run, ${
          n(c.not_applicable)} not applicable\\), ${n(c.flags)} flags\\n`));

  // The terminal: the findings' line of counts, and the counted checks.
  const findings = await run(['findings', runId]);
  assert.equal(findings.status, 0, findings.err);
  assert.match(
      findings.out,
      new RegExp(`Counted as the crawl's summary counts: ${n(c.flags)} flags of ${
          n(flagged)} flagged checks \\(${n(c.must_fix)} Must Fix, ${n(c.review)} Review\\); ${
          n(c.ran)} of ${n(c.checks)} counted checks ran`));
  const listed = await run(['findings', runId, '--checks', '--format', 'json']);
  assert.equal(listed.status, 0, listed.err);
  const rows = JSON.parse(listed.out);
  assert.equal(rows.length, c.checks, 'one row per counted check');
  const counted = (word) => rows.filter((r) => r.counted === word).length;
  assert.equal(counted('Must Fix'), c.must_fix);
  assert.equal(counted('Review'), c.review);
  assert.equal(rows.filter((r) => r.findings > 0).length, flagged, 'flagged rows');
  assert.equal(rows.reduce((s, r) => s + r.findings, 0), c.flags, 'the flags add up');

  // The window.
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  const home = plain(await page.textContent('.hmsum'));
  assert.match(home, new RegExp(`${n(flagged)} checks with flags`), home);

  // Before any crawl is open, New Crawl, Connections and Settings › Crawl
  // count the checks the crawl counts: its checks waiting for a written
  // decision among them, as the crawl counts them "not run".
  assert.ok(Object.values(data.counted).includes('not_run'), 'the crawl counts checks not run');
  assert.equal(await page.evaluate(() => window.ZeltoNeeds.total()), c.checks);
  assert.equal(
      await page.evaluate(() => window.ZeltoConnections.summary()),
      `What each of the ${
          n(c.checks)} checks needs, and the services that give it. Each one is optional.`);
  await page.evaluate((url) => {
    window.ZeltoWizard.open({host: url});
    window.ZeltoWizard.state().step = 'checks';
    window.ZeltoWizard.ctx.draw();
  }, host.start);
  // Its tally is drawn once the connections are read.
  await page.waitForFunction(() => window.ZeltoWizard.state().conn);
  await page.evaluate(() => window.ZeltoWizard.ctx.draw());
  await page.waitForSelector('#wz-tally');
  const review = plain(await page.textContent('.wztally p'));
  assert.match(review, new RegExp(`^\\d+ / ${n(c.checks)} checks will run on this crawl$`), review);
  await page.evaluate(() => window.ZeltoWizard.close());
  // Check External Links: the checks of the crawl's counts that need it, in
  // New Crawl and in Settings › Crawl alike.
  const external = await page.evaluate(
      (held) => Object.keys(held).filter((id) => window.ZELTO_NEEDS[id][1] === 'external').length,
      data.counted);
  assert.ok(external > 0);
  assert.equal(await page.evaluate(() => window.ZeltoNeeds.countOf('external')), external);
  await page.evaluate(() => {
    window.ZeltoSettings.setMode('expert');
    window.ZeltoSettings.open({section: 'Crawl'});
  });
  await page.waitForSelector('#c-external');
  const externalRow =
      await page.evaluate(() => document.getElementById('c-external').closest('.srow').textContent);
  assert.match(plain(externalRow), new RegExp(`(?:^|\\D)${external} checks\\.`), externalRow);
  await page.evaluate(() => window.ZeltoSettings.close());

  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, runId);
  await page.waitForSelector('#studio [data-figure="fix"]');
  const figure = async (key) =>
      plain(await page.textContent(`#studio [data-figure="${key}"] b`)).replace(/,/g, '');
  assert.equal(Number(await figure('html200')), c.html_pages);
  assert.equal(Number(await figure('fix')), c.must_fix);
  assert.equal(Number(await figure('review')), c.review);
  // The side navigation's All Flags counts the flags, as the Overview's
  // Flags figure does (it once gave the checks with flags beside it).
  const nav = page.locator('[data-section="issues"] .nc');
  assert.equal(Number(plain(await nav.textContent()).replace(/,/g, '')), c.flags);
  assert.equal(
      await nav.getAttribute('title'),
      `${n(flagged)} checks with flags, ${n(c.flags)} flags in all`);
  const facts = plain(await page.textContent('.ovfacts'));
  assert.match(
      facts, new RegExp(`Checks Run ?${n(c.ran)} of ${n(c.checks)} checks for this crawl`));

  // The Export sheet's rows: the report's and the workbook's numbers.
  await page.evaluate(() => window.ZeltoExport.open());
  await page.waitForSelector('#panel .xsheet .xrows');
  const sheet = plain(await page.textContent('#panel .xsheet .xrows'));
  assert.match(
      sheet,
      new RegExp(
          `${n(flagged)} checks with flags \\(${n(c.must_fix)} Must Fix\\) · ${n(c.flags)} flags`),
      sheet);

  // The workbook writes every flag: its line counts them as the sheet
  // does, and names the AI reader's guesses it holds besides.
  const guessFlags = data.findings.filter((f) => data.guesses.includes(f.check_id)).length;
  await page.click('[data-xdo="xlsx"]');
  await page.waitForFunction(() => {
    const o = document.querySelector('#x-out-xlsx');
    return o && o.textContent.trim() && !o.querySelector('.kspin');
  });
  const workbook = plain(await page.textContent('#x-out-xlsx'));
  assert.ok(guessFlags > 0, 'the demo crawl has AI Review flags');
  const besides = `, plus ${n(guessFlags)} AI Review flag${guessFlags === 1 ? '' : 's'}`;
  const flagWords = `${n(flagged)} checks with flags, ${n(c.flags)} flags${besides}`;
  assert.ok(workbook.startsWith(`${flagWords}. `), workbook);
  // Its Summary types as many checks Must Fix and Review as the crawl
  // counts (its own foot and the Overview say), the AI reader's guess
  // checks with flags typed apart.
  const book = summaryOf(await page.evaluate(() => window.App.exports.xlsx.file));
  const guessChecks = new Set(
      data.findings.filter((f) => data.guesses.includes(f.check_id)).map((f) => f.check_id));
  assert.deepEqual(
      book.types,
      {'Must Fix': c.must_fix, 'Review': c.review, 'AI Review, Unverified': guessChecks.size});
  assert.ok(
      book.foot.includes(`${n(c.must_fix)} Must Fix checks (with a Must Fix flag) · ${
          n(c.review)} Review checks (flagged, none Must Fix)`),
      book.foot);
  // The workbook's row says before the export what its line says after it,
  // and the CSV's row names the AI Review flags its flags file holds.
  const rowNumbers = async (id) => plain(await page.textContent(`#panel [data-x="${id}"] .xnums`));
  assert.equal(await rowNumbers('xlsx'), flagWords);
  assert.equal(
      await rowNumbers('csv'),
      `${n(c.urls)} URLs · ${n(c.flags)} flags${besides} · ${n(data.tickets.length)} tickets`);

  // The crawl tables: the flags file holds every flag, and the line says
  // which of them the crawl's counts hold apart, as the workbook's does.
  await page.click('[data-xdo="csv"]');
  await page.waitForFunction(() => {
    const o = document.querySelector('#x-out-csv');
    return o && o.textContent.trim() && !o.querySelector('.kspin');
  });
  const tables = plain(await page.textContent('#x-out-csv'));
  const files = await page.evaluate(() => window.App.exports.csv.files);
  const flagsFile = files.find((f) => / - flags for /.test(f.name));
  assert.ok(flagsFile, JSON.stringify(files.map((f) => f.name)));
  assert.equal(flagsFile.rows, c.flags + guessFlags, 'the flags file holds every flag');
  assert.match(
      tables,
      new RegExp(`^${n(files.length)} files, [\\d,]+ rows\\. In the flags file: ${flagWords}\\. `),
      tables);
  await shoot(page, 'export-sheet');
  // The tables for Excel hold the same flags, and their line says so.
  await page.selectOption('#x-csv-format', 'excel');
  await page.click('[data-xdo="csv"]');
  await page.waitForFunction(() => {
    const o = document.querySelector('#x-out-csv');
    return o && /^Saved: /.test(o.textContent) && !o.querySelector('.kspin');
  });
  const excel = plain(await page.textContent('#x-out-csv'));
  const excelFlags = (await page.evaluate(() => window.App.exports.csv.files))
                         .find((f) => / - flags for /.test(f.name));
  assert.ok(excelFlags, excel);
  assert.equal(excelFlags.rows, c.flags + guessFlags, 'the Excel flags file holds every flag');
  assert.match(
      excel, new RegExp(`\\([\\d,]+ rows?\\)\\. In the flags file: ${flagWords}\\.`), excel);
  await page.evaluate(() => window.panel(null));

  // The property's For the Client card: the workbook's flags, and the AI
  // Review flags it writes besides.
  await page.evaluate(() => window.ZeltoShell.go('property'));
  await page.waitForSelector('[data-card="pc-client"] [data-pk="pp-xlsx"]');
  const clientRow = plain(await page.textContent('[data-card="pc-client"] [data-pk="pp-xlsx"] p'));
  assert.ok(clientRow.startsWith(`${n(c.flags)} flags${besides}: the Summary`), clientRow);
  await page.evaluate(() => document.querySelector('[data-card="pc-client"]').scrollIntoView());
  await shoot(page, 'for-the-client');
  // The Client Pack's flagged URLs: a file per check, every flag in them.
  await page.click('#pp-pack');
  await page.waitForSelector('#pk-urls');
  const packUrls = plain(await page.evaluate(
      () =>
          document.getElementById('pk-urls').closest('label').querySelector('small').textContent));
  assert.equal(packUrls, `One file per check with flags: ${n(c.flags)} flags${besides}.`);
  await shoot(page, 'client-pack');
  await page.keyboard.press('Escape');

  // New Crawl's count of the checks a crawl holds.
  // The count a crawl holds leaves out a check waiting for a written
  // decision and one no check group runs.
  const extra = await page.evaluate(
      (held) => window.ZeltoNeeds.counted().map((e) => e[0]).filter((id) => !(id in held)),
      data.counted);
  assert.deepEqual(extra, [], 'New Crawl counts checks the crawl does not hold');
  assert.equal(await page.evaluate(() => window.ZeltoNeeds.total()), c.checks);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the Stop dialog counts the URLs fetched as the live line does', {skip, timeout: 300000},
    async () => {
      // The demo crawl's own lines, as its job printed them: its first URL,
      // then everything up to its checks, while the crawl is still the
      // step the Stop dialog stops.
      const lines = host.lines[0];
      const first = lines.findIndex((l) => l.startsWith('@URL\t'));
      const checks = lines.findIndex((l) => /^STEP \d+\/\d+ Checks/.test(l));
      assert.ok(first > 0 && checks > first, 'the crawl printed its URLs, then its checks');
      const urls = lines.slice(0, checks).filter((l) => l.startsWith('@URL\t')).length;

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      // A live crawl whose job is the test: each line the test plays is one
      // the crawl printed.
      await page.evaluate((url) => {
        const C = window.ZeltoControls;
        C.startLive(C.newRecord({url}), true, (onLine, onId) => {
          onId(1);
          window.playLine = onLine;
          return new Promise(() => {});
        });
      }, host.start);
      const play = (from, to) =>
          page.evaluate((ls) => ls.forEach((l) => window.playLine(l)), lines.slice(from, to));
      const figures = () => page.evaluate(() => {
        const f = document.querySelector('#studio .livescreen [data-live="figures"]');
        return f ? f.textContent : '';
      });
      const stopText = () => page.evaluate(
          () => document.querySelector('dialog.kmodal [data-choice="stop"] span')
                    .textContent.replace(/\s+/g, ' ')
                    .trim());
      await play(0, first + 1);
      await page.evaluate(() => window.askStop(window.App.live));
      await page.waitForSelector('dialog.kmodal [data-choice="stop"]');
      assert.match(await stopText(), /The checks run on the 1 URL fetched;/);
      await shoot(page, 'stop-first-url');

      // The crawl goes on behind the open dialog.
      await play(first + 1, checks);
      await page.waitForFunction((want) => {
        const f = document.querySelector('#studio .livescreen [data-live="figures"]');
        return f && f.textContent.startsWith(want);
      }, `${n(urls)} / ${n(urls)} URLs`);
      const live = /^([\d,]+) \/ [\d,]+ URLs/.exec(await figures());
      assert.ok(live, await figures());
      assert.equal(Number(live[1].replace(/,/g, '')), urls);
      assert.match(
          await stopText(), new RegExp(`The checks run on the ${live[1]} URLs fetched;`),
          `beside the live line ${await figures()}`);
      await shoot(page, 'stop-crawled');
      await page.click('dialog.kmodal .kmodal-f button');
      assert.deepEqual(problems, []);
      await page.close();
    });
