#!/usr/bin/env node
// Records the page's stand-in fixtures from the real engine crawling the
// demo site, or checks that the checked-in fixtures still match it.
//
//   node ui/dev/record.js --build BUILD            write tests/fixtures/demo*.{json,txt}
//   node ui/dev/record.js --build BUILD --check    re-crawl and compare (exit 1 on a
//                                                    difference, 77 when the engine says
//                                                    an answer is not available yet)
//
// It serves demo/site with zelto-serve on 127.0.0.1, runs the engine host's
// crawl job in a temporary data folder, asks every answer the page reads,
// and checks each against its JSON Schema in ui/schemas. The demo's random
// port is written as 8000 in the fixtures, so they do not change with it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {engineFolders} = require('../tests/support/engine-run');

const UI = path.resolve(__dirname, '..');
const ROOT = path.resolve(UI, '..');
const FIXTURES = path.join(UI, 'tests', 'fixtures');
const FIXTURE = path.join(FIXTURES, 'demo.json');
const JOB_FILE = 'demo-crawl-job.txt';
const FIXED_PORT = '8000';
const NOT_YET_STATUS = 3;
const SKIP_STATUS = 77;
const EARLY_LINES = 2;

function fail(text) {
  process.stderr.write(`${text}\n`);
  process.exit(1);
}

function args() {
  const out = {check: false, build: null};
  const list = process.argv.slice(2);
  for (let i = 0; i < list.length; i++) {
    if (list[i] === '--check')
      out.check = true;
    else if (list[i] === '--build')
      out.build = list[++i];
    else if (list[i].startsWith('--build='))
      out.build = list[i].slice(8);
    else
      fail(`Unknown option "${list[i]}": use --build BUILD_FOLDER and optionally --check.`);
  }
  if (!out.build)
    fail('Say where the build is: --build BUILD_FOLDER (the folder CMake built into).');
  return out;
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function serveDemo(build, dir) {
  const serve = path.join(build, 'tools', 'zelto-serve');
  if (!fs.existsSync(serve)) fail(`${serve} is missing: build the tree first.`);
  const portFile = path.join(dir, 'port');
  const child = spawn(
      serve,
      ['--root', path.join(ROOT, 'demo', 'site'), '--host', '127.0.0.1', '--port-file', portFile],
      {stdio: 'ignore'});
  // The server ends with this script, however it ends.
  process.on('exit', () => child.kill('SIGTERM'));
  for (let i = 0; i < 200 && !fs.existsSync(portFile); i++) await sleep(25);
  const port = fs.existsSync(portFile) ? fs.readFileSync(portFile, 'utf8').trim() : '';
  if (!port) {
    child.kill();
    fail('zelto-serve did not say which port it serves the demo site on.');
  }
  return {child, port};
}

// One engine request or job to its end: {status, out, err}.
function engine(build, env, words) {
  const bridge = path.join(build, 'engine', 'app', 'bridge');
  const done =
      spawnSync(bridge, words, {env, encoding: 'utf8', maxBuffer: 1 << 28, timeout: 120000});
  if (done.error) fail(`The engine host ${bridge} could not run: ${done.error.message}.`);
  return {status: done.status, out: done.stdout, err: done.stderr.trim()};
}

class NotYet extends Error {}

function answer(build, env, words) {
  const r = engine(build, env, words);
  if (r.status === NOT_YET_STATUS) throw new NotYet(r.err);
  if (r.status !== 0) {
    fail(`The engine failed "${words.join(' ')}" with status ${r.status}: ${
        r.err.split('\n').pop()}`);
  }
  try {
    return JSON.parse(r.out);
  } catch (e) {
    return fail(`The engine's answer to "${words.join(' ')}" is not JSON: ${e.message}.`);
  }
}

// Everything with the demo's port in it, written with the fixed port.
function fixPort(value, port) {
  const text = JSON.stringify(value);
  return JSON.parse(text.split(`127.0.0.1:${port}`)
                        .join(`127.0.0.1:${FIXED_PORT}`)
                        .split(`127.0.0.1_${port}`)
                        .join(`127.0.0.1_${FIXED_PORT}`));
}

async function record(build) {
  const {dir, env, done} = engineFolders('zelto-record-');
  const {child, port} = await serveDemo(build, dir);
  try {
    const start = `http://127.0.0.1:${port}/`;
    const crawl = engine(build, env, ['crawl', start, '--rps=50', '--max=0']);
    if (crawl.status !== 0)
      fail(`The demo crawl failed with status ${crawl.status}: ${crawl.err.split('\n').pop()}`);
    const lines = crawl.out.split('\n').filter((l, i, all) => i < all.length - 1 || l);
    const resultLine = lines.find((l) => l.startsWith('RESULT '));
    const result = resultLine ? JSON.parse(resultLine.slice(7)) : null;
    if (!result || !result.run) fail('The demo crawl printed no RESULT line with its run.');
    const run = result.run;
    const sites = answer(build, env, ['sites']);
    const host = sites[0] && sites[0].host;
    const answers = {sites};
    const notYet = {};
    const asks = {
      site: ['site', host],
      'crawl-data': ['crawl-data', run],
      page: ['page', run, start],
      variants: ['variants', `127.0.0.1:${port}`],
      icon: ['icon', host],
      // Store pairs reach the engine as "<cmd> <action> [arg]".
      issuediff: ['issuediff', 'get', `${run}\t${run}`],
      leftovers: ['leftovers', 'stop'],
      prefs: ['prefs', 'get'],
      imgsample: ['imgsample', 'get', run],
    };
    for (const [name, words] of Object.entries(asks)) {
      try {
        answers[name] = answer(build, env, words);
      } catch (e) {
        if (!(e instanceof NotYet)) throw e;
        notYet[name] = e.message;
      }
    }
    return fixPort({run, host, lines, result, answers, notYet}, port);
  } finally {
    child.kill('SIGTERM');
    done();
  }
}

// ---- Schemas --------------------------------------------------------------

function validator() {
  let Ajv;
  try {
    Ajv = require(path.join(UI, 'node_modules', 'ajv', 'dist', '2020.js'));
  } catch (e) {
    fail('The npm package ajv is not installed in ui/: run scripts/setup first.');
  }
  const ajv = new (Ajv.default || Ajv)({allErrors: true, strict: false});
  const dir = path.join(UI, 'schemas');
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.schema.json'))) {
    ajv.addSchema(JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8')));
  }
  return (name, value) => {
    const check = ajv.getSchema(`zelto:${name}`);
    if (!check) return [`no schema zelto:${name}`];
    return check(value) ? [] : check.errors.map((e) => `${e.instancePath || '/'} ${e.message}`);
  };
}

// The key paths of a value: objects by key, array items merged as "[]".
function keyPaths(value, at, out) {
  const set = out || new Set();
  const here = at || '';
  if (Array.isArray(value)) {
    for (const item of value) keyPaths(item, `${here}[]`, set);
  } else if (value && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) {
      // Maps keyed by URL or check: one key stands for all.
      const key = /^https?:\/\//.test(k) ? '<url>' : /^zelto/.test(k) ? '<pref>' : k;
      set.add(`${here}.${key}`);
      keyPaths(v, `${here}.${key}`, set);
    }
  }
  return set;
}

// Prefixes of the paths that end at an array's items ("[].crawls[]"): the
// arrays that held at least one item.
function itemPrefixes(paths) {
  const out = new Set();
  for (const p of paths) {
    for (let at = p.indexOf('[]'); at >= 0; at = p.indexOf('[]', at + 2))
      out.add(p.slice(0, at + 2));
  }
  return out;
}

// Key paths in one answer and not the other. Keys of array items are only
// compared where both sides hold items there: an empty list in one of them
// says nothing about the keys of its items.
function keyDifference(name, fixture, real) {
  const a = keyPaths(fixture);
  const b = keyPaths(real);
  const both = [itemPrefixes(a), itemPrefixes(b)];
  const comparable = (p) => {
    for (let at = p.indexOf('[]'); at >= 0; at = p.indexOf('[]', at + 2)) {
      const prefix = p.slice(0, at + 2);
      if (!both[0].has(prefix) || !both[1].has(prefix)) return false;
    }
    return true;
  };
  const missing = [...a].filter((k) => !b.has(k) && comparable(k));
  const extra = [...b].filter((k) => !a.has(k) && comparable(k));
  const out = [];
  if (missing.length) out.push(`${name}: the engine no longer sends ${missing.join(', ')}`);
  if (extra.length)
    out.push(`${name}: the engine now sends ${extra.join(', ')}, which the fixture lacks`);
  return out;
}

// ---- Writing and checking the fixtures -------------------------------------

function fixtureOf(rec) {
  const a = rec.answers;
  const byArg = (arg, key, value) =>
      (value === undefined ? undefined : {$by: arg, $of: {[key]: value}});
  const store = {crawldelete: {ok: true}};
  for (const name of ['issuediff', 'leftovers', 'prefs', 'imgsample'])
    if (a[name] !== undefined) store[name] = a[name];
  const answers = {
    sites: a.sites,
    site_data: byArg('host', rec.host, a.site),
    crawl_data: byArg('run', rec.run, a['crawl-data']),
    page_data: byArg('run', rec.run, a.page),
    variants: a.variants,
    icon: a.icon,
    store: {$by: 'cmd', $of: store},
    signal_job: 'null',
    quit_now: 'null',
    quit_cancel: 'null',
    quit_close_now: 'null',
  };
  for (const [k, v] of Object.entries(answers))
    if (v === undefined) delete answers[k];
  return {
    answers,
    jobs: {crawl: {output: JOB_FILE, early: EARLY_LINES, ok: true}},
    recorded: {run: rec.run, host: rec.host, notYet: rec.notYet},
  };
}

// The recorded answers back out of a fixture, by schema name.
function answersOf(fx) {
  const a = fx.answers;
  const one = (entry) => (entry ? Object.values(entry.$of)[0] : undefined);
  const store = (a.store && a.store.$of) || {};
  const out = {
    sites: a.sites,
    site: one(a.site_data),
    'crawl-data': one(a.crawl_data),
    page: one(a.page_data),
    variants: a.variants,
    icon: a.icon,
    issuediff: store.issuediff,
    leftovers: store.leftovers,
    prefs: store.prefs,
    imgsample: store.imgsample,
  };
  for (const [k, v] of Object.entries(out))
    if (v === undefined) delete out[k];
  return out;
}

async function main() {
  const o = args();
  const validate = validator();
  let rec;
  try {
    rec = await record(path.resolve(o.build));
  } catch (e) {
    if (e instanceof NotYet) {
      process.stdout.write(`Skipped: the engine answers ${e.message}\n`);
      process.exit(o.check ? SKIP_STATUS : 1);
    }
    throw e;
  }
  const problems = [];
  for (const [name, value] of Object.entries(rec.answers)) {
    for (const e of validate(name, value)) problems.push(`${name}: ${e}`);
  }
  if (o.check) {
    if (!fs.existsSync(FIXTURE))
      fail(`${FIXTURE} is missing: record it with node ui/dev/record.js --build BUILD.`);
    const fx = JSON.parse(fs.readFileSync(FIXTURE, 'utf8'));
    const stored = answersOf(fx);
    for (const [name, value] of Object.entries(stored)) {
      for (const e of validate(name, value)) problems.push(`the fixture's ${name}: ${e}`);
      if (rec.answers[name] === undefined)
        problems.push(`${name}: the engine now answers ${rec.notYet[name]}`);
      else
        problems.push(...keyDifference(name, value, rec.answers[name]));
    }
    for (const name of Object.keys(rec.answers)) {
      if (stored[name] === undefined)
        problems.push(`${name}: the engine answers it now, and the fixture lacks it`);
    }
    const tags = (lines) =>
        new Set(lines.map((l) => l.split(/[\t ]/)[0]).filter((t) => t.startsWith('@')));
    const storedTags = tags(fs.readFileSync(path.join(FIXTURES, JOB_FILE), 'utf8').split('\n'));
    const realTags = tags(rec.lines);
    for (const t of realTags)
      if (!storedTags.has(t))
        problems.push(`the crawl job now prints ${t} lines, which the fixture lacks`);
    for (const t of storedTags)
      if (!realTags.has(t)) problems.push(`the crawl job no longer prints ${t} lines`);
    if (problems.length) {
      fail(
          `The demo fixtures no longer match the engine (record them again with ` +
          `node ui/dev/record.js --build BUILD):\n- ${problems.join('\n- ')}`);
    }
    process.stdout.write('The demo fixtures match the engine\'s answers.\n');
    return;
  }
  if (problems.length)
    fail(`The engine's answers do not match their schemas:\n- ${problems.join('\n- ')}`);
  fs.writeFileSync(path.join(FIXTURES, JOB_FILE), rec.lines.join('\n') + '\n');
  fs.writeFileSync(FIXTURE, JSON.stringify(fixtureOf(rec), null, 1) + '\n');
  const later = Object.entries(rec.notYet).map(([k, v]) => `${k} (${v})`);
  process.stdout.write(
      `Recorded ${rec.lines.length} job lines and ${Object.keys(rec.answers).length} answers.` +
      (later.length ? ` Not available yet: ${later.join('; ')}` : '') + '\n');
}

if (require.main === module) {
  main().catch((e) => fail(e.stack || String(e)));
} else {
  module.exports = {keyPaths, keyDifference, answersOf, validator, record};
}
