// The link viewer's generated copies (viewer-records-fuzz and
// viewer-records-fuzz-2, which share the work so that each file stays well
// inside its time limit on a busy machine): a real-shaped copy whose
// members, at any depth, are swapped for values of other kinds, missing, or
// empty, from a fixed seed, so every run reads the same ones.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {JSDOM} = require('jsdom');

const COPIES = 1000;
const UI = path.join(__dirname, '..', '..');
const TABS = [
  'all', 'html', 'flags', 'tickets', 'alerts', 'groups', 'plan', 'analysis', 'competitors', 'files'
];

// One crawl of a copy, with every member the tabs read.
const CRAWL = {
  format: 'zelto-mirror-1',
  site: 'https://shop.test/',
  label: 'March crawl',
  source: 'Zelto (desktop)',
  mode: 'crawl',
  fetched_on: 'Monday, March 3, 2025, 9:05 AM CST',
  counts: {flags: 3, pages: 2},
  summary: {flags: 3},
  pages: [
    {
      url: 'https://shop.test/',
      status: 200,
      content_type: 'text/html',
      title: 'Shop',
      size: 5120,
      canonical: 'https://shop.test/',
      robots: 'index',
      inlinks: 4,
      h: 1
    },
    {url: 'https://shop.test/old', status: 404, content_type: 'text/html', title: '', size: 0},
  ],
  checks: [
    {
      check_id: 'CT-001',
      title: 'Pages without a title',
      severity: 'fix',
      state: 'flags',
      pages_judged: 2,
      not_checkable: 0,
      source: 'crawl'
    },
    {check_id: 'IN-004', title: 'Broken pages', severity: 'review', state: 'ok', pages_judged: 2},
  ],
  findings: [
    {check_id: 'CT-001', url: 'https://shop.test/old', evidence: {title: ''}, severity: 'fix'},
  ],
  tickets: [
    {
      key: 'IN-001',
      check_id: 'CT-001',
      summary: 'Pages without a title',
      severity: 'fix',
      state: 'open',
      urls: ['https://shop.test/old'],
      template: 'all',
      description: 'Add one.'
    },
  ],
  alerts: [{check_id: 'IN-004', title: 'New broken pages', text: '1 page', severity: 'review'}],
  templates: [{name: 'Products', pages: 1, flags: 2}],
};
const ENTRY = {
  host: 'shop.test',
  html: 2,
  must_fix: 1,
  review: 0,
  crawls: [{label: 'March crawl'}],
  files: [{name: 'shop - URLs.csv', kind: 'csv', bytes: 2048, blob: 'b1', parts: 1}],
  quoril: {
    plan: {
      items: [{
        title: 'Add titles',
        status: 'doing',
        why: 'Search shows them',
        check: 'CT-001',
        owner: 'Ann',
        note: 'This week',
        done: false
      }]
    },
    analysis: [{title: 'Notes', by: 'Ann', text: '## Titles\n- **Add** them'}],
    competitors: {
      market: 'United States',
      domains: {'rival.test': {shared: 4}},
      gaps: [{keyword: 'shoes', volume: 900, kd: 30, competitors: {'rival.test': 4}}]
    },
  },
};

const MARK = 'zz-mark';
const ODD = [
  null, undefined, 0, -1, 1e300, NaN, '', 'text', `<${MARK}>x</${MARK}>`,
  '<img src=x onerror=alert(1)>', true, false, [], {}, [null], [1, 'a'], {a: null}, {length: 3},
  ['x', {}]
];

// xorshift32: the same copies at every run.
function random() {
  let s = 0x2545f491;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
}

// A deep copy of value with, here and there, a member swapped, dropped or
// emptied.
function mutate(value, next, depth = 0) {
  const r = next();
  if (depth > 0 && r < 0.06) return ODD[Math.floor(next() * ODD.length)];
  if (Array.isArray(value)) {
    const out = value.map((v) => mutate(v, next, depth + 1));
    if (next() < 0.1) out.push(ODD[Math.floor(next() * ODD.length)]);
    return out;
  }
  if (value && typeof value === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(value)) {
      if (next() < 0.04) continue;
      out[k] = mutate(v, next, depth + 1);
    }
    return out;
  }
  return value;
}

function viewer() {
  const html =
      fs.readFileSync(path.join(UI, 'viewer.html'), 'utf8').replace(/<script[^>]*><\/script>/g, '');
  const dom = new JSDOM(html, {runScripts: 'outside-only', url: 'https://share.test/v/abc'});
  dom.window.eval(fs.readFileSync(path.join(UI, 'viewer', 'kit.js'), 'utf8'));
  dom.window.eval(fs.readFileSync(path.join(UI, 'viewer', 'tabs.js'), 'utf8'));
  return dom.window;
}


// Shows the copies numbered `from` to `to` (of COPIES, counted from 0) on
// every tab; the copies before `from` are made, not shown, so each is the
// copy the same number names in every file. Gives the first failures.
function showCopies(from, to) {
  const win = viewer();
  const V = win.ZeltoViewer;
  const next = random();
  const failures = [];
  for (let i = 0; i < to && failures.length < 5; i++) {
    const several = next() < 0.3;
    const payload = several ?
        {site: 'https://shop.test/', crawls: [mutate(CRAWL, next), mutate(CRAWL, next)]} :
        mutate(CRAWL, next);
    const entry = mutate(ENTRY, next);
    if (i < from) continue;
    V.S.entry = entry;
    V.S.host = 'shop.test';
    try {
      V.showProperty(payload);
      for (const tab of TABS) {
        V.S.tab = tab;
        V.draw();
      }
    } catch (e) {
      failures.push(`${e.stack.split('\n').slice(0, 2).join(' ')} from ${JSON.stringify(payload)} ${
                        JSON.stringify(V.S.entry)}`
                        .slice(0, 1500));
    }
    assert.equal(win.document.querySelectorAll(`script, iframe, img, object, ${MARK}`).length, 0);
  }
  return failures;
}

module.exports = {
  COPIES,
  ENTRY,
  mutate,
  random,
  showCopies,
  viewer
};
