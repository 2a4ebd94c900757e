// inspector-data.js: what the inspector shows of a URL from the data
// connected to the crawl and from its server log: the Details rows of
// Search Console, Microsoft Clarity and the log's verified bots, and the
// Search and Visits tab (Google Search with the URL's top searches, Google
// Index from URL Inspection, Google Analytics, Visitors, This Crawl). It
// reads the fields the connected data writes on a page row (`clicks`,
// `impressions`, `g_pos`, `g_queries`, `g_q`, `g_verdict`, `ga_*`, `cl_*`)
// and the crawl's summaries (`gsc`, `gsc_inspected`, `clarity`, `logs`),
// with what each source said of the crawl (`connected`) when it holds
// nothing for it.
// Adds `dataRows` and `searchTab` to `ZeltoInspector`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoInspector;
if (!base) return;

const VERDICT_TONE = {
  PASS: 'ok',
  FAIL: 'bad'
};
const CLARITY_KEYS =
    ['cl_sessions', 'cl_friction', 'cl_scroll', 'cl_engage', 'cl_cited', 'cl_aibot'];
const GA_KEYS = ['ga_sessions', 'ga_engrate', 'ga_keyev', 'ga_ai', 'ga_views'];

function has(v) { return v !== undefined && v !== null && v !== ''; }
function data() { return App.data || {}; }
function number(v) { return has(v) ? K.n(Number(v)) : null; }
function oneDecimal(v) { return has(v) ? Number(v).toFixed(1) : null; }
function percent(v) { return has(v) ? `${Math.round(Number(v))}%` : null; }
function seconds(v) { return has(v) ? `${Math.round(Number(v))} s` : null; }

// The days Search Console's figures cover, or 0 when the crawl does not say.
function gscDays() { return Number((data().gsc || {}).days) || 0; }

function clicksLabel() {
  const days = gscDays();
  return days ? `Clicks (Google Search Console, Last ${K.n(days)} Days)` :
                'Clicks (Google Search Console)';
}

function impressionsLabel() {
  const days = gscDays();
  return days ? `Impressions (Google Search Console, Last ${K.n(days)} Days)` :
                'Impressions (Google Search Console)';
}

// ---- Details ---------------------------------------------------------------------

// One bot's requests for the URL in the server log: [requests, blocked,
// last request's time].
function botLine(bot, [requests, blocked, last]) {
  const n = Number(requests) || 0;
  const date = last ? K.dt(last) : '';
  if (blocked && date)
    return `${bot}: ${K.count(n, 'request')}, ${K.n(blocked)} blocked, last ${date}`;
  if (blocked) return `${bot}: ${K.count(n, 'request')}, ${K.n(blocked)} blocked`;
  if (date) return `${bot}: ${K.count(n, 'request')}, last ${date}`;
  return `${bot}: ${K.count(n, 'request')}`;
}

function serverLog(url) {
  const log = data().logs;
  if (!log || typeof log !== 'object') return null;
  const bots = (log.per_url || {})[url];
  if (bots && Object.keys(bots).length)
    return Object.entries(bots).map(([bot, t]) => botLine(bot, t)).join('; ');
  const w = log.window || {};
  const firstDate = w.first_ts ? K.day(w.first_ts) : w.first || '';
  const lastDate = w.last_ts ? K.day(w.last_ts) : w.last || '';
  return `No verified bot visit from ${firstDate} to ${lastDate}`;
}

// The Details rows of connected data and the server log, for a page row. A
// copy of a page shows its bare address's Clarity figures marked, as every
// other view marks them.
function dataRows(row, url) {
  const clarity = (shown, key) =>
      shown === null ? null : K.borrowedCell(shown, K.borrowedFrom(row, key));
  return [
    [clicksLabel(), number(row.clicks)],
    [impressionsLabel(), number(row.impressions)],
    ['Link Score', number(row.link_score)],
    ['Visits (Clarity)', clarity(number(row.cl_sessions), 'cl_sessions')],
    ['Friction', clarity(oneDecimal(row.cl_friction), 'cl_friction')],
    ['Scroll Depth', clarity(percent(row.cl_scroll), 'cl_scroll')],
    ['Engagement Time', clarity(seconds(row.cl_engage), 'cl_engage')],
    ['AI Citations', clarity(number(row.cl_cited), 'cl_cited')],
    ['AI Bot Requests', clarity(number(row.cl_aibot), 'cl_aibot')],
    ['Server Log', serverLog(url)],
  ];
}

// ---- Search and Visits ---------------------------------------------------------------

function section(title, source, body, after) {
  return [
    K.el('h3', {}, title, ' ', K.el('small', {class: 'knone'}, source)),
    body,
    after || null,
  ];
}

function none(text) { return K.el('p', {class: 'knone'}, text); }

// What a source said of this crawl when it holds nothing for it (not
// connected, its read failed, or it brought nothing), as a sentence; null
// when it holds rows or never ran on this crawl.
function unread(source) {
  const word = (data().connected || {})[source];
  if (!word || word.state === 'read' || !word.said) return null;
  const said = String(word.said);
  return `${said.charAt(0).toUpperCase()}${said.slice(1)}.`;
}

function topSearches(row) {
  const top = Array.isArray(row.g_q) ? row.g_q : [];
  if (!top.length) return null;
  const total = Number(row.g_queries) || top.length;
  const table = K.el(
      'table', {class: 'dsearches'},
      K.el(
          'thead', {},
          K.el(
              'tr', {},
              ['Query', 'Clicks', 'Impressions', 'Position'].map(
                  (h) => K.el('th', {scope: 'col'}, h)))),
      K.el(
          'tbody', {},
          top.map(
              ([query, clicks, impressions, position]) => K.el(
                  'tr', {}, K.el('td', {translate: 'no'}, String(query)),
                  K.el('td', {}, K.n(Number(clicks) || 0)),
                  K.el('td', {}, K.n(Number(impressions) || 0)),
                  K.el('td', {}, oneDecimal(position) || '')))));
  return [
    table,
    total > top.length ? none(`The ${K.n(top.length)} searches with the most clicks, of ${
                             K.count(total, 'search', 'searches')}.`) :
                         null
  ];
}

function googleSearch(row, twoColumns) {
  const days = gscDays();
  const source = days ? `Google Search Console, Last ${K.n(days)} Days` : 'Google Search Console';
  if (!data().gsc) {
    const said = unread('gsc');
    return said ? section('Google Search', source, none(said)) : null;
  }
  if (!(Number(row.impressions) > 0))
    return section('Google Search', source, none('No impressions for this URL in the period'));
  const clicks = Number(row.clicks) || 0;
  return section('Google Search', source, [
    twoColumns([
      ['Clicks', K.n(clicks)],
      ['Impressions', K.n(Number(row.impressions))],
      ['CTR', `${(clicks / Number(row.impressions) * 100).toFixed(1)}%`],
      ['Position', oneDecimal(has(row.g_pos) ? row.g_pos : row.position)],
      ['Queries', has(row.g_queries) ? K.n(Number(row.g_queries)) : 'None Listed'],
    ]),
    topSearches(row),
    borrowedSearches(row.g_q_of),
  ]);
}

function googleIndex(row, twoColumns) {
  const inspected = Number(data().gsc_inspected) || 0;
  // A failed URL Inspection is said on each URL it left unknown, whether or
  // not earlier inspections were kept.
  const failed = K.failedRead(window.crawlMeta ? window.crawlMeta() : null, 'gsc', 'inspection');
  if (!inspected && !failed) return null;
  if (!has(row.g_pass) && !has(row.g_verdict)) {
    return section(
        'Google Index', 'URL Inspection',
        none(
            failed ? K.INSPECTION_FAILED :
                     `Not among the ${K.count(inspected, 'URL')} inspected in this crawl`));
  }
  const declared = !row.canonical ? 'None' : row.canonical === row.url ? 'Self' : row.canonical;
  return section(
      'Google Index', 'URL Inspection', twoColumns([
        ['Status', K.tag(String(row.g_verdict || row.g_pass), VERDICT_TONE[row.g_pass] || 'warn')],
        ['Google Canonical', row.g_canonical === row.url ? 'Same as URL' : row.g_canonical],
        ['Declared Canonical', declared],
        ['Last Googlebot Crawl', row.g_lastcrawl],
      ]));
}

// The line under a source's figures a copy of a page took from its bare
// address (a stored row is its address's, shown on each copy, summed once).
function borrowed(bare) {
  return bare ? K.el(
                    'p', {class: 'knone', 'data-borrowed': bare},
                    `The figures of ${bare}: this address adds a query or fragment to it.`) :
                null;
}

// The line under the top searches a copy of a page took from its bare
// address: Google keeps the copy's clicks apart, not its searches here.
function borrowedSearches(bare) {
  return bare ?
      K.el(
          'p', {class: 'knone', 'data-borrowed': bare},
          `The searches of ${bare}, not of this address: it adds a query or fragment to it.`) :
      null;
}

function analytics(row, twoColumns) {
  const source = 'Google Analytics 4, the crawl\'s period';
  if (!data().ga4) {
    const said = unread('ga4');
    return said ? section('Google Analytics', source, none(said)) : null;
  }
  if (!GA_KEYS.some((k) => has(row[k])))
    return section('Google Analytics', source, none('No session or view for this URL'));
  return section(
      'Google Analytics', source, twoColumns([
        ['Organic Sessions', number(row.ga_sessions)],
        ['Engagement Rate', has(row.ga_engrate) ? percent(Number(row.ga_engrate) * 100) : null],
        ['Key Events', number(row.ga_keyev)],
        ['AI-Referred Sessions', number(row.ga_ai)],
        ['Views (GA4)', number(row.ga_views)],
      ]),
      borrowed(row.ga_of));
}

function visitors(row, twoColumns) {
  const c = data().clarity;
  // The days of visits the crawl holds, as its read or import says them.
  const days = Number((c || {}).days) || 0;
  const source = days ? `Microsoft Clarity, ${K.count(days, 'Day')}` : 'Microsoft Clarity';
  if (!c || !(c.pages || c.cited || c.bots)) {
    const said = unread('clarity');
    return said ? section('Visitors', source, none(said)) : null;
  }
  if (!CLARITY_KEYS.some((k) => has(row[k])))
    return section('Visitors', source, none('No visit for this URL'));
  return section(
      'Visitors', source, twoColumns([
        ['Visits', number(row.cl_sessions)],
        ['Friction', oneDecimal(row.cl_friction)],
        ['Scroll Depth', percent(row.cl_scroll)],
        ['Engagement Time', seconds(row.cl_engage)],
        ['AI Citations', number(row.cl_cited)],
        ['AI Bot Requests', number(row.cl_aibot)],
      ]),
      borrowed(row.cl_of));
}

function thisCrawl(sel, row, twoColumns) {
  const tabs = base;
  const flags = (tabs.pageFindings ? tabs.pageFindings(sel.key) : []).length;
  const link = K.el(
      'a', {
        href: '#',
        on: {
          click: (ev) => {
            ev.preventDefault();
            if (tabs.setTab) tabs.setTab('findings');
          }
        }
      },
      K.n(flags));
  return section('This Crawl', data().fetched_on || '', twoColumns([
                   ['Status Code', row.status ? String(row.status) : 'No Response'],
                   ['Indexability', row.indexability],
                   ['Title', row.title || 'No Title'],
                   ['Internal Inlinks', has(row.inlinks) ? K.n(Number(row.inlinks) || 0) : null],
                   ['Loaded By', K.loadedBy(row)],
                   ['Flags', link],
                 ]));
}

function searchTab(sel) {
  const row = (base.rowOf && base.rowOf(sel.key)) || {};
  const twoColumns = base.twoColumns;
  return [
    googleSearch(row, twoColumns),
    googleIndex(row, twoColumns),
    analytics(row, twoColumns),
    visitors(row, twoColumns),
    thisCrawl(sel, row, twoColumns),
  ];
}

// Whether the crawl has data of Search Console (its reports or URL
// Inspection), Analytics or Clarity, or a failed URL Inspection to tell of.
function hasData(d) {
  const rows = (d && d.pages) || [];
  const keys = ['impressions', 'visits', 'g_verdict', ...GA_KEYS, ...CLARITY_KEYS];
  return rows.some((p) => keys.some((k) => has(p[k]))) ||
      !!K.failedRead(window.crawlMeta ? window.crawlMeta() : null, 'gsc', 'inspection');
}

Object.assign(base, {dataRows, searchTab, hasData});
})();
