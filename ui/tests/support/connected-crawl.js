// A demo crawl with data connected to it the way a user connects it: the
// demo's Search Console export, a Google Analytics landing-page export and
// Microsoft Clarity's page and cited-page exports, each added to the crawl
// by the engine's own import (the data imports of Settings, Connections),
// so the crawl's source rows are what the engine writes and the crawl data
// the page reads is what the engine answers over them.
'use strict';
const fs = require('node:fs');
const {execFileSync} = require('node:child_process');
const path = require('node:path');
const {ROOT} = require('./engine-run');
const {sharedHost} = require('./shared-crawl');
const {writeLists} = require('./bot-lists');

// What each export says of the demo's pages: the figures the tests expect
// the window to show.
const ANALYTICS = [
  ['/', 'Organic Search', 120, 60, 4],
  ['/shop/', 'Organic Search', 45, 9, 1],
  ['/about/', 'Referral', 12, 6, 0],
];
// Clarity's page export: [path, sessions, dead clicks, rage clicks, quick
// backs, scroll depth]. Friction is dead + rage + quick backs per 100
// sessions: 25.0 on "/", 12.0 on "/shop/" (no scroll depth recorded), 80.0
// on "/about/" (too few sessions to be judged).
const CLARITY = [
  ['/', 100, 10, 5, 10, 40],
  ['/shop/', 50, 3, 1, 2, ''],
  ['/about/', 10, 4, 2, 2, 20],
];
const CITED = [['/shop/', 3]];

function csv(rows) { return `${rows.map((r) => r.join(',')).join('\n')}\n`; }

// The export files of the demo served at `origin` (no trailing "/"), in dir.
function writeExports(dir, origin) {
  const files = {
    gsc: path.join(dir, 'search-console-pages.csv'),
    ga4: path.join(dir, 'analytics-landing-pages.csv'),
    clarity: path.join(dir, 'clarity-pages.csv'),
    cited: path.join(dir, 'clarity-cited.csv'),
  };
  const gsc = fs.readFileSync(path.join(ROOT, 'demo', 'search-console-pages.csv'), 'utf8');
  fs.writeFileSync(files.gsc, gsc.replaceAll('{{origin}}', origin));
  fs.writeFileSync(files.ga4, csv([
                     [
                       'Landing page', 'Session default channel group', 'Sessions',
                       'Engaged sessions', 'Key events'
                     ],
                     ...ANALYTICS,
                   ]));
  fs.writeFileSync(
      files.clarity, csv([
        ['Page URL', 'Sessions', 'Dead clicks', 'Rage clicks', 'Quick backs', 'Scroll depth'],
        ...CLARITY.map(([p, ...n]) => [origin + p, ...n]),
      ]));
  fs.writeFileSync(
      files.cited, csv([['Cited page', 'Citations'], ...CITED.map(([p, n]) => [origin + p, n])]));
  return files;
}

// Adds one export to the run through the engine's import.
async function importInto(host, run, file, source) {
  const done = await host.words([
    '-m', 'zelto_dataimport', 'add', path.join(host.env.ZELTO_RUNS, run), file, '--source', source
  ]);
  let said = null;
  try {
    said = JSON.parse(done.out.trim().split('\n').pop());
  } catch (e) {
    said = null;
  }
  if (done.status !== 0 || !said || said.ok === false) {
    throw new Error(
        `The ${source} export was not imported: ${(said && said.error) || done.err || done.out}`);
  }
}

// A copy of the shared demo crawl with every export imported: the demo
// host, its run and the origin the crawl's addresses start with.
async function connectedHost() {
  const host = await sharedHost('demo');
  const run = host.runs[0];
  const db = path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');
  if (!fs.existsSync(db)) throw new Error(`The demo crawl ${run} has no crawl database.`);
  const crawl = await host.answer('crawl_data', {run});
  const origin = new URL(JSON.parse(crawl.text).crawl.start).origin;
  const files = writeExports(host.dir, origin);
  await importInto(host, run, files.gsc, 'gsc');
  await importInto(host, run, files.ga4, 'ga4');
  await importInto(host, run, files.clarity, 'clarity');
  await importInto(host, run, files.cited, 'clarity');
  return {host, run, origin};
}

// The extra exports of the crawl whose figures the window sums: the two
// parameter copies the demo crawls of its wrapping paper page (the bare
// page itself is not crawled) visited and cited in Clarity, AI-referred
// sessions on it in Analytics, and Bing AI Performance citing the shop.
const COPIED = '/shop/teaware/wrapping-paper/';
const COPIED_CLARITY = [COPIED, 40, 2, 1, 1, 30];
const COPIED_CITED = [COPIED, 2];
const AI_SESSIONS = [[COPIED, 'chatgpt.com', 'Referral', 11, 5, 0]];
const BING_AI = [['/shop/', 4, 90]];

// A copy of the shared demo crawl with every export imported, the copies'
// rows and Bing's among them, and its checks run again over them (so the
// Search Console checks flag the orphan and the disallowed URL with
// clicks): {host, run, origin, files}.
async function summedHost() {
  const host = await sharedHost('demo');
  const run = host.runs[0];
  const crawl = await host.answer('crawl_data', {run});
  const origin = new URL(JSON.parse(crawl.text).crawl.start).origin;
  const files = writeExports(host.dir, origin);
  fs.writeFileSync(files.ga4, csv([
                     [
                       'Landing page', 'Session source', 'Session default channel group',
                       'Sessions', 'Engaged sessions', 'Key events'
                     ],
                     ...ANALYTICS.map(([p, channel, ...n]) => [p, 'google', channel, ...n]),
                     ...AI_SESSIONS,
                   ]));
  fs.appendFileSync(files.clarity, csv([[origin + COPIED_CLARITY[0], ...COPIED_CLARITY.slice(1)]]));
  fs.appendFileSync(files.cited, csv([[origin + COPIED_CITED[0], COPIED_CITED[1]]]));
  files.bing = path.join(host.dir, 'bing-ai-pages.csv');
  fs.writeFileSync(
      files.bing, csv([
        ['Page', 'Citations', 'AI Impressions'], ...BING_AI.map(([p, ...n]) => [origin + p, ...n])
      ]));
  for (const source of ['gsc', 'ga4', 'clarity'])
    await importInto(host, run, files[source], source);
  await importInto(host, run, files.cited, 'clarity');
  await importInto(host, run, files.bing, 'bing');
  const again = await host.job('recheck', [run]);
  if (!again.ok) throw new Error(`The checks did not run again: ${again.error}`);
  return {host, run, origin, files};
}

// A copy of the shared demo crawl with only the Analytics export imported:
// {host, run, origin}.
async function analyticsOnlyHost() {
  const host = await sharedHost('demo');
  const run = host.runs[0];
  const crawl = await host.answer('crawl_data', {run});
  const origin = new URL(JSON.parse(crawl.text).crawl.start).origin;
  const files = writeExports(host.dir, origin);
  await importInto(host, run, files.ga4, 'ga4');
  return {host, run, origin};
}

// The clicks of the demo's Search Console export: path -> clicks.
function exportedClicks() {
  const text = fs.readFileSync(path.join(ROOT, 'demo', 'search-console-pages.csv'), 'utf8');
  const out = new Map();
  for (const line of text.trim().split('\n').slice(1)) {
    const cells = line.split(',');
    out.set(cells[0].replace('{{origin}}', ''), Number(cells[1]));
  }
  return out;
}

// The demo's access log, as its web server writes it in the combined
// format: Googlebot (on Google's list) asks for "/" three times from 2 to 9
// January 2027, once refused with a 403; Bingbot asks for "/shop/"; an
// address no list holds calls itself Googlebot, which verifies nothing.
const GOOGLEBOT = 'Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)';
const BINGBOT = 'Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)';
const SERVER_LOG = [
  ['66.249.66.1', '02/Jan/2027:12:00:00', '/', 200, GOOGLEBOT],
  ['66.249.66.1', '05/Jan/2027:12:00:00', '/', 403, GOOGLEBOT],
  ['157.55.39.10', '06/Jan/2027:12:00:00', '/shop/', 200, BINGBOT],
  ['203.0.113.9', '07/Jan/2027:12:00:00', '/', 200, GOOGLEBOT],
  ['66.249.66.1', '09/Jan/2027:12:00:00', '/', 200, GOOGLEBOT],
];

// Reads the demo's access log against the run with the engine's logs job,
// as Tools, Server Log does, the bots' address lists stored in the host's
// folder (the product downloads them; none ship): the run's logs.json is
// then the engine's own analysis. Gives the URL the log's Googlebot asked
// for and the job's result.
async function readServerLog(host, run, origin) {
  host.env.ZELTO_RANGES_DIR = path.join(host.dir, 'lists');
  writeLists(host.env.ZELTO_RANGES_DIR);
  const file = path.join(host.dir, 'access.log');
  fs.writeFileSync(
      file,
      SERVER_LOG
          .map(
              ([ip, when, target, status, agent]) => `${ip} - - [${when} +0000] "GET ${
                  target} HTTP/1.1" ${status} 2048 "-" "${agent}"\n`)
          .join(''));
  const done = await host.job('logs', [run, file]);
  if (!done.ok) throw new Error(`The server log was not read: ${done.error}`);
  if (done.result && done.result.note)
    throw new Error(`The server log analysis says: ${done.result.note}`);
  return {url: `${origin}/`, result: done.result};
}

// Stores rows of a source as its pull stores them (for what no export
// holds, such as Search Console's URL Inspection): [key, data] pairs.
function storeRows(host, run, source, kind, rows) {
  const db = path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const quote = (t) => `'${String(t).replaceAll("'", "''")}'`;
  const values = rows.map(
      ([key, data]) =>
          `(${quote(source)}, ${quote(kind)}, ${quote(key)}, ${quote(JSON.stringify(data))})`);
  execFileSync('sqlite3', [
    db,
    'CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT); ' +
        `INSERT INTO source_rows(source, kind, key, data) VALUES ${values.join(', ')};`
  ]);
}

// Sorts the grid by the numeric column `key`, most first, as a user does:
// its header is clicked until it says it sorts the rows descending.
async function sortGridBy(page, key) {
  const header = `#grid th[data-k="${key}"]`;
  const descending = () =>
      page.$eval(header, (th) => th.getAttribute('aria-sort') === 'descending');
  for (let i = 0; i < 3 && !(await descending()); i++) {
    await page.click(header);
    await page.waitForSelector(`${header}[aria-sort]`);
  }
  if (!(await descending())) throw new Error(`The grid did not sort by ${key}, most first.`);
}

module.exports = {
  writeExports,
  importInto,
  connectedHost,
  summedHost,
  analyticsOnlyHost,
  exportedClicks,
  COPIED,
  COPIED_CLARITY,
  COPIED_CITED,
  AI_SESSIONS,
  BING_AI,
  storeRows,
  readServerLog,
  sortGridBy,
  ANALYTICS,
  CLARITY,
  CITED
};
