// prop-marks.js: each property's colour and code. Both live in the
// property crawl settings ("crawlsettings", keys `color` and `code`), read
// once into a cache keyed by bare host and written one change after
// another. Also the two dialogs that change them. Adds its members to
// `ZeltoSites`.
(function() {
'use strict';

const K = window.K;

// The six property colours, in the order a new property is given one.
const COLORS = ['#9C90FF', '#2BB5B5', '#4C8DFF', '#C38BF0', '#A4A4AE', '#E08AD0'];
const CODE_MIN = 2;
const CODE_MAX = 6;
const CODE_RULE = '2 to 6 capital letters or digits.';
const FNV_OFFSET = 2166136261;
const FNV_PRIME = 16777619;
const SAVED_TOAST_MS = 5000;
const ERROR_TOAST_MS = 6000;

function bare(host) { return window.K.siteKey(host); }
function doc() { return window.document || null; }
function S() { return window.ZeltoSites || {}; }

// ---- Colours ---------------------------------------------------------------

// Reds, oranges, yellows and greens belong to the states (Must Fix,
// Review, Done) and are never a property's colour.
function stateLike(hex) { return window.K.stateLikeColor(hex); }

// 32-bit FNV-1a over the characters of the bare host.
function hostHash(host) {
  let h = FNV_OFFSET;
  for (const ch of bare(host)) {
    h ^= ch.codePointAt(0);
    h = Math.imul(h, FNV_PRIME) >>> 0;
  }
  return h >>> 0;
}

function paletteColor(host) { return COLORS[hostHash(host) % COLORS.length]; }

// The colour used by the fewest properties, starting the palette at the
// host's hash so that ties spread over the colours.
function chooseColor(host, used) {
  const start = hostHash(host) % COLORS.length;
  const turn = COLORS.map((_, i) => COLORS[(start + i) % COLORS.length]);
  const uses = (c) => used.filter((u) => String(u).toUpperCase() === c).length;
  return turn.reduce((best, c) => (uses(c) < uses(best) ? c : best), turn[0]);
}

// ---- The settings cache ----------------------------------------------------

const cache = {
  colors: null,
  codes: null,
  loading: null
};
let writes = Promise.resolve();

function fill(settings) {
  const props = (settings && settings.properties) || {};
  cache.colors = new Map();
  cache.codes = new Map();
  for (const [host, own] of Object.entries(props)) {
    if (!own || typeof own !== 'object') continue;
    if (typeof own.color === 'string' && own.color) cache.colors.set(bare(host), own.color);
    if (typeof own.code === 'string' && own.code) cache.codes.set(bare(host), own.code);
  }
}

function redrawTree() {
  if (window.ZeltoTree && typeof window.ZeltoTree.draw === 'function') window.ZeltoTree.draw();
}

// Once the caches are filled, the screens drawn before then show the codes
// and colours they could not know yet.
function redrawShown() {
  redrawTree();
  if (!cache.codes.size && !cache.colors.size) return;
  const App = window.App || {};
  const view = {home: window.ZeltoHome, property: window.ZeltoProperty}[App.section];
  if (view && typeof view.draw === 'function' && !App.live) view.draw();
}

// Fills both caches once; a failed question leaves them empty.
function load() {
  if (cache.colors || cache.loading || !window.engine) return cache.loading;
  cache.loading = Promise.resolve()
                      .then(() => window.engine.store('crawlsettings', 'get'))
                      .then(fill, () => fill(null))
                      .then(() => {
                        cache.loading = null;
                        redrawShown();
                      });
  return cache.loading;
}

function reloadSettings() {
  cache.colors = null;
  cache.codes = null;
}

// Writes keys of one property; writes reach the engine one after another.
// The answer is the whole settings document, which refills the caches.
function writeKeys(host, set) {
  const next = writes.then(
      () => window.engine.store('crawlsettings', 'put', '', {property: bare(host), set}));
  writes = next.catch(() => {});
  return next.then((answer) => {
    fill(answer);
    const sync = window.ZeltoOnlineSync;
    if (sync && typeof sync.soon === 'function') sync.soon();
    return answer;
  });
}

// ---- Colour of a property --------------------------------------------------

const choosing = new Set();

function giveColor(host) {
  const key = bare(host);
  if (!key || choosing.has(key) || !window.engine) return;
  choosing.add(key);
  const color = chooseColor(key, [...cache.colors.values()]);
  cache.colors.set(key, color);
  writeKeys(key, {color}).catch(() => {}).then(() => choosing.delete(key));
}

function propColor(host) {
  const key = bare(host);
  if (!cache.colors) {
    load();
  } else if (key && !cache.colors.has(key)) {
    giveColor(key);
  }
  const stored = cache.colors ? cache.colors.get(key) : '';
  return stored && !stateLike(stored) && /^#[0-9a-f]{6}$/i.test(stored) ? stored :
                                                                          paletteColor(key);
}

async function setPropColor(host, color) {
  const answer = await writeKeys(host, {color});
  redrawTree();
  return answer;
}

function errLine() { return K.el('p', {class: 'kerrline', role: 'alert', 'data-pmerr': true}); }

function colorDialog(host, after) {
  const key = bare(host);
  const now = propColor(key).toUpperCase();
  const swatches = COLORS.map((c, i) => K.el('button', {
    type: 'button',
    role: 'radio',
    class: 'pmswatch',
    'data-color': c,
    'aria-checked': String(c === now),
    'aria-label': `Color ${i + 1} of ${COLORS.length}`,
    title: c,
    style: `background:${c}`
  }));
  const d = K.dialog({
    title: `Color of ${K.siteAddress(key)}`,
    body: [
      K.el(
          'p', {},
          'Shown beside the property in the list, across the top of its dashboard and in its charts, so properties that share a dashboard layout are told apart.'),
      K.el('div', {class: 'pmswatches', role: 'radiogroup', 'aria-label': 'Color'}, swatches),
      errLine(),
    ],
    actions: K.btn('Cancel', {'data-kclose': true})
  });
  const err = d.el.querySelector('[data-pmerr]');
  d.el.querySelectorAll('[data-color]').forEach((b) => b.addEventListener('click', async () => {
    try {
      await setPropColor(key, b.dataset.color);
      d.close();
      if (after) after();
    } catch (e) {
      err.textContent = K.lastLine(e && e.message ? e.message : e);
    }
  }));
  return d;
}

// ---- Code of a property ----------------------------------------------------

function propCode(host) {
  if (!cache.codes) {
    load();
    return '';
  }
  return cache.codes.get(bare(host)) || '';
}

function codeText(text) {
  return String(text || '').toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, CODE_MAX);
}

function validCode(code) { return new RegExp(`^[A-Z0-9]{${CODE_MIN},${CODE_MAX}}$`).test(code); }

// The name label of a host: the bare host without its last label, then its
// last remaining label.
function nameLabel(host) {
  const labels = bare(host).split('.');
  if (labels.length < 2) return bare(host);
  return labels[labels.length - 2];
}

function suggestCode(host) {
  const label = nameLabel(host);
  const parts = label.split(/[-_]/).filter((p) => p);
  if (parts.length > 1) return codeText(parts.map((p) => p[0]).join(''));
  const word = label.toUpperCase().replace(/[^A-Z0-9]/g, '');
  const head = word[0] || 'P';
  const rest = word.slice(1);
  const hard = rest.replace(/[AEIOUY0-9]/g, '').slice(0, 2);
  return head + (hard || rest.slice(0, 2));
}

// The other property that already has this code, or ''.
function holderOf(code, host) {
  if (!cache.codes || !code) return '';
  for (const [h, c] of cache.codes)
    if (c === code && h !== bare(host)) return h;
  return '';
}

function codeProblem(code, host) {
  if (!validCode(code)) return CODE_RULE;
  const other = holderOf(code, host);
  return other ? `${code} is already the code of ${K.siteAddress(other)}.` : '';
}

function codeDialog(host, after) {
  const key = bare(host);
  const stored = propCode(key);
  const start = stored || suggestCode(key);
  const d = K.dialog({
    title: `Property Code of ${K.siteAddress(key)}`,
    body: [
      K.el(
          'p', {},
          `A short code for this property, 2 to 6 capital letters or digits. Its tickets start with it, like [${
              start}] [IN-001], its Jira and Linear exports carry it as a label, and the property list shows it.`),
      K.field(
          'Code', K.el('input', {
            type: 'text',
            id: 'pm-code',
            maxlength: CODE_MAX,
            autocomplete: 'off',
            spellcheck: 'false',
            value: start
          }),
          '', 'pm-code'),
      errLine(),
    ],
    actions: [
      K.btn('Cancel', {'data-kclose': true}),
      stored ? K.btn('Remove the Code', {'data-pmremove': true}) : null,
      K.btn('Save', {'data-pmsave': true}, true),
    ]
  });
  const input = d.el.querySelector('#pm-code');
  const line = d.el.querySelector('[data-pmerr]');
  const say = () => {
    const code = input.value;
    line.textContent = code.length < CODE_MIN ? CODE_RULE : codeProblem(code, key);
  };
  input.addEventListener('input', () => {
    const clean = codeText(input.value);
    if (clean !== input.value) input.value = clean;
    say();
  });
  const write = async (code) => {
    try {
      await writeKeys(key, {code: code || null});
    } catch (e) {
      line.textContent = K.lastLine(e && e.message ? e.message : e);
      return;
    }
    d.close();
    K.toast(
        code ? `Code ${code} saved: the next tickets of ${key} start with [${code}].` :
               'Code removed.',
        SAVED_TOAST_MS);
    redrawTree();
    if (after) after();
  };
  const save = () => {
    const code = codeText(input.value);
    const problem = codeProblem(code, key);
    if (problem) {
      K.toast(problem, ERROR_TOAST_MS);
      line.textContent = problem;
      return;
    }
    write(code);
  };
  d.el.querySelector('[data-pmsave]').addEventListener('click', save);
  const remove = d.el.querySelector('[data-pmremove]');
  if (remove) remove.addEventListener('click', () => write(''));
  input.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      save();
    }
  });
  input.focus();
  input.select();
  say();
  return d;
}

// The code as a chip button that opens the code dialog; '' without a code.
function codeChip(host, after, opts) {
  const code = propCode(host);
  if (!code) return '';
  const key = bare(host);
  return K.el(
      'button', {
        type: 'button',
        class: ['pmcode', opts && opts.large ? 'large' : ''],
        id: opts && opts.id ? opts.id : null,
        translate: 'no',
        title: `The code of ${key}: its tickets start with it. Click to change it`,
        on: {
          click: (ev) => {
            ev.stopPropagation();
            codeDialog(key, after);
          }
        }
      },
      code);
}

const target = window.ZeltoSites || (window.ZeltoSites = {});
Object.assign(target, {
  COLORS,
  stateLike,
  propColor,
  setPropColor,
  colorDialog,
  propCode,
  suggestCode,
  codeDialog,
  codeChip,
  reloadSettings
});
// For the logic tests.
window.ZeltoPropMarks = {
  hostHash,
  chooseColor,
  paletteColor,
  codeText,
  codeProblem,
  fill
};
})();
