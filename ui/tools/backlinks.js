// tools/backlinks.js: the Backlinks view of the open crawl. The user
// picks a connected backlink provider (Ahrefs, Majestic, Moz, Semrush) and
// how many URLs to look up, confirms, and the job "backlinks" stores each
// URL's rating, referring domains and backlinks from the user's own account;
// the view shows them as Most Linked and To Reclaim under four tiles, and
// as the Backlinks column set of All URLs. Publishes `ZeltoBacklinks`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// [key, name, rating label, cost note], in the order of the buttons.
const PROVIDERS = [
  [
    'ahrefs', 'Ahrefs', 'URL Rating',
    'Charged in your Ahrefs API units (refdomains costs 5 units a row).'
  ],
  ['majestic', 'Majestic', 'Trust Flow', 'Uses your Majestic index item units.'],
  ['moz', 'Moz', 'Page Authority', 'One Moz row per URL.'],
  ['semrush', 'Semrush', 'Authority Score', '40 Semrush API units per URL.'],
];
// What each adds, whole, for its button.
const ADDS = {
  ahrefs:
      'URL Rating, referring domains and backlinks per URL. Charged in your Ahrefs API units (refdomains costs 5 units a row).',
  majestic:
      'Trust Flow, referring domains and backlinks per URL. Uses your Majestic index item units.',
  moz: 'Page Authority, referring domains and backlinks per URL. One Moz row per URL.',
  semrush:
      'Authority Score, referring domains and backlinks per URL. 40 Semrush API units per URL.',
};
const CHOICES = [100, 500, 1000, 5000];
const DEFAULT_LIMIT = 500;
const SEMRUSH_UNITS = 40;
const STATUS_FRESH_MS = 2000;
const PURPOSE = 'Referring domains and backlinks per URL, from your own provider account.';
const SET_COLS =
    ['url', 'status', 'bl_rating', 'bl_refdomains', 'bl_backlinks', 'link_score', 'inlinks'];

// The page's state, shared by every crawl opened in this window.
const state = {
  provider: '',
  limit: undefined,
  keys: null,
  statusAt: 0,
  tab: 'top',
  filter: ''
};
let studioEl = null;

const providerOf = (key) => PROVIDERS.find((p) => p[0] === key);
const present = (v) => v !== undefined && v !== null;
const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : Number(v) || 0);

function usableStatus(p) {
  const s = p.status;
  return present(s) && s !== '' && Number(s) !== 0 && Number.isFinite(Number(s));
}

// ---- What the crawl holds --------------------------------------------------------

function pages(data) { return (data && data.pages) || []; }
function record(data) { return (data && data.backlinks) || null; }
function looked(data) { return pages(data).filter((p) => present(p.bl_refdomains)); }
function isHtml200(p) {
  return Number(p.status) === 200 && String(p.content_type || '').startsWith('text/html');
}
function mostLinked(data) { return looked(data).filter(isHtml200); }
function toReclaim(data) {
  return looked(data).filter(
      (p) => (!usableStatus(p) || Number(p.status) >= 300) && num(p.bl_refdomains) > 0);
}

function ratingLabel(data) {
  const r = record(data);
  return r && r.rating ? `${r.rating} (${r.name})` : 'Link Rating';
}

// The URL choices: [value, label] of the counts below the crawl's size, then all.
function choices(n) {
  return [
    ...CHOICES.filter((c) => c < n).map((c) => [c, `${K.n(c)} URLs`]), [0, `All ${K.n(n)} URLs`]
  ];
}

function settleLimit(n) {
  const values = choices(n).map((c) => c[0]);
  if (state.limit === undefined || (state.limit !== 0 && state.limit >= n))
    state.limit = values.includes(DEFAULT_LIMIT) ? DEFAULT_LIMIT : 0;
}

function urlsAsked(n) { return state.limit || n; }

// ---- Registrations in All URLs ----------------------------------------------------

function register() {
  const grid = window.ZeltoGrid;
  if (grid && grid.COL) {
    for (const [k, l] of [
             ['bl_rating', 'Link Rating'], ['bl_refdomains', 'Referring Domains'],
             ['bl_backlinks', 'Backlinks']])
      grid.COL[k] = Object.assign(grid.COL[k] || {}, {l, n: true});
  }
  const tabs = window.ZeltoTabs;
  if (tabs && tabs.URL_TABS && !tabs.URL_TABS.backlinks)
    tabs.URL_TABS.backlinks = {
      cols: SET_COLS,
      base: 'all',
      unit: ['URL with a response', 'URLs with a response'],
      label: 'Backlinks',
    };
}

function labelColumn(data) {
  const grid = window.ZeltoGrid;
  if (grid && grid.COL && grid.COL.bl_rating) grid.COL.bl_rating.l = ratingLabel(data);
}

// ---- The connection status --------------------------------------------------------

async function readStatus() {
  const before = state.keys ? state.keys.join(',') : null;
  try {
    const answer = await window.engine.connections('status');
    const keys = (answer && answer.keys) || {};
    state.keys = PROVIDERS.map((p) => p[0]).filter((k) => keys[k] === true);
  } catch (e) {
    if (!state.keys) state.keys = [];
  }
  state.statusAt = Date.now();
  if (!state.keys.includes(state.provider)) state.provider = state.keys[0] || '';
  if (state.keys.join(',') !== before && App.section === 'backlinks') redraw();
}

// ---- Drawing ------------------------------------------------------------------------

function cellOr(v, bold, bad) {
  if (!present(v)) return K.none('Not Returned');
  return K.el(bold ? 'b' : 'span', {class: bad ? 'bad' : null}, K.n(v));
}

function refdomCell(v, bad) {
  if (present(v) && num(v) === 0) return K.none('0');
  return cellOr(v, true, bad);
}

function linkScoreCell(data, v) {
  if (present(v)) return K.n(v);
  const why = data && data.link_score && data.link_score.why;
  return K.dash(why || 'Link Score is not computed for this crawl');
}

function connectButton(label, focus, primary) {
  return K.btn(label, {'data-blconnect': focus || ''}, primary);
}

function pane(data, n) {
  if (state.keys.length) {
    const p = providerOf(state.provider);
    const asked = urlsAsked(n);
    let hint = `${K.count(asked, 'URL')}, highest Link Score first. ${p[3]}`;
    if (p[0] === 'semrush') hint += ` About ${K.n(asked * SEMRUSH_UNITS)} units.`;
    const select = K.el(
        'select', {id: 'bl-limit', 'data-bllimit': true},
        choices(n).map(
            ([v, l]) =>
                K.el('option', {value: String(v), selected: v === state.limit || null}, l)));
    return [
      K.field(
          'Provider',
          K.seg(state.keys.map((k) => [k, providerOf(k)[1]]), state.provider, 'data-blp')),
      K.field('URLs', select, hint, 'bl-limit'),
      K.field(
          'Included', null,
          'URLs that redirect or return an error are included: backlinks to them are the ones to reclaim.'),
    ];
  }
  if (looked(data).length)
    return K.field(
        'Provider', connectButton('Connect…', '', true),
        'No backlink provider is connected now. The data below stays with this crawl.');
  return null;
}

function intro() {
  return K.el(
      'div', {class: 'blintro'},
      K.el(
          'p', {},
          'Zelto does not crawl the web for links: it reads them from your own account at one of these providers, with your API key. Connect one, then look up the URLs of this crawl.'),
      PROVIDERS.map(
          ([key, name]) => K.el(
              'div', {class: 'blprov'}, K.el('b', {}, name), K.el('small', {}, ADDS[key]),
              connectButton('Connect…', key))),
      K.el('h3', {}, 'What the Lookup Adds'),
      K.el(
          'dl', {}, K.el('dt', {}, 'Most Linked'),
          K.el(
              'dd', {},
              'Each HTML page with its rating, referring domains and backlinks, beside its Link Score and internal inlinks.'),
          K.el('dt', {}, 'To Reclaim'),
          K.el(
              'dd', {},
              'URLs that redirect or return an error but still have backlinks: the links to win back.'),
          K.el('dt', {}, 'All URLs'),
          K.el('dd', {}, 'The same numbers as columns of All URLs, tab Backlinks.')));
}

function tiles(data) {
  const seen = looked(data);
  const r = record(data);
  const reclaim = toReclaim(data).length;
  return K.strip([
    {
      l: 'URLs With Backlinks',
      v: seen.filter((p) => num(p.bl_refdomains) > 0).length,
      sub: r ? `${r.name}: ${K.n(r.found)} / ${K.count(seen.length, 'URL')} returned` : null,
      go: 'bltab:top',
      info: 'tbLooked',
    },
    {
      l: 'Referring Domains',
      v: seen.reduce((s, p) => s + num(p.bl_refdomains), 0),
      sub: 'Summed over the URLs',
      info: 'tbRefdom'
    },
    {
      l: 'Backlinks',
      v: seen.reduce((s, p) => s + num(p.bl_backlinks), 0),
      sub: 'Summed over the URLs',
      info: 'tbBacklinks'
    },
    {
      l: 'To Reclaim',
      v: reclaim,
      sub: 'Redirect or error, with backlinks',
      tone: reclaim > 0 ? 'bad' : 'good',
      go: 'bltab:reclaim',
      info: 'tbReclaim',
    },
  ]);
}

function tabButton(key, label, count) {
  return K.el(
      'button', {
        type: 'button',
        class: ['mgc', state.tab === key && 'on'],
        'data-bltab': key,
        'aria-pressed': String(state.tab === key)
      },
      `${label} `, K.el('b', {class: count ? null : 'knone'}, K.n(count)));
}

function table(data) {
  const rating = ratingLabel(data);
  const needle = state.filter.toLowerCase();
  const set = state.tab === 'top' ? mostLinked(data) : toReclaim(data);
  const rows = set.filter((p) => !needle || String(p.url).toLowerCase().includes(needle));
  const status = window.ZeltoGrid && window.ZeltoGrid.COL && window.ZeltoGrid.COL.status;
  const url = {k: 'url', l: 'URL', info: 'tUrl', h: (r) => K.urlCell(r.url)};
  const cols = state.tab === 'top' ?
      [
        url,
        {k: 'bl_rating', l: rating, n: true, info: 'tbRating', h: (r) => cellOr(r.bl_rating)},
        {
          k: 'bl_refdomains',
          l: 'Referring Domains',
          n: true,
          info: 'tbRefdom',
          h: (r) => refdomCell(r.bl_refdomains)
        },
        {
          k: 'bl_backlinks',
          l: 'Backlinks',
          n: true,
          info: 'tbBacklinks',
          h: (r) => cellOr(r.bl_backlinks)
        },
        {
          k: 'link_score',
          l: 'Link Score',
          n: true,
          info: 'col_link_score',
          h: (r) => linkScoreCell(data, r.link_score)
        },
        {k: 'inlinks', l: 'Inlinks', n: true, info: 'tbInlinks', h: (r) => cellOr(r.inlinks)},
      ] :
      [
        url,
        {
          k: 'status',
          l: 'Status Code',
          n: true,
          info: 'tStatus',
          h: status && typeof status.f === 'function' ?
              (r) => status.f(r.status, r) :
              (r) => String(present(r.status) ? r.status : '')
        },
        {
          k: 'redirect_to',
          l: 'Redirects To',
          info: 'tbRedirectTo',
          h: (r) => (r.redirect_to ? K.urlCell(r.redirect_to) : '')
        },
        {
          k: 'bl_refdomains',
          l: 'Referring Domains',
          n: true,
          info: 'tbRefdom',
          h: (r) => refdomCell(r.bl_refdomains, true)
        },
        {
          k: 'bl_backlinks',
          l: 'Backlinks',
          n: true,
          info: 'tbBacklinks',
          h: (r) => cellOr(r.bl_backlinks)
        },
      ];
  const bar = [
    tabButton('top', 'Most Linked', mostLinked(data).length),
    tabButton('reclaim', 'To Reclaim', toReclaim(data).length), K.grow(),
    K.filter('bl-filter', state.filter), K.btn('Show in All URLs', {'data-blurls': true})
  ];
  return K.table({
    id: `bl-${state.tab}`,
    file: state.tab === 'top' ? 'backlinks-most-linked' : 'backlinks-to-reclaim',
    rows,
    sort: {k: 'bl_refdomains', dir: -1},
    count: ['URL', 'URLs'],
    bar,
    attrs: (r) => ({'data-url': r.url, class: App.sel && App.sel.key === r.url ? 'sel' : null}),
    cols,
  });
}

function results(data) {
  const connected = state.keys.length > 0;
  if (!looked(data).length) {
    if (!connected) return intro();
    return K.empty(
        'No Backlink Data Yet',
        'Choose a provider and how many URLs at the left, then run the lookup.',
        K.run('Run Lookup', !!App.busy));
  }
  return [tiles(data), table(data)];
}

function page(data) {
  const n = pages(data).length;
  settleLimit(n);
  const action = state.keys.length && looked(data).length ?
      K.run('Run Lookup', !!App.busy, false, null, !!record(data)) :
      null;
  return K.tool('Backlinks', PURPOSE, 'blview', pane(data, n), results(data), null, action);
}

function draw(studio) {
  const target = studio || studioEl || document.getElementById('studio');
  if (!App.data || !target) return false;
  studioEl = target;
  register();
  labelColumn(App.data);
  if (state.keys === null) {
    K.fill(
        target,
        K.tool(
            'Backlinks', PURPOSE, 'blview', null,
            K.busy('Reading your connections: which backlink providers have an API key.')));
    readStatus();
    return true;
  }
  if (Date.now() - state.statusAt > STATUS_FRESH_MS) readStatus();
  K.fill(target, page(App.data));
  // A tile that leads to a tab shows itself pressed while that tab is current.
  for (const t of target.querySelectorAll('[data-go^="bltab:"]'))
    t.setAttribute('aria-pressed', String(t.getAttribute('data-go') === `bltab:${state.tab}`));
  wire(target);
  return true;
}

function redraw() {
  if (App.section === 'backlinks') draw();
}

// ---- Controls ------------------------------------------------------------------------

async function lookup() {
  const data = App.data;
  const p = providerOf(state.provider);
  if (!data || !p) return;
  const n = urlsAsked(pages(data).length);
  const ok =
      await window.engine.confirm(`Request ${K.count(n, 'URL')} from ${p[1]}? ${p[3]}`, 'Run');
  if (!ok) return;
  const run = App.run;
  const limit = state.limit || 0;
  await window.run(
      'backlinks', `Reading backlink data from ${p[1]}`,
      (onLine) => window.engine.backlinks(run, p[0], limit, onLine));
}

// The connections sheet, focused on a provider; going back forgets the
// known keys, so the view reads the status afresh. Without the sheet of its
// own, Settings' Connections section is opened the same way.
function openConnections(focus) {
  const back = () => {
    state.keys = null;
    if (window.ZeltoShell) window.ZeltoShell.go('backlinks');
  };
  const conns = window.ZeltoConnections;
  if (conns && typeof conns.open === 'function') {
    conns.open({label: 'Backlinks', focus: focus || null, go: back});
    return;
  }
  const settings = window.ZeltoSettings;
  if (settings && typeof settings.open === 'function')
    settings.open(
        {section: 'Connections', focus: focus || null, back: {label: 'Backlinks', go: back}});
}

function wire(root) {
  K.wire(root);
  K.wireTable(root, redraw);
  K.wireUrls(root);
  K.wireFilter('bl-filter', (v) => (state.filter = v), redraw);
  root.addEventListener('click', (ev) => {
    const t = ev.target.closest && ev.target.closest('button');
    if (!t || !root.contains(t)) return;
    if (t.hasAttribute('data-blp')) {
      state.provider = t.getAttribute('data-blp');
      redraw();
    } else if (t.hasAttribute('data-bltab')) {
      state.tab = t.getAttribute('data-bltab');
      redraw();
    } else if ((t.getAttribute('data-go') || '').startsWith('bltab:')) {
      ev.stopPropagation();
      state.tab = t.getAttribute('data-go').slice(6);
      redraw();
    } else if (t.hasAttribute('data-blconnect')) {
      openConnections(t.getAttribute('data-blconnect'));
    } else if (t.hasAttribute('data-blurls')) {
      if (window.ZeltoShell) window.ZeltoShell.go('urls', {urlset: 'backlinks'});
    } else if (t.hasAttribute('data-krun')) {
      lookup();
    }
  }, {capture: true});
  const select = root.querySelector('#bl-limit');
  if (select)
    select.addEventListener('change', () => {
      state.limit = Number(select.value) || 0;
      redraw();
    });
}

register();

window.ZeltoBacklinks = {
  draw,
  PROVIDERS,
  choices,
  looked,
  mostLinked,
  toReclaim,
  ratingLabel,
  state,
  settleLimit,
};
})();
