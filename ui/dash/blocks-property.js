// blocks-property.js: the dashboard blocks over the property's stored
// data: Core Web Vitals of real visitors, Search Console, Analytics and
// Clarity with their kept day lines and 28-day comparisons, page groups'
// search and visits, AI visibility, tracked searches, what the property
// uses, the market data of a Full Audit (visibility, positions, gaps,
// backlinks, AI Overviews), social previews, Discover, Google updates and
// the program. A block not fed yet says where its data comes from. Adds
// these blocks to `ZeltoBlocks`, after the crawl's.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const Blocks = window.ZeltoBlocks;
if (!Blocks || typeof Blocks.add !== 'function') return;
const {add, tile, tiles, bars, table, trend, note, empty, dayText, html, groupOf, urlCell} = Blocks;

// ---- Property data ---------------------------------------------------------

// Connected: the connections status lists the site's property, the
// archive names one, or the archive keeps months of it.
function gscOn(P) {
  const site = K.siteEntry((P.conn || {}).sites, P.host) || {};
  return !!(site.gsc || (P.gsc && P.gsc.property) || months(P.gsc).length);
}
function ga4On(P) {
  const site = K.siteEntry((P.conn || {}).sites, P.host) || {};
  return !!(site.ga4 || (P.ga4 && P.ga4.property) || months(P.ga4).length);
}
function months(a) { return a && Array.isArray(a.months) ? a.months : []; }
// Without Search Console connected, a crawl may still hold an imported
// export's figures (`d`, the crawl data): the block says where they are.
function gscEmpty(P, what, d) {
  if (gscOn(P))
    return empty(what, 'Archive Now, in Google Search Console on', 'the property', 'sec:property');
  if (d && (d.connected_sums || {}).gsc)
    return empty(
        what,
        'This crawl\'s Google Search Console figures come from an imported export, shown in All URLs and the inspector. This block draws the months kept once Google Search Console is connected in',
        'Settings › Connections', 'settings:Connections');
  return empty(
      what, 'Connect Google Search Console in', 'Settings › Connections', 'settings:Connections');
}
// Without Analytics connected, a crawl may still hold an imported export's
// figures (`d`, the crawl data): the block says where they came from.
function ga4Empty(P, what, d) {
  if (ga4On(P))
    return empty(what, 'Archive Now, in Google Analytics on', 'Historical Data', 'sec:history');
  if (d && (d.connected_sums || {}).ga4)
    return empty(
        what,
        'This crawl\'s Google Analytics figures come from an imported export, which has no figures day by day. Days are kept once Google Analytics 4 is connected in',
        'Settings › Connections', 'settings:Connections');
  return empty(
      what, 'Connect Google Analytics 4 in', 'Settings › Connections', 'settings:Connections');
}
function marketEmpty(P, what) {
  const keys = (P.conn || {}).keys || {};
  return keys.dataforseo ?
      empty(what, 'Run a Full Audit, from the head of', 'the property', 'sec:property') :
      empty(
          what, 'Connect DataForSEO, then run a Full Audit. DataForSEO is in',
          'Settings › Connections', 'settings:Connections');
}
function marketRun(P) {
  const m = P.mk || {};
  return m.latest || (m.domains || m.searches ? m : null);
}
// A market run's domains as rows: the stored snapshot keys them by domain
// (keywords, top10, etv, referring_domains), a list holds rows already.
function domainRows(r) {
  const d = r && r.domains;
  if (Array.isArray(d)) return d;
  if (!d || typeof d !== 'object') return [];
  return Object.entries(d).map(
      ([domain, x]) => ({
        domain,
        ranked: x.keywords,
        top10: x.top10,
        visits: x.etv === null || x.etv === undefined ? x.etv : Math.round(Number(x.etv)),
        refdomains: x.referring_domains,
        backlinks: x.backlinks,
      }));
}
// "Google {market}, DataForSEO, {date}." of a market run.
function marketSource(r) {
  const mk = r && r.market;
  const name = mk && typeof mk === 'object' ? mk.name || mk.location_name : mk;
  const date = r && r.at ? dayText(r.at) : '';
  return name && date ? note(`Google ${name}, DataForSEO, ${date}.`) : null;
}

// ---- Lead and trail ----------------------------------------------------------

// Per numeric column of at least two known values not all equal: the row
// with the largest value leads it, the one with the smallest trails it.
function leadTrail(rows, keys) {
  const marks = {};
  for (const k of keys) {
    const known = rows.map((r, i) => [Number(r[k]), i]).filter(([v]) => r0(v));
    if (known.length < 2) continue;
    const values = known.map(([v]) => v);
    const top = Math.max(...values);
    const low = Math.min(...values);
    if (top === low) continue;
    marks[k] = {lead: known.find(([v]) => v === top)[1], trail: known.find(([v]) => v === low)[1]};
  }
  return marks;
}
function r0(v) { return typeof v === 'number' && isFinite(v); }
// The cell of a numeric column with its lead or trail colour.
function ranked(marks, rows, k) {
  return (r) => {
    const v = r[k];
    if (v === null || v === undefined || v === '') return K.none('Not Known');
    const m = marks[k];
    const i = rows.indexOf(r);
    if (m && m.lead === i)
      return el('span', {class: 'db-lead ok', title: 'Leads the column'}, K.n(v));
    if (m && m.trail === i)
      return el('span', {class: 'db-lead bad', title: 'Trails the column'}, K.n(v));
    return K.n(v);
  };
}
const LEAD_KEY = 'Green leads the column, red trails it.';
// The domain cell: this site bold and tagged.
function domainCell(host) {
  return (r) => (
             K.siteKey(r.domain) === host ? [el('b', {}, r.domain), ' ', K.tag('This Site', 'ok')] :
                                            r.domain);
}

// ---- Kept day lines ---------------------------------------------------------

const S = window.ZeltoSeries;
// Field, label, shown as, good up to, needs improvement up to.
const CWV = [
  ['largest_contentful_paint', 'LCP', (v) => `${(v / 1000).toFixed(1)} s`, 2500, 4000],
  ['interaction_to_next_paint', 'INP', (v) => `${Math.round(v)} ms`, 200, 500],
  ['cumulative_layout_shift', 'CLS', (v) => Number(v).toFixed(2), 0.1, 0.25],
];
const RATED = {
  good: 'ok',
  ni: 'warn',
  poor: 'bad'
};

function rated(field, v) {
  const m = CWV.find((x) => x[0] === field);
  if (!m || v === null || v === undefined || !isFinite(Number(v))) return null;
  return Number(v) <= m[3] ? 'good' : Number(v) <= m[4] ? 'ni' : 'poor';
}
function shown(field, v) {
  const m = CWV.find((x) => x[0] === field);
  return rated(field, v) ? m[2](Number(v)) : 'No Data';
}

// The change mark of a 28-day comparison (higher is better), or null.
function mark28(c) {
  const P = window.ZeltoProperty;
  if (!c || c.before === null || !P || typeof P.chg !== 'function') return null;
  const m = P.chg(c.now, c.before, 'up', `${K.n(c.before)} in the 28 days before`);
  return m ? el('span', {class: ['pchg', m.cls], title: m.tip}, m.text) : null;
}
function tile28(rows, i, label) {
  const c = S.compare28(rows, i);
  const t = tile(c.now === null ? 'Not Known' : Math.round(c.now), label);
  const m = mark28(c);
  if (m) t.appendChild(m);
  return t;
}
function dayTrend(rows, i, label, o) {
  const l = S.line(rows, i);
  return trend(l.values, l.dates, Object.assign({label}, o || {}));
}
function gscDays(P) { return (P.gsc && Array.isArray(P.gsc.days)) ? P.gsc.days : []; }
function ga4Days(P) { return (P.ga4 && Array.isArray(P.ga4.days)) ? P.ga4.days : []; }

// ---- Blocks over the property's stored data ---------------------------------

add('cwv', 'Core Web Vitals of Real Visitors', 6, 'Core Web Vitals', 'dbCwv', (d, P) => {
  const c = P.cwv || {};
  const what = 'Core Web Vitals of real Chrome users, with 40 weeks of trend';
  const series = S.cwvSeries(c);
  const known = CWV.some(([f]) => series.metrics[f].now !== null);
  if (!known) {
    return c.key ?
        empty(what, 'Run Snapshot, in Core Web Vitals on', 'the property', 'sec:property') :
        empty(
            what, 'Add a Chrome UX Report key in', 'Settings › Connections',
            'settings:Connections');
  }
  return el(
      'div', {class: 'db-cwv'}, CWV.map(([f, label, fmt, good, poor]) => {
        const m = series.metrics[f];
        const r = rated(f, m.now);
        return el(
            'div', {class: 'db-cwvm'}, tiles([tile(shown(f, m.now), label, r ? RATED[r] : '')]),
            trend(m.values, m.dates, {
              label: `${label} trend`,
              marks: [good, poor],
              few: 'One reading so far: the trend starts with the next snapshot.'
            }));
      }),
      note(
          'Phone, the 75th percentile of Chrome users. ' +
          (series.weekly ?
               'Each point is 28 days of visits, one point a week, from the Chrome UX Report History.' :
               'Each point is one snapshot of 28 days of visits.') +
          ' Dashed lines: Google\'s good (green) and poor (red) limits.'));
});
add('cwv-groups', 'Core Web Vitals by Page Group', 4, 'Core Web Vitals', 'dbCwvGroups', (d, P) => {
  const snaps = ((P.cwv && P.cwv.snapshots) || []).slice().sort((a, b) => a.at - b.at);
  const last = snaps[snaps.length - 1];
  const rows = ((last && last.rows) || [])
                   .filter((r) => r.kind === 'url' && r.template && (r.form === 'PHONE' || !r.form))
                   .map((r) => Object.assign({url: r.key, group: r.template}, r));
  if (!rows.length)
    return empty(
        'Core Web Vitals of real Chrome users per page group',
        'Run Snapshot, in Core Web Vitals on', 'the property', 'sec:property');
  const metric = (f) => (r) => {
    const v = (r.metrics || {})[f];
    const g = rated(f, v);
    return g ? K.tag(shown(f, v), RATED[g]) : '';
  };
  const groupName = (g) => (typeof window.fam === 'function' ? window.fam(g, 0) : g);
  const read = ((last && last.rows) || []).filter((r) => r.kind === 'url').length;
  return el(
      'div', {},
      table(
          'cwv-groups',
          [
            {k: 'group', l: 'Page Group', h: (r) => groupName(r.group)},
            {k: 'url', l: 'URL', h: urlCell},
            {
              k: 'lcp',
              l: 'LCP',
              h: (r) =>
                  (CWV.some(([f]) => rated(f, (r.metrics || {})[f])) ?
                       metric('largest_contentful_paint')(r) :
                       'Too Few Chrome Users')
            },
            {k: 'inp', l: 'INP', h: metric('interaction_to_next_paint')},
            {k: 'cls', l: 'CLS', h: metric('cumulative_layout_shift')},
          ],
          rows, (r) => 'url:' + r.url),
      note(
          read === 1 ?
              `Phone, snapshot of ${K.day(Number(last.at))}. ${
                  K.n(read)} URL read; HTML pages with too few visits have no field data, Google's rule. Green: good, orange: needs improvement, red: poor.` :
              `Phone, snapshot of ${K.day(Number(last.at))}. ${
                  K.n(read)} URLs read; HTML pages with too few visits have no field data, Google's rule. Green: good, orange: needs improvement, red: poor.`));
});
add('gsc', 'Clicks per Day', 2, 'Google Search Console', 'dbGsc', (d, P) => {
  const days = gscDays(P);
  if (!days.length) return gscEmpty(P, 'Clicks and impressions from Google Search, day by day', d);
  return el(
      'div', {},
      tiles(
          [tile28(days, 1, 'Clicks, Last 28 Days'), tile28(days, 2, 'Impressions, Last 28 Days')]),
      dayTrend(days, 1, 'Clicks per day'),
      note(
          'Google Search Console, final data, about 2 days behind. ▲ green / ▼ red: against the 28 days before.'));
});
add('gsc-queries', 'Top Searches', 2, 'Google Search Console', 'dbGscQueries', (d, P) => {
  const top = (P.gsc && P.gsc.top) || {};
  const q = Array.isArray(top.queries) ? top.queries : [];
  if (!q.length) return gscEmpty(P, 'The searches that bring the most clicks', d);
  const pos = (r) => {
    const v = Number(r.position);
    if (!isFinite(v) || !v) return 'Not Ranked';
    return K.tag(v.toFixed(1), v <= 3 ? 'ok' : v <= 10 ? 'warn' : 'bad');
  };
  return el(
      'div', {},
      table(
          'gsc-queries',
          [
            {k: 'query', l: 'Search'}, {k: 'clicks', l: 'Clicks', n: true},
            {k: 'impressions', l: 'Impressions', n: true},
            {k: 'position', l: 'Position', n: true, h: pos}
          ],
          q.slice(0, 50), null, {k: 'clicks', dir: -1}),
      note(top.month ? K.monthTitle(`${top.month}-15T12:00:00`) : ''));
});
add('ga4', 'Visits', 3, 'Google Analytics', 'dbGa4', (d, P) => {
  const days = ga4Days(P);
  if (!days.length) return ga4Empty(P, 'Sessions, organic sessions and key events', d);
  return el(
      'div', {}, tiles([
        tile28(days, 1, 'Sessions, Last 28 Days'),
        tile28(days, 2, 'Organic Sessions, Last 28 Days'),
        tile28(days, 3, 'Key Events, Last 28 Days')
      ]),
      dayTrend(days, 1, 'Sessions per day'),
      note('Google Analytics 4, sessions per day. ▲ green / ▼ red: against the 28 days before.'));
});
// Visits a page needs before its friction counts.
const CLARITY_MIN = 30;
const FRICTION_WARN = 10;
const FRICTION_POOR = 20;
const CLARITY_DAYS = 90;

// The crawled pages Clarity saw visits on: [url, {sessions, friction, scroll}].
// A parameter copy of a page stands for its bare address, once.
function clarityPages(d) {
  return K
      .ownFigures(
          (d.pages || []).filter((p) => p.cl_sessions !== undefined && p.cl_sessions !== null))
      .map(
          (p) =>
              [K.figureAddress(p, 'cl'),
               {sessions: p.cl_sessions, friction: p.cl_friction, scroll: p.cl_scroll}]);
}
// The engine's total of a connected source's figure over the crawl's
// pages, each stored row counted once; null when the source holds nothing.
function connectedSum(d, source, key) {
  const s = (d.connected_sums || {})[source];
  return s ? Number(s[key]) || 0 : null;
}

// The crawled pages AI answers cite: {url, citations, status}.
function citedPages(d) {
  return K.ownFigures((d.pages || []).filter((p) => Number(p.cl_cited) > 0))
      .map((p) => ({url: K.figureAddress(p, 'cl'), citations: p.cl_cited, status: p.status}));
}

// The empty answer of a Clarity block: connect Clarity, or, when it was
// read for this crawl and brought nothing the block shows, what it said.
function clarityEmpty(d, what) {
  const word = (d.connected || {}).clarity;
  const how = word && word.said ?
      `Microsoft Clarity on this crawl: ${word.said}. Its projects are in` :
      'Connect Microsoft Clarity in';
  return empty(what, how, 'Settings › Connections', 'settings:Connections');
}
// Microsoft Clarity's source line: the crawl's cited pages and the URLs
// AI bots requested, each count in its singular or plural, whole sentences
// the language tables translate.
const CLARITY_SOURCE = {
  'one one': 'Microsoft Clarity, AI Visibility: {1} cited page, {2} URL requested by AI bots.',
  'one many': 'Microsoft Clarity, AI Visibility: {1} cited page, {2} URLs requested by AI bots.',
  'many one': 'Microsoft Clarity, AI Visibility: {1} cited pages, {2} URL requested by AI bots.',
  'many many': 'Microsoft Clarity, AI Visibility: {1} cited pages, {2} URLs requested by AI bots.',
};
function claritySource(d) {
  const c = d.clarity || {};
  const count = (x) =>
      (Array.isArray(x)               ? x.length :
           x && typeof x === 'object' ? Object.keys(x).length :
                                        Number(x) || 0);
  const cited = count(c.cited), bots = count(c.bots || c.ai_bot);
  const form = (n) => (n === 1 ? 'one' : 'many');
  return note(CLARITY_SOURCE[`${form(cited)} ${form(bots)}`]
                  .replace('{1}', K.n(cited))
                  .replace('{2}', K.n(bots)));
}

add('clarity', 'Visitor Friction', 4, 'Microsoft Clarity', 'dbClarity', (d, P) => {
  const pages = clarityPages(d);
  if (!pages.length)
    return clarityEmpty(d, 'Where visitors get stuck: dead and rage clicks, quick backs');
  const min = Number((d.clarity || {}).min) || CLARITY_MIN;
  const visits = connectedSum(d, 'clarity', 'visits') ?? 0;
  const counted = pages.filter(([, p]) => Number(p.sessions) >= min);
  const weight = counted.reduce((n, [, p]) => n + Number(p.sessions), 0);
  const friction = weight ?
      counted.reduce((n, [, p]) => n + Number(p.sessions) * (Number(p.friction) || 0), 0) / weight :
      null;
  const flagged = new Set(
      (d.findings || []).filter((f) => /^UX-/.test(String(f.check_id || ''))).map((f) => f.url));
  const worst = counted.filter(([, p]) => Number(p.friction) >= FRICTION_WARN)
                    .sort((a, b) => Number(b[1].friction) - Number(a[1].friction))
                    .map(([url, p]) => Object.assign({url}, p));
  const perDay = ((P.cl && P.cl.per_day) || []).slice(-CLARITY_DAYS);
  return el(
      'div', {}, tiles([
        tile(visits, 'Visits on Crawled URLs'),
        tile(
            friction === null ? 'Not Known' : friction.toFixed(1), 'Friction per 100 Sessions',
            friction !== null && friction >= FRICTION_WARN ? 'warn' : ''),
        tile(flagged.size, 'Pages With Visitor Flags'),
      ]),
      worst.length ?
          table(
              'clarity',
              [
                {k: 'url', l: 'URL', h: urlCell}, {k: 'sessions', l: 'Visits', n: true}, {
                  k: 'friction',
                  l: 'Friction',
                  n: true,
                  h: (r) => K.tag(
                      Number(r.friction).toFixed(1),
                      Number(r.friction) >= FRICTION_POOR ? 'bad' : 'warn')
                },
                {
                  k: 'scroll',
                  l: 'Scroll Depth',
                  n: true,
                  h: (r) =>
                      (r0(Number(r.scroll)) && r.scroll !== null ?
                           `${Math.round(Number(r.scroll))}%` :
                           'Not Recorded')
                }
              ],
              worst, null, {k: 'friction', dir: -1}) :
          el('p', {class: 'knone'},
             `No page with ${K.n(min)} sessions or more has a friction of 10 or more.`),
      perDay.length > 1 ? trend(
                              perDay.map((x) => x.sessions), perDay.map((x) => x.date),
                              {label: 'Sessions per day'}) :
                          null,
      claritySource(d));
});
add('clarity-ai', 'Pages Cited in AI Answers', 2, 'Microsoft Clarity', 'dbClarityAi', (d) => {
  const cited = citedPages(d);
  if (!cited.length) return clarityEmpty(d, 'The crawled pages AI answers cite');
  return el(
      'div', {},
      table(
          'clarity-ai',
          [
            {k: 'url', l: 'URL', h: urlCell}, {k: 'citations', l: 'Citations', n: true},
            {k: 'status', l: 'Status Code', n: true}
          ],
          cited.slice().sort((a, b) => (Number(b.citations) || 0) - (Number(a.citations) || 0))),
      claritySource(d));
});
add('groups-traffic', 'Page Groups: Search and Visits', 6, 'Google Search Console',
    'dbGroupsTraffic', (d, P) => {
      const withTraffic = (d.pages || []).filter((p) => p.clicks || p.ga_sessions);
      if (!withTraffic.length) return gscEmpty(P, 'Clicks and visits per page group');
      const F = window.ZeltoFamilies;
      const by = new Map();
      for (const p of withTraffic) {
        const g = groupOf(p);
        const r = by.get(g) || {key: g, group: g ? (F ? F.fam(g, 0) : g) : 'Other pages', rows: []};
        r.rows.push(p);
        by.set(g, r);
      }
      for (const r of by.values()) {
        r.clicks = r.rows.reduce((n, p) => n + (Number(p.clicks) || 0), 0);
        r.sessions = K.figureSum(r.rows, 'ga', 'ga_sessions');
      }
      // A source the crawl did not read has no column: its 0 would say
      // the group had no clicks or visits.
      const sums = d.connected_sums || {};
      return table(
          'page-groups',
          [
            {k: 'group', l: 'Page Group'},
            sums.gsc ? {k: 'clicks', l: 'Clicks', n: true} : null,
            sums.ga4 ? {k: 'sessions', l: 'Sessions', n: true} : null,
          ].filter(Boolean),
          [...by.values()], (r) => 'internal:g:' + r.key);
    });
add('ai-view', 'AI Visibility', 6, 'AI and Bots', 'dbAiView', (d, P) => {
  const h = html(d);
  const ready = K.aiReadyCount(h);
  const share = h.length ? ready / h.length : 0;
  const ga = K.aiSessions(d, ga4On(P));
  const cited = connectedSum(d, 'clarity', 'citations');
  const bing = connectedSum(d, 'bing_ai', 'citations');
  return tiles([
    tile(
        ga.word || ga.value, 'AI-Referred Sessions (Google Analytics)',
        ga.word === 'Read Failed' ? 'bad' : null, null,
        ga.word === 'Read Failed' && ga.said ? ga.said : null),
    tile(cited ?? 'Not Connected', 'Citations in AI Answers (Microsoft Clarity)'),
    tile(bing ?? 'Not Added', 'Bing AI Citations'),
    tile(
        ready, 'HTML Pages Ready for AI Search',
        share >= 1       ? 'ok' :
            share >= 0.8 ? 'warn' :
                           'bad',
        null, `of ${K.n(h.length)}`),
  ]);
});
add('keywords', 'Tracked Searches', 6, 'Google Search Console', 'dbTracked', (d, P) => {
  const tr = P.tr || {};
  if (tr.notYet)
    return empty(
        'Up to 25 searches you choose, with their position day by day',
        'Tracked searches come with rank tracking. Until then, see', 'Google Search Console',
        'sec:searchconsole');
  const max = Number(tr.max) || 25;
  if (!(tr.queries || []).length) {
    const n = (tr.suggest || []).length;
    return el(
        'div', {},
        note(
            `Choose up to ${
                max} searches and Zelto follows their Google Search Console position day by day.` +
            (n ? ` ${
                     K.count(
                         n, 'search',
                         'searches')} of this property rank at positions 4 to 20 now.` :
                 '')),
        K.btn('Choose Searches to Track…', {'data-dash-track': P.host}));
  }
  const rows = S.trackedRows(tr);
  const change = (r) => {
    if (r.change === null) return '';
    if (r.change === 0) return 'Same';
    return el(
        'span', {class: ['pchg', r.change > 0 ? 'better' : 'worse']},
        `${r.change > 0 ? '▲' : '▼'} ${Math.abs(r.change).toFixed(1)}`);
  };
  return el(
      'div', {},
      table(
          'tracked',
          [
            {k: 'query', l: 'Search'},
            {
              k: 'position',
              l: 'Position (7 Days)',
              n: true,
              h: (r) => (r.position === null ? 'Not Shown' : r.position.toFixed(1))
            },
            {k: 'change', l: 'Change', n: true, h: change},
            {k: 'clicks', l: 'Clicks (28 Days)', n: true},
            {k: 'impressions', l: 'Impressions (28 Days)', n: true},
            {
              k: 'trend',
              l: 'Position (90 Days)',
              h: (r) => trend(
                  r.trend, null, {h: 26, flip: true, label: `Position of ${r.query}`, few: ''})
            },
          ],
          rows),
      note(
          'Google Search Console\'s average position, weighted by impressions; Not Shown: no impression in the last 7 days. ' +
          (tr.read ? `Read ${K.day(Number(tr.read))}.` : 'Not read yet: Read Now.')),
      el('div', {class: 'cn-acts'}, K.btn('Choose Searches…', {'data-dash-track': P.host}),
         K.btn('Read Now', {'data-dash-trackread': P.host})));
});
add('budget', 'What This Property Uses', 2, 'Workflow', 'dbBudget', (d, P) => {
  const n = (P.tr && (P.tr.queries || []).length) || 0;
  const max = (P.tr && Number(P.tr.max)) || 25;
  const own = K.siteEntry(P.cs && P.cs.properties, P.host) || {};
  const per =
      own.cwv_per_group === undefined || own.cwv_per_group === null ? 2 : Number(own.cwv_per_group);
  const calls = P.cwv && P.cwv.calls ? P.cwv.calls : 52;
  return el(
      'div', {class: 'db-rows'},
      el('div', {},
         el('label',
            {for: 'd-pergroup'
            },
            el('b', {}, 'Core Web Vitals: HTML Pages per Page Group')),
         ' ',
         el('select', {id: 'd-pergroup', 'data-dash-pergroup': P.host},
            [0, 1, 2, 3].map((v) => el('option', {value: v, selected: v === per}, String(v)))),
         note(`Up to ${
             K.n(calls)} Chrome UX Report requests a snapshot; Google allows 150 a minute per key.`)),
      el('div', {}, el('b', {}, 'Tracked Searches'), ` ${n} of ${max}`,
         note('One Google Search Console request a day for all of them.')),
      el('div', {}, el('b', {}, 'URL Inspection'), ' Up to 200 a crawl',
         note('Google allows 2,000 a day for each Google Search Console property.')),
      note('Every request uses your own key and Google account; none goes through Zelto.'));
});
function domains(P) { return domainRows(marketRun(P)); }
function searches(P) {
  const r = marketRun(P);
  return r && Array.isArray(r.searches) ? r.searches : [];
}
add('competitors', 'Search Visibility', 6, 'Search Data', 'dbVisibility', (d, P) => {
  const list = domains(P);
  if (!list.length)
    return marketEmpty(P, 'The domains that rank for this site\'s searches, with their visits');
  const run = marketRun(P);
  const host = K.siteKey((run && run.host) || P.host);
  const rows = list.slice().sort((a, b) => (b.top10 || 0) - (a.top10 || 0));
  const keys = ['ranked', 'top10', 'visits', 'refdomains'];
  const marks = leadTrail(rows, keys);
  const col = (k, l) => ({k, l, n: true, h: ranked(marks, rows, k)});
  // This site's top-10 count, audit after audit, from the kept runs.
  const history =
      ((P.mk && P.mk.history) ||
       []).filter((h) => h && h.domains && h.domains[host] && r0(Number(h.domains[host].top10)));
  return el(
      'div', {},
      table(
          'visibility',
          [
            {k: 'domain', l: 'Domain', h: domainCell(host)}, col('ranked', 'Searches Ranked'),
            col('top10', 'Top 10'), col('visits', 'Estimated Visits per Month'),
            col('refdomains', 'Referring Domains')
          ],
          rows, null, {k: 'top10', dir: -1}),
      note(LEAD_KEY),
      history.length > 1 ?
          trend(
              history.map((h) => Number(h.domains[host].top10)), history.map((h) => h.at),
              {label: `Searches of ${host} in the top 10, audit after audit`}) :
          null,
      marketSource(run));
});
add('mk-serp', 'Google Positions and AI Overviews', 6, 'Search Data', 'dbSerp', (d, P) => {
  const list = searches(P);
  if (!list.length)
    return marketEmpty(P, 'This site\'s Google position and AI Overview for each tracked search');
  return el(
      'div', {},
      table(
          'serp',
          [
            {k: 'search', l: 'Search'}, {
              k: 'position',
              l: 'Position',
              h: (r) => (r.position ? String(r.position) : 'Not in the Top 20')
            },
            {k: 'best', l: 'Best Competitor', h: (r) => r.best || 'None in the Top 20'}, {
              k: 'aio',
              l: 'AI Overview',
              h: (r) =>
                  (!r.aio      ? 'None' :
                       r.cites ? 'Cites You' :
                                 'Does Not Cite You')
            }
          ],
          list),
      note(
          'Mobile results, top 20. Position: green in the top 3, orange 4 to 10, red past the first page.'));
});
add('mk-gaps', 'Keyword Gaps', 2, 'Search Data', 'dbGaps', (d, P) => {
  const r = marketRun(P);
  const gaps = r && Array.isArray(r.gaps) ? r.gaps : [];
  if (!gaps.length) return marketEmpty(P, 'Searches a competitor ranks for and this site does not');
  return el(
      'div', {},
      table(
          'gaps',
          [
            {k: 'search', l: 'Search'}, {k: 'volume', l: 'Volume', n: true},
            {k: 'competitors', l: 'Competitors', n: true}
          ],
          gaps),
      note('A competitor in the top 20, this site nowhere.'));
});
add('mk-links', 'Backlinks', 2, 'Search Data', 'dbLinks', (d, P) => {
  const list = domains(P).filter((x) => x.refdomains !== undefined);
  if (!list.length)
    return marketEmpty(P, 'Referring domains and backlinks of this site and its competitors');
  const run = marketRun(P);
  const host = K.siteKey((run && run.host) || P.host);
  const marks = leadTrail(list, ['refdomains', 'backlinks']);
  return el(
      'div', {},
      table(
          'links',
          [
            {k: 'domain', l: 'Domain', h: domainCell(host)}, {
              k: 'refdomains',
              l: 'Referring Domains',
              n: true,
              h: ranked(marks, list, 'refdomains')
            },
            {k: 'backlinks', l: 'Backlinks', n: true, h: ranked(marks, list, 'backlinks')}
          ],
          list),
      note(LEAD_KEY));
});
add('mk-aio', 'AI Overviews', 2, 'Search Data', 'dbAio', (d, P) => {
  const list = searches(P);
  if (!list.length)
    return marketEmpty(
        P, 'Tracked searches that show an AI Overview, and those that cite this site');
  const shown = list.filter((s) => s.aio);
  const cites = shown.filter((s) => s.cites).length;
  return tiles([
    tile(
        shown.length, 'AI Overviews', '', null,
        `of ${list.length} tracked searches show an AI Overview`),
    tile(
        cites, 'Cite This Site', cites ? 'ok' : 'bad', null,
        `of those cite ${K.siteAddress(P.host)}`)
  ]);
});
add('social', 'Social Previews', 3, 'Content', 'dbSocial', (d) => {
  const ids = ['ON-050', 'ON-048', 'ON-055', 'ON-052', 'ON-053'];
  const checks = (d.checks || []).filter((c) => ids.includes(c.check_id));
  if (!checks.length)
    return note('The Open Graph and X card checks are switched off for this property.');
  return bars(checks.map((c) => ({
                           l: c.title || c.check_id,
                           v: Number(c.findings) || 0,
                           total: c.pages_judged,
                           tone: c.findings ? 'warn' : 'ok',
                           go: 'issue:' + c.check_id,
                           check: c.check_id
                         })));
});
add('discover', 'Google Discover', 3, 'Google Search Console', 'dbDiscover', (d, P) => {
  const days = (P.gsc && Array.isArray(P.gsc.discover)) ? P.gsc.discover : [];
  const kept = months(P.gsc);
  if (!kept.length) return gscEmpty(P, 'Clicks and impressions from Google Discover', d);
  const any = days.some((r) => Number(r[1]) > 0 || Number(r[2]) > 0);
  if (!any)
    return note(
        `No Google Discover traffic in the ${K.count(kept.length, 'month', 'months')} kept. ` +
        'Google advises large images, at least 1,200 pixels wide, with max-image-preview:large, for pages to show in Discover.');
  return el(
      'div', {}, tiles([
        tile28(days, 1, 'Discover Clicks, Last 28 Days'),
        tile28(days, 2, 'Discover Impressions, Last 28 Days')
      ]),
      dayTrend(days, 1, 'Discover clicks per day'));
});
add('algo', 'Google Updates and Your Clicks', 6, 'Google Search Console', 'dbAlgo', (d, P) => {
  const n = P.news || {};
  // The engine's news answer names the dashboard's ranking incidents
  // `updates`; an error of another feed leaves them standing.
  const list = Array.isArray(n.history) ? n.history : Array.isArray(n.updates) ? n.updates : [];
  if (!list.length && n.error)
    return note(`Google's Search Status Dashboard could not be read (${
        n.error}). Zelto reads it again within 6 hours.`);
  if (!list.length)
    return note(
        'Google\'s Search Status Dashboard lists no ranking update or incident in the last two years.');
  const days = gscDays(P);
  const rows = list.map((u) => Object.assign({}, u, S.updateClicks(u, days)));
  const shown = S.line(days, 1);
  const first = shown.dates[0];
  const last = shown.dates[shown.dates.length - 1];
  const bands = first ? rows.filter(
                                (u) => String(u.begin).slice(0, 10) <= last &&
                                    (!u.end || String(u.end).slice(0, 10) >= first))
                            .map((u) => ({
                                   from: String(u.begin).slice(0, 10),
                                   to: u.end ? String(u.end).slice(0, 10) : last,
                                   tone: !u.kind || u.kind === 'ranking' ? 'accent' : 'warn',
                                   tip: `${u.title}, from ${dayText(u.begin)}`
                                 })) :
                        [];
  const clicks = (v, word) => (v === null ? word : K.n(Math.round(v)));
  return el(
      'div', {},
      days.length ? trend(shown.values, shown.dates, {h: 120, label: 'Clicks per day', bands}) :
                    null,
      table(
          'algo',
          [
            {
              k: 'title',
              l: 'Update or Incident',
              h: (r) =>
                  (r.url ? el('a', {href: r.url, class: 'klink', 'data-ourl': r.url}, r.title) :
                           r.title)
            },
            {
              k: 'kind',
              l: 'Kind',
              h: (r) => (r.kind === 'ranking' || !r.kind ? 'Ranking Update' : `${r.kind} Incident`)
            },
            {k: 'begin', l: 'Began', h: (r) => dayText(r.begin)},
            {k: 'end', l: 'Ended', h: (r) => (r.end ? dayText(r.end) : 'Rolling Out')},
            {k: 'before', l: 'Clicks Before', n: true, h: (r) => clicks(r.before, r.beforeWord)},
            {k: 'after', l: 'Clicks After', n: true, h: (r) => clicks(r.after, r.afterWord)},
            {
              k: 'change',
              l: 'Change',
              n: true,
              h: (r) => (r.change === null ? '' :
                             el('span', {class: ['pchg', r.neutral ? 'same' : r.change > 0 ? 'better' : 'worse']},
                                `${r.change > 0 ? '+' : ''}${r.change}%`))
            },
          ],
          rows),
      note('Clicks of the 28 days before an update began and after it ended. A change after an update is a date to look at, not proof of its cause.'));
});
add('program', 'Program', 6, 'Workflow', 'dbProgram', (d, P) => {
  const pr = S.programOf(P.plan, d.checks);
  if (!pr.items)
    return empty(
        'The action plan\'s items, who does them and where they stand',
        'Draft it, from the crawl\'s flags, on', 'Action Plan', 'sec:plan');
  const WORD = {todo: 'To Do', doing: 'In Progress', done: 'Done'};
  const flags = (r) => {
    if (!r.check) return 'No Check';
    if (r.flags === undefined) return 'Not Run';
    const tone = r.flags === 0 ? 'ok' : r.status === 'done' ? 'bad' : 'warn';
    return K.tag(K.n(r.flags), tone);
  };
  return el(
      'div', {},
      tiles([
        tile(pr.count.todo, 'To Do', pr.count.todo ? 'warn' : ''),
        tile(pr.count.doing, 'In Progress'),
        tile(pr.count.done, `Done, of ${K.n(pr.items)} items`, pr.count.done === pr.items ? 'ok' : '')
      ]),
      el('h4', {}, 'Items done / items, by owner'),
      el('div', {class: 'db-bars'},
         pr.owners.map((o) => el('div', {class: 'db-bar'}, el('span', {class: 'db-bl'}, o.owner || 'No Owner'),
                                 el('span', {class: 'db-bt'}, el('span', {
                                      class: ['db-bf', o.done === o.all ? 'ok' : 'warn'],
                                      style: `width:${((100 * o.done) / Math.max(1, o.all)).toFixed(1)}%`
                                    })),
                                 el('span', {class: ['db-bv', o.done === o.all ? null : 'warn']},
                                    `${K.n(o.done)} / ${K.n(o.all)}`)))),
      table(
          'program',
          [
            {k: 'item', l: 'Item'}, {k: 'owner', l: 'Owner', h: (r) => r.owner || 'No Owner'},
            {k: 'status', l: 'Status', h: (r) => WORD[r.status]},
            {k: 'check', l: 'Check', h: (r) => (r.check ? [r.check, ' ', K.checkLink ? K.checkLink(r.check) : null] : 'None')},
            {k: 'flags', l: 'Flags on the Latest Crawl', n: true, h: flags},
          ],
          pr.rows, (r) => (r.check ? 'issue:' + r.check : 'sec:plan')),
      note(pr.stillFlagged ?
               `${K.count(pr.stillFlagged, 'item marked done is', 'items marked done are')} still flagged on the latest crawl.` :
               'No item marked done is still flagged on the latest crawl.'));
});
})();
