// derive.js: what the views derive from an open crawl's answer: each page's
// indexability, text lengths, click rate, change against the previous
// crawl and flags, the lookup maps by URL and by check, and the checks list
// (the engine's counted checks when it gives them, an alias under its
// primary). Adds `indexabilityReason`, `isGuess`, `share`, `countedKey`,
// `checksList`, `waitsForReview` and `derive` to `ZeltoApp`; draws nothing.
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
  if (window.K.pageNoindex(page)) return 'Noindex';
  if (page.canonical && page.canonical !== page.url) return 'Canonicalized';
  return '';
}

// Whether a URL is a document a search engine lists as a result: an HTML
// page or a PDF (or a response that named no type). An image, a style
// sheet, a script or an SVG drawing that answered is no page, so it is
// neither indexable nor not.
const DOCUMENT_TYPE = /html|pdf/i;
// Whether a content type value names a document, worked out once a value.
const documentType = window.K.perValue((value) => {
  const type = String(value || '').trim();
  return !type || DOCUMENT_TYPE.test(type.split(';')[0]);
});
function isDocument(page) { return documentType(page.content_type); }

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

// Each check number of the table's under the key it counts as, and whether
// it is a guess's.
function checkKeys(table, data) {
  const key = countedKey(data);
  const guessed = new Set(
      Array.isArray(data.guesses) ? data.guesses :
                                    (data.checks || []).filter(isGuess).map((c) => c.check_id));
  const ids = table.checks.values;
  return {key: ids.map((id) => key(id)), guess: ids.map((id) => guessed.has(id))};
}

// The findings of each counted check: {urls: distinct places, indexable:
// those that are indexable pages, flags, fail} by the key it counts as.
function checkFigures(table, groups) {
  const out = new Map();
  const seen = new Int32Array(table.pages.length + table.others.values.length).fill(-1);
  const fail = table.levels.at.get('fail');
  for (const [key, g] of groups.keys) {
    let urls = 0;
    let indexable = 0;
    let failed = false;
    for (let j = groups.starts[g]; j < groups.starts[g + 1]; j++) {
      const i = groups.order[j];
      const p = table.place[i];
      const at = p >= 0 ? p : table.pages.length - 1 - p;
      if (seen[at] !== g) {
        seen[at] = g;
        urls++;
        if (p >= 0 && table.pages[p].indexability === 'Indexable') indexable++;
      }
      if (table.level[i] === fail) failed = true;
    }
    out.set(key, {urls, indexable, flags: groups.starts[g + 1] - groups.starts[g], fail: failed});
  }
  return out;
}

// Whether a check of the crawl is the AI reader's: by the engine's list
// where it counted the checks, else by the check's own needs.
function guessTest(data) {
  if (!countedOf(data)) return isGuess;
  const guesses = new Set(Array.isArray(data.guesses) ? data.guesses : []);
  return (c) => guesses.has(c.check_id);
}

// A check's entry in the checks list: `said` the engine's word for it, `found`
// its flagged URLs (and how many are indexable pages) and flags, `guess`
// whether its flags are the AI reader's.
function entryOf(c, id, said, found, guess) {
  const urls = found.urls;
  return {
    check_id: id,
    title: c.title,
    acceptance: c.acceptance,
    source: c.source,
    means: c.means,
    fix: c.fix,
    type: (said ? said === 'must_fix' : found.fail) ? 'Fix' : 'Review',
    count: guess ? 0 : urls,
    aiCount: guess ? urls : 0,
    indexable: found.indexable,
    flags: guess ? 0 : found.flags,
    judged: c.pages_judged,
    share: share(urls, Number(c.pages_judged) || 0),
    not_checkable: c.not_checkable,
    needs: c.needs,
    state: COUNTED_STATE[said] || c.state,
    why: c.why,
    guess,
  };
}

// The checks whose flags are the AI reader's and that did not run on the
// crawl (its AI review did not run), as checks list entries. The counted
// checks leave them out, so the list above never holds them; a category
// screen names them apart under Not Run.
function waitingGuesses(data) {
  const guess = guessTest(data);
  const none = {urls: 0, indexable: 0, flags: 0, fail: false};
  return (data.checks || [])
      .filter((c) => c.state === 'cant' && guess(c))
      .map((c) => entryOf(c, c.check_id, undefined, none, true));
}

// Whether an AI reader's check that did not run waits for the AI review
// itself: its needs name the AI reader, or no other need. One that waits
// for a source first (CO-047 for the tracked searches DataForSEO asks)
// does not run after a review either, so no review count holds it.
function waitsForReview(check) {
  const needs = window.ZeltoNeeds;
  if (!needs || typeof needs.of !== 'function') return true;
  const kind = needs.of(check.needs).kind;
  return kind === 'ai' || kind === 'other';
}

// The checks list of an open crawl: one entry per check with flagged URLs
// (or that ran without flags), Fix before Review, then most URLs first.
// With the engine's counted checks, the list holds exactly those (an alias
// under its primary, its URLs with them) plus the AI reader's guesses;
// Must Fix, Review and the ending are the engine's, so the list counts as
// the crawl's counts do. `groups` are the findings by counted check, when
// derive has them already.
function checksList(data, groups) {
  const counted = countedOf(data);
  const isGuessOf = guessTest(data);
  const key = countedKey(data);
  const table = window.K.findingTable(data.findings, data.pages);
  if (!groups) {
    const keys = checkKeys(table, data).key;
    groups = table.grouped((i) => keys[table.check[i]]);
  }
  const figures = checkFigures(table, groups);
  const none = {urls: 0, indexable: 0, flags: 0, fail: false};
  const byId = new Map();
  for (const c of data.checks || []) {
    const id = key(c.check_id);
    const said = counted ? counted[id] : undefined;
    const guess = isGuessOf(c);
    if (counted && said === undefined && !guess) continue;
    const found = figures.get(id) || none;
    if (guess && !found.urls) continue;
    // A primary's own row wins over its aliases'.
    if (byId.has(id) && c.check_id !== id) continue;
    byId.set(id, entryOf(c, id, said, found, guess));
  }
  const list = [...byId.values()];
  list.sort((a, b) => (a.type === b.type ? b.count - a.count : a.type === 'Fix' ? -1 : 1));
  return list;
}

// Adds the derived page fields and the lookup maps to a crawl's answer: its
// findings become a K.FindingTable, and byCheck and findingsByUrl views of
// it, each key's findings made as objects when a screen reads them.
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
  const pages = data.pages || [];
  const table = window.K.findingTable(data.findings, pages);
  data.findings = table;
  const changes = data.changes || {};
  const newSet = new Set(Array.isArray(changes.new) ? changes.new : []);
  const changed = changes.changed && typeof changes.changed === 'object' ? changes.changed : {};
  const byUrl = {};
  const checks = checkKeys(table, data);
  const byCheckGroups = table.grouped((i) => checks.key[table.check[i]]);
  const byPlace = table.byPlace();
  const fail = table.levels.at.get('fail');
  pages.forEach((p, row) => {
    p.title_len = textLength(p.title);
    p.description_len = textLength(p.description);
    p.h1_len = textLength(p.h1);
    const clicks = Number(p.clicks) || 0;
    p.ctr = Number(p.impressions) > 0 ? clicks / Number(p.impressions) : null;
    p.indexability_status = indexabilityReason(p);
    p.indexability = indexabilityOf(p, p.indexability_status);
    const was = newSet.has(p.url) ? null : changed[p.url];
    p.chg = newSet.has(p.url) ? 'new' : was ? was.join(';') : '';
    let flags = 0;
    let fixes = 0;
    for (let j = byPlace.starts[row]; j < byPlace.starts[row + 1]; j++) {
      const i = byPlace.order[j];
      if (checks.guess[table.check[i]]) continue;
      flags++;
      if (table.level[i] === fail) fixes++;
    }
    p.flags = flags;
    p.fixes = fixes;
    byUrl[p.url] = p;
  });
  return {
    byUrl,
    byCheck: table.view(byCheckGroups),
    findingsByUrl: table.urlView(byPlace),
    checkUrls: table.urlsBy(byCheckGroups),
    issues: checksList(data, byCheckGroups),
    aiWaiting: waitingGuesses(data),
  };
}

Object.assign(base, {
  indexabilityReason,
  indexabilityOf,
  isGuess,
  share,
  countedKey,
  checksList,
  waitingGuesses,
  waitsForReview,
  derive
});
})();
