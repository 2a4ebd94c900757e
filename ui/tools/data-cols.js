// data-cols.js: the URL grid's columns of connected data (Microsoft Clarity,
// Google Search Console, URL Inspection, Google Analytics 4): the tooltip
// of each header, the sentence an empty cell gives on hover (which source
// has nothing for the URL) and how a value shows. Written onto the page's
// column catalogue (`ZeltoGrid.COL`: `tip`, `e`, `show`), which the URL
// tabs read for every column they draw; a CSV keeps the raw value.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const NO_CLARITY = 'No visits in Microsoft Clarity';
const CLARITY_FAILED =
    'Microsoft Clarity failed on this crawl, so its visits of this URL are not known';
// Search Console's columns each say what it lacks for the URL: a URL with
// impressions may have no query row, and one with no click no CTR to speak of.
const NO_PAGE_ROW = 'No clicks or impressions for this URL in Google Search Console';
const NO_POSITION = 'No average position for this URL in Google Search Console';
const NO_QUERIES = 'No search listed for this URL in Google Search Console';
const NO_SEARCH = 'No search with clicks or impressions for this URL in Google Search Console';
// A URL with clicks or impressions had searches: the cell says why none is
// named, the crawl holding no searches by page or Search Console keeping
// back those of this URL.
const NO_SEARCHES_HELD =
    'This crawl holds no searches by page from Google Search Console, so no URL\'s top search is known';
const SEARCHES_KEPT_BACK =
    'Google Search Console names no search for this URL: the searches behind its clicks and impressions are ones it anonymizes or keeps out of its top rows';
const NOT_INSPECTED = 'Not among the URLs Google\'s URL Inspection was asked about in this crawl';
const INSPECTION_FAILED = K.INSPECTION_FAILED;
// An inspected URL Google gives no canonical or last crawl for (a URL
// unknown to Google).
const NO_GOOGLE_CANONICAL =
    'Google\'s URL Inspection gives no Google-selected canonical for this URL';
const NO_LAST_CRAWL = 'Google\'s URL Inspection gives no last Googlebot crawl for this URL';
const NO_ORGANIC = 'No organic sessions in Google Analytics';
const NO_AI_SESSION = 'No session referred by an AI assistant in Google Analytics';
const NO_VIEWS = 'No views in Google Analytics';
// What an empty cell says when the read of the report behind it failed:
// the URL's figure is not known, never that the source had none.
const PAGE_ROW_FAILED =
    'Google Search Console failed on this crawl, so the clicks and impressions of this URL are not known';
const POSITION_FAILED =
    'Google Search Console failed on this crawl, so the average position of this URL is not known';
const SEARCHES_FAILED =
    'Google Search Console failed on this crawl, so the searches of this URL are not known';
const ORGANIC_FAILED =
    'Google Analytics failed on this crawl, so the organic sessions of this URL are not known';
const AI_SESSION_FAILED =
    'Google Analytics failed on this crawl, so the sessions AI assistants referred to this URL are not known';
const VIEWS_FAILED =
    'Google Analytics failed on this crawl, so the views of this URL are not known';
// Friction is high from 10 per 100 sessions on a URL with enough sessions.
const FRICTION_HIGH = 10;
const FRICTION_MIN_SESSIONS = 30;
// URL Inspection's verdict as a tag's tone; any other verdict warns.
const VERDICT_TONE = {
  PASS: 'ok',
  FAIL: 'bad'
};

// [key, header tooltip, empty cell's text, how a value shows, the empty
// cell's text of a row when it depends on the row]
const COLUMNS = [
  ['cl_sessions', null, NO_CLARITY, null, noVisits],
  ['cl_engage', null, NO_CLARITY, (v) => `${Math.round(v)} s`, noVisits],
  ['cl_scroll', null, NO_CLARITY, (v) => `${Math.round(v)}%`, noVisits],
  [
    'cl_friction', 'Dead clicks, rage clicks and quick backs per 100 sessions (Microsoft Clarity)',
    NO_CLARITY, friction, noVisits
  ],
  ['cl_cited', null, 'Not cited in AI answers (Microsoft Clarity)'],
  ['cl_aibot', null, 'No AI bot request (Microsoft Clarity)'],
  ['clicks', null, NO_PAGE_ROW, null, unknownIf('gsc', 'page', PAGE_ROW_FAILED, NO_PAGE_ROW)],
  ['impressions', null, NO_PAGE_ROW, null, unknownIf('gsc', 'page', PAGE_ROW_FAILED, NO_PAGE_ROW)],
  [
    'ctr', null, NO_PAGE_ROW, (v) => `${(Number(v) * 100).toFixed(1)}%`,
    unknownIf('gsc', 'page', PAGE_ROW_FAILED, NO_PAGE_ROW)
  ],
  [
    'g_pos', 'Average position in Google Search (Google Search Console)', NO_POSITION,
    (v) => Number(v).toFixed(1), unknownIf('gsc', 'page', POSITION_FAILED, NO_POSITION)
  ],
  ['g_query', null, NO_SEARCH, ownTitle, noTopSearch],
  [
    'g_queries',
    'Searches this URL appeared for (Google Search Console, its anonymized searches left out)',
    NO_QUERIES, null, unknownIf('gsc', 'query-page', SEARCHES_FAILED, NO_QUERIES)
  ],
  ['g_verdict', null, NOT_INSPECTED, verdict, notInspected],
  ['g_canonical', null, NOT_INSPECTED, googleCanonical, inspectedWithout(NO_GOOGLE_CANONICAL)],
  ['g_lastcrawl', null, NOT_INSPECTED, null, inspectedWithout(NO_LAST_CRAWL)],
  [
    'ga_sessions', 'Sessions from Organic Search landing on this URL (Google Analytics 4)',
    NO_ORGANIC, null, unknownIf('ga4', 'landing-organic', ORGANIC_FAILED, NO_ORGANIC)
  ],
  [
    'ga_engrate', 'Engaged organic sessions / organic sessions (Google Analytics 4)', NO_ORGANIC,
    (v) => `${Math.round(Number(v) * 100)}%`,
    unknownIf('ga4', 'landing-organic', ORGANIC_FAILED, NO_ORGANIC)
  ],
  [
    'ga_keyev', 'Key events in organic sessions landing on this URL (Google Analytics 4)',
    NO_ORGANIC, null, unknownIf('ga4', 'landing-organic', ORGANIC_FAILED, NO_ORGANIC)
  ],
  [
    'ga_ai',
    'Sessions referred by AI assistants (ChatGPT, Perplexity, Copilot, Gemini, Claude…) landing on this URL (Google Analytics 4)',
    NO_AI_SESSION, null, unknownIf('ga4', 'landing-ai', AI_SESSION_FAILED, NO_AI_SESSION)
  ],
  [
    'ga_views', 'Page views of this URL from every channel (Google Analytics 4)', NO_VIEWS, null,
    unknownIf('ga4', 'views', VIEWS_FAILED, NO_VIEWS)
  ],
];

// The open crawl's failed source of `source` whose read failed whole, or
// whose failed parts (`part_words`) hold `part`, as its record names it
// (`sources_failed`); null when it did not.
function failedSource(source, part) {
  return K.failedRead(
      typeof window.crawlMeta === 'function' ? window.crawlMeta() : null, source, part);
}

// The empty cell of a column one report of a source fills (`part`, its
// word in the source's outcome of its parts): `failed` when that read
// failed on this crawl (whole, or that report), else `none`.
function unknownIf(source, part, failed, none) {
  return () => failedSource(source, part) ? failed : none;
}

// A URL without Clarity's visits: none recorded, or none known because the
// read of Clarity failed (a kept file's pages may stand beside it).
function noVisits() { return failedSource('clarity') ? CLARITY_FAILED : NO_CLARITY; }

// Whether the URL was inspected (on this read, or kept from an earlier
// one): its row then has the verdict's field.
function inspected(row) { return !!row && row.g_verdict !== undefined && row.g_verdict !== null; }

// A URL without an inspection: not asked about, or not known because
// Search Console's read or its URL Inspection failed.
function notInspected(row) {
  return !inspected(row) && failedSource('gsc', 'inspection') ? INSPECTION_FAILED : NOT_INSPECTED;
}

// The empty cell of a column of the inspection: `text` when the URL was
// inspected and the inspection lacks it.
function inspectedWithout(text) { return (row) => inspected(row) ? text : notInspected(row); }

// Friction with one decimal, tagged when high on a URL with enough visits
// to tell (the crawl's own least number of Clarity sessions).
function friction(v, row) {
  const text = Number(v).toFixed(1);
  const clarity = (App.data && App.data.clarity) || {};
  const least = Number(clarity.min) || FRICTION_MIN_SESSIONS;
  const high = Number(v) >= FRICTION_HIGH && Number(row.cl_sessions) >= least;
  return high ? K.tag(text, 'warn') : text;
}

// Why a URL shows no top search: the searches of a URL Search Console gave
// clicks or impressions exist, so its empty cell never says there were none.
function noTopSearch(row) {
  if (failedSource('gsc', 'query-page')) return SEARCHES_FAILED;
  if (!(Number(row.clicks) > 0 || Number(row.impressions) > 0)) return NO_SEARCH;
  return searchesHeld(App.data) ? SEARCHES_KEPT_BACK : NO_SEARCHES_HELD;
}

// Whether any page of the crawl's data names a top search, looked up once
// a crawl's data.
const HELD = new WeakMap();
function searchesHeld(data) {
  if (!data || typeof data !== 'object') return false;
  if (!HELD.has(data)) HELD.set(data, (data.pages || []).some((p) => Number(p && p.g_queries) > 0));
  return HELD.get(data);
}

function ownTitle(v) { return K.el('span', {title: String(v)}, String(v)); }

function verdict(v, row) {
  const tone = VERDICT_TONE[row.g_pass] || 'warn';
  return K.tag(String(v), tone);
}

function googleCanonical(v, row) {
  return K.el('span', {title: String(v)}, v === row.url ? 'Same as URL' : String(v));
}

function install() {
  const grid = window.ZeltoGrid;
  if (!grid || !grid.COL) return;
  for (const [key, tip, empty, show, emptyOf] of COLUMNS) {
    const col = grid.COL[key] || (grid.COL[key] = {l: key});
    if (tip) col.tip = tip;
    col.e = empty;
    if (show) col.show = show;
    if (emptyOf) col.eOf = emptyOf;
  }
}

install();
window.ZeltoDataCols = {COLUMNS};
})();
