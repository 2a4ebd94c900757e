// The wizard's check tally, drawing nothing (`ZeltoWizardTally`): which
// needs this crawl meets, the presets of turned-off categories, the rows of
// checks that will not run and why, the check lists behind them, and the
// words of sizes and paid-data prices. Reads the check library maps
// (`ZELTO_NEEDS`, `ZELTO_LIBRARY`) through `ZeltoNeeds`.
(function() {
'use strict';

const PRESETS = [
  ['all', 'All Checks'],
  ['tech', 'Technical SEO'],
  ['content', 'Content'],
  ['ai', 'AI Search'],
];
const TECH_OFF = [
  'Content', 'Images', 'Accessibility', 'AI Search', 'Search Traffic', 'Log Files',
  'Visitor Behavior'
];
// Kept for the categories named; every other category is turned off.
const KEEP = {
  content: ['Content', 'Images'],
  ai: ['AI Search'],
};
const KEYED = ['bing', 'dataforseo', 'entities', 'indexnow'];
const DFS_CAPS = [0.5, 1, 2, 5, 10];
// The cap's line when the estimate is above it: one sentence for each cap
// that covers it, and one for none.
const OVER_CAP = {
  0.5:
      'The estimate is above this cap: the last calls (AI prompts first) are not made. $0.50 covers it.',
  1: 'The estimate is above this cap: the last calls (AI prompts first) are not made. $1 covers it.',
  2: 'The estimate is above this cap: the last calls (AI prompts first) are not made. $2 covers it.',
  5: 'The estimate is above this cap: the last calls (AI prompts first) are not made. $5 covers it.',
  10: 'The estimate is above this cap: the last calls (AI prompts first) are not made. $10 covers it.',
  none: 'The estimate is above this cap: the last calls (AI prompts first) are not made.',
};
const GB = 1e9;

function needs() { return window.ZeltoNeeds; }
function categories() { return needs().CATEGORIES.map(([key]) => key); }

function presetOff(key) {
  if (key === 'tech') return TECH_OFF.slice();
  if (KEEP[key]) return categories().filter((c) => !KEEP[key].includes(c));
  return [];
}

// The preset whose turned-off list is exactly the given set, else ''.
function presetOf(off) {
  const have = [...(off || [])].sort().join('\n');
  const hit = PRESETS.find(([key]) => presetOff(key).sort().join('\n') === have);
  return hit ? hit[0] : '';
}

// What this crawl turns on, after Full Audit's forcing and what the
// computer has. `env`: {chrome, node, model, toolsKnown} (each false only
// when known to be missing).
function switches(s, env) {
  const full = s.kind === 'site' && s.level === 'full';
  const model = !!env.model;
  return {
    full,
    render: !!s.chrome || full || s.reader === 'render',
    chrome: env.chrome !== false,
    node: env.node !== false,
    model,
    lighthouse: !!s.lighthouse || full,
    external: !!s.external || full,
    ai: !!s.aiReview && (!env.toolsKnown || model),
  };
}

// The need test of this crawl: need key → met. `env` adds to the switches'
// {site facts}: googleMet, clarityMet (a Clarity project saved for the
// site), keys {service: set}, hasDone (an earlier finished crawl of the
// site).
function needTest(s, env) {
  const sw = switches(s, env);
  const spider = s.kind === 'site';
  const complete = spider && s.scope === 'all' && !(Number(s.max) > 0);
  const keys = env.keys || {};
  const table = {
    render: () => sw.render && sw.chrome,
    lighthouse: () => sw.lighthouse && sw.chrome && sw.node,
    external: () => sw.external,
    probes: () => true,
    full: () => complete,
    stopped: () => complete,
    sitemaps: () => spider && !!s.info && Number(s.info.sitemap_urls) > 0,
    ai: () => !!s.aiReview && sw.model,
    compare: () => !!env.hasDone,
    offhost: () => true,
    google: () => !!env.googleMet,
    clarity: () => !!env.clarityMet,
    log: () => !!s.log,
  };
  for (const k of KEYED) table[k] = () => !!keys[k];
  return (need) => (table[need] ? table[need]() : false);
}

// The need's reason as a title: "Requires …".
function reasonOf(need) { return needs().why(need, true); }

// One row per need with checks waiting ("stopped" counted under "full"),
// most first.
function waiting(tally) {
  const counts = {};
  for (const [need, n] of Object.entries((tally && tally.wait) || {})) {
    const key = need === 'stopped' ? 'full' : need;
    counts[key] = (counts[key] || 0) + n;
  }
  return Object.entries(counts)
      .map(([need, count]) => ({need, count}))
      .sort((a, b) => b.count - a.count || a.need.localeCompare(b.need));
}

function notRun(tally) { return waiting(tally).reduce((sum, r) => sum + r.count, 0); }

function titleOf(id) {
  const lib = window.ZELTO_LIBRARY || {};
  return (Array.isArray(lib[id]) && lib[id][0]) || id;
}

// The checks behind a row ("off", or a need), grouped by category label,
// the largest group first, each group by title.
function checksOf(which, off, test) {
  const offSet = new Set(off || []);
  const labels = Object.fromEntries(needs().CATEGORIES);
  const pick = ([, [, need, category]]) => {
    if (which === 'off') return offSet.has(category);
    if (offSet.has(category) || need === 'crawl' || test(need)) return false;
    return need === which || (which === 'full' && need === 'stopped');
  };
  const groups = {};
  for (const entry of needs().counted().filter(pick)) {
    const label = labels[entry[1][2]] || entry[1][2];
    (groups[label] = groups[label] || []).push({id: entry[0], title: titleOf(entry[0])});
  }
  return Object.entries(groups)
      .map(([label,
             checks]) => ({label, checks: checks.sort((a, b) => a.title.localeCompare(b.title))}))
      .sort((a, b) => b.checks.length - a.checks.length || a.label.localeCompare(b.label));
}

// A category tile's figures: {on, run, all, line}.
function tileOf(byCategory, off, key) {
  const c = byCategory[key] || {all: 0, run: 0};
  const on = !new Set(off || []).has(key);
  const run = on ? c.run : 0;
  const K = window.K;
  const line = !on ? 'Turned off' :
      !c.all       ? 'No checks in this version' :
      run < c.all  ? `${K.count(c.all - run, 'check')} not run` :
                     `All ${K.count(c.all, 'check')} run`;
  return {on, run, all: c.all, partial: !on || run < c.all, line};
}

function percent(part, whole, digits) {
  return whole ? `${((100 * part) / whole).toFixed(digits)}%` : '0%';
}

// Bytes in decimal units: gigabytes with one decimal from 1 GB, else whole
// megabytes (at least 1).
function size(bytes) {
  const b = Number(bytes) || 0;
  if (b >= GB) return `${(b / GB).toFixed(1)} GB`;
  return `${Math.max(1, Math.round(b / 1e6))} MB`;
}

function money(value) { return `$${Number(value).toFixed(2)}`; }
function capLabel(value) { return Number.isInteger(value) ? `$${value}` : money(value); }

function dfsCost(cost) {
  if (cost === undefined || cost === null || cost === '') return '';
  return Number(cost) < 0.005 ? 'under $0.01' : money(cost);
}

function dfsUnit(unit) {
  return unit === undefined || unit === null || unit === '' ? 'no price yet' :
                                                              `$${Number(unit).toFixed(4)}`;
}

// The cap's line: over the estimate, the smallest cap that covers it.
function capLine(estimate, cap) {
  const e = estimate || {};
  const cost = Number(e.rounded !== undefined && e.rounded !== null ? e.rounded : e.total) || 0;
  if (cost > cap) {
    const cover = DFS_CAPS.find((c) => c >= cost);
    return OVER_CAP[cover === undefined ? 'none' : cover];
  }
  return 'Zelto stops asking DataForSEO once this crawl has spent this much.';
}

// The estimate's words for the Review.
function dfsReview(said) {
  return String(said || '')
      .replace(/^up to/, 'Up to')
      .replace(/^no/, 'No')
      .replace(';', ' on your own DataForSEO account;');
}

window.ZeltoWizardTally = {
  PRESETS,
  DFS_CAPS,
  presetOff,
  presetOf,
  switches,
  needTest,
  reasonOf,
  waiting,
  notRun,
  checksOf,
  tileOf,
  percent,
  size,
  capLabel,
  dfsCost,
  dfsUnit,
  capLine,
  dfsReview,
};
})();
