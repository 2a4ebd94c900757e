// intl-local.js: the views of the topics that have more than the page
// table, published as `ZeltoIntl` for the category screens: for
// International the Hreflang Matrix and Markets (drawn by intl-hreflang.js);
// for AI Search the AI Bots view (tools/aibots.js); for Local SEO
// the Locations view (the crawl's location pages with their LocalBusiness
// markup and the last Listings Check's comparison, read with "localseo get
// <host>") and the frame's HTML Pages. The view chosen is kept per panel
// under "zelto-view-<panel>".
(function() {
'use strict';

const K = window.K;
const App = window.App;

// panel -> [[view key, label]], the first the default.
const VIEWS = {
  hreflang: [['pages', 'HTML Pages'], ['matrix', 'Hreflang Matrix'], ['markets', 'Markets']],
  ai: [['pages', 'HTML Pages'], ['bots', 'AI Bots']],
  local: [
    ['locations', 'Locations'], ['grid', 'Local Rank Grid'], ['listings', 'Listings Check'],
    ['pages', 'HTML Pages']
  ],
};
const GRID = 'local:locations';

const PRESETS = [
  ['all', 'All'], ['none', 'Without Markup'], ['lacks', 'Markup Lacks Properties'],
  ['ok', 'Complete Markup']
];
const PRESET_TEST = {
  all: () => true,
  none: (r) => r.lb_markup === 'None',
  lacks: (r) => /^(Lacks|Could)/.test(r.lb_markup || ''),
  ok: (r) => r.lb_markup === 'Complete Markup',
};

// The Locations table: [key, label, shown, wide, empty text, info].
const COLUMNS = [
  [
    'lb_name', 'Business Name', true, true, 'No name in the markup',
    'The name the LocalBusiness markup gives the location. Google requires it.'
  ],
  [
    'lb_address', 'Address', false, true, 'No address in the markup',
    'The address of the LocalBusiness markup, as written: street, city, region, postal code and country. Google requires it, as a PostalAddress.'
  ],
  [
    'lb_markup', 'Markup', true, false, '',
    'Complete Markup: the markup has every property Google requires and recommends. Could Add: it lacks recommended properties. Lacks: it lacks a required one. None: a location page with no LocalBusiness markup.'
  ],
  [
    'lb_gbp', 'Google Business Profile', true, false, 'Not checked yet: run the Listings Check',
    'Whether the location\'s Google Business Profile, read by the last Listings Check, gives the same phone, address and website as the markup. Not Checked until the Listings Check has run.'
  ],
  [
    'lb_type', 'Business Type', false, false, 'No LocalBusiness markup on this URL',
    'The schema.org type of the LocalBusiness markup on this page: Restaurant, Dentist, Plumber and the others. Google asks for the most specific type possible.'
  ],
  [
    'lb_phone', 'Phone', false, false, 'No telephone in the markup',
    'The telephone of the LocalBusiness markup. Google asks for it with the country code and area code.'
  ],
  [
    'lb_hours', 'Opening Hours', false, false, '',
    'Given: the markup has openingHoursSpecification. Missing: it has none, and Google recommends it.'
  ],
  [
    'lb_geo', 'Coordinates', false, false, '',
    'Given: the markup has geo latitude and longitude. Missing: it has none. Google recommends them, with at least 5 decimal places; the Local Rank Grid needs them.'
  ],
];

// The Listings Check table, in the same form.
const LISTING_COLUMNS = [
  [
    'ls_page', 'Location Page', true, true, '', 'The page whose LocalBusiness markup was looked up.'
  ],
  [
    'ls_asked', 'Looked Up As', false, true, '',
    'What DataForSEO was asked: the business name of the markup with its street, near its coordinates.'
  ],
  [
    'ls_title', 'Profile Name', true, true, 'No profile found',
    'The name of the Google Business Profile found.'
  ],
  ['ls_addr', 'Profile Address', false, true, 'No profile found', 'The address of that profile.'],
  [
    'ls_phone', 'Profile Phone', true, false, 'No phone on the profile',
    'The phone of that profile.'
  ],
  [
    'ls_cat', 'Category', false, false, 'No category on the profile',
    'The main category of that profile.'
  ],
  [
    'ls_claimed', 'Claimed', false, false, '',
    'Whether the business owns and manages the profile (Claimed) or not.'
  ],
  ['ls_rating', 'Rating', false, false, '', 'The profile\'s average rating, out of 5.'],
  [
    'ls_match', 'Matches the Page', true, false, '',
    'Matches: the profile gives the same phone, address and website as the page\'s markup. Differs: which of them differ (LO-913). Not Found: no profile matched the lookup.'
  ],
];
const NUMERIC = ['ls_rating'];
// A profile the engine did not compare with the page's markup: the open
// crawl holds none of that page, or the comparison was not read.
const NOT_COMPARED = 'Not Compared';

// Both tables' columns in the frame's column registry, the ones hidden by
// default marked `off`: the frame's column chooser offers them, and keeps
// each table's choice under its grid identifier.
function registerColumns() {
  const grid = window.ZeltoGrid;
  if (!grid || !grid.COL) return;
  for (const [k, l, shown, wide, none] of COLUMNS.concat(LISTING_COLUMNS)) {
    grid.COL[k] = {l, off: !shown, w: !!wide, n: NUMERIC.includes(k), none: none || ''};
  }
}
registerColumns();

// The keys a table shows: the user's choice for the grid, else the ones
// shown by default that have a value in some row (the frame's rule).
function visibleKeys(id, table, rows, lead) {
  const defaults = lead.concat(table.map((c) => c[0]));
  const grid = window.ZeltoGrid;
  if (grid && grid.COL && !grid.COL[table[0][0]]) registerColumns();
  if (grid && grid.keys) return grid.keys(id, defaults, rows, 'local');
  return defaults.filter((k) => lead.includes(k) || (table.find((c) => c[0] === k) || [])[2]);
}

// The table columns of `keys`, each drawn by `cell` unless its value is
// empty (a dash with the column's empty text).
function tableCols(keys, table, cell) {
  return keys.map((k) => {
    const [, l, , w, none] = table.find((c) => c[0] === k) || [k, k];
    return {
      k,
      l,
      w: w ? 280 : undefined,
      n: NUMERIC.includes(k),
      h: (r) => !given(r[k]) ? (none ? K.none(none) : null) : cell(k, r[k]),
    };
  });
}

// site host -> undefined (never read), null (reading), the answer, or {error}.
const state = {};
// grid identifier -> the preset chosen.
const presets = {};
// Runs under way: the calls a grid run asks, the locations a Listings
// Check sends; 0 when idle.
const running = {
  grid: 0,
  listings: 0
};

const FORM_KEY = 'zelto-grid-form';
const FORM_DEFAULTS = {
  size: 7,
  spacing: 1,
  queue: 'standard',
  cap: 2,
  page: '',
  searches: ''
};
const NOTE =
    'Your own profiles\' calls, direction requests and reviews need the Google Business Profile connection, which waits for Google\'s approval of API access.';

// The grid form memory, its defaults under what is stored.
function form() {
  let kept = null;
  try {
    kept = JSON.parse(window.localStorage.getItem(FORM_KEY) || 'null');
  } catch (e) {
    kept = null;
  }
  return Object.assign({}, FORM_DEFAULTS, kept && typeof kept === 'object' ? kept : {});
}

function saveForm(f) {
  try {
    window.localStorage.setItem(FORM_KEY, JSON.stringify(f));
  } catch (e) {
    // Kept for this drawing only.
  }
}

// The pages whose first node has a name, as the Listings Check looks them up.
function listingsLocations(facts) {
  const out = [];
  for (const [page, nodes] of Object.entries((facts && facts.local) || {})) {
    const n = (nodes || [])[0];
    if (n && given(n.name))
      out.push(
          {page, name: n.name, street: n.street, locality: n.locality, lat: n.lat, lng: n.lng});
  }
  return out;
}

const MILES = /^(us|usa|united states|gb|uk|united kingdom|lr|mm)$/i;
const SPACINGS = [0.5, 1, 2, 5];
const QUEUES = [
  ['standard', 'Standard (cheapest, answers come back later)'],
  ['priority', 'Priority (twice the price, sooner)'], ['live', 'Live (answers at once)']
];

// The pages whose first node gives coordinates, with the page added.
function gridLocations(facts) {
  const out = [];
  for (const [page, nodes] of Object.entries((facts && facts.local) || {})) {
    const n = (nodes || [])[0];
    if (n && given(n.lat) && given(n.lng)) out.push(Object.assign({}, n, {page}));
  }
  return out;
}

function chosenLocation(facts, f) {
  const all = gridLocations(facts);
  return all.find((l) => l.page === f.page) || all[0] || null;
}

function unitOf(location) {
  return location && MILES.test(String(location.country || '').trim()) ? 'mi' : 'km';
}

function searchesOf(f) {
  return String(f.searches || '').split('\n').map((t) => t.trim()).filter(Boolean).slice(0, 5);
}

// Sends one run (or collect) and reads the site's state again when it ends.
function runAction(action, facts) {
  const host = siteHost();
  const f = form();
  let input = {};
  if (action === 'grid') {
    const searches = searchesOf(f);
    const location = chosenLocation(facts, f);
    running.grid = f.size * f.size * searches.length;
    input = {
      location,
      searches,
      size: f.size,
      spacing: f.spacing,
      unit: unitOf(location),
      queue: f.queue,
      cap: Number(f.cap) || 0,
    };
  } else if (action === 'listings') {
    const locations = listingsLocations(facts);
    running.listings = locations.length;
    input = {locations, queue: f.queue === 'live' ? 'priority' : f.queue, cap: Number(f.cap) || 0};
  }
  window.drawAll();
  return window.engine.store('localseo', action, host, input)
      .catch((err) => K.toast(String((err && err.message) || err)))
      .then(() => {
        running.grid = 0;
        running.listings = 0;
        localState(host, true);
      });
}

function viewsOf(panel) { return VIEWS[panel] || []; }

function has(panel) { return viewsOf(panel).length > 0; }

function view(panel) {
  const keys = viewsOf(panel).map((v) => v[0]);
  let kept = null;
  try {
    kept = window.localStorage.getItem(`zelto-view-${panel}`);
  } catch (e) {
    kept = null;
  }
  return keys.includes(kept) ? kept : keys[0];
}

function setView(panel, key) {
  try {
    window.localStorage.setItem(`zelto-view-${panel}`, key);
  } catch (e) {
    // A storage that cannot be written keeps the view for this drawing only.
  }
}

// The open crawl's site as the engine keys it, port and all: the Local SEO
// records of 127.0.0.1:8000 are not those of 127.0.0.1. The crawl names its
// site by its key ("127.0.0.1_8000"), an older one by its start address.
function siteHost() { return K.siteKey((App.data && App.data.site) || ''); }

// The site's local state; asked once per host unless forced.
function localState(host, force) {
  if (!force && host in state) return state[host];
  state[host] = null;
  window.engine.store('localseo', 'get', host, {run: App.run || ''})
      .then(
          (answer) => {
            state[host] = answer;
          },
          (err) => {
            state[host] = {error: String((err && err.message) || err)};
          })
      .then(() => {
        if (typeof window.drawAll === 'function') window.drawAll();
      });
  return null;
}

function markupText(node) {
  const req = node.req || [];
  const rec = node.rec || [];
  if (req.length) return `Lacks ${req.join(' and ')}`;
  if (rec.length) return `Could Add ${rec.length}`;
  return 'Complete Markup';
}

function given(v) { return v !== undefined && v !== null && v !== ''; }

// One row per page with LocalBusiness nodes, then the pages LO-900 flags.
function locationRows(facts, compare, byUrl, flagged) {
  const rows = [];
  const seen = new Set();
  for (const [url, nodes] of Object.entries((facts && facts.local) || {})) {
    const n = (nodes || [])[0];
    if (!n) continue;
    seen.add(url);
    rows.push(Object.assign({}, byUrl.get(url) || {url}, {
      url,
      lb_type: n.type,
      lb_name: n.name,
      lb_phone: n.phone,
      lb_address: n.address,
      lb_hours: n.has_hours ? 'Given' : 'Missing',
      lb_geo: given(n.lat) ? 'Given' : 'Missing',
      lb_markup: markupText(n),
      lb_gbp: compare[url] || 'Not Checked',
    }));
  }
  for (const url of flagged) {
    if (seen.has(url)) continue;
    seen.add(url);
    rows.push(Object.assign(
        {}, byUrl.get(url) || {url}, {url, lb_markup: 'None', lb_gbp: 'Not Checked'}));
  }
  return rows;
}

function figures(rows) {
  const marked = rows.filter((r) => r.lb_markup !== 'None').length;
  const none = rows.length - marked;
  const indexable = rows.filter((r) => !r.indexability || r.indexability === 'Indexable').length;
  return [
    {
      v: rows.length,
      l: rows.length === 1 ? 'Location Page' : 'Location Pages',
      info: 'loPages',
    },
    {
      v: marked,
      l: 'With LocalBusiness Markup',
      tone: !rows.length       ? null :
          marked < rows.length ? 'warn' :
                                 'ok',
      info: 'loMarked',
    },
    {
      v: none,
      l: 'Without Markup',
      tone: none > 0 ? 'bad' : null,
      info: 'loUnmarked',
      act: none > 0 ? {'data-lo-preset': 'none'} : null,
    },
    {
      v: indexable,
      l: 'Indexable',
      tone: indexable < rows.length ? 'warn' : null,
      info: 'loIndexable',
    },
  ];
}

function tone(k, v) {
  if (k === 'lb_markup') return v === 'Complete Markup' ? 'ok' : v === 'None' ? 'bad' : 'warn';
  if (k === 'lb_gbp')
    return v === 'Matches' ? 'ok' : v === 'Not Checked' || v === 'Not Found' ? 'off' : 'warn';
  return v === 'Given' ? 'ok' : 'warn';
}

function searched(rows, q) {
  const needle = String(q || '').toLowerCase();
  if (!needle) return rows;
  return rows.filter(
      (r) => ['url', 'lb_name', 'lb_address', 'lb_phone'].some(
          (k) => String(r[k] || '').toLowerCase().includes(needle)));
}

function money(v) { return (Number(v) || 0).toFixed(2); }

function listingsRows(record, compare) {
  return ((record && record.locations) || []).map((e) => {
    const p = e.profile && typeof e.profile === 'object' ? e.profile : null;
    const v = (k) => (p && given(p[k]) ? p[k] : null);
    return {
      url: e.page,
      ls_page: e.page,
      ls_asked: e.asked,
      ls_title: v('title'),
      ls_addr: v('address'),
      ls_phone: v('phone'),
      ls_cat: v('category'),
      ls_claimed: !p || p.claimed === null || p.claimed === undefined ? null :
          p.claimed                                                   ? 'Claimed' :
                                                                        'Not Claimed',
      ls_rating: p && typeof p.rating === 'number' ? p.rating : null,
      ls_match: !e.answered ? 'Still Queued' :
          !p                ? 'Not Found' :
                              compare[e.page] || NOT_COMPARED,
    };
  });
}

function drawListings(facts) {
  const local = localState(siteHost(), false);
  const grid = window.ZeltoGrid;
  const record = local && local.listings;
  const rows = record ? searched(listingsRows(record, local.compare || {}), App.q) : [];
  const bar = grid ? grid.bar({
    id: 'local:listings',
    kind: 'url',
    views: viewsOf('local'),
    view: 'listings',
    setView: (key) => setView('local', key),
    q: App.q || '',
    setQ: (q) => {
      App.q = q;
    },
    count: record ? (rows.length === 1 ? '1 location' : `${K.n(rows.length)} locations`) : '',
    file: 'listings',
  }) :
                     '';
  const note = K.el('p', {class: 'knote'}, NOTE);
  if (local === null || local === undefined) {
    return K.el('div', {class: 'lolist'}, bar, K.busy('Reading the last Listings Check'));
  }
  if (local.error) {
    return K.el(
        'div', {class: 'lolist'}, bar,
        K.empty('The Listings Check Could Not Be Read', local.error));
  }
  if (local.connected !== true) {
    return K.el(
        'div', {class: 'lolist'}, bar,
        K.empty(
            'Needs DataForSEO',
            'The Listings Check reads each location\'s Google Business Profile through your own DataForSEO account, one call per location, with a cost cap. Add your DataForSEO login in Settings › Connections › SEO Data.',
            K.btn('Connect DataForSEO', {'data-lo-connect': true}, true)),
        note);
  }
  const f = form();
  const queue = f.queue === 'live' ? 'priority' : f.queue;
  const price = Number(((local.prices || {}).business || {})[queue]) || 0;
  const n = listingsLocations(facts).length;
  const estimate = K.el(
      'p', {class: 'loest'}, K.el('b', {}, n === 1 ? '1 location' : `${K.n(n)} locations`), ' ',
      `One call each at $${price}: about $${money(n * price)}, never more than your cap of $${
          money(f.cap)}.`,
      ' ', K.info('lsCost', true),
      K.btn(
          running.listings ? 'Reading the Profiles…' : 'Run Listings Check',
          {'data-lo-run': 'listings', disabled: !n || running.listings ? true : null}, true));
  const busy = running.listings ?
      K.banner(
          'info', 'Reading Google Business Profiles through DataForSEO',
          'Answers are kept as they arrive. What DataForSEO has not finished stays queued, and Check Again fetches it at no cost.') :
      null;
  if (!record) {
    return K.el(
        'div', {class: 'lolist'}, bar, estimate, busy,
        K.empty(
            'No Listings Check Yet',
            'Run it to compare each location page and its markup with the location\'s Google Business Profile: name, address, phone, website, category and claimed state.'),
        note);
  }
  const found = rows.filter((r) => given(r.ls_title)).length;
  const differ = rows.filter((r) => /^Differs/.test(r.ls_match)).length;
  const figures = K.strip([
    {v: rows.length, l: 'Locations Looked Up', info: 'lsAsked'},
    {v: found, l: 'Profiles Found', tone: found < rows.length ? 'warn' : 'ok', info: 'lsFound'},
    {
      v: differ,
      l: differ === 1 ? 'Profile That Differs' : 'Profiles That Differ',
      tone: differ > 0 ? 'warn' : null,
      info: 'lsDiff'
    },
  ]);
  const legend = K.el(
      'p', {class: 'lolegend'}, K.dt(record.at) || record.at, ' · ',
      `Cost: $${money(record.spent)}`, ' · ', 'LO-913 flags the differences with the next checks.');
  const cols = tableCols(
      visibleKeys('local:listings', LISTING_COLUMNS, rows, []), LISTING_COLUMNS,
      (k, v) => k === 'ls_match' ? K.tag(v, v === 'Matches' ? 'ok' : 'warn') :
          k === 'ls_claimed'     ? K.tag(v, v === 'Claimed' ? 'ok' : 'warn') :
          k === 'ls_rating'      ? [Number(v).toFixed(1)] :
          k === 'ls_page'        ? K.el('span', {title: v}, K.short(v)) :
                                   [v]);
  return K.el(
      'div', {class: 'lolist'}, figures, bar, estimate, busy, legend, K.table({
        id: 'local:listings',
        cols,
        rows,
        none: 'No locations match',
        file: 'listings',
        attrs: (r) => ({'data-url': r.url}),
      }),
      note);
}

// The colour, text and tooltip of one grid cell.
function cellOf(c) {
  const at = ` (${c.lat}, ${c.lng})`;
  const first = c.first ? `. First: ${c.first}` : '';
  if (!c.asked) return ['q', '…', `Still in DataForSEO's queue${first}${at}`];
  if (!c.rank) return ['none', '20+', `Not in the first 20${first}${at}`];
  const tone = c.rank <= 3 ? 'ok' : c.rank <= 10 ? 'warn' : 'bad';
  return [tone, String(c.rank), `Position ${c.rank}${first}${at}`];
}

function percent(v) {
  return v === null || v === undefined ? '–' : `${Math.floor(v * 100 + 0.5)}%`;
}

function drawRun(record, run) {
  const size = record.size;
  const mid = Math.floor(size / 2);
  const cells = (run.cells || []).map((c) => {
    const [tone, text, tip] = cellOf(c);
    return K.el(
        'span', {class: ['locell', tone, c.row === mid && c.col === mid && 'mid'], title: tip},
        text);
  });
  const t3 = run.top3;
  return K.el(
      'div', {class: 'lorun'}, K.el('h4', {}, run.search), K.strip([
        {
          v: run.avg === null || run.avg === undefined ? '–' : String(run.avg),
          l: 'Average Position',
          info: 'lgAvg'
        },
        {
          v: percent(t3),
          l: 'Points in the Top 3',
          tone: t3 >= 0.5 ? 'ok' :
              t3 > 0      ? 'warn' :
                            'bad',
          info: 'lgTop3'
        },
        {
          v: `${K.n(run.found || 0)} / ${K.n(run.asked || 0)}`,
          l: 'Points Where It Ranks',
          info: 'lgFound'
        },
      ]),
      K.el('div', {class: ['logrid', `s${size}`]}, cells));
}

function drawGridRecord(record) {
  const legend = K.el(
      'p', {class: 'lolegend'},
      `Grid of ${record.size} × ${record.size} points, ${record.spacing} ${
          record.unit === 'mi' ? 'mi' : 'km'} apart`,
      ' · ', K.dt(record.at) || record.at, ' · ', `Cost: $${money(record.spent)}`, ' · ',
      K.el('span', {class: 'locell ok key'}, 'Positions 1 to 3'), ' ',
      K.el('span', {class: 'locell warn key'}, '4 to 10'), ' ',
      K.el('span', {class: 'locell bad key'}, '11 to 20'), ' ',
      K.el('span', {class: 'locell none key'}, 'Not in the First 20'));
  const errors = record.errors || [];
  return K.el(
      'div', {}, legend,
      K.el('div', {class: 'loruns'}, (record.runs || []).map((r) => drawRun(record, r))),
      errors.length ?
          K.banner('warn', 'DataForSEO did not answer every call', errors.slice(0, 3).join('; ')) :
          null);
}

function drawGrid(facts) {
  const local = localState(siteHost(), false);
  const grid = window.ZeltoGrid;
  const bar = grid ? grid.bar({
    id: 'local:grid',
    kind: 'url',
    views: viewsOf('local'),
    view: 'grid',
    setView: (key) => setView('local', key),
    q: App.q || '',
    setQ: (q) => {
      App.q = q;
    },
    noexport: true,
  }) :
                     '';
  if (local === null || local === undefined)
    return K.el('div', {class: 'logridview'}, bar, K.busy('Reading the last Local Rank Grid'));
  if (local.error)
    return K.el(
        'div', {class: 'logridview'}, bar,
        K.empty('The Local Rank Grid Could Not Be Read', local.error));
  if (local.connected !== true) {
    return K.el(
        'div', {class: 'logridview'}, bar,
        K.empty(
            'Needs DataForSEO',
            'The Local Rank Grid asks Google Maps through your own DataForSEO account, one call per point and search, with a cost cap. Add your DataForSEO login in Settings › Connections › SEO Data.',
            K.btn('Connect DataForSEO', {'data-lo-connect': true}, true)));
  }
  const f = form();
  const locations = gridLocations(facts);
  const chosen = chosenLocation(facts, f);
  const unit = unitOf(chosen);
  const searches = searchesOf(f);
  const points = f.size * f.size;
  const n = Math.max(1, searches.length);
  const calls = points * n;
  const price = Number(((local.prices || {}).maps || {})[f.queue]) || 0;
  const field = (label, control) =>
      K.el('label', {class: 'lofield'}, K.el('span', {}, label), control);
  const where = locations.length ?
      K.el(
          'select', {'data-lo-field': 'page'},
          locations.map(
              (l) => K.el(
                  'option',
                  {value: l.page, selected: chosen && l.page === chosen.page ? true : null},
                  `${l.name || l.page}${l.locality ? `, ${l.locality}` : ''}`))) :
                                                     K.el(
                                                         'span', {class: 'khelp'},
                                                         'No location page gives geo coordinates in its LocalBusiness markup: the grid needs the address\'s latitude and longitude.');
  const fields = K.el(
      'div', {class: 'loform'}, field('Location', where),
      field(
          'Searches',
          K.el(
              'textarea', {
                rows: 3,
                'data-lo-field': 'searches',
                placeholder: 'One search per line, up to 5 (plumber, emergency plumber)'
              },
              f.searches)),
      field('Grid Size', K.seg([[5, '5 × 5'], [7, '7 × 7'], [9, '9 × 9']], f.size, 'data-lo-size')),
      field(
          'Spacing',
          K.el(
              'select', {'data-lo-field': 'spacing'},
              SPACINGS.map(
                  (v) => K.el(
                      'option', {value: v, selected: v === Number(f.spacing) ? true : null},
                      `${v} ${unit}`)))),
      field(
          'Queue',
          K.el(
              'select', {'data-lo-field': 'queue'},
              QUEUES.map(
                  ([k, l]) =>
                      K.el('option', {value: k, selected: k === f.queue ? true : null}, l)))),
      field('Cost Cap (USD)', K.el('input', {
        type: 'number',
        min: 0.5,
        max: 50,
        step: 0.5,
        'data-lo-field': 'cap',
        value: f.cap
      })));
  const estimate = K.el(
      'p', {class: 'loest'}, K.el('b', {}, `${K.n(calls)}`), ' calls ',
      n === 1 ? `${K.n(points)} points × 1 search at $${price}: about $${
                    money(calls * price)}, never more than your cap of $${money(f.cap)}.` :
                `${K.n(points)} points × ${K.n(n)} searches at $${price}: about $${
                    money(calls * price)}, never more than your cap of $${money(f.cap)}.`,
      ' ', `Prices read ${local.read || ''}`, ' ', K.info('lgCost', true));
  const run = K.btn(
      running.grid ? 'Asking Google Maps…' : 'Run Local Rank Grid',
      {'data-lo-run': 'grid', disabled: !chosen || !searches.length || running.grid ? true : null},
      true);
  const queued =
      ((local.pending || {}).grid || []).reduce((t, e) => t + ((e.tasks || []).length), 0);
  const grids = ((local.grid || {}).grids ||
                 []).filter((g) => !chosen || ((g.location || {}).page === chosen.page));
  const last = grids[grids.length - 1];
  return K.el(
      'div', {class: 'logridview'}, bar, fields, estimate, run,
      running.grid ?
          K.banner(
              'info', 'Asking Google Maps through DataForSEO',
              'Answers are kept as they arrive. What DataForSEO has not finished stays queued, and Check Again fetches it at no cost.') :
          null,
      queued ? K.banner(
                   'warn',
                   queued === 1 ? '1 point still in DataForSEO\'s queue' :
                                  `${K.n(queued)} points still in DataForSEO's queue`,
                   'Fetching them costs nothing.', K.btn('Check Again', {'data-lo-run': 'collect'}),
                   true) :
                                  null,
      last ?
          drawGridRecord(last) :
          K.empty(
              'No Grid Yet for This Location',
              'Choose up to 5 searches and run the grid: Zelto asks Google Maps from each point of the grid and shows where the business ranks.'));
}

function drawLocations(facts) {
  const local = localState(siteHost(), false);
  const compare = local && local.compare && typeof local.compare === 'object' ? local.compare : {};
  const byUrl = new Map(Object.entries(App.byUrl || {}));
  const flagged = ((App.byCheck || {})['LO-900'] || []).map((f) => f.url);
  const rows = locationRows(facts, compare, byUrl, flagged);
  const grid = window.ZeltoGrid;
  const preset = presets[GRID] || 'all';
  const shown = searched(rows.filter(PRESET_TEST[preset] || PRESET_TEST.all), App.q);
  const bar = grid ? grid.bar({
    id: GRID,
    kind: 'url',
    views: viewsOf('local'),
    view: 'locations',
    setView: (key) => setView('local', key),
    q: App.q || '',
    setQ: (q) => {
      App.q = q;
    },
    count: shown.length === 1 ? '1 location page' : `${K.n(shown.length)} location pages`,
    file: 'locations',
  }) :
                     '';
  if (!rows.length) {
    return K.el(
        'div', {class: 'lolocs'}, bar,
        K.empty(
            'No Location Pages Found',
            'No page carries LocalBusiness markup, and no page shows a phone link with a map other than the site\'s footer. To name the folders that hold location pages, write location_pages in decisions.json beside the crawl.'));
  }
  const presetRow = K.seg(PRESETS, preset, 'data-lo-preset');
  const keys = visibleKeys(GRID, COLUMNS, rows, ['url']);
  const cols =
      [{k: 'url', l: 'URL', h: (r) => K.el('span', {title: r.url}, K.short(r.url))}].concat(
          tableCols(
              keys.filter((k) => k !== 'url'), COLUMNS,
              (k, v) => ['lb_markup', 'lb_gbp', 'lb_hours', 'lb_geo'].includes(k) ?
                  K.tag(v, tone(k, v)) :
                  [v]));
  return K.el('div', {class: 'lolocs'}, K.strip(figures(rows)), bar, presetRow, K.table({
    id: GRID,
    cols,
    rows: shown,
    none: 'No location pages match',
    file: 'locations',
    attrs: (r) => ({'data-url': r.url}),
  }));
}

function draw(panel, facts) {
  const H = window.ZeltoHreflang;
  if (panel === 'hreflang') return H ? H.draw(view(panel), facts || {}) : null;
  if (panel === 'ai') return window.ZeltoBots ? window.ZeltoBots.draw() : null;
  if (panel !== 'local') return null;
  const v = view(panel);
  return v === 'listings' ? drawListings(facts || {}) :
      v === 'grid'        ? drawGrid(facts || {}) :
                            drawLocations(facts || {});
}

function wire(el, panel, facts) {
  if (panel === 'hreflang' && window.ZeltoHreflang) window.ZeltoHreflang.wire(el);
  if (panel === 'ai' && window.ZeltoBots) window.ZeltoBots.wire(el);
  if (panel !== 'local' || !el) return;
  el.querySelectorAll('[data-lo-run]').forEach((b) => b.addEventListener('click', () => {
    runAction(b.getAttribute('data-lo-run'), facts);
  }));
  const setField = (name, value) => {
    const f = form();
    f[name] = name === 'spacing' || name === 'cap' ? Number(value) || 0 : value;
    saveForm(f);
    window.drawAll();
  };
  el.querySelectorAll('[data-lo-field]').forEach((c) => {
    const name = c.getAttribute('data-lo-field');
    c.addEventListener(name === 'searches' ? 'blur' : 'change', () => setField(name, c.value));
  });
  el.querySelectorAll('[data-lo-size]').forEach((b) => b.addEventListener('click', () => {
    const f = form();
    f.size = Number(b.getAttribute('data-lo-size'));
    saveForm(f);
    window.drawAll();
  }));
  el.querySelectorAll('[data-lo-connect]').forEach((b) => b.addEventListener('click', () => {
    if (window.ZeltoShell && window.ZeltoShell.needGo) window.ZeltoShell.needGo('connect');
  }));
  el.querySelectorAll('[data-lo-preset]').forEach((b) => b.addEventListener('click', () => {
    presets[GRID] = b.getAttribute('data-lo-preset');
    window.drawAll();
  }));
}

window.ZeltoIntl = {
  has,
  view,
  views: viewsOf,
  setView,
  draw,
  wire,
  // For the page's own tests.
  locationRows,
  listingsRows,
  listingsLocations,
  gridLocations,
  unitOf,
  searchesOf,
  cellOf,
  form,
  saveForm,
  runAction,
  figures,
  markupText,
  localState,
};
})();
