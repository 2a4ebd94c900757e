// derive.js: what the views derive from an open crawl's answer: each page's
// indexability, text lengths, click rate, change against the previous
// crawl and flags, the lookup maps by URL and by check, and the checks list
// (the engine's counted checks when it gives them, an alias under its
// primary). Adds `indexabilityReason`, `isGuess`, `share`, `countedKey`,
// `checksList` and `derive` to `ZeltoApp`; draws nothing.
(function() {
'use strict';

const base = window.ZeltoApp;
if (!base) return;

// The reason a page cannot be indexed, or '' when it can (first rule wins).
function indexabilityReason(page) {
  const status = Number(page.status) || 0;
  if (!status) return 'No response';
  if (status >= 500) return 'Server error';
  if (status >= 400) return 'Client error';
  if (status >= 300) return 'Redirected';
  if (/noindex/i.test(String(page.robots || ''))) return 'Noindex';
  if (page.canonical && page.canonical !== page.url) return 'Canonicalized';
  return '';
}

// Whether a URL is a document a search engine lists as a result: an HTML
// page or a PDF (or a response that named no type). An image, a style
// sheet, a script or an SVG drawing that answered is no page, so it is
// neither indexable nor not.
const DOCUMENT_TYPE = /html|pdf/i;
function isDocument(page) {
  const type = String(page.content_type || '').trim();
  return !type || DOCUMENT_TYPE.test(type.split(';')[0]);
}

// "Indexable", "Non-Indexable", or '' for an answered URL that is no page.
function indexabilityOf(page, reason) {
  if (reason) return 'Non-Indexable';
  return isDocument(page) ? 'Indexable' : '';
}

function textLength(text) {
  return text === undefined || text === null ? null : String(text).length;
}

const GUESS_NEEDS = /(the ai reader|local model)|^embeddings of/i;
function isGuess(check) {
  if (check.guess !== undefined && check.guess !== null) return check.guess === true;
  return GUESS_NEEDS.test(String(check.needs || '').trim());
}

function share(countValue, judged) {
  if (!judged) return '';
  const pct = (countValue / judged) * 100;
  if (pct > 0 && pct < 1) return '<1%';
  return `${Math.round(pct)}%`;
}

// The engine's word for each counted check (crawl-data's `counted`, by
// primary id), or null for an answer without it.
function countedOf(data) {
  const c = data.counted;
  return c && typeof c === 'object' && !Array.isArray(c) ? c : null;
}

// The check an id counts as: an alias's primary, else the id itself.
function primaryOf(id) {
  const aliases = window.ZELTO_LIBRARY_ALIASES || {};
  return typeof aliases[id] === 'string' ? aliases[id] : id;
}

// The check a crawl's finding counts under, by its stored id: with the
// engine's counted checks an alias's primary, else the stored id.
function countedKey(data) { return countedOf(data) ? primaryOf : (id) => id; }

// The state of a check's entry as the engine counted it.
const COUNTED_STATE = {
  not_run: 'cant',
  not_applicable: 'na'
};

// The checks list of an open crawl: one entry per check with flagged URLs
// (or that ran without flags), Fix before Review, then most URLs first.
// With the engine's counted checks, the list holds exactly those (an alias
// under its primary, its URLs with them) plus the AI reader's guesses;
// Must Fix, Review and the ending are the engine's, so the list counts as
// the crawl's counts do.
function checksList(data) {
  const counted = countedOf(data);
  const guesses = new Set(Array.isArray(data.guesses) ? data.guesses : []);
  const key = countedKey(data);
  const urlsOf = new Map();
  const failOf = new Set();
  const flagsOf = new Map();
  for (const f of data.findings || []) {
    const id = key(f.check_id);
    if (!urlsOf.has(id)) urlsOf.set(id, new Set());
    urlsOf.get(id).add(f.url);
    flagsOf.set(id, (flagsOf.get(id) || 0) + 1);
    if (f.severity === 'fail') failOf.add(id);
  }
  const byId = new Map();
  for (const c of data.checks || []) {
    const id = key(c.check_id);
    const said = counted ? counted[id] : undefined;
    const guess = counted ? guesses.has(c.check_id) : isGuess(c);
    if (counted && said === undefined && !guess) continue;
    const urls = urlsOf.has(id) ? urlsOf.get(id).size : 0;
    if (guess && !urls) continue;
    // A primary's own row wins over its aliases'.
    if (byId.has(id) && c.check_id !== id) continue;
    byId.set(id, {
      check_id: id,
      title: c.title,
      acceptance: c.acceptance,
      source: c.source,
      means: c.means,
      fix: c.fix,
      type: (said ? said === 'must_fix' : failOf.has(id)) ? 'Fix' : 'Review',
      count: guess ? 0 : urls,
      aiCount: guess ? urls : 0,
      flags: guess ? 0 : flagsOf.get(id) || 0,
      judged: c.pages_judged,
      share: share(urls, Number(c.pages_judged) || 0),
      not_checkable: c.not_checkable,
      needs: c.needs,
      state: COUNTED_STATE[said] || c.state,
      why: c.why,
      guess,
    });
  }
  const list = [...byId.values()];
  list.sort((a, b) => (a.type === b.type ? b.count - a.count : a.type === 'Fix' ? -1 : 1));
  return list;
}

// Adds the derived page fields and the lookup maps to a crawl's answer.
function derive(data, meta) {
  if (meta && meta.state === 'blocked') {
    data.findings = [];
    data.tickets = [];
    data.checks = (data.checks || []).map((c) => Object.assign({}, c, {
      state: 'cant',
      findings: 0,
      why: 'blocked',
      needs: 'the site blocked the crawl',
    }));
  }
  const changes = data.changes || {};
  const newSet = new Set(Array.isArray(changes.new) ? changes.new : []);
  const changed = changes.changed && typeof changes.changed === 'object' ? changes.changed : {};
  const byUrl = {};
  const byCheck = {};
  const findingsByUrl = {};
  const key = countedKey(data);
  const guessed = new Set(
      Array.isArray(data.guesses) ? data.guesses :
                                    (data.checks || []).filter(isGuess).map((c) => c.check_id));
  for (const f of data.findings || []) {
    (byCheck[key(f.check_id)] = byCheck[key(f.check_id)] || []).push(f);
    (findingsByUrl[f.url] = findingsByUrl[f.url] || []).push(f);
  }
  for (const p of data.pages || []) {
    p.title_len = textLength(p.title);
    p.description_len = textLength(p.description);
    p.h1_len = textLength(p.h1);
    const clicks = Number(p.clicks) || 0;
    p.ctr = Number(p.impressions) > 0 ? clicks / Number(p.impressions) : null;
    p.indexability_status = indexabilityReason(p);
    p.indexability = indexabilityOf(p, p.indexability_status);
    p.chg = newSet.has(p.url) ? 'new' : (changed[p.url] || []).join(';');
    const own = (findingsByUrl[p.url] || []).filter((f) => !guessed.has(f.check_id));
    p.flags = own.length;
    p.fixes = own.filter((f) => f.severity === 'fail').length;
    byUrl[p.url] = p;
  }
  return {byUrl, byCheck, findingsByUrl, issues: checksList(data)};
}

Object.assign(
    base, {indexabilityReason, indexabilityOf, isGuess, share, countedKey, checksList, derive});
})();
