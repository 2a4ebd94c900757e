// What the window says of a site whose reports are kept in place of a
// connection, in Debian's Chromium over the real engine host: the demo
// crawl with Search Console's pages export, Analytics' landing pages (the
// AI-referred sessions on the wrapping paper page among them), Clarity's
// cited pages and Bing's AI Performance export citing the two parameter
// copies the demo crawls of that page, each imported by the engine.
//   - AI Visibility lists the copies for their own Bing citations and marks
//     the Analytics and Clarity figures they show of their bare page, as
//     All URLs marks them;
//   - the Search Console and Analytics screens say that the next crawl
//     reads the files kept for the site, never that it reads none;
//   - Search Traffic says why a URL with clicks names no top search, once
//     Search Console's performance export (pages and searches by page,
//     zipped by python3's zipfile) stands in for the pages export.
// With ZELTO_UI_SHOTS set, each screen is saved there, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {execFileSync} = require('node:child_process');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const C = require('./support/connected-crawl');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SIZES = [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]];
// Bing's AI citations of each copy of the wrapping paper page.
const COPY_CITATIONS = 3;

let browser;
let kept;

function csv(rows) { return `${rows.map((r) => r.join(',')).join('\n')}\n`; }

// The demo crawl with the exports imported: {host, run, origin, bare,
// copies, files}.
async function keptHost() {
  const host = await sharedHost('demo');
  const run = host.runs[0];
  const data = JSON.parse((await host.answer('crawl_data', {run})).text);
  const origin = new URL(data.crawl.start).origin;
  const bare = origin + C.COPIED;
  const copies = data.pages.map((p) => p.url).filter((u) => u.startsWith(`${bare}?`));
  const files = C.writeExports(host.dir, origin);
  fs.writeFileSync(files.ga4, csv([
                     [
                       'Landing page', 'Session source', 'Session default channel group',
                       'Sessions', 'Engaged sessions', 'Key events'
                     ],
                     ...C.ANALYTICS.map(([p, channel, ...n]) => [p, 'google', channel, ...n]),
                     ...C.AI_SESSIONS,
                   ]));
  fs.appendFileSync(files.cited, csv([[bare, C.COPIED_CITED[1]]]));
  files.bing = path.join(host.dir, 'bing-ai-pages.csv');
  fs.writeFileSync(
      files.bing, csv([
        ['Page', 'Citations', 'AI Impressions'], ...copies.map((u) => [u, COPY_CITATIONS, 40])
      ]));
  for (const source of ['gsc', 'ga4']) await C.importInto(host, run, files[source], source);
  await C.importInto(host, run, files.cited, 'clarity');
  await C.importInto(host, run, files.bing, 'bing');
  return {host, run, origin, bare, copies, files};
}

test.before(async () => {
  if (skip) return;
  kept = await keptHost();
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (kept) kept.host.close();
});

async function openCrawl() {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, kept.host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((r) => window.loadCrawl(r), kept.run);
  return opened;
}

test('AI Visibility marks the figures a copy shows of its bare page', {skip}, async () => {
  assert.equal(kept.copies.length, 2, 'the demo crawls two copies of the wrapping paper page');
  const {page, problems} = await openCrawl();
  await page.evaluate(() => window.ZeltoShell.go('aivisibility'));
  await page.waitForSelector('[data-ktable="gd-ai-pages"] tbody tr[data-gd-url]');
  const table = await page.evaluate(() => {
    const t = document.querySelector('[data-ktable="gd-ai-pages"] table') ||
        document.querySelector('[data-ktable="gd-ai-pages"]');
    const heads = [...t.querySelectorAll('thead th')].map((th) => th.dataset.k);
    const rows = {};
    for (const tr of t.querySelectorAll('tbody tr[data-gd-url]')) {
      const cells = {};
      heads.forEach((k, i) => {
        const td = tr.children[i];
        const mark = td.querySelector('.kborrowed');
        cells[k] = {text: td.textContent.trim(), mark: mark ? mark.getAttribute('title') : ''};
      });
      rows[tr.dataset.gdUrl] = cells;
    }
    return rows;
  });
  const said = `The figure of ${kept.bare}: this address adds a query or fragment to it.`;
  for (const copy of kept.copies) {
    const row = table[copy];
    assert.ok(row, `${copy} is listed for its own Bing citations: ${Object.keys(table)}`);
    // Its own Bing figure, unmarked; its bare page's Analytics and Clarity
    // figures, marked with whose they are.
    assert.deepEqual(row.bi_cited, {text: String(COPY_CITATIONS), mark: ''});
    assert.deepEqual(row.ga_ai, {text: `${C.AI_SESSIONS[0][3]}↩`, mark: said});
    assert.deepEqual(row.cl_cited, {text: `${C.COPIED_CITED[1]}↩`, mark: said});
  }
  // The tiles count the bare page's figures once.
  const tiles = await page.$$eval(
      '.kstrip > *', (ts) => ts.map((t) => t.textContent.replace(/\s+/g, ' ').trim()));
  assert.ok(
      tiles.some(
          (t) => t.includes('AI-Referred Sessions') && t.includes(String(C.AI_SESSIONS[0][3]))),
      tiles.join(' | '));
  // Its file names whose figures those are, as All URLs' does.
  const text = await page.evaluate(async () => {
    let out = '';
    const save = window.K.saveCsv;
    window.K.saveCsv = async (file, header, rows) => {
      out = window.K.csvText(header, rows);
    };
    try {
      document.querySelector('[data-ktable="gd-ai-pages"] [data-kcsv]').click();
      for (let i = 0; i < 100 && !out; i++) await new Promise((r) => setTimeout(r, 20));
    } finally {
      window.K.saveCsv = save;
    }
    return out;
  });
  const lines = text.trim().split(/\r?\n/);
  const head = lines[0].split(',');
  assert.ok(head.includes('Analytics Figures Of') && head.includes('Clarity Figures Of'), lines[0]);
  for (const copy of kept.copies) {
    const line = lines.find((l) => l.includes(copy));
    assert.ok(line && line.includes(`,${kept.bare}`), `${copy}: ${line}`);
  }
  await shootSizes(page, 'kept-ai-visibility', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Search Console and Analytics screens name the files kept', {skip}, async () => {
  const {page, problems} = await openCrawl();
  const site = `127.0.0.1:${kept.host.port}`;
  for (const [screen, kind, name, file] of [
           ['searchconsole', 'sc', 'Google Search Console', path.basename(kept.files.gsc)],
           ['analytics', 'ga', 'Google Analytics', path.basename(kept.files.ga4)],
  ]) {
    await page.evaluate((s) => window.ZeltoShell.go(s), screen);
    await page.waitForSelector(`#studio [data-gd-source="${kind}"]`);
    const line = await page.textContent(`#studio [data-gd-source="${kind}"]`);
    assert.ok(
        line.startsWith(`No ${name} property is chosen for ${
            site}: the next crawl reads the file kept for the site in its place, ${file}.`),
        line);
    assert.doesNotMatch(line, /reads none|reads no /);
    await shootSizes(page, `kept-${screen}`, SIZES);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a URL with clicks says why Search Traffic names no top search', {skip}, async () => {
  // Search Console's performance export of pages and of searches by page:
  // the shop's searches are listed, the home page's, behind its clicks,
  // are not.
  const zip = path.join(kept.host.dir, 'search-console-performance.zip');
  execFileSync('python3', [
    '-c',
    'import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "w") as z:\n' +
        '  z.writestr("Pages.csv", open(sys.argv[2]).read())\n' +
        '  z.writestr("Searches.csv", sys.argv[3])\n',
    zip,
    kept.files.gsc,
    csv([
      ['Query', 'Page', 'Clicks', 'Impressions'], ['wrapping paper', `${kept.origin}/shop/`, 5, 50]
    ]),
  ]);
  await C.importInto(kept.host, kept.run, zip, 'gsc');
  const {page, problems} = await openCrawl();
  await page.evaluate(() => window.ZeltoShell.go('gsc'));
  await page.waitForSelector('#grid table thead th[data-k="g_query"]');
  const cells = await page.evaluate(() => {
    const t = [...document.querySelectorAll('#grid table')].find(
        (x) => x.querySelector('thead th[data-k="g_query"]'));
    const heads = [...t.querySelectorAll('thead th')].map((th) => th.dataset.k);
    return Object.fromEntries([...t.querySelectorAll('tbody tr[data-url]')].map(
        (tr) => [tr.dataset.url, {
          clicks: tr.children[heads.indexOf('clicks')].textContent,
          query: tr.children[heads.indexOf('g_query')].textContent,
        }]));
  });
  const home = cells[`${kept.origin}/`];
  assert.equal(home.clicks, C.exportedClicks().get('/').toLocaleString('en-US'));
  assert.equal(
      home.query,
      'Google Search Console names no search for this URL: the searches behind its clicks and impressions are ones it anonymizes or keeps out of its top rows');
  // The shop's search, past the table's first page, is the crawl's.
  const shop = await page.evaluate(
      (u) => window.App.data.pages.find((p) => p.url === u).g_query, `${kept.origin}/shop/`);
  assert.equal(shop, 'wrapping paper');
  await shootSizes(page, 'kept-search-traffic', SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});
