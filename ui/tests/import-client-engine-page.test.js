// An import of another crawler's export, newer than the site's whole crawl,
// read by the window over the real engine host: For the Client, opened on
// the import, says what the import covers (the checks that ran on what the
// export holds), as it does for a crawl of part of the site.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {nextSecond} = require('./support/engine-run');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const COLUMNS = ['Address', 'Content Type', 'Status Code', 'Status', 'Indexability', 'Title 1'];
const ROWS = [['/', 'Harbor Tea'], ['/about/', ''], ['/contact/', 'Contact']];

let browser;
let host;
let imported;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  const csv = path.join(host.dir, 'internal_all.csv');
  const cell = (v) => `"${v}"`;
  const lines = [COLUMNS.map(cell).join(',')].concat(ROWS.map(
      ([
        p, title
      ]) => [`${host.start.replace(/\/$/, '')}${p}`, 'text/html', '200', 'OK', 'Indexable', title]
                .map(cell)
                .join(',')));
  fs.writeFileSync(csv, lines.join('\n') + '\n');
  await nextSecond();
  const done = await host.job('import', ['screamingfrog', csv, '--no-grade']);
  assert.ok(done.ok, done.error);
  imported = done.result && done.result.run;
  assert.ok(imported, JSON.stringify(done.result));
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

test('For the Client says what an import covers', {skip, timeout: 300000}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('property');
  }, imported);
  await page.waitForSelector('[data-card="pc-client"]');
  const card = await page.textContent('[data-card="pc-client"]');
  const said = await page.evaluate(() => {
    const note = document.querySelector('[data-card="pc-client"] [data-figure="partial"]');
    return note ? note.textContent : '';
  });
  assert.ok(said, `the Client card has no note: ${card}`);
  assert.match(
      said,
      /^This crawl is an import of another crawler's export, with [\d,]+ of the [\d,]+ checks run on what it holds\. The files cover only what this crawl fetched, not the whole site\./);
  assert.deepEqual(problems, []);
  await page.close();
});
