// needs.js: what a check needs to run. Classifies the needs text of a check
// that did not run into a kind (a connection, a setting, AI on this
// computer, a complete crawl, your own files), words the reason, and counts
// the checks of the needs map (`ZELTO_NEEDS`, written from the catalogue) by
// need, family and category. Pure: reads globals, keeps nothing, never calls
// the engine; every count reads the map afresh and is 0 without it.
(function() {
'use strict';

// [kind, pattern, label, family], matched in this order: the first wins.
// A text that is exactly a kind's name is that kind (the catalogue's own
// needs are kind names). The connected-data checks name their source by its
// word: "this crawl holds no gsc data".
const KINDS_TABLE = [
  // An imported report read without a column the check needs: a new export
  // with it, never a connection, lets the check run.
  ['column', /imported file has no /i, 'Needs a column your imported file lacks', 'yours'],
  ['google', /search console|google analytics|ga4|\bgsc data\b/i, 'Needs Google', 'connect'],
  // Bing's AI Performance comes only as a downloaded export, never through
  // the connection: connecting Bing again would not let these checks run.
  ['bingai', /ai performance/i, "Needs Bing's AI Performance export", 'yours'],
  ['bing', /bing webmaster|\bbing data\b/i, 'Needs Bing', 'connect'],
  ['clarity', /microsoft clarity|\bclarity data\b/i, 'Needs Microsoft Clarity', 'connect'],
  ['dataforseo', /dataforseo/i, 'Needs DataForSEO', 'connect'],
  ['entities', /natural language/i, 'Needs a Google Cloud key', 'connect'],
  ['indexnow', /indexnow key/i, 'Needs your IndexNow key', 'connect'],
  ['ai', /ollama|ai reader|embeddings/i, 'Needs AI on this computer', 'ai'],
  // Lighthouse ran, but the Chrome UX Report could not be read: the key or
  // the service, never the Lighthouse setting.
  ['crux', /crux field data was not read/i, 'Needs Chrome UX Report field data', 'connect'],
  // Lighthouse was asked for, but the crawl was stopped before its step:
  // Resume runs it, never the Lighthouse setting.
  ['lhstopped', /lighthouse \(asked for, did not run/i, 'Lighthouse did not run', 'crawl'],
  ['lighthouse', /lighthouse/i, 'Enable Lighthouse', 'setting'],
  // Rendering was asked for, but its step ended before its first page (the
  // Stop dialog's Skip, a stop, a step Zelto ended as stuck): the setting is
  // on already.
  [
    'renderleft', /rendering in chrome, asked for, was [a-z ]+ before its first page/i,
    'Rendering ended before its first page', 'crawl'
  ],
  ['render', /render/i, 'Enable JavaScript rendering', 'setting'],
  ['external', /other sites|other hosts|--external/i, 'Enable external link checks', 'setting'],
  // The AI bot view is a test of its own run on a crawl (AI Bots), never part
  // of the extra requests: a crawl made with them still lacks it.
  ['botview', /ai bot view|ai bot test/i, 'Needs the AI bot test', 'crawl'],
  ['probes', /probe|extra requests/i, 'Enable extra requests', 'setting'],
  [
    'compare',
    /two crawls|previous crawl|previous complete crawl|previous full crawl|the first one/i,
    'Needs a previous complete crawl', 'crawl'
  ],
  ['offhost', /on another host|on other hosts/i, 'Needs resources on this host', 'crawl'],
  ['stopped', /stopped by the user|was stopped/i, 'Needs a complete crawl', 'crawl'],
  [
    'full', /watch crawl|a sample|sections crawl|full crawl|did not fetch|page limit/i,
    'Needs a full crawl', 'crawl'
  ],
  ['sitemaps', /^\s*sitemaps/i, 'Needs an XML Sitemap', 'crawl'],
  ['log', /server log/i, 'Needs a server log', 'yours'],
  ['decision', /written decision|decisions\.json|product feed/i, 'Needs configuration', 'yours'],
];
const OTHER = {
  kind: 'other',
  label: 'Needs configuration',
  family: 'setting'
};
const KINDS = KINDS_TABLE.map((row) => row[0]);

const FAMILY = {
  crawl: 'From the crawl',
  setting: 'With a setting turned on',
  connect: 'With a connection',
  ai: 'With AI on this computer',
  yours: 'With your own files or answers',
};

const CATEGORIES = [
  ['Indexability', 'Indexability'],
  ['Redirects', 'Redirects'],
  ['Sitemaps', 'Sitemaps'],
  ['International', 'International'],
  ['Local SEO', 'Local SEO'],
  ['Links', 'Internal & External Links'],
  ['Content', 'Content'],
  ['Images', 'Images'],
  ['Accessibility', 'Accessibility'],
  ['Performance', 'Performance'],
  ['Security', 'Security'],
  ['Structured Data', 'Structured Data'],
  ['AI Search', 'AI Search'],
  ['Search Traffic', 'Search Traffic'],
  ['Log Files', 'Server Log'],
  ['Visitor Behavior', 'Visitor Behavior'],
];

const SHORT = {
  google: 'Google',
  bing: 'Bing',
  bingai: "Bing's AI Performance export",
  clarity: 'Microsoft Clarity',
  dataforseo: 'DataForSEO',
  entities: 'A Google Cloud key',
  indexnow: 'Your IndexNow key',
  ai: 'AI Review (Ollama)',
  lighthouse: 'Lighthouse',
  lhstopped: 'Lighthouse, resumed',
  crux: 'Chrome UX Report field data',
  column: 'A column of your imported file',
  render: 'JavaScript Rendering',
  renderleft: 'The rendering, run again',
  external: 'External Links',
  probes: 'Extra requests',
  botview: 'The AI bot test',
  full: 'A full crawl',
  log: 'A server log',
  decision: 'Configuration',
  other: 'Data not in this crawl',
  compare: 'A previous complete crawl',
  offhost: 'Resources on this host',
  stopped: 'A complete crawl',
  sitemaps: 'An XML Sitemap',
};

// Why a check of each kind did not run, whole as drawn: [kind, the line of
// the category screens, the wizard's title, the reason All Flags and the
// Overview give]. A kind missing here (a name the catalogue does not know)
// reads as the "other" row.
const REQUIRES = [
  [
    'google', 'Requires Google Search Console or Google Analytics 4',
    'Requires Google Search Console or Google Analytics 4',
    'Not run: requires Google Search Console or Google Analytics 4'
  ],
  [
    'bing', 'Requires Bing Webmaster Tools', 'Requires Bing Webmaster Tools',
    'Not run: requires Bing Webmaster Tools'
  ],
  [
    'bingai', "Requires Bing Webmaster Tools' AI Performance export",
    "Requires Bing Webmaster Tools' AI Performance Export",
    "Not run: requires Bing Webmaster Tools' AI Performance export"
  ],
  [
    'clarity', 'Requires Microsoft Clarity', 'Requires Microsoft Clarity',
    'Not run: requires Microsoft Clarity'
  ],
  ['dataforseo', 'Requires DataForSEO', 'Requires DataForSEO', 'Not run: requires DataForSEO'],
  [
    'entities', 'Requires a Google Cloud key', 'Requires a Google Cloud Key',
    'Not run: requires a Google Cloud key'
  ],
  [
    'indexnow', 'Requires your IndexNow key', 'Requires Your IndexNow Key',
    'Not run: requires your IndexNow key'
  ],
  [
    'ai', 'Requires AI Review (Ollama)', 'Requires AI Review (Ollama)',
    'Not run: requires AI Review (Ollama)'
  ],
  ['lighthouse', 'Requires Lighthouse', 'Requires Lighthouse', 'Not run: requires Lighthouse'],
  [
    'lhstopped', 'Lighthouse, asked for, did not run: the crawl was stopped before it',
    'Lighthouse Did Not Run',
    'Not run: Lighthouse, asked for, did not run: the crawl was stopped before it'
  ],
  [
    'crux', 'Requires Chrome UX Report field data', 'Requires Chrome UX Report Field Data',
    'Not run: requires Chrome UX Report field data'
  ],
  [
    'column', 'Requires a column your imported file lacks',
    'Requires a Column Your Imported File Lacks',
    'Not run: requires a column your imported file lacks'
  ],
  [
    'render', 'Requires JavaScript Rendering', 'Requires JavaScript Rendering',
    'Not run: requires JavaScript Rendering'
  ],
  [
    'renderleft', 'Rendering in Chrome, asked for, ended before its first page',
    'Rendering Ended Before Its First Page',
    'Not run: rendering in Chrome, asked for, ended before its first page'
  ],
  [
    'external', 'Requires external link checks', 'Requires External Link Checks',
    'Not run: requires external link checks'
  ],
  [
    'probes', 'Requires extra requests', 'Requires Extra Requests',
    'Not run: requires extra requests'
  ],
  [
    'botview', 'Requires the AI bot test', 'Requires the AI Bot Test',
    'Not run: requires the AI bot test'
  ],
  ['full', 'Requires a full crawl', 'Requires a Full Crawl', 'Not run: requires a full crawl'],
  ['log', 'Requires a server log', 'Requires a Server Log', 'Not run: requires a server log'],
  [
    'decision', 'Requires your configuration', 'Requires Your Configuration',
    'Not run: requires your configuration'
  ],
  [
    'other', 'Requires data this crawl does not hold', 'Requires Data This Crawl Does Not Hold',
    'Not run: requires data this crawl does not hold'
  ],
  [
    'compare', 'Requires a previous complete crawl', 'Requires a Previous Complete Crawl',
    'Not run: requires a previous complete crawl'
  ],
  [
    'offhost', 'Requires resources on this host', 'Requires Resources on This Host',
    'Not run: requires resources on this host'
  ],
  [
    'stopped', 'Requires a complete crawl', 'Requires a Complete Crawl',
    'Not run: requires a complete crawl'
  ],
  [
    'sitemaps', 'Requires an XML Sitemap', 'Requires an XML Sitemap',
    'Not run: requires an XML Sitemap'
  ],
];

// A connection made after the crawl: its checks run once the crawl is read
// again.
const CONNECTED_LATE = {
  google: 'Google Search Console or Google Analytics 4 was connected after this crawl',
  bing: 'Bing Webmaster Tools was connected after this crawl',
  clarity: 'Microsoft Clarity was connected after this crawl',
  // A crawl reads DataForSEO only when it is turned on for it: connected
  // long before, a plain crawl still never asks it.
  dataforseo:
      'DataForSEO is read only by a crawl with Use DataForSEO in This Crawl turned on, in New Crawl',
  entities: 'A Google Cloud key was connected after this crawl',
  indexnow: 'Your IndexNow key was connected after this crawl',
};
// The same, as the reason All Flags and the Overview give.
const CONNECTED_LATE_REASON = {
  google: 'Not run: Google Search Console or Google Analytics 4 was connected after this crawl',
  bing: 'Not run: Bing Webmaster Tools was connected after this crawl',
  clarity: 'Not run: Microsoft Clarity was connected after this crawl',
  dataforseo:
      'Not run: DataForSEO is read only by a crawl with Use DataForSEO in This Crawl turned on, in New Crawl',
  entities: 'Not run: a Google Cloud key was connected after this crawl',
  indexnow: 'Not run: your IndexNow key was connected after this crawl',
};

// The engine's words for the outside sources that feed each kind's checks,
// as the open crawl's record names them (`sources_failed`, `sources_read`).
const KIND_SOURCES = {
  google: ['gsc', 'ga4'],
  bing: ['bing'],
  // Bing's AI Performance exports are imported as Bing's rows.
  bingai: ['bing'],
  clarity: ['clarity'],
  dataforseo: ['dataforseo', 'dataforseo_ai'],
  entities: ['entities'],
  crux: ['crux'],
};

const BOX_FAMILIES = ['crawl', 'setting', 'connect', 'ai', 'yours'];

// The engine's word for each check the open crawl counted, by id, or null.
function openCounted() {
  const data = window.App && window.App.data;
  const c = data && data.counted;
  return c && typeof c === 'object' && !Array.isArray(c) ? c : null;
}

// The checks counted: the catalogue's, narrowed to the checks this engine
// has when the build listed them (`ZELTO_ENGINE_CHECKS`, the checks a
// crawl's counts hold, a check waiting for a written decision among them
// as "not run"), so that New Crawl, Connections, Settings and the crawl
// count one number.
function entries() {
  const map = window.ZELTO_NEEDS;
  if (!map || typeof map !== 'object') return [];
  const own = window.ZELTO_ENGINE_CHECKS;
  if (!Array.isArray(own)) return Object.entries(map);
  const has = new Set(own);
  return Object.entries(map).filter((e) => has.has(e[0]));
}
const needOf = (e) => e[1][1];
const categoryOf = (e) => e[1][2];

function rowOfKind(kind) { return KINDS_TABLE.find((row) => row[0] === kind) || null; }

function of (text) {
  const t = text === undefined || text === null ? '' : String(text);
  const named = rowOfKind(t.trim().toLowerCase());
  const row = named || KINDS_TABLE.find(([, pattern]) => pattern.test(t));
  return row ? {kind: row[0], label: row[2], family: row[3]} : Object.assign({}, OTHER);
}

// A check that could not run because its own part of Zelto is not built yet
// says so in its needs text; that is no need the user can meet.
const NOT_YET = /not available yet/i;
function notYet(text) {
  return NOT_YET.test(String(text === undefined || text === null ? '' : text));
}

function family(kind) {
  if (kind === 'crawl') return 'crawl';
  const row = rowOfKind(kind);
  return row ? row[3] : 'setting';
}

function bucket(need) {
  const f = family(need);
  return f === 'ai' ? 'setting' : f;
}

function label(kind) {
  const row = rowOfKind(kind);
  return row ? row[2] : kind;
}

function short(kind) { return SHORT[kind] || 'Configuration'; }

function connected(kind) {
  if (family(kind) !== 'connect') return false;
  const conns = window.ZeltoConnections;
  if (!conns || typeof conns.each !== 'function') return false;
  return (conns.each() || []).some((c) => c && c.key === kind && !!c.on);
}

function requiresRow(kind) {
  return REQUIRES.find((row) => row[0] === kind) || REQUIRES.find((row) => row[0] === 'other');
}

// The open crawl's record, or null.
function openMeta() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return meta && typeof meta === 'object' ? meta : null;
}

// The names of the open crawl's sources feeding the kind whose read failed
// ("Google Search Console"), joined; '' when none did. Given a check's id,
// only the failures that left that check (the engine's list of each, read
// from the checks' own reasons): a check of the kind not checkable for
// another reason is none of theirs.
function failedNames(kind, checkId) {
  const meta = openMeta();
  const words = KIND_SOURCES[kind] || [];
  const failed = meta && Array.isArray(meta.sources_failed) ? meta.sources_failed : [];
  const left = (s) => checkId === undefined || checkId === null ||
      (Array.isArray(s.checks) && s.checks.includes(checkId));
  return failed.filter((s) => s && words.includes(s.source) && left(s))
      .map((s) => String(s.name))
      .join(', ');
}

// The failed read of the open crawl that left the check, by id: its record
// ({source, name, said, checks}), or null.
function failureOf(checkId) {
  const meta = openMeta();
  const failed = meta && Array.isArray(meta.sources_failed) ? meta.sources_failed : [];
  return failed.find((s) => s && Array.isArray(s.checks) && s.checks.includes(checkId)) || null;
}

// Whether the open crawl read (or tried to read) a source feeding the
// kind: then it was connected when the crawl ran.
function readOnCrawl(kind) {
  const meta = openMeta();
  const words = KIND_SOURCES[kind] || [];
  const read = meta && Array.isArray(meta.sources_read) ? meta.sources_read : [];
  return read.some((w) => words.includes(w));
}

// A connection of the kind made after the open crawl: connected now, and
// never read by the crawl.
function connectedLate(kind) { return connected(kind) && !readOnCrawl(kind); }

// The engine's own words of why a check of the kind did not run (its needs
// text, `stated`) where the open crawl read the kind's source, connected or
// imported: the source is there, so what the check still lacks is in those
// words, never the source itself. '' otherwise.
function statedAfterRead(kind, stated) {
  const t = stated === undefined || stated === null ? '' : String(stated).trim();
  if (!t || !readOnCrawl(kind)) return '';
  return t[0].toUpperCase() + t.slice(1);
}

// Why checks of the kind did not run, as one sentence; `titled` gives the
// wizard's title form (of a crawl to come, which no failure of the open
// crawl's sources concerns); `stated` is a check's own needs text.
function why(kind, titled, stated, checkId) {
  const failed = titled ? '' : failedNames(kind, checkId);
  if (failed) return `${failed} failed on this crawl`;
  const own = titled ? '' : statedAfterRead(kind, stated);
  if (own) return own;
  // A crawl still to come has no "after": only the open crawl's reasons do.
  if (!titled && connectedLate(kind) && CONNECTED_LATE[kind]) return CONNECTED_LATE[kind];
  return requiresRow(kind)[titled ? 2 : 1];
}

function reason(kind, stated, checkId) {
  const failed = failedNames(kind, checkId);
  if (failed) return `Not run: ${failed} failed on this crawl`;
  if (statedAfterRead(kind, stated)) return `Not run: ${String(stated).trim()}`;
  if (connectedLate(kind) && CONNECTED_LATE_REASON[kind]) return CONNECTED_LATE_REASON[kind];
  return requiresRow(kind)[3];
}

// Whether the open crawl read the kind's source and the check says in its
// own words what it lacks besides (`stated`): then nothing is to connect.
function readWithOwnWords(kind, stated, checkId) {
  return !failedNames(kind, checkId) && !!statedAfterRead(kind, stated);
}

function total() { return entries().length; }

// The checks the open crawl counted, as its terminal summary and report
// give them, else the checks this engine counts.
function counted() {
  const c = openCounted();
  return c ? Object.keys(c).length : total();
}

// How many of the counted checks need `need`; for "ai", the checks whose
// flags are the AI reader's guesses, which the counts hold apart.
function countOf(need) {
  const guesses = window.ZELTO_ENGINE_GUESSES;
  if (need === 'ai' && Array.isArray(guesses)) return guesses.length;
  return entries().filter((e) => needOf(e) === need).length;
}

function inCategory(category) {
  return entries().filter((e) => categoryOf(e) === category && needOf(e) !== 'ai');
}

function met(test, need) {
  return need === 'crawl' || (typeof test === 'function' && !!test(need));
}

function tally(off, test) {
  const offSet = new Set(off || []);
  const out = {run: 0, off: 0, wait: {}};
  for (const e of entries()) {
    if (offSet.has(categoryOf(e)))
      out.off++;
    else if (met(test, needOf(e)))
      out.run++;
    else
      out.wait[needOf(e)] = (out.wait[needOf(e)] || 0) + 1;
  }
  return out;
}

function byCategory(off, test) {
  const offSet = new Set(off || []);
  const out = {};
  for (const e of entries()) {
    if (needOf(e) === 'ai') continue;
    const c = categoryOf(e);
    out[c] = out[c] || {all: 0, run: 0};
    out[c].all++;
    if (!offSet.has(c) && met(test, needOf(e))) out[c].run++;
  }
  return out;
}

function ofCrawl(data) {
  const map =
      window.ZELTO_NEEDS && typeof window.ZELTO_NEEDS === 'object' ? window.ZELTO_NEEDS : {};
  const runs = (data && data.checks) || [];
  const summary = (data && data.summary) || {};
  const isAi = (c) => map[c.check_id] && map[c.check_id][1] === 'ai';
  const plain = runs.filter((c) => !isAi(c));
  const aiRuns = runs.filter(isAi);
  const base = summary.checks !== undefined ? Number(summary.checks) || 0 : plain.length;
  const cant = summary.not_run !== undefined ? Number(summary.not_run) || 0 :
                                               plain.filter((c) => c.state === 'cant').length;
  const aiRan = aiRuns.filter((c) => c.state !== 'cant').length;
  const aiAll = entries().filter((e) => needOf(e) === 'ai').length;
  const all = total() || base;
  return {
    total: all,
    ran: base - cant + aiRan,
    cant,
    ai: aiAll - aiRan,
    off: Math.max(0, all - aiAll - base),
  };
}

function outOfBox() {
  const out = Object.fromEntries(BOX_FAMILIES.map((f) => [f, 0]));
  for (const e of entries()) out[family(needOf(e))]++;
  return out;
}

window.ZeltoNeeds = {
  of,
  notYet,
  family,
  bucket,
  label,
  short,
  connected,
  reason,
  why,
  readWithOwnWords,
  failureOf,
  total,
  checksCounted: counted,
  countOf,
  counted: entries,
  inCategory,
  tally,
  byCategory,
  ofCrawl,
  outOfBox,
  free: () => outOfBox().crawl,
  CATEGORIES,
  FAMILY,
  KINDS,
};
})();
