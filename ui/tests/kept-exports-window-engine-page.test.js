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
//     zipped by python3's zipfile) stands in for the pages export;
//   - the Connections cards say how each check their connection leaves
//     runs: Bing's AI Performance export, a server log, DataForSEO.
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
const {writeLists} = require('./support/bot-lists');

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

// The demo crawl with Bing's page statistics imported (no AI Performance
// export) and a server log of GPTBot read while OpenAI's address lists are
// missing, its checks run again; DataForSEO, Bing and OpenAI keys stored.
async function cardsHost() {
  const host = await sharedHost('demo');
  const run = host.runs[0];
  const data = JSON.parse((await host.answer('crawl_data', {run})).text);
  const origin = new URL(data.crawl.start).origin;
  const bing = path.join(host.dir, 'bing-pages.csv');
  fs.writeFileSync(bing, csv([['Page', 'Clicks', 'Impressions'], [`${origin}/`, 9, 300]]));
  await C.importInto(host, run, bing, 'bing');
  host.env.ZELTO_RANGES_DIR = path.join(host.dir, 'lists');
  writeLists(host.env.ZELTO_RANGES_DIR);
  for (const list of ['openai-gptbot', 'openai-searchbot', 'openai-chatgptuser'])
    fs.rmSync(path.join(host.env.ZELTO_RANGES_DIR, `${list}.json`));
  const log = path.join(host.dir, 'access.log');
  fs.writeFileSync(
      log,
      '20.15.240.70 - - [06/Jan/2027:12:00:00 +0000] "GET /shop/ HTTP/1.1" 200 2048 "-" ' +
          '"Mozilla/5.0 AppleWebKit/537.36 (KHTML, like Gecko; compatible; GPTBot/1.1; ' +
          '+https://openai.com/gptbot)"\n');
  const read = await host.job('logs', [run, log]);
  if (!read.ok) throw new Error(`The server log was not read: ${read.error}`);
  const again = await host.job('recheck', [run]);
  if (!again.ok) throw new Error(`The checks did not run again: ${again.error}`);
  host.env.ZELTO_SECRETS_FILE = '1';
  fs.writeFileSync(
      path.join(host.env.ZELTO_DATA, 'secrets.json'), JSON.stringify({
        'zelto-dataforseo': 'login:password',
        'zelto-bing-key': 'bing-key',
        'zelto-openai-key': 'sk-openai'
      }),
      {mode: 0o600});
  return {host, run};
}

// A check of the server log names the bots it could not judge ("the bots
// of OpenAI not judged"), a written decision the services it is about,
// DataForSEO is read only when asked, Bing's AI
// Performance comes only as an export: the cards say how each runs, a
// plain crawl again only for what a crawl reads.
test('the Connections cards say how each check left runs', {skip}, async () => {
  const cards = await cardsHost();
  try {
    const opened =
        await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, cards.host));
    const {page, problems} = opened;
    await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
    await page.evaluate((r) => window.loadCrawl(r), cards.run);
    const left = await page.evaluate(
        () => window.App.issues.filter((i) => i.state === 'cant' || i.state === 'partial')
                  .map((i) => [i.check_id, i.needs]));
    const logged = left.filter(([, needs]) => /server log/i.test(needs) && /OpenAI/.test(needs));
    assert.ok(logged.length > 0, `a log check names OpenAI: ${JSON.stringify(left)}`);
    await page.evaluate(() => window.ZeltoConnections.open());
    await page.waitForSelector('#cm.on .cn-group');
    await page.waitForSelector('#csheet [data-svc="bing"] .cn-wait');
    const said = async (k) =>
        (await page.textContent(`#csheet [data-svc="${k}"] .cn-wait`)).replace(/\s+/g, ' ');
    const bing = await said('bing');
    assert.match(
        bing,
        /waiting for Bing's AI Performance export: download it in Bing Webmaster Tools and add it with Import a File… under Search Console, Analytics, Bing and Clarity by File\./);
    assert.doesNotMatch(bing, /Data Imports/);
    await page.waitForSelector('#csheet [data-svc="openai"] .cn-wait');
    const openai = await said('openai');
    assert.ok(
        openai.includes(`Not run on this crawl: ${
            logged.length === 1 ?
                '1 check' :
                `${
                    logged
                        .length} checks`} of the server log: Tools, Server Log reads a log for this crawl and updates the bots' address lists.`),
        openai);
    // A decision of the shop's that names OpenAI waits for the user alone.
    assert.match(
        openai,
        /Not run on this crawl: 1 check waiting for your written decision: write it in the Crawl menu's Written Decisions, then run the checks again\./);
    assert.doesNotMatch(openai, /Re-crawl/);
    await page.waitForSelector('#csheet [data-svc="dataforseo"] .cn-wait');
    const dataforseo = await said('dataforseo');
    const paid = left.filter(([, needs]) => /this crawl holds no dataforseo data/.test(needs));
    assert.ok(
        dataforseo.includes(`Not run on this crawl: ${
            paid.length} checks. DataForSEO is read only when asked: Read DataForSEO… in a category's Not Run on This Crawl box reads it for this crawl, and Use DataForSEO in This Crawl in New Crawl for a new one.`),
        dataforseo);
    assert.ok(
        dataforseo.includes(
            'Not run on this crawl: 1 check of the Listings Check: Local SEO, Listings Check runs it.'),
        dataforseo);
    assert.doesNotMatch(dataforseo, /Re-crawl/);
    for (const k of ['bing', 'openai', 'dataforseo'])
      await shootSizes(page, `kept-connections-${k}`, SIZES, `#csheet [data-svc="${k}"]`);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    cards.host.close();
  }
});
