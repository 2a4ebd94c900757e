// cols.js: the tools around every data grid: which columns show and in
// what order, filter presets and free filter conditions, the search box,
// the Filter and Columns popover, the CSV file name and the count. Each
// grid keeps its choices under its grid id in "zelto-grid", for every
// property on this computer. Published as `ZeltoGrid`.
(function() {
'use strict';

const K = window.K;

const STORE_KEY = 'zelto-grid';
const VIEWS_KEY = 'zelto-views';
const URLSET_KEY = 'zelto-urlset';
const VALUE_DELAY_MS = 200;
const ROW_LIMIT = 1000;
const COLUMNS_RESET_ASK =
    'Reset the columns of this table to the defaults? The columns you chose, their order and their widths are dropped.';

// Text operators, in menu order: [key, label].
const TEXT_OPS = [
  ['has', 'contains'],
  ['not', 'does not contain'],
  ['eq', 'equals'],
  ['ne', 'does not equal'],
  ['sw', 'starts with'],
  ['ew', 'ends with'],
  ['rx', 'matches regex'],
  ['empty', 'is empty'],
  ['full', 'is not empty'],
];
const NUM_OPS = [
  ['=', '='],
  ['!=', '≠'],
  ['>', '>'],
  ['>=', '≥'],
  ['<', '<'],
  ['<=', '≤'],
  ['empty', 'is empty'],
  ['full', 'is not empty'],
];

// The columns offered in every URL grid, in order: [key, label, numeric].
const URL_COLS = [
  ['url', 'URL'],
  ['status', 'Status Code', true],
  ['indexability', 'Indexability'],
  ['indexability_status', 'Indexability Status'],
  ['chg', 'Changed'],
  ['title', 'Title'],
  ['title_len', 'Title Length', true],
  ['description', 'Meta Description'],
  ['description_len', 'Description Length', true],
  ['h1', 'H1'],
  ['h1_len', 'H1 Length', true],
  ['content_type', 'Content Type'],
  ['size', 'Size', true],
  ['ms', 'Response Time', true],
  ['depth', 'Crawl Depth', true],
  ['inlinks', 'Internal Inlinks', true],
  ['unique_inlinks', 'Unique Inlinks', true],
  ['inlinks_body', 'Body Inlinks', true],
  ['inlinks_nav', 'Menu and Footer Inlinks', true],
  ['outlinks', 'Outlinks', true],
  ['external_outlinks', 'External Outlinks', true],
  ['canonical', 'Canonical'],
  ['robots', 'Meta Robots'],
  ['redirect_to', 'Redirects To'],
  ['sec_headers', 'Security Headers'],
  ['flags', 'Flags', true],
  ['fixes', 'Must Fix Flags', true],
  ['clicks', 'Clicks', true],
  ['impressions', 'Impressions', true],
  ['ctr', 'CTR', true],
  ['link_score', 'Link Score', true],
  ['segment', 'Segment'],
  ['render_need', 'Rendering'],
  ['bl_rating', 'Link Rating', true],
  ['bl_refdomains', 'Referring Domains', true],
  ['bl_backlinks', 'Backlinks', true],
  ['cl_sessions', 'Visits (Clarity)', true],
  ['cl_engage', 'Engagement Time', true],
  ['cl_scroll', 'Scroll Depth', true],
  ['cl_friction', 'Friction', true],
  ['cl_cited', 'AI Citations', true],
  ['cl_aibot', 'AI Bot Requests', true],
  ['g_pos', 'Position', true],
  ['g_query', 'Top Query'],
  ['g_queries', 'Queries', true],
  ['g_verdict', 'Google Index Status'],
  ['g_canonical', 'Google Canonical'],
  ['g_lastcrawl', 'Last Googlebot Crawl'],
  ['ga_sessions', 'Organic Sessions', true],
  ['ga_engrate', 'Engagement Rate', true],
  ['ga_keyev', 'Key Events', true],
  ['ga_ai', 'AI-Referred Sessions', true],
  ['ga_views', 'Views (GA4)', true],
];
// Columns only filter conditions of URL grids use.
const DERIVED = [['path', 'Path'], ['folder', 'First Folder']];

// The page-wide column catalogue: key to {l, n, off, keep, flat, e (empty text)}.
const COL = {};
for (const [k, l, n] of URL_COLS) COL[k] = {l, n: !!n};
COL.render_need.off = true;
COL.link_score.flat = true;
for (const [k, l] of DERIVED) COL[k] = {l};

// Filter preset group heads by preset key.
function presetHead(key) {
  const k = String(key);
  if (/^[2-5]$/.test(k) || k === 'err') return 'Status Codes';
  if (['html', 'other', 'html200'].includes(k) || k.startsWith('t:')) return 'Content Types';
  if (k === 'idx' || k === 'nidx') return 'Indexability';
  if (k.startsWith('rn:')) return 'Rendering';
  if (k.startsWith('g:')) return 'Page Groups';
  if (['chg', 'new', 'resolved'].includes(k) || k.startsWith('chg:')) return 'Vs. previous crawl';
  if (k.startsWith('c:')) return 'Checks';
  if (k === 'noindex' || k === 'nofollow') return 'Directives';
  return '';
}

// ---- Stored state ----------------------------------------------------------------

let grids = null;
const registered = {};
// Per grid id: the full column list [{k, l, n}] of its last drawing.
const columnsOf = {};

function all() {
  if (!grids) {
    const kept = K.getJson(STORE_KEY, {});
    grids = kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : {};
  }
  return grids;
}

function save() { K.set(STORE_KEY, all()); }

function state(id) {
  const map = all();
  if (!map[id] || typeof map[id] !== 'object') map[id] = {};
  return map[id];
}

// ---- Values and conditions ------------------------------------------------------

function isEmpty(v, key) {
  if (v === undefined || v === null || v === '') return true;
  const col = COL[key];
  return !!(col && col.e && v === col.e);
}

function pathOf(url) {
  const m = /^[a-z][a-z0-9+.-]*:\/\/[^/?#]*(.*)$/i.exec(String(url || ''));
  const rest = m ? m[1] : String(url || '');
  return rest || '/';
}

function valueOf(row, key) {
  if (key === 'path') return pathOf(row.url);
  if (key === 'folder') return '/' + pathOf(row.url).replace(/^\//, '').split(/[/?#]/)[0];
  return row[key];
}

function numericKey(id, key) {
  const listed = (columnsOf[id] || []).find((c) => c.k === key);
  if (listed) return !!listed.n;
  return !!(COL[key] && COL[key].n);
}

function active(cond) {
  return !!(cond && cond.k) &&
      (cond.op === 'empty' || cond.op === 'full' ||
       String(cond.v === undefined ? '' : cond.v) !== '');
}

const NUM_TESTS = {
  '=': (a, b) => a === b,
  '!=': (a, b) => a !== b,
  '>': (a, b) => a > b,
  '>=': (a, b) => a >= b,
  '<': (a, b) => a < b,
  '<=': (a, b) => a <= b,
};
const TEXT_TESTS = {
  has: (a, b) => a.includes(b),
  not: (a, b) => !a.includes(b),
  eq: (a, b) => a === b,
  ne: (a, b) => a !== b,
  sw: (a, b) => a.startsWith(b),
  ew: (a, b) => a.endsWith(b),
};

function regexOf(cond) {
  try {
    return new RegExp(String(cond.v), 'i');
  } catch (e) {
    return null;  // an invalid expression fails every row
  }
}

function cellText(raw, empty) {
  return empty ? '' : typeof raw === 'object' ? JSON.stringify(raw) : String(raw);
}

// One condition made once into a test of a row: the value, its number and
// its expression are read before the rows, not for each of them.
function testOf(cond, numeric) {
  const k = cond.k;
  const empty = (raw) => isEmpty(raw, k);
  if (cond.op === 'empty') return (row) => empty(valueOf(row, k));
  if (cond.op === 'full') return (row) => !empty(valueOf(row, k));
  if (numeric && NUM_TESTS[cond.op]) {
    const b = Number(cond.v);
    const cmp = NUM_TESTS[cond.op];
    if (Number.isNaN(b)) return () => false;
    return (row) => {
      const raw = valueOf(row, k);
      if (empty(raw)) return false;
      const a = Number(raw);
      return !Number.isNaN(a) && cmp(a, b);
    };
  }
  if (cond.op === 'rx') {
    const rx = regexOf(cond);
    if (!rx) return () => false;
    return (row) => {
      const raw = valueOf(row, k);
      return rx.test(cellText(raw, empty(raw)));
    };
  }
  const cmp = TEXT_TESTS[cond.op] || TEXT_TESTS.has;
  const v = String(cond.v).toLowerCase();
  return (row) => {
    const raw = valueOf(row, k);
    return cmp(cellText(raw, empty(raw)).toLowerCase(), v);
  };
}

// The rows that pass the grid's active conditions (all of them, or any
// when the grid says so); every row when none is active.
function apply(id, rows) {
  const s = all()[id];
  const conds = s && Array.isArray(s.list) ? s.list.filter(active) : [];
  if (!conds.length) return rows || [];
  const tests = conds.map((c) => testOf(c, numericKey(id, c.k)));
  if (tests.length === 1) return (rows || []).filter(tests[0]);
  return (rows || [])
      .filter((row) => (s.any ? tests.some((t) => t(row)) : tests.every((t) => t(row))));
}

function hasConds(id) {
  const s = all()[id];
  return !!(s && Array.isArray(s.list) && s.list.some(active));
}

// ---- Visible columns ----------------------------------------------------------------

function someValue(rows, key) { return rows.some((r) => !isEmpty(r[key], key)); }

function allSame(rows, key) {
  const values = new Set(rows.map((r) => r[key]).filter((v) => !isEmpty(v, key)).map(String));
  return rows.length > 1 && values.size <= 1;
}

function labelOf(key, own) {
  if (own && own[key]) return own[key];
  return COL[key] ? COL[key].l : key;
}

// The visible column keys of a grid: its saved choice (those the catalogue
// or the grid knows), else the defaults that have values. `own` gives the
// grid's own labels ({key: label}) and `numeric` its numeric keys, for
// columns the page-wide catalogue does not hold.
function keys(id, defaults, rows, kind, own, numeric) {
  const list = rows || [];
  const isUrl = kind === 'url';
  const pages = isUrl && window.App && window.App.data ? window.App.data.pages || [] : [];
  const known = (k) => !!COL[k] || !!(own && own[k]);
  const hasValue = (k) => someValue(list, k) || (isUrl && someValue(pages, k));
  const shown = (defaults || []).filter((k) => {
    if (k === 'url') return true;
    const col = COL[k] || {};
    if (col.off) return false;
    if (!col.keep && !hasValue(k)) return false;
    if (col.flat && allSame(list, k)) return false;
    return true;
  });
  if (shown.includes('url'))
    shown.splice(0, shown.length, 'url', ...shown.filter((k) => k !== 'url'));
  let offered = [...(defaults || [])];
  if (isUrl) {
    for (const [k] of URL_COLS)
      if (!offered.includes(k) && hasValue(k)) offered.push(k);
    offered = offered.filter((k) => k === 'url' || shown.includes(k) || hasValue(k));
  }
  columnsOf[id] = [
    ...offered.filter(known).map((k) => ({
                                   k,
                                   l: labelOf(k, own),
                                   n: (numeric && numeric.includes(k)) || !!(COL[k] && COL[k].n),
                                 })),
    ...(isUrl ? DERIVED.map(([k, l]) => ({k, l, derived: true})) : []),
  ];
  const saved = (all()[id] || {}).cols;
  if (Array.isArray(saved) && saved.length) {
    const picked = saved.filter(known);
    if (picked.length)
      return picked.includes('url') ? ['url', ...picked.filter((k) => k !== 'url')] : picked;
  }
  return shown;
}

// ---- Toolbar ---------------------------------------------------------------------

function activeCount(id) {
  const reg = registered[id];
  const s = all()[id];
  const conds = s && Array.isArray(s.list) ? s.list.filter(active).length : 0;
  return conds + (reg && reg.preset && reg.preset !== 'all' ? 1 : 0);
}

// Registers a grid's options and returns its toolbar.
function bar(o) {
  registered[o.id] = o;
  const n = activeCount(o.id);
  const el = K.el;
  const views = Array.isArray(o.views) && o.views.length > 1 ?
      el('label', {class: 'gview'}, 'View ',
         el('select', {'data-gview': true},
            o.views.map(([v, l]) => el('option', {value: v, selected: v === o.view}, l)))) :
      null;
  const filter =
      el('button', {
        type: 'button',
        class: ['btn gfilter', n > 0 && 'on'],
        'data-gfilter': true,
        'aria-haspopup': 'dialog'
      },
         'Filter', n > 0 ? [' ', el('b', {}, K.n(n))] : null);
  const search = o.setQ ? el('input', {
    type: 'search',
    id: `gq:${o.id}`,
    class: 'gq',
    'data-gq': true,
    placeholder: 'Search',
    'aria-label': 'Search',
    value: o.q || ''
  }) :
                          null;
  const columns = el(
      'button', {type: 'button', class: 'btn gcols', 'data-gcols': true, 'aria-haspopup': 'dialog'},
      'Columns');
  // A grid of URLs shows them as paths or in full, by the switch every URL
  // table carries.
  const urls = o.urls === undefined ? o.kind === 'url' : !!o.urls;
  const count = o.count ? el('span', {class: 'gcount'}, o.count) : null;
  return el(
      'div', {class: ['gbar', o.compact && 'compact'], 'data-grid': o.id}, views, filter, search,
      urls ? K.urlSeg() : null, columns, count);
}

// A grid's CSV file name: host, file part and day, joined by "-".
function fileName(id, part) {
  const app = window.App || {};
  const site = (app.data && app.data.site) || '';
  const bare = String(site).replace(/^[a-z]+:\/\//i, '').split(/[/?#]/)[0];
  const host = bare ? K.filePart(bare) : '';
  const reg = registered[id];
  const name = String(part || (reg && reg.file) || id)
                   .toLowerCase()
                   .replace(/[^a-z0-9]+/g, '-')
                   .replace(/^-+|-+$/g, '');
  const d = new Date();
  const day = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${
      String(d.getDate()).padStart(2, '0')}`;
  return [host, name, day].filter(Boolean).join('-');
}

function redraw(id) {
  const reg = registered[id];
  const app = window.App;
  if (app) app.limit = ROW_LIMIT;
  if (reg && typeof reg.redraw === 'function')
    reg.redraw();
  else if (typeof window.drawAll === 'function')
    window.drawAll();
}

// Empties a grid's conditions; a registered grid also drops its preset
// and search and redraws.
function clear(id) {
  const s = state(id);
  s.list = [];
  delete s.any;
  save();
  const reg = registered[id];
  if (reg) {
    if (typeof reg.setPreset === 'function') reg.setPreset('all');
    if (typeof reg.setQ === 'function') reg.setQ('');
    redraw(id);
  }
}

// ---- The popover ---------------------------------------------------------------------

let pop = null;
let popFor = null;

// What the keyboard reaches in the popover, and where the arrows move from
// (a list, a field and a radio keep their own arrows).
const POP_STOPS = 'button:not([disabled]), input:not([disabled]), select:not([disabled])';
const POP_ARROWS = {
  ArrowDown: 1,
  ArrowRight: 1,
  ArrowUp: -1,
  ArrowLeft: -1
};

function popover() {
  if (pop && pop.isConnected) return pop;
  pop = K.el(
      'div', {id: 'gpop', class: 'gpop', role: 'dialog', 'aria-label': 'Grid tools', hidden: true});
  pop.addEventListener('mousedown', (ev) => ev.stopPropagation());
  pop.addEventListener('keydown', popArrow);
  window.document.body.appendChild(pop);
  return pop;
}

function popStops() {
  return pop ? [...pop.querySelectorAll(POP_STOPS)].filter((e) => !e.closest('[hidden]')) : [];
}

// An arrow on one of the popover's buttons moves to the next stop in it,
// round at the ends, instead of scrolling the page behind.
function popArrow(ev) {
  const a = ev.target;
  const step = POP_ARROWS[ev.key];
  if (!step || !a || !a.matches || !a.matches('button, input[type=checkbox]')) return;
  const list = popStops();
  const at = list.indexOf(a);
  if (at < 0) return;
  ev.preventDefault();
  ev.stopPropagation();
  list[(at + step + list.length) % list.length].focus();
}

// The button that opened the popover, as the grid's bar draws it now.
function popButton() {
  if (!popFor) return null;
  const kind = popFor.kind === 'filter' ? '[data-gfilter]' : '[data-gcols]';
  const drawn =
      window.document.querySelector(`.gbar[data-grid="${CSS.escape(popFor.id)}"] ${kind}`);
  return drawn || (popFor.button && popFor.button.isConnected ? popFor.button : null);
}

// The focus in the popover as it is drawn again: the same stop (the radio
// now checked, for a preset chosen by arrows), else none.
function popFocusOf() {
  const a = window.document.activeElement;
  if (!pop || pop.hidden || !pop.contains(a)) return null;
  return {at: popStops().indexOf(a), radio: a.type === 'radio'};
}

// Puts the focus in the popover: on its first stop (the checked preset)
// when it has just opened, else where it was before it was drawn again.
function popFocus(was, opened) {
  if (!was && !opened) return;
  const list = popStops();
  const checked = pop.querySelector('input[type=radio]:checked');
  const to = (was && was.radio) || (!was && checked) ? checked : list[was ? was.at : 0];
  (to || list[0] || pop).focus({preventScroll: true});
}

function closePop() {
  const back =
      pop && !pop.hidden && pop.contains(window.document.activeElement) ? popButton() : null;
  if (pop) pop.hidden = true;
  popFor = null;
  if (back) back.focus({preventScroll: true});
}

function zoom() {
  const z = parseFloat(window.getComputedStyle(window.document.body).zoom);
  return z > 0 ? z : 1;
}

function place(button) {
  const z = zoom();
  const r = button.getBoundingClientRect();
  const w = pop.offsetWidth;
  const h = pop.offsetHeight;
  const winW = window.K.viewWidth() / z;
  const winH = window.innerHeight / z;
  let top = r.bottom / z + 6;
  if (top + h > winH - 8) top = Math.max(8, winH - h - 8);
  const left = Math.min(Math.max(8, r.left / z), Math.max(8, winW - w - 8));
  pop.style.top = `${top}px`;
  pop.style.left = `${left}px`;
}

function opsFor(id, key) { return numericKey(id, key) ? NUM_OPS : TEXT_OPS; }

function select(options, value, label, on) {
  return K.el(
      'select', {'aria-label': label, on: {change: on}},
      options.map(([v, l]) => K.el('option', {value: v, selected: v === value}, l)));
}

let valueTimer = null;

function conditionLine(id, s, cond, i) {
  const cols = columnsOf[id] || [];
  const ops = opsFor(id, cond.k);
  const field = cond.op === 'empty' || cond.op === 'full' ? null : K.el('input', {
    type: 'text',
    value: cond.v || '',
    'aria-label': 'Value',
    placeholder: numericKey(id, cond.k) ? 'Number' :
        cond.op === 'rx'                ? 'Regex' :
                                          'Text',
    on: {
      input: (ev) => {
        cond.v = ev.target.value;
        save();
        clearTimeout(valueTimer);
        valueTimer = setTimeout(() => redraw(id), VALUE_DELAY_MS);
      },
      keydown: (ev) => {
        if (ev.key !== 'Enter') return;
        clearTimeout(valueTimer);
        cond.v = ev.target.value;
        save();
        closePop();
        redraw(id);
      },
    },
  });
  return K.el(
      'div', {class: 'gcond', 'data-i': i},
      select(
          cols.map((c) => [c.k, c.l]), cond.k, 'Column',
          (ev) => {
            cond.k = ev.target.value;
            cond.op = numericKey(id, cond.k) ? '>=' : 'has';
            cond.v = '';
            save();
            filterPop(id);
          }),
      select(
          ops, cond.op, 'Operator',
          (ev) => {
            cond.op = ev.target.value;
            save();
            redraw(id);
            filterPop(id);
          }),
      field,
      K.el(
          'button', {
            type: 'button',
            class: 'gx',
            'aria-label': 'Remove condition',
            on: {
              click: () => {
                s.list.splice(i, 1);
                save();
                redraw(id);
                filterPop(id);
              }
            }
          },
          '×'));
}

function presetPart(id, reg) {
  if (!reg || !Array.isArray(reg.presets) || reg.presets.length < 2) return null;
  const out = [];
  let head = null;
  for (const [key, label] of reg.presets) {
    const h = presetHead(key);
    if (h !== head) {
      if (head !== null) out.push(K.el('hr'));
      if (h) out.push(K.el('h4', {}, h));
      head = h;
    }
    out.push(K.el(
        'label', {class: 'gpreset'}, K.el('input', {
          type: 'radio',
          name: 'gpreset',
          value: key,
          checked: key === (reg.preset || 'all'),
          on: {
            change: () => {
              reg.setPreset(key);
              redraw(id);
              filterPop(id);
            }
          }
        }),
        ' ', label));
  }
  return K.el('fieldset', {class: 'gpresets'}, K.el('legend', {}, 'Presets'), out);
}

function filterPop(id, button) {
  const s = state(id);
  if (!Array.isArray(s.list)) s.list = [];
  const reg = registered[id];
  const el = popover();
  const was = popFocusOf();
  const cols = columnsOf[id] || [];
  const add = () => {
    const k = cols.some((c) => c.k === 'title') ? 'title' : cols[0] && cols[0].k;
    if (!k) return;
    s.list.push({k, op: numericKey(id, k) ? '>=' : 'has', v: ''});
    save();
    filterPop(id);
  };
  K.fill(
      el, K.el('h3', {}, 'Filter'), presetPart(id, reg), K.el('h4', {}, 'Conditions'),
      s.list.length > 1 ? K.el(
                              'div', {class: 'gmatch'},
                              ...[[false, 'Match All'], [true, 'Match Any']].map(
                                  ([any, label]) =>
                                      K.el(
                                          'button', {
                                            type: 'button',
                                            class: ['btn', !!s.any === any ? 'on' : ''],
                                            'aria-pressed': String(!!s.any === any),
                                            on: {
                                              click: () => {
                                                s.any = any;
                                                save();
                                                redraw(id);
                                                filterPop(id);
                                              }
                                            }
                                          },
                                          label))) :
                          null,
      s.list.map((c, i) => conditionLine(id, s, c, i)),
      K.el(
          'div', {class: 'gfoot'},
          K.el('button', {type: 'button', class: 'btn', on: {click: add}}, 'Add Condition'),
          K.el(
              'button', {
                type: 'button',
                class: 'btn',
                on: {
                  click: () => {
                    closePop();
                    clear(id);
                    if (!registered[id]) redraw(id);
                  }
                }
              },
              'Clear Filter'),
          K.el(
              'button', {
                type: 'button',
                class: 'btn',
                on: {
                  click: () => {
                    save();
                    closePop();
                    redraw(id);
                  }
                }
              },
              'Close')),
      reg && reg.kind === 'url' && id.startsWith('urls:') ? viewsPart(id) : null);
  el.hidden = false;
  popFor = {id, kind: 'filter', button: button || (popFor && popFor.button)};
  if (popFor.button && popFor.button.isConnected) place(popFor.button);
  popFocus(was, Boolean(button));
}

// The visible keys of a grid as drawn last (the saved choice, else the
// table's own columns).
function visibleOf(id) {
  const t = K.TABLES[id];
  const saved = (all()[id] || {}).cols;
  if (Array.isArray(saved) && saved.length) return saved.slice();
  return t ? t.o.cols.map((c) => c.k) : [];
}

function columnsPop(id, button, scroll, q) {
  const s = state(id);
  const el = popover();
  const was = popFocusOf();
  const cols = (columnsOf[id] || []).filter((c) => !c.derived);
  const visible = visibleOf(id).filter((k) => cols.some((c) => c.k === k));
  const others = cols.filter((c) => !visible.includes(c.k));
  const query = String(q || '').toLowerCase();
  const label = (k) => (cols.find((c) => c.k === k) || {l: k}).l;
  const change = (next) => {
    s.cols = next;
    save();
    const list = el.querySelector('.gcolist');
    const at = list ? list.scrollTop : 0;
    redraw(id);
    columnsPop(id, null, at, query);
  };
  const line = (k, on, i) => {
    const frozen = k === 'url';
    return K.el(
        'li', {class: 'gcol', hidden: !!query && !label(k).toLowerCase().includes(query)},
        K.el(
            'label', {}, K.el('input', {
              type: 'checkbox',
              checked: on,
              disabled: frozen,
              on: {
                change: () => change(on ? visible.filter((x) => x !== k) : [...visible, k]),
              }
            }),
            ' ', label(k)),
        frozen ? K.el('span', {class: 'knone'}, 'Frozen') : null,
        on && !frozen ?
            [
              K.el(
                  'button', {
                    type: 'button',
                    class: 'gmove',
                    'aria-label': `Move ${label(k)} left`,
                    disabled: i <= 1,
                    on: {
                      click: () => {
                        const next = visible.slice();
                        [next[i - 1], next[i]] = [next[i], next[i - 1]];
                        change(next);
                      }
                    }
                  },
                  '‹'),
              K.el(
                  'button', {
                    type: 'button',
                    class: 'gmove',
                    'aria-label': `Move ${label(k)} right`,
                    disabled: i >= visible.length - 1,
                    on: {
                      click: () => {
                        const next = visible.slice();
                        [next[i + 1], next[i]] = [next[i], next[i + 1]];
                        change(next);
                      }
                    }
                  },
                  '›'),
            ] :
            null);
  };
  const list = K.el(
      'ul', {class: 'gcolist'}, visible.map((k, i) => line(k, true, i)),
      others.map((c) => line(c.k, false, -1)));
  K.fill(
      el, K.el('h3', {}, 'Columns'), K.el('input', {
        type: 'search',
        class: 'gcsearch',
        placeholder: 'Search columns',
        'aria-label': 'Search columns',
        value: query,
        on: {
          input: (ev) => {
            const text = ev.target.value.toLowerCase();
            list.querySelectorAll('li').forEach((li) => {
              li.hidden = !!text && !li.textContent.toLowerCase().includes(text);
            });
          }
        }
      }),
      list,
      K.el(
          'div', {class: 'gfoot'},
          K.el(
              'button', {
                type: 'button',
                class: 'btn',
                on: {
                  click: () => {
                    K.set('zelto-kcol:' + id, null);
                    redraw(id);
                  }
                }
              },
              'Fit Columns'),
          K.el(
              'button', {
                type: 'button',
                class: 'btn',
                on: {
                  click: async () => {
                    // As every reset, it asks first, opening on Cancel.
                    const eng = window.engine;
                    if (!eng ||
                        !(await eng.confirmDestructive(COLUMNS_RESET_ASK, 'Reset to Defaults')))
                      return;
                    K.set('zelto-kcol:' + id, null);
                    delete s.cols;
                    save();
                    redraw(id);
                    columnsPop(id);
                  }
                }
              },
              'Reset to Defaults'),
          K.el('button', {type: 'button', class: 'btn', on: {click: closePop}}, 'Close')));
  el.hidden = false;
  popFor = {id, kind: 'cols', button: button || (popFor && popFor.button)};
  if (scroll) list.scrollTop = scroll;
  const fresh = popFor.button && popFor.button.isConnected ?
      popFor.button :
      window.document.querySelector(`.gbar[data-grid="${CSS.escape(id)}"] [data-gcols]`);
  if (fresh) {
    popFor.button = fresh;
    place(fresh);
  }
  popFocus(was, Boolean(button));
}

// The Saved Views part of a URL list's filter popover.
function viewsPart(id) {
  const name = K.el('input', {type: 'text', placeholder: 'View name', 'aria-label': 'View name'});
  const keep = () => {
    const app = window.App || {};
    const sort = K.getJson('zelto-sort:' + id, null);
    const kept = state(id);
    const done = saveView(name.value, {
      urlset: id.split(':')[1] || 'internal',
      filter: app.filter || 'all',
      q: app.q || '',
      conds: {any: !!kept.any, list: (kept.list || []).filter(active)},
      sort: sort && sort.k ? {k: sort.k, d: sort.dir} : null,
    });
    if (!done) {
      name.focus();
      return;
    }
    K.toast(`View saved: ${name.value.trim()}`);
    filterPop(id);
  };
  const lines = views().map(
      (v) => K.el(
          'li', {class: 'gsaved'},
          K.el('button', {type: 'button', class: 'klink', on: {click: () => applyView(v)}}, v.name),
          K.el(
              'button', {
                type: 'button',
                class: 'gx',
                'aria-label': `Delete ${v.name}`,
                on: {click: () => deleteView(id, v.name)}
              },
              '×')));
  return K.el(
      'div', {class: 'gviews'}, K.el('h4', {}, 'Saved Views'),
      K.el(
          'div', {class: 'gcond'}, name,
          K.el('button', {type: 'button', class: 'btn', on: {click: keep}}, 'Save View')),
      lines.length ? K.el('ul', {class: 'gsavedlist'}, lines) : null,
      K.el(
          'p', {class: 'knone'},
          'A view keeps the View menu, this filter, the search and the sort, for every property on this computer.'));
}

// Deletes a saved view once asked, the question opening on Cancel; the
// popover is drawn again either way, the keyboard back in it.
async function deleteView(id, name) {
  const en = window.engine;
  const sure = en && typeof en.confirmDestructive === 'function' &&
      (await en.confirmDestructive(`Delete the saved view ${name}?`, 'Delete'));
  if (sure) K.set(VIEWS_KEY, views().filter((x) => x.name !== name));
  if (popFor && popFor.id === id && popFor.kind === 'filter') filterPop(id);
}

// Applies a saved view: its list, conditions and sort, then its filter and
// search on All URLs.
function applyView(v) {
  const set = v.urlset || 'internal';
  const id = `urls:${set}:url`;
  K.set(URLSET_KEY, set);
  const s = state(id);
  s.list = (v.conds && Array.isArray(v.conds.list)) ? v.conds.list.slice() : [];
  s.any = !!(v.conds && v.conds.any);
  save();
  K.set(
      'zelto-sort:' + id, v.sort && v.sort.k ? {k: v.sort.k, dir: v.sort.d === -1 ? -1 : 1} : null);
  closePop();
  const shell = window.ZeltoShell;
  if (shell && typeof shell.go === 'function')
    shell.go('urls', {filter: v.filter || 'all', q: v.q || ''});
  K.toast(`View: ${v.name}`);
}

// ---- Saved views -------------------------------------------------------------------------

function views() {
  const list = K.getJson(VIEWS_KEY, []);
  return Array.isArray(list) ? list.filter((v) => v && v.name) : [];
}

// Keeps a view of a URL list: it replaces a view of the same name, whatever
// its capitals.
function saveView(name, view) {
  const clean = String(name || '').trim();
  if (!clean) return false;
  const rest = views().filter((v) => v.name.toLowerCase() !== clean.toLowerCase());
  K.set(VIEWS_KEY, [...rest, Object.assign({}, view, {name: clean})]);
  return true;
}

window.ZeltoGrid = {
  COL,
  URL_COLS,
  TEXT_OPS,
  NUM_OPS,
  keys,
  bar,
  apply,
  hasConds,
  clear,
  state,
  save,
  fileName,
  views,
  saveView,
  applyView,
  urlset: () => K.get(URLSET_KEY, 'internal') || 'internal',
  columns: (id) => (columnsOf[id] || []).slice(),
  registered: (id) => registered[id] || null,
  close: closePop,
  pathOf,
  redraw,
  filterPop,
  columnsPop,
  // Whether a popover is shown; with a grid and a kind ("filter", "cols"),
  // whether it is that grid's popover of that kind.
  popShown: (id, kind) => !!pop && !pop.hidden &&
      (id === undefined || !!(popFor && popFor.id === id && popFor.kind === kind)),
};
})();
