// The Crawl section of Settings' page tests share this: the demo fixture
// with the slots and tools answers the section reads, the settings file the
// engine host writes, a small site to crawl, and the steps each test takes
// in the section. Each file runs in its own process and inside its own time
// limit.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const http = require('node:http');
const {spawnSync} = require('node:child_process');
const {CHROMIUM} = require('./browser');
const {loadFixture} = require('./fixtures');
const {BRIDGE, openRouted} = require('./crawlsettings-engine');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');
const SITE = '127.0.0.1_8000';
// The crawl settings keep the property under its address.
const ADDRESS = '127.0.0.1:8000';

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;

function settingsFile(env) {
  return JSON.parse(fs.readFileSync(path.join(env.ZELTO_DATA, 'crawl-settings.json'), 'utf8'));
}

const SLOTS = {
  at_once: 2,
  running: [{run: 'other', mem_mb: 300}],
  free_mb: 1400,
  reserve_mb: 200,
  total_mb: 16000,
  need: {off: 900, on: 1600, measured: {off: 0, on: 0}},
};

function fixture() {
  const fx = loadFixture(DEMO);
  const of = fx.answers.store.$of;
  of.location = {runs: '/home/ann/.local/share/zelto/runs', say: ''};
  of.slots = SLOTS;
  fx.answers.tools = {
    $error: 'Not available yet: the command-line tools comes with the tools installer.'
  };
  fx.answers.sites = fx.answers.sites.concat([{host: 'www.example.com', crawls: []}]);
  return fx;
}

async function openCrawl(page, host, mode) {
  await page.evaluate(([h, m]) => {
    window.ZeltoSettings.setMode(m || 'simple');
    window.ZeltoSettings.open({section: 'Crawl', host: h || null});
  }, [host, mode]);
  await page.waitForSelector('#c-speed');
}

async function change(page, selector, value) {
  await page.evaluate(([sel, v]) => {
    const el = document.querySelector(sel);
    el.value = v;
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
  }, [selector, value]);
}

const toast = (page) => page.evaluate(() => document.querySelector('#toast .ktoast-t').textContent);

async function toastSays(page, text) {
  await page.waitForFunction((t) => {
    const el = document.querySelector('#toast .ktoast-t');
    return !!el && el.textContent === t;
  }, text);
}

// A small site on 127.0.0.1: the start page links /a and /b.
function startSite() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(req.url === '/' ? '<a href="/a">a</a> <a href="/b">b</a>' : `<p>${req.url}</p>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The options a crawl stored with its run.
function storedOptions(env, run) {
  const db = path.join(env.ZELTO_RUNS, run, 'crawl.sqlite');
  const read = spawnSync(
      '/usr/bin/python3',
      [
        '-c',
        'import sqlite3,sys;print(sqlite3.connect(sys.argv[1]).execute("SELECT value FROM settings WHERE key=\'crawl_options\'").fetchone()[0])',
        db,
      ],
      {encoding: 'utf8'});
  assert.equal(read.status, 0, read.stderr);
  return JSON.parse(read.stdout);
}

// A page over the browser with the section's fixture, "crawlsettings"
// answered by the engine host with `env`.
function ready(browser, env, storage) { return openRouted(browser, fixture(), env, storage); }

module.exports = {
  SITE,
  ADDRESS,
  skip,
  settingsFile,
  ready,
  openCrawl,
  change,
  toast,
  toastSays,
  startSite,
  storedOptions
};
