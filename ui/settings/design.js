// design.js: turns the appearance state of themes.js into the page's style
// tokens and root marks, keeps them in step with the system's dark mode,
// draws the Appearance sheet (`dm`), owns the window's text size, and shows
// the program's version in the status bar. Publishes `ZeltoDesign`.
(function() {
'use strict';

const themes = window.ZeltoThemes;
if (!themes) return;

const DENSITY_KEY = 'zelto-density';
const ZOOM_KEY = 'zelto-zoom';
const ZOOMS = [0.8, 0.9, 1, 1.1, 1.2, 1.35, 1.5];
const AMBER = {
  light: '#E9A93B',
  dark: '#FFD27A'
};
const SHADOWS = {
  dark: '0 1px 0 rgba(255,255,255,.03) inset,0 8px 24px rgba(0,0,0,.35)',
  light: '0 1px 2px rgba(28,22,69,.04),0 2px 8px rgba(28,22,69,.05)',
};
const ACCENT_TITLE = Object.assign({theme: 'The look\'s own color'}, themes.ACCENT_NAMES);

let state = themes.load();
let undoState = null;

function store() {
  try {
    return window.localStorage;
  } catch (e) {
    return null;
  }
}
function get(key, fallback) {
  try {
    const v = store().getItem(key);
    return v === null ? fallback : v;
  } catch (e) {
    return fallback;
  }
}
function put(key, value) {
  try {
    store().setItem(key, value);
  } catch (e) {
    // Lasts until the page reloads.
  }
}

function density() { return get(DENSITY_KEY, '') === 'compact' ? 'compact' : 'comfortable'; }

// ---- Tokens -------------------------------------------------------------

function tokens(resolved) {
  const {look, dark, values: v} = resolved;
  const st = dark ? themes.STATE.dark : themes.STATE.light;
  const mix = (colour, pct, other) => `color-mix(in srgb, ${colour} ${pct}%, ${other})`;
  return {
    '--frame': v.frame,
    '--frame2': v.frame2 || v.frame,
    '--wall': v.wall || v.frame,
    '--frame-fg': v.frameFg,
    '--frame-muted': v.frameMuted,
    '--frame-line': v.frameLine,
    '--mint': v.go,
    '--mint-fg': v.goFg,
    '--mint-strong': v.go,
    '--navsel': mix(v.go, 24, 'transparent'),
    '--url': v.url,
    '--urlfg': v.urlFg || v.frameFg,
    '--urlline': v.urlLine,
    '--bg': v.bg,
    '--panel': v.panel,
    '--solid': v.solid || v.panel,
    '--raised': v.panel2,
    '--fg': v.fg,
    '--muted': v.muted,
    '--line': v.line,
    '--line-soft': v.lineSoft,
    '--track': v.track,
    '--hover': v.hover,
    '--sel': mix(v.go, 18, v.panel),
    '--accent': v.chart,
    '--accent2': v.chart,
    '--accent-fg': dark ? '#0B0B12' : '#FFFFFF',
    '--qty': mix(v.fg, dark ? 55 : 42, 'transparent'),
    '--link': v.go,
    '--bad': st.fail,
    '--fixbg': st.failBg,
    '--fixfg': st.failFg,
    '--warn': st.review,
    '--revbg': st.reviewBg,
    '--revfg': st.reviewFg,
    '--ok': st.ok,
    '--okbg': st.okBg,
    '--okfg': st.okFg,
    '--font': look.font,
    '--font-head': look.font,
    '--font-num': look.font,
    '--radius': look.square ? '0px' : `${look.radius + 6}px`,
    '--radius-small': look.square ? '0px' : `${Math.max(4, look.radius - 4)}px`,
    '--shadow': look.square ? 'none' : SHADOWS[dark ? 'dark' : 'light'],
  };
}

function apply() {
  const doc = window.document;
  const root = doc.documentElement;
  const resolved = themes.resolve(state);
  const map = tokens(resolved);
  for (const [name, value] of Object.entries(map)) root.style.setProperty(name, value);
  root.setAttribute('data-density', density());
  root.setAttribute('data-look', resolved.look.key);
  if (resolved.look.glass)
    root.setAttribute('data-glass', '1');
  else
    root.removeAttribute('data-glass');
  root.style.colorScheme = resolved.dark ? 'dark' : 'light';
  root.setAttribute('data-theme', resolved.dark ? 'dark' : 'light');
  postToViewer(map, resolved.dark);
  return map;
}

function postToViewer(map, dark) {
  const frame = window.document.getElementById('viewer');
  if (!frame || !frame.contentWindow) return;
  try {
    frame.contentWindow.postMessage({zeltoSkin: 'standard', zeltoTokens: map, dark}, '*');
  } catch (e) {
    // A frame that went away takes nothing.
  }
}

function set(fields) {
  const f = Object.assign({}, fields || {});
  if ('density' in f) {
    put(DENSITY_KEY, f.density === 'compact' ? 'compact' : 'comfortable');
    delete f.density;
  }
  state = Object.assign({}, state, f);
  themes.save(state);
  apply();
  const settings = window.ZeltoSettings;
  if (settings && typeof settings.paint === 'function') settings.paint();
}

// Accent keys and colours for the current look and mode, the look's own
// first; an accent equal to the look's own colour is left out.
function accents() {
  const {look, dark} = themes.resolve(state);
  const own = (dark ? look.dark : look.light).go;
  const out = [['theme', own]];
  for (const [key, pair] of Object.entries(themes.ACCENTS)) {
    const colour = pair[dark ? 1 : 0];
    if (colour.toLowerCase() !== String(own).toLowerCase()) out.push([key, colour]);
  }
  return out;
}

// The look this computer prefers, named as its system names the computer.
const MINE = {
  mac: (name) => `${name} (this Mac)`,
  windows: (name) => `${name} (this PC)`,
  linux: (name) => `${name} (this computer)`,
};

function looks() {
  const mine = themes.thisComputer();
  const named = MINE[window.ZeltoOS] || MINE.linux;
  return Object.values(themes.T).map((l) => [l.key, l.key === mine ? named(l.name) : l.name]);
}

// ---- The Appearance sheet ---------------------------------------------

const el = (...a) => window.K.el(...a);

// An element with its colours and sizes set as style values.
function painted(tag, props, style, ...children) {
  const node = el(tag, props, ...children);
  Object.assign(node.style, style);
  return node;
}

function preview(look, dark) {
  const v = dark ? look.dark : look.light;
  const bar = (colour, w) => painted('i', {}, {background: colour, width: `${w}%`});
  return painted(
      'div', {class: 'dprev'}, {background: v.bg, borderColor: v.line},
      painted(
          'div', {class: 'dprev-f'}, {background: v.frame}, bar(v.go, 70), bar(v.frameMuted, 55),
          bar(v.frameMuted, 60), bar(v.frameMuted, 45)),
      el('div', {class: 'dprev-c'},
         painted(
             'div', {}, {background: v.panel},
             bar(dark ? themes.STATE.dark.fail : themes.STATE.light.fail, 60)),
         painted('div', {}, {background: v.panel}, bar(AMBER[dark ? 'dark' : 'light'], 45)),
         painted('b', {}, {background: v.go})));
}

function sheetNodes() {
  const {dark} = themes.resolve(state);
  const mine = themes.thisComputer();
  const seg = [['light', 'Light'], ['dark', 'Dark'], ['system', 'System']].map(
      ([k, t]) =>
          el('button', {
            type: 'button',
            'data-dmode': k,
            'aria-pressed': String(state.mode === k),
            class: state.mode === k ? 'on' : null
          },
             t));
  const swatches = accents().map(([k, c]) => {
    const swatch = el('button', {
      type: 'button',
      class: ['dswatch', state.accent === k && 'on'],
      'data-daccent': k,
      title: ACCENT_TITLE[k] || k,
      'aria-label': ACCENT_TITLE[k] || k,
      'aria-pressed': String(state.accent === k),
    });
    swatch.style.background = c;
    return swatch;
  });
  const cards = Object.values(themes.T).map(
      (l) =>
          el('button', {
            type: 'button',
            class: ['dlook', state.theme === l.key && 'on'],
            'data-dlook': l.key,
            'aria-pressed': String(state.theme === l.key)
          },
             preview(l, dark), el('span', {}, l.name),
             l.key === mine ? [' ', el('span', {class: 'ktag'}, 'This Mac')] : null));
  const changed = undoState && JSON.stringify(undoState) !== JSON.stringify(state);
  return [
    el('div', {class: 'ksheethead'}, el('div', {class: 'ksheett'}, el('h2', {}, 'Appearance')),
       changed ? el('button', {type: 'button', class: 'btn', id: 'd-undo'}, 'Undo') : null,
       el('button', {type: 'button', class: 'btn', id: 'd-close'}, 'Close')),
    el('div', {class: 'drow'}, el('span', {}, 'Light or Dark'),
       el('div', {class: 'seg', role: 'group'}, seg)),
    el('div', {class: 'drow'}, el('span', {}, 'Accent Color'),
       el('div', {class: 'dswatches'}, swatches)),
    el('h3', {}, 'Look'),
    el('div', {class: 'dlooks'}, cards),
  ];
}

function drawSheet() {
  const sheet = window.document.getElementById('sheet');
  if (!sheet) return;
  sheet.setAttribute('role', 'dialog');
  sheet.setAttribute('aria-label', 'Appearance');
  window.K.fill(sheet, sheetNodes());
  const click = (sel, fn) =>
      sheet.querySelectorAll(sel).forEach((el) => el.addEventListener('click', () => fn(el)));
  click('[data-dmode]', (el) => change({mode: el.getAttribute('data-dmode')}));
  click('[data-daccent]', (el) => change({accent: el.getAttribute('data-daccent')}));
  click('[data-dlook]', (el) => change({theme: el.getAttribute('data-dlook')}));
  click('#d-undo', () => change(Object.assign({}, undoState)));
  click('#d-close', closeSheet);
}

function change(fields) {
  set(fields);
  drawSheet();
}

function open() {
  undoState = Object.assign({}, state);
  drawSheet();
  const dm = window.document.getElementById('dm');
  if (dm) dm.classList.add('on');
}

function closeSheet() {
  const dm = window.document.getElementById('dm');
  if (dm) dm.classList.remove('on');
}

// ---- Text size -------------------------------------------------------

function zoomIndex() {
  const i = ZOOMS.indexOf(Number(get(ZOOM_KEY, '1')));
  return i < 0 ? ZOOMS.indexOf(1) : i;
}

function setZoom(i, keep) {
  const doc = window.document;
  const at = Math.max(0, Math.min(ZOOMS.length - 1, i));
  if (!keep) put(ZOOM_KEY, String(ZOOMS[at]));
  doc.body.style.zoom = String(ZOOMS[at]);
  const val = doc.getElementById('ts-val');
  if (val) val.textContent = `Text ${Math.round(ZOOMS[at] * 100)}%`;
  const minus = doc.getElementById('ts-minus');
  const plus = doc.getElementById('ts-plus');
  if (minus) minus.disabled = at === 0;
  if (plus) plus.disabled = at === ZOOMS.length - 1;
}

function onKey(ev) {
  const dm = window.document.getElementById('dm');
  if (ev.key === 'Escape' && dm && dm.classList.contains('on') &&
      !window.document.querySelector('.kdlg')) {
    closeSheet();
    return;
  }
  if (!(ev.metaKey || ev.ctrlKey) || ev.altKey) return;
  const steps = {'=': 1, '+': 1, '-': -1, '0': 0};
  if (!(ev.key in steps)) return;
  ev.preventDefault();
  setZoom(steps[ev.key] === 0 ? ZOOMS.indexOf(1) : zoomIndex() + steps[ev.key]);
}

// ---- Start ----------------------------------------------------------------

async function showVersion() {
  const el = window.document.getElementById('st-ver');
  const engine = window.engine;
  if (!el || !engine) return;
  try {
    const v = await engine.version();
    if (v) el.textContent = `v${v}`;
  } catch (e) {
    // The field stays empty.
  }
}

function start() {
  const doc = window.document;
  apply();
  setZoom(zoomIndex(), true);
  const minus = doc.getElementById('ts-minus');
  const plus = doc.getElementById('ts-plus');
  if (minus) minus.addEventListener('click', () => setZoom(zoomIndex() - 1));
  if (plus) plus.addEventListener('click', () => setZoom(zoomIndex() + 1));
  doc.addEventListener('keydown', onKey);
  const dm = doc.getElementById('dm');
  if (dm) {
    dm.addEventListener('mousedown', (ev) => {
      if (ev.target === dm) closeSheet();
    });
  }
  const viewer = doc.getElementById('viewer');
  if (viewer) viewer.addEventListener('load', apply);
  try {
    window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => {
      if (state.mode === 'system') apply();
    });
  } catch (e) {
    // No system preference to follow.
  }
  showVersion();
}

window.ZeltoDesign = {
  apply,
  get: () => Object.assign({}, state),
  set,
  open,
  close: closeSheet,
  density,
  accents,
  looks,
  tokens: () => tokens(themes.resolve(state)),
  zoom: () => ZOOMS[zoomIndex()],
};

if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
