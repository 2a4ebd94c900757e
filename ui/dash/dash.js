// dash.js: the Dashboard section: thirteen ready-made dashboards in eight
// groups and up to ten of the user's own (`dashboards get|put`), each a
// grid of blocks (dash/blocks.js) over the open crawl and its property's
// stored data; editing with a library of blocks, widths, moves, page groups
// and a preview. Publishes `drawDash` and `SIP`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const Blocks = window.ZeltoBlocks || {B: []};

const MAX = 10;
const LIMIT = '10 dashboards is the limit: delete one to make another.';
const WIDTHS = {
  1: '1/6',
  2: '1/3',
  3: '1/2',
  4: '2/3',
  5: '5/6',
  6: 'Full'
};
const CATEGORIES = [
  'Numbers', 'Flags', 'Content', 'Technical', 'Google Search Console', 'Google Analytics',
  'Microsoft Clarity', 'Search Data', 'Core Web Vitals', 'AI and Bots', 'Workflow', 'To Connect'
];
// [group, id, name, "block width …"]
const READY = [
  [
    'Overview', 'exec', 'Summary',
    'k-pages k-fix k-review k-errors k-ai k-complete fix-first:6 families:3 status-mix:3'
  ],
  [
    'Overview', 'perf', 'Traffic',
    'gsc:3 gsc-queries:3 keywords groups-traffic:6 ga4:2 crawl-ledger:2 connections:2 clarity:4 clarity-ai:2'
  ],
  [
    'Technical SEO', 'tech', 'Technical',
    'k-errors k-pages k-complete status-mix:3 indexability:3 crawl-ledger:3 rendering:6 largest:3 top-linked:3 checks'
  ],
  ['Technical SEO', 'cwv', 'Core Web Vitals', 'cwv cwv-groups:4 budget:2'],
  ['Content SEO', 'content', 'Content', 'title-lengths desc-lengths h1 families:3 top-linked:3'],
  ['Content SEO', 'kw', 'Keywords', 'keywords mk-serp mk-gaps:3 gsc-queries:3 gsc:6'],
  [
    'AI Visibility', 'llm', 'AI Visibility',
    'ai-view:6 k-ai:2 mk-aio:4 rendering:6 ai-matrix:3 bots-log:3 clarity-ai:6'
  ],
  ['AI Visibility', 'social', 'Social', 'social:3 discover:3'],
  [
    'Competitive & Landscape', 'comp', 'Competitor Intelligence',
    'competitors mk-serp mk-gaps:3 mk-links:3 mk-aio:6'
  ],
  ['Competitive & Landscape', 'algo', 'Algorithm & Landscape', 'algo:6 changes:6'],
  ['Workflow', 'work', 'Workflow', 'k-fix k-review connections:4 tickets-board'],
  ['Program', 'prog', 'Program', 'program:6 fix-first:6'],
  ['Reports & Views', 'rep', 'Reports & Views', 'reports checks'],
];
const PROPERTY_READS = [
  ['cl', 'clarity'],
  ['cwv', 'cwv'],
  ['gsc', 'gscarchive'],
  ['tr', 'tracked'],
  ['mk', 'market'],
  ['plan', 'plan'],
  ['ga4', 'ga4archive'],
];

const B = {};
for (const b of Blocks.B) B[b.id] = b;

const PRESETS = {};
const GROUPS = [];
for (const [group, id, name, list] of READY) {
  const blocks = list.split(' ').map((w) => {
    const [b, size] = w.split(':');
    return {b, size: Number(size) || (B[b] ? B[b].size : 2)};
  });
  const d = {id, name, group, blocks};
  PRESETS[id] = d;
  let g = GROUPS.find((x) => x.name === group);
  if (!g) GROUPS.push(g = {name: group, dashboards: []});
  g.dashboards.push(d);
}

const D = {
  tab: 'exec',
  mine: null,
  edit: null,
  preview: false,
  said: '',
  find: '',
  libOpen: false,
  isNew: false,
  flash: ''
};
const props = new Map();
let studioEl = null;

function App() { return window.App || {}; }
// A block already on the dashboard, marked so "Added" reads as its state.
function addedMark() {
  const tag = K.tag('Added', 'ok');
  tag.setAttribute('data-i18n', 'dash');
  return tag;
}
function eng() { return window.engine; }
function hostOf() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return meta && meta.host ? K.siteKey(meta.host) : '';
}

// ---- Data ------------------------------------------------------------------

async function readMine() {
  try {
    const list = await eng().dashboards('get');
    D.mine = Array.isArray(list) ? list : [];
  } catch (e) {
    D.mine = [];
    D.said = K.lastLine(e);
  }
}

async function writeMine(list) {
  const stored = await eng().dashboards('put', list);
  D.mine = Array.isArray(stored) ? stored : list;
  return D.mine;
}

function propertyData(host) {
  if (!host) return {host, loading: false};
  if (props.has(host)) return props.get(host);
  const P = {host, loading: true};
  props.set(host, P);
  const quiet = (p) => p.then((v) => v, (e) => (eng().notYet(e) ? {notYet: true} : null));
  const reads =
      PROPERTY_READS.map(([k, word]) => quiet(eng().store(word, 'get', host)).then((v) => {
        P[k] = v;
      }));
  reads.push(quiet(eng().store('crawlsettings', 'get')).then((v) => {
    P.cs = v;
  }));
  reads.push(quiet(eng().store('news', 'get')).then((v) => {
    P.news = v;
  }));
  reads.push(quiet(eng().connections('status')).then((v) => {
    P.conn = v;
  }));
  Promise.all(reads).then(() => {
    P.loading = false;
    P.tr = Object.assign({queries: [], days: [], suggest: [], max: 25}, P.tr || {});
    if (hostOf() === host) redraw();
  });
  return P;
}

function forget(host) { props.delete(K.siteKey(host)); }

// ---- Blocks ----------------------------------------------------------------

function crawlFor(placed) {
  const d = App().data || {};
  if (!placed.group) return d;
  return Object.assign({}, d, {pages: (d.pages || []).filter((p) => p.group === placed.group)});
}

function answerOf(def, data, P) {
  try {
    const out = def.r(data, P || {});
    return {out};
  } catch (e) {
    return {error: String((e && e.message) || e)};
  }
}

function frosted(a) {
  return el(
      'div', {class: 'db-empty'}, el('p', {class: 'knone'}, a.empty),
      el('p', {}, a.how, ' ',
         a.path ? el('button', {type: 'button', class: 'klink', 'data-go': a.path[1]}, a.path[0]) :
                  null));
}

function isEmptyAnswer(o) { return o && !o.nodeType && (o.empty || o.how); }

function blockBody(def, placed, P) {
  const propertyBlock =
      ['Google Search Console', 'Google Analytics', 'Core Web Vitals', 'Search Data'].includes(
          def.cat) ||
      ['algo', 'program', 'budget', 'keywords'].includes(def.id);
  if (propertyBlock && P.loading)
    return el(
        'p', {class: 'knone'}, el('span', {class: 'kspin', 'aria-hidden': 'true'}),
        ` Reading ${def.t} of ${K.siteAddress(P.host)} from this computer`);
  const a = answerOf(def, crawlFor(placed), P);
  if (a.error) return el('p', {class: 'cn-line bad', role: 'alert'}, a.error);
  if (isEmptyAnswer(a.out)) return frosted(a.out);
  return a.out;
}

function placedBlock(placed, i, P, editing) {
  const def = B[placed.b];
  if (!def) return null;
  const body = blockBody(def, placed, P);
  const emptyish = body && body.classList && body.classList.contains('db-empty');
  return el(
      'section', {class: ['blk', `w${placed.size}`, emptyish && 'frost', D.flash === String(i) && 'flash'],
                  'data-b': def.id, 'data-i': i, style: `--w:${placed.size}`},
      el('div', {class: 'blk-h'},
         editing ? el('span', {class: 'blk-grip', title: 'Drag to move', 'aria-hidden': 'true'}, '⠿') : null,
         el('h3', {}, def.t), K.info(def.info),
         placed.group ? el('small', {class: 'knone'}, ' ' + placed.group) : null, K.grow(),
         editing ? [
           el('label', {class: 'db-sr', for: `d-w${i}`}, `Width of ${def.t}`),
           el('select', {id: `d-w${i}`, 'data-dwidth': i},
              Object.entries(WIDTHS).map(([v, l]) => el('option', {value: v, selected: Number(v) === placed.size}, l))),
           K.moreBtn(`dash-${i}`, def.t),
         ] : null),
      el('div', {class: 'cbody'}, body),
      editing ? el('span', {class: 'blk-rs', title: 'Drag to change the width', 'aria-hidden': 'true'}) : null);
}

// ---- Dragging and sizing ---------------------------------------------------

const DRAG_START = 5;
const CLICK_AFTER_DRAG_MS = 400;
let drag = null;
let lastDragEnd = 0;

// Where a pointer at (x, y) drops: the index before which the block goes,
// or -1 when it is too far from the grid.
function dropAt(x, y) {
    const g = studioEl.querySelector('.db-grid');
    if (!g) return -1;
    const r = g.getBoundingClientRect();
    if (x < r.left - 40 || x > r.right + 40 || y < r.top - 40 || y > r.bottom + 80) return -1;
    const blocks = [...g.querySelectorAll('.blk')];
    if (!blocks.length) return 0;
    let best = null;
    for (const b of blocks) {
      const br = b.getBoundingClientRect();
      const cx = br.left + br.width / 2;
      const cy = br.top + br.height / 2;
      const d = (x - cx) ** 2 + 9 * (y - cy) ** 2;
      if (!best || d < best.d) best = {d, i: Number(b.getAttribute('data-i')), before: x < cx};
    }
    return best.before ? best.i : best.i + 1;
}

function marker(at) {
    studioEl.querySelectorAll('.blk.drop-before, .blk.drop-after')
        .forEach((b) => b.classList.remove('drop-before', 'drop-after'));
    if (at < 0) return;
    const blocks = studioEl.querySelectorAll('.db-grid .blk');
    if (at < blocks.length)
      blocks[at].classList.add('drop-before');
    else if (blocks.length)
      blocks[blocks.length - 1].classList.add('drop-after');
}

function onDown(ev) {
    if (ev.button !== 0 || !D.edit || D.preview) return;
    const rs = ev.target.closest('.blk-rs');
    if (rs) {
      const blk = rs.closest('.blk');
      drag = {kind: 'size', i: Number(blk.getAttribute('data-i')), blk};
      ev.preventDefault();
      return;
    }
    if (ev.target.closest('select, button:not(.db-lib-i), input, a, .kinfo')) return;
    const lib = ev.target.closest('.db-lib-i');
    const blk = !lib && ev.target.closest('.db-grid .blk');
    if (!lib && !blk) return;
    drag = {
      kind: lib ? 'add' : 'move',
      id: lib ? lib.getAttribute('data-dadd') : null,
      i: blk ? Number(blk.getAttribute('data-i')) : -1,
      x: ev.clientX,
      y: ev.clientY,
      on: false
    };
}

function onMove(ev) {
    if (!drag) return;
    if (drag.kind === 'size') {
      const g = studioEl.querySelector('.db-grid');
      const gap = 12;
      const col = (g.getBoundingClientRect().width - 5 * gap) / 6;
      const left = drag.blk.getBoundingClientRect().left;
      const n = Math.max(1, Math.min(6, Math.round((ev.clientX - left + gap) / (col + gap))));
      drag.size = n;
      drag.blk.className = drag.blk.className.replace(/\bw\d\b/, 'w' + n);
      drag.blk.setAttribute('data-width', WIDTHS[n]);
      return;
    }
    if (!drag.on && Math.hypot(ev.clientX - drag.x, ev.clientY - drag.y) < DRAG_START) return;
    if (!drag.on) {
      drag.on = true;
      const def = B[drag.id || D.edit.blocks[drag.i].b];
      drag.ghost = el('div', {class: 'db-ghost', 'aria-hidden': 'true'}, def ? def.t : '');
      window.document.body.appendChild(drag.ghost);
      if (D.libOpen && studioEl.querySelector('#d-libtog')) {
        D.libOpen = false;
        const lib = studioEl.querySelector('.db-lib');
        if (lib) lib.hidden = true;
      }
    }
    drag.ghost.style.left = `${ev.clientX + 14}px`;
    drag.ghost.style.top = `${ev.clientY + 12}px`;
    drag.at = dropAt(ev.clientX, ev.clientY);
    marker(drag.at);
    const main = studioEl.querySelector('.db-main') || studioEl;
    const r = main.getBoundingClientRect();
    if (ev.clientY > r.bottom - 60)
      main.scrollTop += 16;
    else if (ev.clientY < r.top + 30)
      main.scrollTop -= 16;
}

function onUp() {
    const d = drag;
    drag = null;
    if (!d) return;
    if (d.kind === 'size') {
      if (d.size) {
        D.edit.blocks[d.i].size = d.size;
        D.flash = String(d.i);
      }
      lastDragEnd = Date.now();
      return paint();
    }
    if (!d.on) return;
    lastDragEnd = Date.now();
    if (d.ghost) d.ghost.remove();
    marker(-1);
    const list = D.edit.blocks;
    if (d.at >= 0 && d.kind === 'add' && B[d.id]) {
      list.splice(d.at, 0, {b: d.id, size: B[d.id].size});
      D.flash = String(d.at);
    } else if (d.at >= 0 && d.kind === 'move' && d.at !== d.i && d.at !== d.i + 1) {
      const [moved] = list.splice(d.i, 1);
      const to = d.at > d.i ? d.at - 1 : d.at;
      list.splice(to, 0, moved);
      D.flash = String(to);
    }
    paint();
}

window.addEventListener('pointerdown', (ev) => {
    if (!studioEl || !studioEl.contains(ev.target)) return;
    onDown(ev);
});
window.addEventListener('pointermove', onMove);
window.addEventListener('pointerup', onUp);

// ---- Library ---------------------------------------------------------------

function kindOf(def, P) {
    const a = answerOf(def, App().data || {}, P);
    if (a.error || isEmptyAnswer(a.out)) return 'To Connect';
    const n = a.out;
    if (!n || !n.querySelector) return 'Number';
    if (n.querySelector('table')) return 'Table';
    if (n.classList.contains('db-board')) return 'Board';
    if (n.classList.contains('db-cards') || n.querySelector('.db-cards')) return 'Cards';
    if (n.classList.contains('db-bars') || n.querySelector('.db-bars')) return 'Bars';
    if (n.querySelector('svg')) return 'Chart';
    return 'Number';
}

function firstSentence(def) {
    const tip = window.ZeltoInfo &&
        (window.ZeltoInfo[def.info] || (window.ZeltoInfo.get && window.ZeltoInfo.get(def.info)));
    const text = Array.isArray(tip) ? tip[1] || '' : '';
    const m = /^[^.]*\./.exec(text);
    return m ? m[0] : text;
}

function library(P) {
    const q = D.find.trim().toLowerCase();
    const have = new Set(D.edit.blocks.map((x) => x.b));
    const byCat = new Map(CATEGORIES.map((c) => [c, []]));
    for (const def of Blocks.B) {
      const kind = kindOf(def, P);
      const cat = kind === 'To Connect' ? 'To Connect' : def.cat;
      const about = firstSentence(def);
      if (q && !`${def.t} ${cat} ${about}`.toLowerCase().includes(q)) continue;
      byCat.get(cat).push(
          el('button', {type: 'button', class: 'db-lib-i', 'data-dadd': def.id},
             el('span', {class: 'db-kind'}, kind), el('b', {}, def.t),
             el('span', {class: 'knone'}, about), el('small', {}, WIDTHS[def.size]),
             have.has(def.id) ? addedMark() : null,
             kind === 'To Connect' ?
                 el('small', {class: 'knone', title: 'Connect its data source first'},
                    ' No Data Yet') :
                 null));
    }
    const cats = [...byCat.entries()].filter(([, list]) => list.length);
  return el('aside', {class: 'db-lib', 'aria-label': 'Blocks'},
            el('h3', {}, `Blocks `, el('span', {class: 'knone'}, K.n(Blocks.B.length))),
            el('label', {class: 'db-sr', for: 'd-find'}, 'Find a block'),
            el('input', {id: 'd-find', type: 'search', placeholder: 'Find a block', value: D.find}),
            el('p', {class: 'knone'}, 'Drag a block onto the dashboard, or click it to add it at the end.'),
            cats.length ? cats.map(([c, list]) => el('div', {class: 'db-cat'},
                                                     el('h4', {}, `${c} `, el('span', {class: 'knone'}, list.length)), list)) :
                          el('p', {}, 'No block matches this search.'));
}

// ---- Tabs and heads --------------------------------------------------------

function current() {
      if (D.tab.startsWith('my:'))
        return (D.mine || []).find((d) => 'my:' + d.id === D.tab) || PRESETS.exec;
      return PRESETS[D.tab] || PRESETS.exec;
}

function tabs() {
      const all = READY.map(([, id]) => PRESETS[id]);
      const first = all.slice(0, 7);
      const more = all.slice(7);
      const inMore = more.find((d) => d.id === D.tab);
  return el(
      'div', {class: 'db-tabs'},
      el('nav', {class: 'db-tabrow', 'aria-label': 'Dashboard pages'},
         (D.mine || []).map((d) => el('button', {type: 'button', class: ['db-tab', D.tab === 'my:' + d.id && 'on'],
                                                 'data-dtab': 'my:' + d.id, 'aria-current': D.tab === 'my:' + d.id ? 'page' : null},
                                      '▦ ', d.name)),
         (D.mine || []).length ? el('span', {class: 'db-sep', 'aria-hidden': 'true'}) : null,
         first.map((d) => el('button', {type: 'button', class: ['db-tab', D.tab === d.id && !D.edit && 'on'],
                                        'data-dtab': d.id, title: d.group,
                                        'aria-current': D.tab === d.id ? 'page' : null}, d.name)),
         el('label', {class: 'db-sr', for: 'd-more'}, 'More dashboard pages'),
         el('select', {id: 'd-more', title: 'More dashboard pages'},
            el('option', {value: ''}, inMore ? inMore.name : 'More'),
            more.map((d) => el('option', {value: d.id}, `${d.group}: ${d.name}`)))),
      K.btn('Make Your Own', {id: 'd-new', title: 'Make your own dashboard from any of the blocks'}));
}

function viewHead(d) {
        const own = D.tab.startsWith('my:');
        return el(
            'div', {class: 'db-head'},
            el('h2', {}, el('span', {class: 'ppdot', 'aria-hidden': 'true'}), d.name, ' ',
               el('small', {class: 'knone'}, K.siteAddress(hostOf()))),
            own ? K.btn('Edit', {id: 'd-edit'}) : K.btn('Duplicate', {id: 'd-copy'}),
            el('p', {id: 'd-said', class: 'cn-line', role: 'status'}, D.said));
}

function editHead() {
        const e = D.edit;
        const saved = (D.mine || []).some((d) => d.id === e.id);
  return el('div', {class: 'db-head db-edithead'},
            el('label', {class: 'db-sr', for: 'd-name'}, 'Dashboard name'),
            el('input', {id: 'd-name', value: e.name}),
            el('span', {class: 'knone'}, K.count(e.blocks.length, 'block', 'blocks')),
            saved && !D.preview ? K.btn('Delete', {id: 'd-del'}) : null,
            D.preview ? null : K.btn('Blocks', {id: 'd-libtog', 'aria-expanded': String(D.libOpen)}),
            K.btn(D.preview ? 'Back to Editing' : 'Preview', {id: 'd-prev', disabled: !e.blocks.length}),
            K.btn('Cancel', {id: 'd-cancel'}), K.btn('Save', {id: 'd-save'}, true),
            el('p', {id: 'd-said', class: 'cn-line', role: 'status'}, D.said));
}

// Six columns; the style sheet narrows the grid to four below 1400 pixels
// and two below 1100, except while editing.
function grid(d, P, editing) {
          const list = d.blocks.map((p, i) => placedBlock(p, i, P, editing));
          return el(
              'div', {class: ['db-grid', editing && 'editing', D.preview && 'inert']},
              list.length ? list : el('p', {class: 'knone'}, 'No block yet: add one from Blocks.'));
}

// ---- Drawing ---------------------------------------------------------------

// The first drawing reads the user's own dashboards first; a screen chosen
// while they are read keeps the studio, and the read paints nothing over it.
async function drawDash(node) {
          studioEl = node || studioEl;
          if (!studioEl) return;
          if (D.mine === null) {
            const reading = K.busy('Reading your dashboards…');
            K.fill(studioEl, reading);
            await readMine();
            if (!reading.isConnected) return;
          }
          paint();
}

function paint() {
          if (!studioEl || !studioEl.isConnected) return;
          const host = hostOf();
          const P = propertyData(host);
          const editing = !!D.edit;
          const d = editing ? D.edit : current();
          const scroller = studioEl.querySelector('.db-main');
          const top = scroller ? scroller.scrollTop : 0;
          const color = window.ZeltoSites && window.ZeltoSites.propColor ?
              window.ZeltoSites.propColor(host) :
              '';
          // A redraw landing while someone types (late property data, the
          // shell drawing the screen again) keeps the field, its text and caret.
          K.keepFocus(
              studioEl,
              () => K.fill(
                  studioEl,
                  el('div', {class: 'dashv', style: color ? `--prop:${color}` : null}, tabs(),
                     editing ? editHead() : viewHead(d),
                     el('div', {class: 'db-body'},
                        el('div', {class: 'db-main'},
                           App().data ?
                               grid(d, P, editing && !D.preview) :
                               K.empty(
                                   'No Crawl Open',
                                   'Choose a property in the sidebar to see its dashboards.')),
                        editing && D.libOpen && !D.preview ? library(P) : null))),
              true);
          const main = studioEl.querySelector('.db-main');
          if (main) main.scrollTop = top;
          K.wire(studioEl);
          wire();
          if (D.flash) {
            const f = studioEl.querySelector('.blk.flash');
            if (f && f.scrollIntoView) f.scrollIntoView({block: 'nearest'});
            setTimeout(() => {
              D.flash = '';
            }, 1400);
          }
}

// Late property data draws the dashboards again where the studio shows
// them, never over another screen chosen since, nor over the reading of the
// user's own dashboards: the view would offer Make Your Own as if there
// were none, and the read paints once it ends. A press held waits for its
// click to land (K.afterPress).
function redraw() {
          K.afterPress(redrawShown, redraw); }

function redrawShown() {
          if (D.mine === null) return;
          if (studioEl && studioEl.querySelector(':scope > .dashv')) paint();
}

// ---- Actions ---------------------------------------------------------------

function newId() {
          return 'd' + Date.now().toString(36); }

function startEdit(dash, isNew) {
          if (isNew && (D.mine || []).length >= MAX) {
            D.said = LIMIT;
            return paint();
          }
          D.edit = JSON.parse(JSON.stringify(dash));
          D.preview = false;
          D.find = '';
          D.libOpen = !D.edit.blocks.length;
          D.said = '';
          paint();
}

async function save() {
          const e = D.edit;
          const input = studioEl.querySelector('#d-name');
          const name = input && input.value.trim();
          if (name) e.name = name;
          const list = (D.mine || []).slice();
          const at = list.findIndex((d) => d.id === e.id);
          const stored = {id: e.id, name: e.name, blocks: e.blocks};
          if (at >= 0)
            list[at] = stored;
          else
            list.push(stored);
          try {
            await writeMine(list);
          } catch (err) {
            const text = K.lastLine(err);
            D.said = /at most/.test(text) ? LIMIT : text;
            return paint();
          }
          D.tab = 'my:' + e.id;
          D.edit = null;
          D.said = '';
          paint();
}

// Delete asks first, with the keyboard on Cancel: no undo brings a
// dashboard back.
async function remove() {
          const id = D.edit.id;
          const stored = (D.mine || []).find((d) => d.id === id);
          const name = stored ? stored.name : D.edit.name;
          const sure = await window.engine.confirmDestructive(
              `Delete the dashboard ${name}? Its blocks and their places are not kept.`, 'Delete');
          if (!sure || !D.edit || D.edit.id !== id) return;
          try {
            await writeMine((D.mine || []).filter((d) => d.id !== id));
          } catch (err) {
            D.said = K.lastLine(err);
            return paint();
          }
          D.edit = null;
          D.tab = 'exec';
          paint();
}

function addBlock(id) {
          const def = B[id];
          if (!def || !D.edit) return;
          D.edit.blocks.push({b: id, size: def.size});
          D.flash = String(D.edit.blocks.length - 1);
          paint();
}

function move(i, by) {
          const list = D.edit.blocks;
          const j = i + by;
          if (j < 0 || j >= list.length) return;
          [list[i], list[j]] = [list[j], list[i]];
          D.flash = String(j);
          paint();
}

function groupsOfCrawl() {
          const seen = new Set();
          for (const p of (App().data || {}).pages || [])
            if (p.group) seen.add(p.group);
          return [...seen].slice(0, 30);
}

function blockMenu(i, anchor, ev) {
          const placed = D.edit.blocks[i];
          const def = B[placed.b];
          const items = [];
          if (def && def.pg) {
            items.push({
              l: 'Every Page Group',
              off: !placed.group ? 'Shown now' : '',
              fn: () => setGroup(i, '')
            });
            for (const g of groupsOfCrawl()) {
              const label = typeof window.fam === 'function' ? window.fam(g, 0) : g;
              items.push(
                  {l: label, off: placed.group === g ? 'Shown now' : '', fn: () => setGroup(i, g)});
            }
            items.push('sep');
          }
          items.push({
            l: 'Move Earlier',
            off: i === 0 ? 'It is the first block' : '',
            fn: () => move(i, -1)
          });
          items.push({
            l: 'Move Later',
            off: i === D.edit.blocks.length - 1 ? 'It is the last block' : '',
            fn: () => move(i, 1)
          });
          items.push(
              {l: 'Remove from This Dashboard…', danger: true, fn: () => removeBlock(placed)});
          K.menu(
              anchor, def ? def.t : 'Block',
              items.map((x) => (x === 'sep' ? x : Object.assign({}, x, {off: x.off || null}))), ev);
}

// A block leaves the dashboard once asked, with the keyboard on Cancel.
async function removeBlock(placed) {
          const def = B[placed.b];
          const sure = await window.engine.confirmDestructive(
              `Remove the block ${def ? def.t : placed.b} from this dashboard?`, 'Remove');
          const at = D.edit ? D.edit.blocks.indexOf(placed) : -1;
          if (!sure || at < 0) return;
          D.edit.blocks.splice(at, 1);
          paint();
}

function setGroup(i, g) {
          if (g)
            D.edit.blocks[i].group = g;
          else
            delete D.edit.blocks[i].group;
          D.flash = String(i);
          paint();
}

// The budget block's choice: pages per page group of the Core Web Vitals
// snapshots, kept in the property's crawl settings (2 is the default).
async function perGroup(sel) {
          const host = sel.getAttribute('data-dash-pergroup');
          const n = Number(sel.value);
          try {
            await eng().store(
                'crawlsettings', 'put', '',
                {property: host, set: {cwv_per_group: n === 2 ? null : n}});
            D.said = `Core Web Vitals checks of ${K.siteAddress(host)}: ${
                n} pages per page group from the next snapshot`;
          } catch (e) {
            D.said = K.lastLine(e);
          }
          forget(host);
          paint();
}

function follow(target) {
          if (!target) return;
          const shell = window.ZeltoShell;
          const go = (section, opts) => shell && shell.go(section, opts);
          const [kind, ...rest] = String(target).split(':');
          const value = rest.join(':');
          if (kind === 'url') return go('urls', {search: value});
          if (kind === 'issue') return go('issues', {check: value});
          if (kind === 'sec') return go(value);
          if (kind === 'settings') {
            if (value === 'Connections' && window.ZeltoConnections)
              return window.ZeltoConnections.open({label: 'Dashboard', go: () => go('dashboard')});
            return window.ZeltoSettings && window.ZeltoSettings.open({section: value});
          }
          return go(kind, value ? {filter: value} : undefined);
}

function wire() {
          const q = (s) => studioEl.querySelector(s);
          const on = (s, ev, fn) => {
            const n = q(s);
            if (n) n.addEventListener(ev, fn);
          };
          on('#d-new', 'click',
             () => startEdit(
                 {id: newId(), name: `My Dashboard ${(D.mine || []).length + 1}`, blocks: []},
                 true));
          on('#d-copy', 'click', () => {
            const c = current();
            startEdit({id: newId(), name: `My ${c.name}`, blocks: c.blocks}, true);
          });
          on('#d-edit', 'click', () => startEdit(current(), false));
          on('#d-save', 'click', save);
          on('#d-del', 'click', remove);
          on('#d-cancel', 'click', () => {
            D.edit = null;
            D.said = '';
            paint();
          });
          on('#d-prev', 'click', () => {
            D.preview = !D.preview;
            paint();
          });
          on('#d-libtog', 'click', () => {
            D.libOpen = !D.libOpen;
            paint();
          });
          on('#d-name', 'input', (ev) => {
            D.edit.name = ev.target.value.trim() || D.edit.name;
          });
          on('#d-find', 'input', (ev) => {
            D.find = ev.target.value;
            paint();
          });
          on('#d-more', 'change', (ev) => {
            if (!ev.target.value) return;
            D.tab = ev.target.value;
            D.edit = null;
            paint();
          });
          studioEl.querySelectorAll('[data-dtab]')
              .forEach((b) => b.addEventListener('click', () => {
                D.tab = b.getAttribute('data-dtab');
                D.edit = null;
                D.said = '';
                paint();
              }));
          studioEl.querySelectorAll('[data-dadd]')
              .forEach((b) => b.addEventListener('click', () => {
                if (Date.now() - lastDragEnd > CLICK_AFTER_DRAG_MS)
                  addBlock(b.getAttribute('data-dadd'));
              }));
          studioEl.querySelectorAll('[data-dwidth]')
              .forEach((s) => s.addEventListener('change', () => {
                const i = Number(s.getAttribute('data-dwidth'));
                D.edit.blocks[i].size = Number(s.value);
                D.flash = String(i);
                paint();
              }));
          studioEl.querySelectorAll('[data-kmenu^="dash-"]')
              .forEach((b) => b.addEventListener('click', (ev) => {
                ev.stopPropagation();
                blockMenu(Number(b.getAttribute('data-kmenu').slice(5)), b, ev);
              }));
          if (D.preview) return;
          studioEl.querySelectorAll('.db-grid [data-go]')
              .forEach((b) => b.addEventListener('click', (ev) => {
                if (ev.target.closest('a[data-ourl]')) return;
                follow(b.getAttribute('data-go'));
              }));
          const again = (host) => () => {
            forget(host);
            paint();
          };
          studioEl.querySelectorAll('[data-dash-track]')
              .forEach((b) => b.addEventListener('click', () => {
                const host = b.getAttribute('data-dash-track');
                const P = props.get(host) || {};
                if (window.ZeltoTracked) window.ZeltoTracked.choose(host, P.tr, again(host));
              }));
          studioEl.querySelectorAll('[data-dash-trackread]')
              .forEach((b) => b.addEventListener('click', () => {
                const host = b.getAttribute('data-dash-trackread');
                if (window.ZeltoTracked) window.ZeltoTracked.read(host, b, again(host));
              }));
          studioEl.querySelectorAll('[data-dash-pergroup]')
              .forEach((sel) => sel.addEventListener('change', () => perGroup(sel)));
          studioEl.querySelectorAll('[data-press]')
              .forEach((b) => b.addEventListener('click', () => {
                const id = b.getAttribute('data-press') === 'export' ? 'b-export' : 'b-publish';
                const btn = window.document.getElementById(id);
                if (btn) btn.click();
              }));
          studioEl.querySelectorAll('[data-act="connections"]')
              .forEach((b) => b.addEventListener('click', () => {
                if (window.ZeltoConnections)
                  window.ZeltoConnections.open(
                      {label: 'Dashboard', go: () => window.ZeltoShell.go('dashboard')});
              }));
}

window.addEventListener('keydown', (ev) => {
          if (ev.key === 'Escape' && D.edit && D.libOpen && studioEl &&
              studioEl.querySelector('#d-libtog')) {
            D.libOpen = false;
            paint();
          }
});

window.drawDash = drawDash;
window.SIP = {B, GROUPS, PRESETS, MAX, forget, state: D};
if (window.ZeltoScreens && typeof window.ZeltoScreens.register === 'function')
  window.ZeltoScreens.register('dashboard', (studio) => drawDash(studio));
})();
