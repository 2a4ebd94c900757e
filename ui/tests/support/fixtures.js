// Reads a bridge fixture and checks its shape before the stand-in uses it,
// so a mistyped command name or a malformed job fails here with a sentence
// instead of as a puzzling page test.
//
// A fixture is JSON: {"answers": {command: answer}, "jobs": {kind: job}}.
// An answer is the command's JSON value (sent as its text) or a text, or
// {"$by": argument, "$of": {value: answer}} to answer by one argument. A job
// names a file of recorded output ("output"), how many of its lines arrive
// before run_job answers ("early"), and how it ends ("ok", "error"). As the
// shell does, a recorded line that begins "RESULT " is kept as the job's
// result and not sent as a line.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const COMMANDS = [
  'sites',
  'site_data',
  'crawl_data',
  'page_data',
  'variants',
  'siteinfo',
  'subdomains',
  'icon',
  'chrome',
  'update_check',
  'tools',
  'ranges',
  'dashboards',
  'projects',
  'tracker',
  'connections',
  'store',
  'source_search',
  'import_preview',
  'export_crawl',
  'ask',
  'selftest_sleep',
  'signal_job',
  'quit_now',
  'quit_cancel',
  'quit_close_now',
  'stay_in_menubar',
  'keep_dock',
  'menubar',
  'pet_window',
  'pet_fit',
  'pet_show_main',
  'selftest_mode',
  'selftest_note',
  'selftest_snapshot',
  'selftest_report',
];
const JOB_KINDS = [
  'logs',
  'send',
  'sync',
  'link',
  'crawl',
  'share',
  'resume',
  'import',
  'refetch',
  'sfcrawl',
  'publish',
  'botview',
  'prompts',
  'recheck',
  'install',
  'aireview',
  'backlinks',
];

function fail(file, what) {
  throw new Error(`The bridge fixture ${path.basename(file)} is not valid: ${what}.`);
}

function readJob(file, kind, job) {
  if (!job || typeof job !== 'object') fail(file, `job "${kind}" is not an object`);
  if (typeof job.output !== 'string') fail(file, `job "${kind}" names no output file`);
  const text = fs.readFileSync(path.join(path.dirname(file), job.output), 'utf8');
  const lines = [];
  let result = null;
  for (const line of text.replace(/\n$/, '').split('\n')) {
    if (line.startsWith('RESULT ')) {
      try {
        result = JSON.parse(line.slice(7));
      } catch (e) {
        // The shell skips a RESULT line that is not JSON.
      }
    } else
      lines.push(line);
  }
  const early = job.early === undefined ? 0 : job.early;
  if (!Number.isInteger(early) || early < 0 || early > lines.length)
    fail(
        file,
        `job "${kind}" has an "early" count that is not between 0 and its ${lines.length} lines`);
  if (typeof job.ok !== 'boolean') fail(file, `job "${kind}" does not say whether it ends ok`);
  if (!job.ok && typeof job.error !== 'string')
    fail(file, `job "${kind}" fails without an error text`);
  return {lines, early, result, ok: job.ok, error: job.error || null};
}

function loadFixture(file) {
  let fx;
  try {
    fx = JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    fail(file, e.message);
  }
  const answers = fx.answers || {};
  for (const [command, answer] of Object.entries(answers)) {
    if (!COMMANDS.includes(command)) fail(file, `"${command}" is not a shell command`);
    if (answer && typeof answer === 'object' && '$by' in answer) {
      if (typeof answer.$by !== 'string' || !answer.$of || typeof answer.$of !== 'object')
        fail(file, `the answer of "${command}" by argument needs "$by" and "$of"`);
    }
  }
  const jobs = {};
  for (const [kind, job] of Object.entries(fx.jobs || {})) {
    if (!JOB_KINDS.includes(kind)) fail(file, `"${kind}" is not a job kind`);
    jobs[kind] = readJob(file, kind, job);
  }
  return {answers, jobs, dialogAnswer: fx.dialogAnswer};
}

// The wizard's reading of a site ("siteinfo") that answers 200 at site,
// with no platform, no sitemap and English text unless overrides say else.
function siteInfo(site, overrides) {
  return Object.assign(
      {
        pick: site,
        variants: [{url: site, status: 200, location: null, ms: 3, error: null}],
        answers_200: [site],
        error: null,
        home: {url: site, status: 200, error: ''},
        platform: '',
        platforms: [],
        javascript: 'no',
        words: 412,
        protection: null,
        languages: ['en'],
        links_elsewhere: null,
        robots: {url: `${site}robots.txt`, status: 200, error: ''},
        sitemaps: [],
        sitemap_urls: 0,
        sitemap_capped: false,
        sitemap_files: [],
        sitemaps_declared: 0,
        sitemap_more: 0,
      },
      overrides);
}

module.exports = {
  loadFixture,
  siteInfo,
  COMMANDS,
  JOB_KINDS
};
