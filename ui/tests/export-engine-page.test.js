// The export sheet, the card For the Client and the import panel in
// Debian's Chromium over the real engine host, on a crawl of the demo site
// (served by zelto-serve on 127.0.0.1) in a temporary data folder: the
// PDF pdfinfo reads, the workbook openpyxl opens and the Markdown folder,
// from the top bar's Export, the card, a crawl's row menu and the palette;
// what the engine does not make yet says so in its row; a CSV of the
// crawl's URLs imported through the preview and opened in All URLs; axe
// finds no critical or serious violation on the sheets; the crawl's tables
// for Excel and a task tracker's file written by the export module, read
// back as CSV files. With ZELTO_UI_SHOTS
// set to a folder, the sheets are photographed there in the default look
// and in a window 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');

const PDFINFO = '/usr/bin/pdfinfo';
// Debian's Python, which has python3-openpyxl.
const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(PDFINFO) ? `${PDFINFO} is not installed; scripts/setup installs it` :
                              missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';
const NARROW = {
  width: 660,
  height: 900
};
const WIDE = {
  width: 1440,
  height: 920
};

let browser;
let host;
let data;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  const got = await host.answer('crawl_data', {run: host.runs[0]});
  assert.ok(got.text, got.error);
  data = JSON.parse(got.text);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openPage(extra) {
  const fx = Object.assign({answers: {}, jobs: {}, engine: true}, extra || {});
  // Each test starts from no stored branding, as on a first run.
  const opened = await browser.page(fx, async (page) => {
    await answerWith(page, host);
    await page.addInitScript(() => {
      if (!sessionStorage.getItem('zelto-test-cleared')) {
        localStorage.clear();
        sessionStorage.setItem('zelto-test-cleared', '1');
      }
    });
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

// The demo crawl open on its Overview.
async function openCrawl(page, section) {
  await page.evaluate(async ([run, sec]) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go(sec);
  }, [host.runs[0], section || 'overview']);
  await page.waitForFunction(() => window.App.data && window.App.issues);
}

async function axe(page, selector) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include(selector).analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function shot(page, name, scroller) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, {recursive: true});
  for (const [look, size] of [['wide', WIDE], ['narrow', NARROW]]) {
    await page.setViewportSize(size);
    for (const [end, top] of [['top', 0], ['end', 1e6]]) {
      await page.evaluate(([sel, y]) => {
        const box = sel ? document.querySelector(sel) : null;
        if (box) box.scrollTop = y;
      }, [scroller, top]);
      // Past the layout's transitions at the new width.
      await settled(page);
      await page.screenshot({path: path.join(SHOTS, `${name}-${look}-${end}.png`)});
    }
  }
  await page.setViewportSize(WIDE);
}

// Presses a row's button and waits for its output line to change from
// the busy text; answers the line's text and the paths its links name.
async function press(page, button, out) {
  await page.click(button);
  await page.waitForFunction((sel) => {
    const o = document.querySelector(sel);
    return o && o.textContent.trim() && !o.querySelector('.kspin');
  }, out);
  return page.evaluate((sel) => {
    const o = document.querySelector(sel);
    return {
      text: o.textContent.replace(/\s+/g, ' ').trim(),
      notYet: !!o.querySelector('.xnotyet'),
      bad: !!o.querySelector('.xbad'),
      paths: [...o.querySelectorAll('button[title]')].map((b) => b.title)
    };
  }, out);
}

function pdfPages(file) {
  const r = spawnSync(PDFINFO, [file], {encoding: 'utf8'});
  assert.equal(r.status, 0, `pdfinfo ${file}: ${r.stderr}`);
  return Number((/^Pages:\s+(\d+)/m.exec(r.stdout) || [])[1]);
}

function workbookSheets(file) {
  const r = spawnSync(
      PYTHON,
      [
        '-c',
        'import sys, openpyxl; print("\\n".join(openpyxl.load_workbook(sys.argv[1]).sheetnames))',
        file
      ],
      {encoding: 'utf8'});
  assert.equal(r.status, 0, `openpyxl ${file}: ${r.stderr}`);
  return r.stdout.trim().split('\n');
}

// Checks the three files the engine makes today from an open export sheet.
async function exportThree(page) {
  const pdf = await press(page, '[data-xdo="pdf"]', '#x-out-pdf');
  assert.match(pdf.text, /^Saved: SEO audit .+\.pdf \(\d+ PDF pages?\)\. Show in /, pdf.text);
  assert.ok(pdf.text.includes(path.basename(pdf.paths[0])), 'the line names the PDF');
  assert.ok(pdfPages(pdf.paths[0]) >= 1);
  const xlsx = await press(page, '[data-xdo="xlsx"]', '#x-out-xlsx');
  assert.match(
      xlsx.text, /^\d+ checks? with flags, [\d,]+ flags?\. All flags - .+\.xlsx\. Show in /);
  assert.ok(xlsx.paths[0].endsWith('.xlsx'));
  assert.ok(xlsx.text.includes(path.basename(xlsx.paths[0])), 'the line names the workbook');
  const sheets = workbookSheets(xlsx.paths[0]);
  assert.ok(sheets.includes('Summary') && sheets.includes('All flags'), sheets.join(', '));
  const md = await press(page, '[data-xdo="md"]', '#x-out-md');
  assert.match(
      md.text, /^[\d,]+ HTML pages? as Markdown.*\. Folder: .+ Markdown\. Show in /, md.text);
  const folder = md.paths[0];
  assert.ok(md.text.includes(path.basename(folder)), 'the line names the folder');
  const files = fs.readdirSync(folder, {recursive: true}).filter((f) => String(f).endsWith('.md'));
  const html = data.pages.filter((p) => p.status === 200 && /html/.test(p.content_type)).length;
  assert.ok(files.length >= Math.min(html, 1), `${files.length} Markdown files in ${folder}`);
  return {pdf: pdf.paths[0], xlsx: xlsx.paths[0], md: folder};
}

// The Excel table files of an answer: each begins with the byte order mark.
function startsWithBom(file) {
  const b = fs.readFileSync(file);
  return b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf;
}

test(
    'Export: the PDF, the workbook, the Markdown, the tables and a tracker, and the rows still to come',
    {skip}, async () => {
      const {page, problems} = await openPage();
      await openCrawl(page);
      await page.click('#b-export');
      await page.waitForSelector('#panel .xsheet .xrows');
      const head = await page.textContent('#panel .ksheethead h2');
      assert.match(head, /^Export 127\.0\.0\.1:\d+ · /);
      // Save To: the engine's places (Downloads alone in this home) and a
      // server to set up.
      const to = await page.evaluate(() => ({
                                       options: [...document.querySelectorAll('#x-to option')].map(
                                           (o) => [o.value, o.textContent]),
                                       note: document.querySelector('.xto').textContent
                                     }));
      assert.deepEqual(to.options, [
        ['', 'Downloads'], ['pick', 'Another Folder…'], ['setup', 'A Server (SFTP, FTPS, FTP)…']
      ]);
      assert.doesNotMatch(to.note, /Not Available Yet/);
      assert.deepEqual(await axe(page, '#panel'), []);
      await shot(page, 'export-sheet', '#panel');

      const made = await exportThree(page);
      const downloads = path.join(host.dir, 'downloads');
      assert.deepEqual(
          [made.pdf, made.xlsx, made.md].map((p) => path.dirname(p)),
          [downloads, downloads, downloads]);
      // Every request carried the first place as an empty destination.
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'store').map((c) => c.args));
      const makes = sent.filter((a) => a.action === 'make');
      assert.deepEqual(makes.map((a) => a.cmd), ['report', 'xlsx', 'exportall']);
      for (const a of makes) assert.equal(JSON.parse(a.input).to, '', a.cmd);

      // The Standard format: every table of the crawl, one file each.
      const csv = await press(page, '[data-xdo="csv"]', '#x-out-csv');
      assert.deepEqual([csv.notYet, csv.bad], [false, false], csv.text);
      assert.match(csv.text, /^\d files, [\d,]+ rows\. /, csv.text);
      await page.selectOption('#x-csv-format', 'excel');
      const excel = await press(page, '[data-xdo="csv"]', '#x-out-csv');
      assert.equal(excel.notYet, false, excel.text);
      assert.match(
          excel.text, /^Saved: .+ - URLs for Microsoft Excel - .+\.csv \([\d,]+ rows?\), /);
      const tables = excel.paths.filter((p) => p.endsWith('.csv'));
      assert.equal(tables.length, 3, excel.paths.join(', '));
      for (const f of tables) assert.ok(startsWithBom(f), f);
      const sitemap = await press(page, '[data-xdo="sitemap"]', '#x-out-sitemap');
      assert.deepEqual([sitemap.notYet, sitemap.bad], [false, false], sitemap.text);
      assert.match(sitemap.text, /^[\d,]+ URLs?( \(left out: .+\))?: sitemap\.xml$/, sitemap.text);
      const xml = fs.readFileSync(sitemap.paths.find((p) => p.endsWith('sitemap.xml')), 'utf8');
      assert.match(xml, /^<\?xml version="1\.0" encoding="UTF-8"\?>\n<urlset /);
      await page.click('[data-xdo="tasks"]');
      const trackers = await page.$$eval(
          '#panel .xtasks-b [data-tracker]',
          (rows) => rows.map((r) => r.getAttribute('data-tracker')));
      assert.deepEqual(trackers, [
        'jira', 'linear', 'asana', 'clickup', 'monday.com', 'azure devops boards', 'notion',
        'airtable', 'smartsheet', 'basecamp'
      ]);
      const asana = await press(page, '[data-xdo="tracker"][data-dest="asana"]', '#x-out-t-asana');
      if (data.tickets && data.tickets.length) {
        assert.match(asana.text, /^Saved: .+ - Zelto tickets for Asana - .+\.csv \(/, asana.text);
        const file = asana.paths.find((p) => p.endsWith('.csv'));
        assert.equal(
            fs.readFileSync(file, 'utf8').split('\r\n')[0],
            'Task Name,Description,Sections,Priority,Check,Page group,URLs,Source');
      } else {
        assert.equal(asana.text, 'this crawl has no tickets yet');
      }
      assert.deepEqual(await axe(page, '#panel'), []);
      await shot(page, 'export-sheet-done', '#panel');
      assert.ok(fs.existsSync(made.pdf) && fs.existsSync(made.xlsx));
      assert.deepEqual(problems, []);
      await page.close();
    });

test('For the Client makes the PDF and the workbook in place and opens them', {skip}, async () => {
  const {page, problems} = await openPage();
  await openCrawl(page, 'property');
  await page.waitForSelector('[data-card="pc-client"] #pp-pdf');
  await page.click('#pp-pdf');
  await page.waitForFunction(
      () => /Saved in Downloads: /.test(document.getElementById('pp-pdf-out').textContent));
  const pdfLine = await page.textContent('#pp-pdf-out');
  await page.click('#pp-xlsx');
  await page.waitForFunction(
      () => /Saved in Downloads: /.test(document.getElementById('pp-xlsx-out').textContent));
  const xlsxLine = await page.textContent('#pp-xlsx-out');
  const opened = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'openPath').map((c) => c.args.path));
  assert.equal(opened.length, 2);
  assert.equal(pdfLine, `Saved in Downloads: ${path.basename(opened[0])}`);
  assert.equal(xlsxLine, `Saved in Downloads: ${path.basename(opened[1])}`);
  assert.ok(pdfPages(opened[0]) >= 1);
  assert.ok(workbookSheets(opened[1]).includes('Summary'));
  const tickets = await page.textContent('[data-pk="pp-tix"]');
  const count = (data.tickets || []).length;
  assert.ok(
      count ? tickets.includes(`${count} ticket`) : tickets.includes('None in this crawl'),
      tickets);
  assert.deepEqual(await axe(page, '[data-card="pc-client"]'), []);
  await page.evaluate(() => document.querySelector('[data-card="pc-client"]').scrollIntoView());
  await shot(page, 'for-the-client', null);
  assert.deepEqual(problems, []);
  await page.close();
});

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
      const dir = fs.mkdtempSync(path.join(host.dir, 'export-'));
      const file = path.join(dir, 'demo-urls.csv');
      const rows =
          data.pages.map((p) => [p.url, p.status, p.content_type, p.title].map(csvCell).join(','));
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
      const site = new URL(data.pages[0].url).host;
      assert.deepEqual(preview, {
        count: `${data.pages.length} URLs of ${site} in ${data.pages.length} rows`,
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
      assert.equal(done.pages, data.pages.length);
      assert.match(
          done.step,
          new RegExp(`^Done in \\d+ seconds: .*, [\\d,]+ HTML pages of ${data.pages.length} URLs`));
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
      const dir = fs.mkdtempSync(path.join(host.dir, 'logo-'));
      const logo = path.join(dir, 'acme.png');
      fs.writeFileSync(logo, PIXEL);
      const {page, problems} = await openPage({picks: [logo]});
      await openCrawl(page);
      await page.click('#b-export');
      await page.waitForSelector('#panel .xsheet .xrows');
      assert.match(await page.textContent('#panel [data-x="pdf"] .khelp'), /^No branding yet\./);
      await page.click('[data-xdo="brand"]');
      await page.waitForSelector('#s-brand');
      const site = await page.evaluate(() => window.ZeltoExtras.siteOf(window.crawlMeta()));
      assert.equal(await page.inputValue('#br-scope'), site);
      assert.equal(await page.evaluate(() => document.getElementById('panel').hidden), true);

      await page.fill('#br-agency', 'Acme SEO');
      await page.press('#br-agency', 'Tab');
      await page.fill('#br-hex', '#12');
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
      const tickets = (data.tickets || []).length;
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
      const zip = path.join(host.dir, 'downloads', named);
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

test(
    'Save To another folder puts the PDF, the workbook and the Markdown there', {skip},
    async () => {
      const folder = fs.mkdtempSync(path.join(host.dir, 'chosen-'));
      const {page, problems} = await openPage({picks: [folder]});
      await openCrawl(page);
      await page.click('#b-export');
      await page.waitForSelector('#panel .xsheet .xrows');
      await page.selectOption('#x-to', 'pick');
      await page.waitForFunction((f) => {
        const to = document.getElementById('x-to');
        return to && to.value === f && document.querySelector('#panel .xrows');
      }, folder);
      const made = await exportThree(page);
      assert.deepEqual(
          [made.pdf, made.xlsx, made.md].map((p) => path.dirname(p)), [folder, folder, folder]);
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.action === 'make')
                    .map((c) => JSON.parse(c.args.input).to));
      assert.deepEqual(sent, [folder, folder, folder]);
      assert.deepEqual(problems, []);
      await page.close();
    });
