// The demo crawl in Debian's Chromium over the real engine host, the
// window in German and in French: the ticket pane's closing note writes
// the crawl's date the language's way (the ticket file writes it in
// English), and a job's end counts one URL and one second in the singular,
// each sentence whole in the window's language.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM, WAIT_MS, launchFresh} = require('./support/browser');
const {startServer} = require('./support/server');
const {missing, serveFolder} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, ROOT} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const ENGLISH_MONTH =
    /\b(January|February|March|April|May|June|July|August|September|October|November|December)\b/;
// [language, the closing note with the crawl's day, a re-fetch's end of one URL
// (its seconds counted as the number says) and its title].
const LANGS = [
  [
    'de',
    /Automatisierte Analyse von Zelto SEO Platform, Crawl vom \d{1,2}\. [A-ZÄÖÜ][a-zäöü]+ \d{4}\./,
    (s) => new RegExp(`^1 URL in ${s} Sekunden? erneut abgerufen`), /^URL von \S+ erneut abgerufen$/
  ],
  [
    'fr', /Analyse automatisée par Zelto SEO Platform, crawl du \d{1,2}(?:er)? [a-zéû]+ \d{4}\./,
    (s) => new RegExp(`^1 URL récupérée à nouveau en ${s} secondes?`),
    /^URL récupérée à nouveau sur \S+$/
  ],
];
const SIZES = [['wide', {width: 1440, height: 1000}], ['960', {width: 960, height: 1000}]];

let host;
let pageServer;
let context;
let shell;
let served;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  pageServer = await startServer();
  context = await launchFresh('zelto-ticket-words-');
});

test.after(async () => {
  if (shell) shell.stopAll();
  if (served) served.child.kill('SIGTERM');
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (host) host.close();
});

async function openDemo() {
  shell = shell || new EngineShell(BRIDGE, host.env);
  const page = await context.newPage();
  await page.setViewportSize(SIZES[0][1]);
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((run) => window.loadCrawl(run), host.runs[0]);
  await page.waitForFunction(() => window.App.data);
  return {page, problems};
}

async function chooseLanguage(page, code) {
  await page.evaluate((c) => window.ZeltoLang.set(c), code);
  await page.waitForFunction((c) => document.documentElement.lang === c, code);
  await settled(page);
}

test('the ticket pane writes the crawl\'s date in German and French', {skip}, async () => {
  const {page, problems} = await openDemo();
  await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
  await page.waitForSelector('#grid tbody tr');
  await page.click('#grid tbody tr td:nth-child(2)');
  await page.waitForSelector('#dview .tknote');
  const seen = {};
  for (const [code, note] of LANGS) {
    await chooseLanguage(page, code);
    const text = await page.textContent('#dview .tknote');
    seen[code] = {note: note.test(text), english: ENGLISH_MONTH.test(text), text};
    if (process.env.ZELTO_UI_SHOTS) {
      await shootSizes(page, `ticket-date-${code}`, SIZES);
      await shootSizes(page, `ticket-date-note-${code}`, SIZES, '#dview .tknote');
    }
  }
  for (const [code] of LANGS)
    assert.deepEqual([seen[code].note, seen[code].english], [true, false], seen[code].text);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a re-fetch of one URL ends with one URL in German and French', {skip}, async () => {
  const {page, problems} = await openDemo();
  const url = await page.evaluate(() => window.App.data.pages[0].url);
  // The demo site again at the address the crawl fetched it from.
  served = await serveFolder(
      path.join(ROOT, 'demo', 'site'), host.dir, 'refetch-port', ['--port', new URL(url).port]);
  const said = {};
  for (const [code, , words, title] of LANGS) {
    await chooseLanguage(page, code);
    await page.evaluate((u) => window.ZeltoApp.refetch('list', [u]), url);
    await page.waitForFunction(
        () => !window.App.busy && window.App.lastJob && window.App.lastJob.kind === 'refetch', null,
        {timeout: WAIT_MS});
    await settled(page);
    const [head, step, seconds] = await page.evaluate(
        () =>
            [document.querySelector('#job .jtitle').textContent,
             document.querySelector('#job .jstep').textContent, window.App.lastJob.seconds]);
    said[code] = {
      words: words(seconds).test(step) && title.test(head),
      english: /\bURLs\b|seconds?\b/.test(step + head),
      step: `${head} · ${step}`
    };
    if (process.env.ZELTO_UI_SHOTS) await shootSizes(page, `refetch-end-${code}`, SIZES);
    await page.evaluate(() => {
      window.App.lastJob = null;
    });
  }
  for (const [code] of LANGS)
    assert.deepEqual([said[code].words, said[code].english], [true, false], said[code].step);
  assert.deepEqual(problems, []);
  await page.close();
});
