// The export sheet from a crawl's row menu and the palette, the import
// panel, the Branded Report settings and the client pack, in Debian's
// Chromium over the real engine host on a copy of the run's shared crawl of
// the demo site (support/export-sheet.js): a CSV
// of the crawl's URLs imported through the preview and opened in All URLs,
// a site's branding and logo kept and previewed, the pack's ZIP saved.
// With ZELTO_UI_SHOTS set to a folder, the sheets are photographed there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const sheet = require('./support/export-sheet');
const {settled} = require('./support/settle');
const {skip, openPage, openCrawl, axe, shot, press, pdfPages, exportThree, PYTHON} = sheet;

sheet.register(test);

test(
    'a crawl\'s row menu and the palette open the export sheet of that crawl', {skip}, async () => {
      const {page, problems} = await openPage();
      await openCrawl(page, 'property');
      await page.waitForSelector('[data-card] tr[data-run] [data-pact="menu"]');
      await page.click('tr[data-run] [data-pact="menu"]');
      await page.click('#kmenu button:has-text("Export…")');
      await page.waitForSelector('#panel .xsheet .xrows');
      await exportThree(page);
      await page.click('#p-cancel');
      assert.equal(await page.evaluate(() => document.getElementById('panel').hidden), true);

      await page.fill('#ask', 'export');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#panel .xsheet .xrows');
      assert.deepEqual(problems, []);
      await page.close();
    });

function csvCell(v) {
  const t = v === undefined || v === null ? '' : String(v);
  return /[",\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
}

test(
    'Import a Crawl: a CSV of the demo crawl\'s URLs previewed, imported, opened', {skip},
    async () => {
      const dir = fs.mkdtempSync(path.join(sheet.host.dir, 'export-'));
      const file = path.join(dir, 'demo-urls.csv');
      const rows = sheet.data.pages.map(
          (p) => [p.url, p.status, p.content_type, p.title].map(csvCell).join(','));
      fs.writeFileSync(file, ['URL,Status Code,Content Type,Title', ...rows].join('\n') + '\n');
      const {page, problems} = await openPage({picks: [file]});
      await openCrawl(page);
      await page.evaluate(() => document.getElementById('b-import').click());
      await page.waitForSelector('#panel .isheet');
      const before = await page.evaluate(
          () => ({
            tool: document.getElementById('i-tool').value,
            why: document.getElementById('i-why').textContent,
            go: document.getElementById('i-go').disabled,
            grade: document.getElementById('i-grade').getAttribute('aria-checked')
          }));
      assert.deepEqual(
          before, {tool: 'csv', why: 'Choose the export file first', go: true, grade: 'true'});
      await page.click('[data-ido="file"]');
      // The engine cannot tell a header row from a data row: the panel asks.
      await page.waitForSelector('#panel .iask');
      assert.equal(
          await page.evaluate(() => document.querySelector('#panel .iask .khelp').textContent),
          'First row: URL · Status Code · Content Type · Title');
      assert.equal(
          await page.textContent('#i-why'), 'Say whether the first row contains headers first');
      await page.click('[data-ido="header-yes"]');
      await page.waitForSelector('#i-count');
      const preview =
          await page.evaluate(() => ({
                                count: document.getElementById('i-count').textContent,
                                url: document.querySelector('[data-ifield="url"]').value,
                                status: document.querySelector('[data-ifield="status"]').value,
                                go: document.getElementById('i-go').disabled
                              }));
      // The import line names the site by its address: "127.0.0.1:35231".
      const site = new URL(sheet.data.pages[0].url).host;
      assert.deepEqual(preview, {
        count: `${sheet.data.pages.length} URLs of ${site} in ${sheet.data.pages.length} rows`,
        url: 'URL',
        status: 'Status Code',
        go: false
      });
      assert.deepEqual(await axe(page, '#panel'), []);
      await shot(page, 'import-panel', '#panel');

      // The status column taken away: Import refuses, and says why.
      await page.selectOption('[data-ifield="status"]', '');
      await page.waitForFunction(
          () => document.querySelector('[data-ifield="status"]').value === '' &&
              !document.getElementById('i-go').disabled);
      await page.click('#i-go');
      assert.equal(
          await page.textContent('#i-said'),
          'Choose the column with the status codes: without them every URL would read as failed');
      await page.selectOption('[data-ifield="status"]', 'Status Code');
      await page.waitForFunction(
          () => document.querySelector('[data-ifield="status"]').value === 'Status Code' &&
              !document.getElementById('i-go').disabled);

      // Without the live check (the demo site is no longer served).
      await page.click('#i-grade');
      await page.click('#i-go');
      await page.waitForFunction(
          () => window.App.lastJob && window.App.lastJob.kind === 'import' &&
              window.App.section === 'urls' && window.App.data &&
              window.App.run === window.App.lastJob.result.run);
      const done = await page.evaluate(() => {
        const run = window.__ZELTO__.calls.find((c) => c.command === 'run_job');
        return {
          job: run.args,
          step: document.querySelector('#job .jstep').textContent,
          kind: window.crawlMeta().kind,
          pages: window.App.data.pages.length
        };
      });
      assert.equal(done.job.kind, 'import');
      assert.deepEqual(done.job.args.slice(0, 2), ['csv', file]);
      assert.ok(done.job.args.includes('--no-grade'), done.job.args.join(' '));
      assert.deepEqual(
          JSON.parse(done.job.args[done.job.args.indexOf('--map') + 1]),
          {_header: true, url: 'URL', status: 'Status Code'});
      assert.equal(done.kind, 'import');
      assert.equal(done.pages, sheet.data.pages.length);
      assert.match(
          done.step,
          new RegExp(
              `^Done in \\d+ seconds?: .*, [\\d,]+ HTML pages of ${sheet.data.pages.length} URLs`));
      // The open tickets are counted in the number they come in ("1 open ticket of 1").
      const tickets = /, ([\d,]+) open (tickets?) of [\d,]+$/.exec(done.step);
      assert.ok(tickets, done.step);
      assert.equal(tickets[2], tickets[1] === '1' ? 'ticket' : 'tickets', done.step);
      assert.deepEqual(problems, []);
      await page.close();
    });

// A PNG of one pixel.
const PIXEL = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    'base64');

test(
    'Settings › Branded Report keeps a site\'s branding, its logo, and previews the PDF', {skip},
    async () => {
      const dir = fs.mkdtempSync(path.join(sheet.host.dir, 'logo-'));
      const logo = path.join(dir, 'acme.png');
      fs.writeFileSync(logo, PIXEL);
      const {page, problems} = await openPage({picks: [logo]});
      await openCrawl(page);
      await page.click('#b-export');
      await page.waitForSelector('#panel .xsheet .xrows');
      assert.match(await page.textContent('#panel [data-x="pdf"] .khelp'), /^No branding yet\./);
      await page.click('[data-xdo="brand"]');
      await page.waitForSelector('#s-brand');
      await settled(page);
      const site = await page.evaluate(() => window.ZeltoExtras.siteOf(window.crawlMeta()));
      assert.equal(await page.inputValue('#br-scope'), site);
      assert.equal(await page.evaluate(() => document.getElementById('panel').hidden), true);

      await page.fill('#br-agency', 'Acme SEO');
      await page.press('#br-agency', 'Tab');
      await page.fill('#br-hex', '#12');
      // An answer that draws the pane again while the value is being typed:
      // the value typed is kept, and checked when the field is left.
      await page.evaluate(() => window.ZeltoSettings.paint());
      await page.press('#br-hex', 'Tab');
      const bad = await page.evaluate(() => !document.getElementById('br-hex-bad').hidden);
      await page.fill('#br-hex', '#1A2B3C');
      await page.press('#br-hex', 'Tab');
      await page.click('[data-brand="logo"]');
      await page.waitForSelector('#s-brand [data-brand="nologo"]');
      const kept =
          await page.evaluate((s) => JSON.parse(localStorage.getItem(`zelto-report:${s}`)), site);
      assert.equal(bad, true, 'a short hex value is marked');
      assert.equal(kept.agency, 'Acme SEO');
      assert.equal(kept.color, '#1a2b3c');
      assert.equal(kept.logoName, 'acme.png');
      assert.ok(fs.existsSync(kept.logo) && kept.logo !== logo, 'the logo is a kept copy');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-report')), null);
      assert.deepEqual(await axe(page, '#ssheet'), []);
      await shot(page, 'branded-report', '#s-panes');

      await page.click('[data-brand="preview"]');
      await page.waitForFunction(
          () => /^Saved: /.test(document.getElementById('br-said').textContent));
      const opened = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'openPath')
                    .map((c) => c.args.path));
      assert.equal(opened.length, 1);
      assert.ok(pdfPages(opened[0]) >= 1);

      // The defaults scope shows the built-in defaults, untouched by the site.
      // The scope is chosen from its field, as a person does: the field
      // focused then is the select, not a text field whose typed text a
      // redraw would give back.
      await page.focus('#br-scope');
      await page.selectOption('#br-scope', '');
      await page.waitForFunction(() => document.getElementById('br-agency').value === '');
      assert.equal(await page.inputValue('#br-hex'), '#2F6FEB');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the client pack dialog gathers the parts and saves the ZIP the engine makes', {skip},
    async () => {
      const {page, problems} = await openPage();
      await openCrawl(page);
      await page.click('#b-export');
      await page.waitForSelector('#panel .xsheet .xrows');
      const tickets = (sheet.data.tickets || []).length;
      if (!tickets) {
        assert.equal(await page.locator('[data-x="pack"]').count(), 0);
        await page.close();
        return;
      }
      await page.click('[data-xdo="pack"]');
      await page.waitForSelector('.kdlg #pk-ok');
      const title = await page.textContent('.kdlg h2');
      assert.match(title, /^Client Pack \(ZIP\) of 127\.0\.0\.1:\d+$/);
      const named = /One ZIP file, (.+\.zip), with a README/.exec(
          await page.textContent('.kdlg .pkdlg > p'))[1];
      assert.deepEqual(await axe(page, '.kdlg'), []);
      await shot(page, 'client-pack', '.kdlg-box');
      for (const id of ['pk-pdf', 'pk-xlsx', 'pk-tix', 'pk-imp']) await page.uncheck(`#${id}`);
      assert.equal(
          await page.isVisible('#pk-detail'), false, 'the detail choice goes with the workbook');
      await page.click('#pk-ok');
      assert.equal(await page.textContent('#pk-out'), 'Choose one part at least.');
      await page.check('#pk-xlsx');
      await page.check('[name="pk-detail"][value="0"]');
      await page.check('#pk-tix');
      await page.check('#pk-urls');
      await page.click('#pk-ok');
      await page.waitForFunction(
          () => !document.querySelector('#pk-out .kspin') &&
              document.getElementById('pk-out').textContent);
      const said = await page.textContent('#pk-out');
      assert.equal(said, `Saved in Downloads: ${named}`);
      assert.equal(await page.textContent('#pk-ok'), 'Show in the file manager');
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.action === 'pack')
                    .map((c) => JSON.parse(c.args.input)));
      assert.deepEqual(
          sent.map((s) => [s.parts, s.detail, s.to]), [[['xlsx', 'tickets', 'urls'], false, '']]);
      const zip = path.join(sheet.host.dir, 'downloads', named);
      assert.ok(fs.existsSync(zip), `${zip} is saved`);
      const listed = spawnSync(
          PYTHON,
          [
            '-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))',
            zip
          ],
          {encoding: 'utf8'});
      assert.equal(listed.status, 0, listed.stderr);
      const names = listed.stdout.trim().split('\n');
      const top = named.replace(/\.zip$/, '');
      assert.ok(names.includes(`${top}/README.txt`), names.join(', '));
      assert.ok(names.some((n) => n.startsWith(`${top}/All flags - `) && n.endsWith('.xlsx')));
      assert.equal(
          names.filter((n) => n.startsWith(`${top}/Tickets/`) && n.endsWith('.md')).length,
          tickets);
      assert.ok(names.some((n) => n.startsWith(`${top}/Flagged URLs/`) && n.endsWith('.csv')));
      assert.ok(!names.some((n) => n.endsWith('.pdf')), 'the PDF was not chosen');
      await page.click('#pk-ok');
      await page.waitForFunction(() => !document.querySelector('.kdlg #pk-ok'));
      const revealed = await page.evaluate(
          () =>
              window.__ZELTO__.calls.filter((c) => c.command === 'reveal').map((c) => c.args.path));
      assert.deepEqual(revealed, [zip]);
      assert.deepEqual(problems, []);
      await page.close();
    });
