// The export sheet and the card For the Client in Debian's Chromium over
// the real engine host, on a copy of the run's shared crawl of the demo site
// in a temporary data folder (support/export-sheet.js): the PDF pdfinfo
// reads, the workbook openpyxl opens and the Markdown folder, from the top
// bar's Export and the card, into the crawl's folder or one chosen; what the
// engine does not make yet says so in its row; axe finds no critical or
// serious violation on the sheets; the crawl's tables for Excel and a task
// tracker's file written by the export module, read back as CSV files.
// With ZELTO_UI_SHOTS set to a folder, the sheets are photographed there
// in the default look and in a window 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const sheet = require('./support/export-sheet');
const {
  skip,
  openPage,
  openCrawl,
  axe,
  shot,
  press,
  pdfPages,
  workbookSheets,
  exportThree,
  startsWithBom
} = sheet;

sheet.register(test);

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
      const downloads = path.join(sheet.host.dir, 'downloads');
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
      if (sheet.data.tickets && sheet.data.tickets.length) {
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
  // The Files card lists the PDF just made, read again from the engine for
  // the property: no refusal of an empty host in its place.
  const pdfName = pdfLine.replace('Saved in Downloads: ', '');
  await page.waitForFunction((name) => {
    const files = document.querySelector('[data-card="pc-files"]');
    return files && (files.textContent.includes(name) || files.querySelector('.cn-line.bad'));
  }, pdfName);
  const files = await page.evaluate(() => {
    const card = document.querySelector('[data-card="pc-files"]');
    const bad = card.querySelector('.cn-line.bad');
    return {bad: bad ? bad.textContent : '', rows: card.querySelectorAll('tbody tr').length};
  });
  assert.equal(files.bad, '', 'the Files card reads the property\'s files');
  assert.ok(files.rows >= 1, 'the Files card lists the PDF');
  await page.evaluate(() => document.querySelector('[data-card="pc-files"]').scrollIntoView());
  await shot(page, 'files-after-pdf', null);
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
  const count = (sheet.data.tickets || []).length;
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
    'Save To another folder puts the PDF, the workbook and the Markdown there', {skip},
    async () => {
      const folder = fs.mkdtempSync(path.join(sheet.host.dir, 'chosen-'));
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
