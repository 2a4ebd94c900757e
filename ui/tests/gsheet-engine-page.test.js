// For the Client's Google Sheet dialog in Debian's Chromium over the real
// engine host, on a crawl of the demo site in a temporary data folder: the
// audit workbook saved in Downloads with its nine tabs, which openpyxl
// opens, and the file opened from the dialog. With ZELTO_UI_SHOTS set to a
// folder, the dialog is photographed there in the default look and in a
// window 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');

const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';
const TABS = [
  'Overview', 'Action Plan', 'Issues', 'URLs', 'Flags', 'Page Groups', 'Redirects & Errors',
  'Rendering & AI', 'About'
];

const suite = sharedSuite(test, skip, 'demo');

function workbookSheets(file) {
  const r = spawnSync(
      PYTHON,
      [
        '-c',
        'import sys, openpyxl; print("\\n".join(openpyxl.load_workbook(sys.argv[1]).sheetnames))',
        file
      ],
      {encoding: 'utf8'});
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.trim().split('\n');
}

test(
    'the Google Sheet dialog saves the audit workbook in Downloads and opens it', {skip},
    async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await suite.browser.page(fx, async (p) => {
        await answerWith(p, suite.host);
      });
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('property');
      }, suite.host.runs[0]);
      await page.waitForSelector('[data-card="pc-client"] #pp-gsheet');
      await page.click('#pp-gsheet');
      await page.waitForSelector('#gs-to');
      await page.selectOption('#gs-to', '');
      for (const [look, size] of [
               ['wide', {width: 1440, height: 920}], ['narrow', {width: 660, height: 900}]]) {
        if (!SHOTS) break;
        fs.mkdirSync(SHOTS, {recursive: true});
        await page.setViewportSize(size);
        await settled(page);
        await page.screenshot({path: path.join(SHOTS, `gsheet-dialog-${look}.png`)});
      }
      await page.setViewportSize({width: 1440, height: 920});
      await page.click('#gs-go');
      // The dialog's output line; the card's rows have lines of their own.
      const said = () => [...document.querySelectorAll('.xout')]
                             .map((o) => o.textContent)
                             .find((t) => /^Saved: SEO Audit - /.test(t));
      await page.waitForFunction(said);
      const line = await page.evaluate(said);
      assert.match(line, /^Saved: SEO Audit - .+ - \d{4}-\d{2}-\d{2}\.xlsx$/);
      assert.equal(await page.textContent('#gs-go'), 'Open the File');
      if (SHOTS) await page.screenshot({path: path.join(SHOTS, 'gsheet-dialog-done.png')});
      await page.click('#gs-go');
      const opened = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'openPath')
                    .map((c) => c.args.path));
      assert.equal(opened.length, 1);
      assert.equal(`Saved: ${path.basename(opened[0])}`, line);
      assert.deepEqual(workbookSheets(opened[0]), TABS);
      assert.deepEqual(problems, []);
      await page.close();
    });
