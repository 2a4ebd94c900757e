// The Overview of another crawler's export imported by the real engine
// host: the import bar names the tool, says the numbers were not checked
// against the live site, counts the rows kept and those left out
// (duplicates and other sites' URLs, with their hosts), and names what the
// export does not hold, and says that a cell held a NUL byte; its head says
// nothing of a rendering the export does not tell.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {engineFolders} = require('./support/engine-run');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// Crawled Pages of Semrush Site Audit: seven rows, two of them repeated and
// two on a CDN host, and a NUL byte in one title.
const EXPORT =
    [
      'Page URL,Page Title,Description,HTTP Status Code,Crawl Depth,ILR,Incoming Internal Links',
      'https://tea.example/,Harbor Tea Co.,Loose-leaf tea.,200,0,12,40',
      'https://tea.example/about,About Us,Who blends the tea.,200,1,8,30',
      'https://tea.example/about,About Us,Who blends the tea.,200,1,8,30',
      'https://tea.example/contact,Con\0tact,,200,1,6,12',
      'https://tea.example/contact,Contact,,200,1,6,12',
      'https://cdn.example/logo.png,,,200,1,1,1',
      'https://cdn.example/hero.jpg,,,200,1,1,1',
    ].join('\n') +
    '\n';

let browser;
let folders;
let host;
let run;

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-overview-import-');
  host = hostFor(folders.env);
  const file = path.join(folders.dir, 'crawled_pages.csv');
  fs.writeFileSync(file, EXPORT);
  const done = await host.job('import', ['semrush', file, '--no-grade']);
  assert.ok(done.ok, done.error);
  run = done.result.run;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (folders) folders.done();
});

test('the Overview of an import says what it holds of the export', {skip, timeout: 120000}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (r) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  await page.waitForSelector('#studio [data-import]');
  const said = await page.evaluate(() => {
    const bar = document.querySelector('#studio [data-import]');
    const text = (sel) => (bar.querySelector(sel) || {}).textContent || '';
    return {
      title: text('b'),
      grade: text('[data-grade]'),
      rows: text('[data-rows]'),
      notes: text('[data-notes]'),
      missing: text('[data-missing]')
    };
  });
  assert.match(said.title, /^Imported from \S/);
  assert.equal(
      said.grade,
      'Not checked against the live site: its numbers are the other tool\'s, as exported.');
  assert.equal(
      said.rows,
      '3 / 7 rows kept; left out: 2 duplicate rows, 2 URLs of other sites (cdn.example).');
  assert.equal(
      said.notes,
      'crawled_pages.csv: 1 cell held a NUL byte, read as the replacement character \uFFFD (the ' +
          'first in row 5, column B): the file may be damaged; export it again if the text matters.');
  assert.match(
      said.missing,
      /^Not in the file, so unknown: .*user agent.*\. Checks that depend on them are marked Not run\.$/);
  // Whether the other tool rendered the pages is not in the export: the head
  // says nothing of rendering (it used to say "Rendered in Chrome: 0 / 2
  // HTML pages"), the summary says it is not known.
  const head = await page.textContent('#studio .ov .khead');
  assert.match(head, /3 URLs/, head);
  assert.doesNotMatch(head, /Rendered in Chrome|JavaScript rendering/, head);
  const summary = await page.innerText('#studio [data-card="ov-sum"]');
  assert.match(summary, /Rendering\s*Not Known/, summary);
  await shootSizes(
      page, 'overview-import',
      [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]]);
  assert.deepEqual(problems, []);
  await page.close();
});
