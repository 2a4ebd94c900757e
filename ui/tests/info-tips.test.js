// The tips behind the "i" marks: every key the page's scripts draw a mark
// for has a tip, the tip files add to one table without clashing, and the
// numbers a tip states are the ones the checks, the page's tones and the
// engine host apply.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {ROOT, BRIDGE, engineFolders} = require('./support/engine-run');
const {KIT, loadWindow, UI} = require('./support/window');
const {pageFiles} = require('../dev/page-files');

const FAMILIES = path.join(ROOT, 'engine', 'folders', 'check_library', 'catalogue', 'families');
const TIP_FILES = pageFiles('.js').filter((f) => /^tips\/info-tips-.*\.js$/.test(f));

// Where the scripts name a tip key: [file test, pattern, key of a match].
// A key built from a prefix is written out through its builder.
const cs = (k) => (k === 'positions' ? 'linkpos' : `cs${k[0].toUpperCase()}${k.slice(1)}`);
const MARK_SITES = [
  [/./, /\binfo\(\s*'(\w+)'/g, (m) => [m[1]]],
  [/./, /\binfo:\s*([^,}\n]*)/g, (m) => [...m[1].matchAll(/'(\w+)'/g)].map((q) => q[1])],
  [/^crawl\/resumeopts\.js$/, /\bfield\(\s*'[^']*',\s*'(\w+)'/g, (m) => [m[1]]],
  [/^settings\/settings-crawl(-rows)?\.js$/, /\['[^']*',\s*'(set\w+)'\]/g, (m) => [m[1]]],
  [/^settings\/settings-crawl(-rows)?\.js$/, /tipNote\('(\w+)'\)/g, (m) => [cs(m[1])]],
  // Limits and switches whose rows take their tip from a list of keys.
  [
    /^settings\/settings-crawl(-rows)?\.js$/, /^const (?:RARE_)?LIMITS = \[([\s\S]*?)\];/gm,
    (m) => [...m[1].matchAll(/\['(\w+)'/g)].map((q) => cs(q[1]))
  ],
  [
    /^settings\/settings-crawl(-rows)?\.js$/, /for \(const key of \[([^\]]*)\]\)/g,
    (m) => [...m[1].matchAll(/'(\w+)'/g)].map((q) => cs(q[1]))
  ],
];

function pageScripts() { return pageFiles('.js').filter((f) => !f.startsWith('tips/')); }

// Every tip key the scripts name, with the first script naming it.
function usedKeys() {
  const keys = new Map();
  for (const file of pageScripts()) {
    const src = fs.readFileSync(path.join(UI, file), 'utf8');
    for (const [where, pattern, keysOf] of MARK_SITES) {
      if (!where.test(file)) continue;
      for (const m of src.matchAll(pattern))
        for (const key of keysOf(m))
          if (key !== 'null' && !keys.has(key)) keys.set(key, file);
    }
  }
  return keys;
}

const DOC = {
  readyState: 'loading',
  addEventListener() {}
};

function table(files) {
  return loadWindow(['tips/info.js'].concat(files), {document: DOC}).ZeltoInfo;
}

test('every tip key the page draws a mark for has a tip', () => {
  const tips = table(TIP_FILES);
  const used = usedKeys();
  assert.ok(used.size > 40, `only ${used.size} keys found: the scan lost its patterns`);
  for (const key of ['pgMemory', 'colOrgName', 'csSpeed', 'setMemOn', 'csMaxQuery', 'csLower'])
    assert.ok(used.has(key), `the scan no longer finds ${key}`);
  const missing = [...used].filter(([key]) => !tips[key]).map(([key, file]) => `${key} (${file})`);
  assert.deepEqual(missing, []);
});

test('each tip is a title and one paragraph, and no file replaces another\'s tip', () => {
  const base = Object.keys(table([]));
  const seen = new Map(base.map((k) => [k, 'tips/info.js']));
  for (const file of TIP_FILES) {
    const own = loadWindow([file], {ZeltoInfo: {}}).ZeltoInfo;
    assert.ok(Object.keys(own).length > 0, `${file} adds nothing`);
    for (const [key, tip] of Object.entries(own)) {
      assert.ok(!seen.has(key), `${key} of ${file} is also in ${seen.get(key)}`);
      seen.set(key, file);
      assert.ok(Array.isArray(tip) && tip.length === 2, `${key} is not [title, text]`);
      const [title, text] = tip;
      assert.ok(title.trim() && !/\.$/.test(title), `${key}: title "${title}"`);
      assert.match(text, /^[A-Z0-9"'].*[.:)]$/s, `${key}: text is not a sentence`);
      assert.ok(!text.includes('\n'), `${key}: text is more than one paragraph`);
    }
  }
});

// ---- The numbers a tip states --------------------------------------------------

function catalogueTitles() {
  const titles = new Map();
  for (const f of fs.readdirSync(FAMILIES).filter((n) => n.endsWith('.json')))
    for (const c of JSON.parse(fs.readFileSync(path.join(FAMILIES, f), 'utf8')).checks)
      titles.set(c.id, c.title);
  return titles;
}

// The numbers a text holds, as values ("1,800" is 1800).
function numbersIn(text) {
  return [...text.matchAll(/\d[\d,]*(?:\.\d+)?/g)].map((m) => Number(m[0].replace(/,/g, '')));
}

function firstOver(fn, from, to) {
  for (let v = from; v <= to; v++)
    if (fn(v)) return v;
  return null;
}

// Tip key, check IDs whose titles state the tip's limits, and the tip also
// names each such check by its title.
const CHECK_LIMITS = [
  ['col_title_len', ['ON-037', 'ON-038']],
  ['col_description_len', ['ON-019', 'ON-020']],
  ['col_h1_len', ['ON-001']],
  ['col_im_alt', ['ON-013']],
  ['col_im_size', ['PE-065']],
];

test('limits named after a check are the limits in the check\'s own title', () => {
  const tips = table(TIP_FILES);
  const titles = catalogueTitles();
  for (const [key, ids] of CHECK_LIMITS) {
    const text = tips[key][1];
    for (const id of ids) {
      const title = titles.get(id);
      assert.ok(title, `${id} is no longer in the catalogue`);
      for (const n of numbersIn(title).filter((v) => v >= 10))
        assert.ok(numbersIn(text).includes(n), `${key} does not state ${n} of "${title}"`);
    }
  }
});

test('length and time tones in the tips are the ones the grid draws', () => {
  const w = loadWindow([...KIT, 'crawl/codes.js'], {dom: true});
  const C = w.ZeltoCodes;
  const tips = table(TIP_FILES);
  const warned = (kind) => (n) => C.len(kind, n).classList.contains('warn');
  const lengths = [
    ['col_title_len', 'title'], ['dbTitleLen', 'title'], ['col_description_len', 'description'],
    ['dbDescLen', 'description'], ['col_h1_len', 'h1'], ['dbH1', 'h1']
  ];
  for (const [key, kind] of lengths) {
    const low = firstOver((n) => !warned(kind)(n), 0, 1000);
    const high = firstOver((n) => warned(kind)(n), low, 1000) - 1;
    const said = numbersIn(tips[key][1]);
    if (low > 1) assert.ok(said.includes(low), `${key} does not state ${low}`);
    assert.ok(said.includes(high), `${key} does not state ${high}`);
  }
  const warnFrom = firstOver((n) => C.msTone(n) !== 'ok', 0, 10000) - 1;
  const badFrom = firstOver((n) => C.msTone(n) === 'bad', 0, 10000) - 1;
  for (const key of ['col_ms', 'lvSpeed']) {
    const said = numbersIn(tips[key][1]);
    assert.ok(said.includes(warnFrom) && said.includes(badFrom), `${key}: ${warnFrom}, ${badFrom}`);
  }
});

test('speed limits in the tips are the ones New Crawl applies', () => {
  const w = loadWindow(['wizard/wizard-rules.js'], {document: DOC});
  const R = w.ZeltoWizardRules;
  const tips = table(TIP_FILES);
  const speed = numbersIn(tips.csSpeed[1]);
  assert.equal(speed[0], R.freshState().speed, 'the default speed comes first');
  assert.ok(speed.includes(R.SAFE_MAX) && speed.includes(R.OWN_MAX), 'csSpeed');
});

test('the URL Breakdown\'s tips name the buckets the box draws', () => {
  const {NAME} = loadWindow(['crawl/acct.js'], {document: DOC}).ZeltoAcct;
  const tips = table(TIP_FILES);
  const text = tips.lvAcct[1].toLowerCase();
  for (const [bucket, name] of Object.entries(NAME)) {
    assert.ok(text.includes(name.toLowerCase()), `lvAcct does not name ${name}`);
    const part = tips[`part_${bucket}`];
    if (part) assert.equal(part[0], name, `part_${bucket}`);
  }
});

const skipBridge = !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the engine first` : false;

// Runs `fn` with the environment of an engine host whose data and runs
// folders are fresh and empty.
function withEngine(fn) {
  const folders = engineFolders('zelto-tips-');
  try {
    fn(folders.env);
  } finally {
    folders.done();
  }
}

test(
    'Crawls at Once and memory tips state what the engine host answers', {skip: skipBridge}, () => {
      withEngine((env) => {
        const out = spawnSync(BRIDGE, ['slots', 'get'], {env, encoding: 'utf8', timeout: 60000});
        assert.equal(out.status, 0, out.stderr);
        const slots = JSON.parse(out.stdout);
        const tips = table(TIP_FILES);
        const said = (key) => numbersIn(tips[key][1]);
        assert.equal(said('setAtOnce')[2], slots.at_once, 'setAtOnce names the default third');
        assert.ok(said('setMemOff').includes(slots.need.off), 'setMemOff');
        assert.ok(said('setMemOn').includes(slots.need.on), 'setMemOn');
        assert.ok(said('pgMemory').includes(slots.need.off), 'pgMemory: rendering off');
        assert.ok(said('pgMemory').includes(slots.need.on), 'pgMemory: rendering on');
        const tooMuch = spawnSync(BRIDGE, ['slots', 'get', 'x'], {env, encoding: 'utf8'});
        assert.notEqual(tooMuch.status, 0);
        const [low, high] =
            (tooMuch.stderr.match(/from (\d+) to (\d+)/) || []).slice(1).map(Number);
        assert.deepEqual(said('setAtOnce').slice(0, 2), [low, high], 'setAtOnce range');
      });
    });

test(
    'New Crawl\'s size tips state the rule the engine host estimates by', {skip: skipBridge},
    () => {
      withEngine((env) => {
        const out = spawnSync(
            BRIDGE, ['estimate', 'get', 'www.example.com'],
            {env, input: '{"sitemap_urls": 40}', encoding: 'utf8'});
        assert.equal(out.status, 0, out.stderr);
        const {pages, basis} = JSON.parse(out.stdout);
        assert.equal(pages, 40, 'without an earlier crawl the sitemaps\' count is the pages');
        const tips = table(TIP_FILES);
        assert.ok(numbersIn(tips.wzUrls[1]).includes(basis.resources_per_page), 'wzUrls');
        assert.ok(numbersIn(tips.wzDisk[1]).includes(basis.bytes_per_url), 'wzDisk');
      });
    });
