// intl-hreflang.js: the International topic's own views, drawn for
// `ZeltoIntl` (intl-local.js): the Hreflang Matrix (the sets of pages that
// name each other in hreflang annotations, from the crawl's page facts,
// with the state of every language version) and Markets (each version with
// where its Search Console clicks and Analytics sessions come from, read
// with "international get <run>"). Publishes `ZeltoHreflang`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const MAX_CODES = 30;
const X_DEFAULT = 'x-default';
const BACK_SHOWN = 2;
const OWN_MARKET_MIN = 20;
const TOP_SHOWN = 3;
const TOP_TITLE = 5;
const OFF_MARKET_CHECK = 'HR-900';
// Cell states: [label, tone].
const STATES = {
  ok: ['Linked Both Ways', 'ok'],
  noreturn: ['No Return Link', 'bad'],
  noindex: ['Noindex', 'bad'],
  canon: ['Canonicalized', 'bad'],
  blocked: ['Blocked', 'bad'],
  notcrawled: ['Not Crawled', 'off'],
};
const MATRIX_PRESETS = [['all', 'All'], ['bad', 'With Problems'], ['ok', 'Complete Sets']];
const MATRIX_GRID = 'hreflang:matrix';
const MARKETS_GRID = 'hreflang:markets';

let preset = 'all';
// run -> undefined (never asked), null (reading), the answer, {error} or {notYet}.
const markets = {};

function pairsOf(facts, url) { return ((facts && facts.hreflang) || {})[url] || []; }

// ---- Sets and the matrix (no drawing) -----------------------------------------------------

// The sets of URLs joined by their annotations: every annotated page with
// the targets the crawl holds or that are annotated themselves.
function sets(facts, byUrl) {
  const crawled = byUrl || App.byUrl || {};
  const parent = new Map();
  const find = (u) => {
    let r = u;
    while (parent.get(r) !== r) r = parent.get(r);
    for (let x = u; parent.get(x) !== r;) {
      const next = parent.get(x);
      parent.set(x, r);
      x = next;
    }
    return r;
  };
  const add = (u) => {
    if (!parent.has(u)) parent.set(u, u);
  };
  const annotated =
      Object.keys((facts && facts.hreflang) || {}).filter((u) => pairsOf(facts, u).length);
  for (const page of annotated) {
    add(page);
    for (const [, target] of pairsOf(facts, page)) {
      if (!target || !(crawled[target] || pairsOf(facts, target).length)) continue;
      add(target);
      const a = find(page);
      const b = find(target);
      if (a !== b) parent.set(b, a);
    }
  }
  const groups = new Map();
  for (const u of parent.keys()) {
    const r = find(u);
    if (!groups.has(r)) groups.set(r, []);
    groups.get(r).push(u);
  }
  return [...groups.values()].filter((g) => g.some((u) => pairsOf(facts, u).length));
}

function judge(facts, crawled, target, setUrls) {
  const p = crawled[target];
  if (!p) return {state: 'notcrawled'};
  if (Number(p.status) !== 200) return {state: String(p.status || ''), status: true};
  const idx = `${p.indexability_status || ''} ${p.indexability || ''}`.toLowerCase();
  if (idx.includes('noindex')) return {state: 'noindex'};
  if (idx.includes('canonical')) return {state: 'canon'};
  const own = pairsOf(facts, target);
  if (!own.length && setUrls.size > 1)
    return {state: 'noreturn', why: 'carries no hreflang of its own'};
  const notBack = [];
  for (const [, t2] of own) {
    if (!t2 || t2 === target || !setUrls.has(t2) || notBack.includes(t2)) continue;
    const q = crawled[t2];
    if (!q || Number(q.status) !== 200) continue;
    if (!pairsOf(facts, t2).some(([, back]) => back === target)) notBack.push(t2);
  }
  if (notBack.length)
    return {
      state: 'noreturn',
      why: `not listed back by ${notBack.slice(0, BACK_SHOWN).join(', ')}`
    };
  return {state: 'ok'};
}

// The matrix: {rows: [{url, hm_set, hm_langs, hm_issues, cells: {code: cell}}], codes}.
function matrix(facts, byUrl) {
  const crawled = byUrl || App.byUrl || {};
  const rows = [];
  const uses = new Map();
  for (const members of sets(facts, crawled)) {
    const pages = members.filter((u) => pairsOf(facts, u).length);
    const targets = new Map();
    for (const page of pages) {
      for (const [code, target] of pairsOf(facts, page)) {
        const c = String(code || '').toLowerCase();
        if (c && target && !targets.has(c)) targets.set(c, target);
      }
    }
    const setUrls = new Set([...targets.values(), ...pages]);
    const cells = {};
    let issues = 0;
    for (const [code, target] of targets) {
      const cell = Object.assign({url: target}, judge(facts, crawled, target, setUrls));
      cells[code] = cell;
      if (cell.state !== 'ok') issues++;
      uses.set(code, (uses.get(code) || 0) + 1);
    }
    const url = targets.get(X_DEFAULT) || [...pages].sort()[0];
    rows.push({
      url,
      hm_set: url,
      hm_langs: [...targets.keys()].filter((c) => c !== X_DEFAULT).length,
      hm_issues: issues,
      cells,
    });
  }
  const codes = [...uses.keys()]
                    .sort((a, b) => {
                      if ((a === X_DEFAULT) !== (b === X_DEFAULT)) return a === X_DEFAULT ? 1 : -1;
                      return uses.get(b) - uses.get(a) || (a < b ? -1 : a > b ? 1 : 0);
                    })
                    .slice(0, MAX_CODES);
  rows.sort((a, b) => b.hm_issues - a.hm_issues || (a.url < b.url ? -1 : a.url > b.url ? 1 : 0));
  return {rows, codes};
}

// ---- Matrix view --------------------------------------------------------------------------

function cellTag(cell) {
  const [label, tone] = cell.status ? [cell.state || 'No Response', 'bad'] : STATES[cell.state];
  const title = `${cell.url}: ${label}${cell.why ? ` (${cell.why})` : ''}`;
  return K.el(
      'button', {type: 'button', class: ['ktag', tone, 'hmcell'], 'data-hm-url': cell.url, title},
      label);
}

function cellOrder(cell) {
  if (!cell) return 2;
  return cell.state === 'ok' ? 1 : 0;
}

function gridBar(id, view, count, file) {
  const grid = window.ZeltoGrid;
  const I = window.ZeltoIntl;
  if (!grid || !I) return null;
  return grid.bar({
    id,
    kind: 'url',
    views: I.views('hreflang'),
    view,
    setView: (key) => I.setView('hreflang', key),
    q: App.q || '',
    setQ: (q) => {
      App.q = q;
    },
    count,
    file,
  });
}

function drawMatrix(facts) {
  const m = matrix(facts);
  const q = String(App.q || '').toLowerCase();
  const shown = m.rows
                    .filter(
                        (r) => preset === 'bad' ? r.hm_issues > 0 :
                            preset === 'ok'     ? !r.hm_issues :
                                                  true)
                    .filter((r) => !q || [
                      r.url, ...Object.values(r.cells).map((c) => c.url)
                    ].some((u) => String(u).toLowerCase().includes(q)));
  const bar = gridBar(MATRIX_GRID, 'matrix', K.count(shown.length, 'set'), 'hreflang-matrix');
  if (!m.rows.length)
    return K.el(
        'div', {class: 'hmview'}, bar,
        K.empty(
            'No Hreflang in This Crawl',
            'No HTML page of this crawl carries hreflang annotations, in the HTML or the HTTP Link header.'));
  const bad = m.rows.filter((r) => r.hm_issues > 0).length;
  const strip = K.strip([
    {v: m.rows.length, l: m.rows.length === 1 ? 'Hreflang Set' : 'Hreflang Sets', info: 'hmSets'},
    {v: m.codes.filter((c) => c !== X_DEFAULT).length, l: 'Languages and Regions', info: 'hmCodes'},
    {
      v: bad,
      l: bad === 1 ? 'Set With Problems' : 'Sets With Problems',
      tone: bad ? 'bad' : null,
      info: 'hmBad'
    },
    {
      v: m.rows.length - bad,
      l: 'Complete Sets',
      tone: m.rows.length - bad ? 'ok' : null,
      info: 'hmOk'
    },
  ]);
  const cols = [
    {
      k: 'hm_set',
      l: 'Hreflang Set',
      w: 300,
      h: (r) => K.el('span', {title: r.url}, K.short(r.url))
    },
    {k: 'hm_langs', l: 'Versions', n: true},
    {
      k: 'hm_issues',
      l: 'Problems',
      n: true,
      h: (r) => (r.hm_issues ? K.el('span', {class: 'ktag bad'}, K.n(r.hm_issues)) : '0')
    },
    ...m.codes.map(
        (code) => ({
          k: `c:${code}`,
          l: code,
          v: (r) => cellOrder(r.cells[code]),
          h: (r) =>
              (r.cells[code] ? cellTag(r.cells[code]) : K.none(`No URL for ${code} in this set`)),
          csv: (r) => {
            const c = r.cells[code];
            return c ? `${c.url} ${c.status ? c.state : STATES[c.state][0]}` : '';
          },
        })),
  ];
  const legend = K.el(
      'p', {class: 'hmlegend'},
      Object.values(STATES).map(([l, t]) => [K.el('span', {class: ['ktag', t]}, l), ' ']),
      K.el('span', {class: 'ktag bad'}, '404'),
      ' Each cell is the URL the set gives for that code. Click a cell to open the URL.');
  return K.el(
      'div', {class: 'hmview'}, strip, bar, K.seg(MATRIX_PRESETS, preset, 'data-hm-preset'),
      K.table({
        id: MATRIX_GRID,
        cols,
        rows: shown,
        none: 'No sets match',
        file: 'hreflang-matrix',
        sort: {k: 'hm_issues', dir: -1},
        attrs: (r) => ({'data-url': r.url}),
      }),
      legend);
}

// ---- Markets ------------------------------------------------------------------------------

function countryName(code) {
  const c = String(code || '').toUpperCase();
  try {
    const names = new Intl.DisplayNames([K.locale ? K.locale() : 'en-US'], {type: 'region'});
    return names.of(c) || c;
  } catch (e) {
    return c;
  }
}
function topText(list, n) {
  return (list || [])
      .slice(0, n)
      .map(([c, v]) => `${String(c).toUpperCase()} ${K.n(v)}`)
      .join(', ');
}
function topTitle(list) {
  return (list || []).slice(0, TOP_TITLE).map(([c, v]) => `${countryName(c)} ${K.n(v)}`).join(', ');
}

// One row per version of the markets answer, judged against the open crawl's flags.
function marketRows(answer, byCheck) {
  const flagged =
      new Set(((byCheck || App.byCheck || {})[OFF_MARKET_CHECK] || []).map((f) => f.url));
  return (answer.versions || []).map((v) => {
    const clicks = Number(v.clicks) || 0;
    const sessions = Number(v.sessions) || 0;
    const urls = v.urls || [];
    const off = urls.some((u) => flagged.has(u));
    const reach = answer.ga4 ? sessions : clicks;
    return {
      url: urls[0] || '',
      mk_code: v.code,
      mk_pages: Number(v.pages) || urls.length,
      mk_idx: Number(v.indexable) || 0,
      mk_clicks: answer.gsc ? clicks : null,
      mk_top: answer.gsc && clicks ? topText(v.clicks_by, TOP_SHOWN) : '',
      mk_top_title: topTitle(v.clicks_by),
      mk_own: answer.gsc && v.region && clicks ?
          `${Math.round((Number(v.own_clicks) || 0) / clicks * 100)}% (${
              String(v.region).toUpperCase()})` :
          '',
      mk_sess: answer.ga4 ? sessions : null,
      mk_stop: answer.ga4 && sessions ? topText(v.sessions_by, TOP_SHOWN) : '',
      mk_stop_title: topTitle(v.sessions_by),
      mk_flag: off                ? 'Another Version\'s Market' :
          reach >= OWN_MARKET_MIN ? 'Own Market' :
                                    '',
      region: v.region || '',
    };
  });
}

function marketsAnswer(run) {
  if (markets[run] !== undefined) return markets[run];
  markets[run] = null;
  window.engine.store('international', 'get', run)
      .then(
          (answer) => {
            markets[run] = answer || {};
          },
          (e) => {
            const notYet = window.engine.notYet && window.engine.notYet(e);
            markets[run] = notYet ? {notYet} : {error: K.lastLine(e)};
          })
      .then(() => K.callGlobal('drawAll'));
  return null;
}

function drawMarkets() {
  const a = marketsAnswer(App.run);
  const wrap = (...parts) => K.el('div', {class: 'hmview'}, ...parts);
  if (!a) return wrap(K.busy('Reading the hreflang versions and the countries of their clicks'));
  if (a.notYet) {
    const what = String(a.notYet.what || '');
    return wrap(K.notYetState(
        Object.assign({}, a.notYet, {what: what.charAt(0).toUpperCase() + what.slice(1)})));
  }
  if (a.error) return wrap(K.error('Markets Could Not Be Read', a.error));
  const rows = marketRows(a);
  const q = String(App.q || '').toLowerCase();
  const shown = rows.filter(
      (r) =>
          !q || [r.mk_code, r.mk_top, r.mk_stop].some((v) => String(v).toLowerCase().includes(q)));
  const bar =
      gridBar(MARKETS_GRID, 'markets', K.count(shown.length, 'version'), 'hreflang-markets');
  const banners = [];
  if (!a.gsc)
    banners.push(K.banner(
        'warn', 'No Search Console Clicks by Country',
        'Connect Google in Settings › Connections and choose the site\'s Search Console property. The clicks by country are read with the next crawl.'));
  if (!a.ga4)
    banners.push(K.banner(
        'warn', 'No GA4 Sessions by Country',
        'Connect Google in Settings › Connections and choose the site\'s GA4 property. The sessions by country are read with the next crawl.'));
  if (!rows.length)
    return wrap(
        bar, ...banners,
        K.empty(
            'No Hreflang Versions',
            'No HTML page of this crawl names itself in its hreflang annotations, so no version can be told apart.'));
  const off = rows.filter((r) => r.mk_flag === 'Another Version\'s Market').length;
  const strip = K.strip([
    {
      v: rows.length,
      l: rows.length === 1 ? 'Hreflang Version' : 'Hreflang Versions',
      info: 'mkVersions'
    },
    {
      v: new Set(rows.map((r) => r.region).filter(Boolean)).size,
      l: 'Regions Targeted',
      info: 'mkRegions'
    },
    a.gsc ? {
      v: rows.reduce((n, r) => n + (r.mk_clicks || 0), 0),
      l: 'Search Console Clicks',
      sub: a.days ? `last ${K.n(a.days)} days` : null,
      info: 'mkClicks'
    } :
            null,
    a.gsc ? {
      v: off,
      l: off === 1 ? 'Version Served in Another Version\'s Market' :
                     'Versions Served in Another Version\'s Market',
      tone: off ? 'warn' : null,
      info: 'mkOff'
    } :
            null,
  ].filter(Boolean));
  const none = (text) => (r, k) => (r[k] === null || r[k] === '' ? K.none(text) : null);
  const noClicks = 'No Search Console clicks for these URLs';
  const noSess = 'No GA4 organic sessions for these URLs';
  const cols = [
    {k: 'mk_code', l: 'Version', h: (r) => K.el('b', {}, r.mk_code)},
    {k: 'mk_pages', l: 'URLs', n: true},
    {k: 'mk_idx', l: 'Indexable', n: true},
    a.gsc ? {
      k: 'mk_clicks',
      l: 'Clicks',
      n: true,
      h: (r) => (r.mk_clicks ? K.n(r.mk_clicks) : K.none(noClicks))
    } :
            null,
    a.gsc ? {
      k: 'mk_top',
      l: 'Top Countries by Clicks',
      title: (r) => r.mk_top_title,
      h: (r) => none(noClicks)(r, 'mk_top') || r.mk_top
    } :
            null,
    a.gsc ? {
      k: 'mk_own',
      l: 'Own Market Share',
      h: (r) => none('Not applicable: the code names no region')(r, 'mk_own') || r.mk_own
    } :
            null,
    {
      k: 'mk_flag',
      l: 'Served Where',
      h: (r) =>
          (r.mk_flag ? K.tag(r.mk_flag, r.mk_flag === 'Own Market' ? 'ok' : 'warn') :
                       K.none('Not enough clicks to judge'))
    },
    a.ga4 ? {
      k: 'mk_sess',
      l: 'Organic Sessions',
      n: true,
      h: (r) => (r.mk_sess ? K.n(r.mk_sess) : K.none(noSess))
    } :
            null,
    a.ga4 ? {
      k: 'mk_stop',
      l: 'Top Countries by Sessions',
      title: (r) => r.mk_stop_title,
      h: (r) => none(noSess)(r, 'mk_stop') || r.mk_stop
    } :
            null,
  ].filter(Boolean);
  const accept = String(a.accept_language || '');
  return wrap(
      strip, ...banners, bar, K.table({
        id: MARKETS_GRID,
        cols,
        rows: shown,
        none: 'No versions match',
        file: 'hreflang-markets',
        attrs: (r) => ({'data-url': r.url}),
      }),
      /^\d/.test(accept) ?
          K.el('p', {class: 'knone'}, `Accept-Language test (TE-020): ${accept}.`) :
          null);
}

// ---- For ZeltoIntl ------------------------------------------------------------------------

function draw(view, facts) { return view === 'markets' ? drawMarkets() : drawMatrix(facts || {}); }

function wire(el) {
  if (!el) return;
  el.querySelectorAll('[data-hm-url]').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    K.inspect(b.getAttribute('data-hm-url'));
  }));
  el.querySelectorAll('[data-hm-preset]').forEach((b) => b.addEventListener('click', () => {
    preset = b.getAttribute('data-hm-preset');
    K.callGlobal('drawAll');
  }));
}

window.ZeltoHreflang = {
  draw,
  wire,
  sets,
  matrix,
  marketRows
};
})();
