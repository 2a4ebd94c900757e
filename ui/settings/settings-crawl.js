// settings-crawl.js: the section Crawl of the Settings sheet. It edits what
// New Crawl, Re-Crawl and scheduled crawls start from, as the defaults of
// every property or as one property's own settings, sets Crawls at Once for
// this computer, and changes three things of the engine's crawl settings
// file through "crawlsettings": the patterns every crawl leaves out, a
// property's check switches and its platform settings. A property's setup,
// its merge with the defaults, its reset, the profiles and the platform
// table are the wizard's memory (`ZeltoWizardMemory`), so what is saved here
// is what New Crawl recalls. Publishes `ZeltoCrawlSettings` (`rows`,
// `wire`), which the sheet draws and wires when Crawl is the chosen section.
// The wizard, the access view, the queue, the check switches and the extras
// are reached when called and tolerated when missing.
(function() {
'use strict';

const K = window.K;

// Held by settings-crawl-rows.js, reached when called.
const headRows = window.K.later('ZeltoCrawlSettings', 'headRows');
const platformRow = window.K.later('ZeltoCrawlSettings', 'platformRow');
const scopeRows = window.K.later('ZeltoCrawlSettings', 'scopeRows');
const limitRows = window.K.later('ZeltoCrawlSettings', 'limitRows');
const testResult = window.K.later('ZeltoCrawlSettings', 'testResult');
const ruleRows = window.K.later('ZeltoCrawlSettings', 'ruleRows');
const speedRows = window.K.later('ZeltoCrawlSettings', 'speedRows');
const renderValue = window.K.later('ZeltoCrawlSettings', 'renderValue');
const renderRows = window.K.later('ZeltoCrawlSettings', 'renderRows');
const dataRows = window.K.later('ZeltoCrawlSettings', 'dataRows');
const profileList = window.K.later('ZeltoCrawlSettings', 'profileList');
const profileRows = window.K.later('ZeltoCrawlSettings', 'profileRows');
const perCrawlRows = window.K.later('ZeltoCrawlSettings', 'perCrawlRows');

// ---- Tables --------------------------------------------------------------

const AT_ONCE_KEY = 'zelto-crawls-at-once';
const AT_ONCE_DEFAULT = 2;
const AT_ONCE_MAX = 4;
const DEFAULTS_MAX_SPEED = 3;
const OWN_MAX = 50;
const SPEED_MIN = 0.1;
const SLOTS_EVERY_MS = 10000;
const FAN_OUT_MS = 1500;

const DOWNLOADS = {
  chrome: 'https://www.google.com/chrome/',
  node: 'https://nodejs.org/en/download',
};
const LIMITS = [
  ['max', 'c-max', false],
  ['depth', 'c-depth', true],
];
const RARE_LIMITS = [
  ['maxFolder', 'c-mf'],
  ['maxLen', 'c-mlen'],
  ['maxQuery', 'c-mq'],
];

// ---- State ---------------------------------------------------------------

const C = {
  doc: null,       // the crawl settings record: {exclude, properties, error}
  loading: null,   // the "crawlsettings" get while it runs
  bad: {},         // field id → the typed text that failed validation
  badHost: null,   // the property those texts were typed for
  slotsAt: 0,      // when the slots were last asked for
  fanTimer: null,  // the defaults' crawlChanged fan-out
  settings: null,  // the sheet's state (host, mode, tools)
};

function wizard() { return window.ZeltoWizard || null; }
function memory() { return window.ZeltoWizardMemory; }
function engine() { return window.engine || null; }
function sheet() { return window.ZeltoSettings || null; }

function lastLine(e) { return window.K.lastLine(e); }

function repaint() {
  const s = sheet();
  if (s && typeof s.paint === 'function') s.paint();
}

function textLines(text) {
  return String(text || '').split('\n').map((l) => l.trim()).filter(Boolean);
}

// ---- Properties ------------------------------------------------------------

function siteKeys() {
  const sites = (window.App && window.App.sites) || [];
  const keys = sites.map((s) => memory().siteKey(s && s.host)).filter(Boolean);
  return [...new Set(keys)].sort();
}

// The shown property: a site key of the site list, else '' (the defaults).
function shownHost() {
  const st = C.settings || {};
  const key = memory().siteKey(st.host);
  const host = siteKeys().includes(key) ? key : '';
  if (C.badHost !== host) {
    C.bad = {};
    C.badHost = host;
  }
  return host;
}

function setHost(host) {
  if (C.settings) C.settings.host = host || null;
  C.bad = {};
  C.badHost = host || '';
  repaint();
  const panes = window.document.getElementById('s-panes');
  if (panes) panes.scrollTop = 0;
}

// ---- Setups ------------------------------------------------------------------

// A setup's scope record with every key the section shows.
function completeC(c) {
  const out = memory().freshC();
  for (const [k, v] of Object.entries(c || {})) {
    if (v !== undefined && v !== null) out[k] = v;
  }
  return out;
}

// The defaults every property starts from, as the wizard's memory reads
// them.
function defaultsSetup() {
  const s = memory().settingsDefaults();
  s.c = completeC(s.c);
  s.own = false;
  return s;
}

// A property's effective setup: the wizard memory's merge of the defaults,
// its last crawl, its crawl settings and its remembered setup.
function propertySetup(host) {
  const s = memory().setupOf(host);
  s.c = completeC(s.c);
  return s;
}

function setupOf(host) { return host ? propertySetup(host) : defaultsSetup(); }

// A property's own setup; its crawl words also go to the crawl settings
// file, as the defaults do.
function saveProperty(host, patch) {
  memory().saveSetup(host, patch);
  const set = memory().fileKeys(patch);
  if (!Object.keys(set).length || !engine() || typeof engine().store !== 'function') return;
  put({property: host, set}).catch((e) => K.toast(lastLine(e), 6000));
}

function writeDefaults(patch) {
  if ('reader' in patch || 'renderHow' in patch) {
    K.set('zelto-render', patch.reader === 'html' ? 'off' : patch.renderHow || 'g5');
  }
  if ('external' in patch) K.set('zelto-external', patch.external ? 'on' : 'off');
  if ('lighthouse' in patch) K.set('zelto-lighthouse', patch.lighthouse ? 'on' : 'off');
  const access = window.ZeltoAccess;
  if ('chrome' in patch && access) access.setChrome(!!patch.chrome);
  if ('agent' in patch && access) access.setAgent(patch.agent);
  if ('ua' in patch) K.set('zelto-agent-custom', String(patch.ua || ''));
  const rec = memory().defaults();
  let changed = false;
  for (const k of ['speed', 'max', 'sitemaps', 'aiReview']) {
    if (k in patch) {
      rec[k] = patch[k];
      changed = true;
    }
  }
  if (patch.c) {
    rec.c = Object.assign({}, rec.c || {}, patch.c);
    changed = true;
  }
  if (changed) K.set(memory().DEFAULTS_KEY, rec);
  putDefaults(patch);
}

// The defaults also go to the crawl settings file, where the terminal
// command's and the assistant's crawls read them as the window's does.
function putDefaults(patch) {
  const set = memory().fileKeys(patch);
  if (!Object.keys(set).length || !engine() || typeof engine().store !== 'function') return;
  memory().noteDefaults(set, true);
  put({defaults: set})
      .catch((e) => K.toast(lastLine(e), 6000))
      .finally(() => memory().noteDefaults(set, false));
}

function crawlChanged(host) {
  const extras = window.ZeltoExtras;
  if (!extras || typeof extras.crawlChanged !== 'function') return Promise.resolve();
  return Promise.resolve().then(() => extras.crawlChanged(host));
}

// After the defaults change, every property's saved options and schedules
// follow 1.5 s after the last change, one property after another.
function fanOut() {
  clearTimeout(C.fanTimer);
  C.fanTimer = setTimeout(async () => {
    for (const host of siteKeys()) {
      try {
        await crawlChanged(host);
      } catch (e) {
        K.toast(lastLine(e), 6000);
      }
    }
  }, FAN_OUT_MS);
}

// Saves a change of the shown level: a property's remembered setup, or
// the defaults.
function save(patch, redraw) {
  const host = shownHost();
  if (host) {
    saveProperty(host, patch);
    K.toast(`Saved for ${host}`);
  } else {
    writeDefaults(patch);
    K.toast('Saved as the defaults');
  }
  if (redraw) repaint();
  if (host) {
    crawlChanged(host).catch((e) => K.toast(lastLine(e), 6000));
  } else {
    fanOut();
  }
}

// ---- Comparing with the defaults ------------------------------------------

function isEmpty(v) {
  return v === undefined || v === null || v === '' || v === 0 || v === false ||
      (Array.isArray(v) && !v.length);
}

function sameValue(a, b) {
  if (isEmpty(a) && isEmpty(b)) return true;
  const norm = (v) => JSON.stringify(Array.isArray(v) ? [...v].map(String).sort() : v);
  return norm(a) === norm(b);
}

const ROW_KEYS = {
  resources: 'skip',
  positions: 'nopos'
};

// "Own Setting" when the shown property's value differs from the defaults.
function ownTag(setup, key) {
  if (!shownHost()) return null;
  const defaults = defaultsSetup();
  if (key === 'render')
    return renderValue(setup) !== renderValue(defaults) ? [tag('Own Setting', 'warn'), ' '] : null;
  const k = ROW_KEYS[key] || key;
  const inC = k in setup.c || k in defaults.c;
  const differs = inC ? !sameValue(setup.c[k], defaults.c[k]) : !sameValue(setup[k], defaults[k]);
  return differs ? [tag('Own Setting', 'warn'), ' '] : null;
}

// ---- The crawl settings record ---------------------------------------------

function normalDoc(answer) {
  const a = answer && typeof answer === 'object' ? answer : {};
  return {
    exclude: Array.isArray(a.exclude) ? a.exclude.map(String) : [],
    properties: a.properties && typeof a.properties === 'object' ? a.properties : {},
    error: a.error ? String(a.error) : '',
  };
}

function takeDoc(answer) {
  C.doc = normalDoc(answer);
  memory().props(answer);
  return C.doc;
}

async function put(input) {
  const en = engine();
  if (!en || typeof en.store !== 'function') {
    throw new Error('The crawl settings cannot be saved in this window: the engine is missing.');
  }
  return takeDoc(await en.store('crawlsettings', 'put', '', input));
}

// Exclusions an older version kept in the defaults record move into the
// engine's file once: the record's lines go only after the file has them.
async function moveOldExclusions() {
  const rec = memory().defaults();
  const old = rec.c ?
      textLines(Array.isArray(rec.c.exclude) ? rec.c.exclude.join('\n') : rec.c.exclude) :
      [];
  if (!old.length) return;
  try {
    await put({exclude: [...new Set([...C.doc.exclude, ...old])]});
  } catch (e) {
    K.toast(lastLine(e), 6000);
    return;
  }
  rec.c.exclude = '';
  K.set(memory().DEFAULTS_KEY, rec);
}

function loadDoc() {
  if (C.doc || C.loading) return;
  const en = engine();
  C.loading = Promise.resolve()
                  .then(() => {
                    if (!en || typeof en.store !== 'function')
                      throw new Error('The engine is missing in this window.');
                    return en.store('crawlsettings', 'get');
                  })
                  .then((answer) => {
                    takeDoc(answer);
                    return moveOldExclusions();
                  })
                  .catch((e) => {
                    C.doc = {exclude: [], properties: {}, error: lastLine(e)};
                  })
                  .finally(() => {
                    C.loading = null;
                    if (C.settings && C.settings.section === 'Crawl') repaint();
                  });
}

function entryOf(host) {
  const props = (C.doc && C.doc.properties) || {};
  const e = window.K.siteEntry(props, host);
  return e && typeof e === 'object' ? e : {};
}

// ---- Small builders ----------------------------------------------------------

const el = (...a) => K.el(...a);
const tag = K.tag;
// The controls of Settings' row builders (their extra attributes as a map,
// {disabled: true, …}); this section is drawn only by Settings.
const {sub, btn, choice: select} = window.ZeltoSettings || {};

function wz(name, fallback) {
  const w = wizard();
  const R = window.ZeltoWizardRules;
  if (w && w[name] !== undefined) return w[name];
  if (R && R[name] !== undefined) return R[name];
  return fallback;
}

// The text of a tip as the paragraphs of a row's "How It Works" note.
function tipHow(name) {
  const tips = window.ZeltoInfo;
  const tip = tips && tips[name];
  return Array.isArray(tip) && tip[1] ? [tip[1]] : [];
}

// A regular-expression text area: 5 rows in Expert, else as many as its
// lines (1 to 6).
function regexArea(id, value, placeholder, name) {
  const expert = C.settings && C.settings.mode === 'expert';
  const text = id in C.bad ? C.bad[id] : value;
  const rows = expert ? 5 : Math.min(6, Math.max(1, String(text || '').split('\n').length));
  const bad = id in C.bad ? badLine(text) : '';
  return [
    el('textarea', {
      id,
      class: 'sarea',
      rows,
      spellcheck: 'false',
      'data-regex': expert ? 'fixed' : 'grow',
      'aria-label': name,
      placeholder,
      'aria-invalid': bad ? 'true' : null,
      'aria-describedby': bad ? `${id}-err` : null,
    },
       text || ''),
    el('p', {class: 'swarn', id: `${id}-err`, role: 'alert', hidden: !bad},
       bad ? `Invalid regex: ${bad}` : ''),
  ];
}

// A pattern of the crawl's syntax in the browser's: a leading inline flag
// group goes, and named groups take the browser's spelling. The engine
// checks every pattern again before it keeps it.
function browserForm(line) {
  return line.replace(/^\(\?[aiLmsux]+\)/, '')
      .replace(/\(\?P<([A-Za-z_]\w*)>/g, '(?<$1>')
      .replace(/\(\?P=([A-Za-z_]\w*)\)/g, '\\k<$1>');
}

// The first line that is not a valid regular expression, or ''.
function badLine(text) {
  for (const line of textLines(text)) {
    try {
      new RegExp(browserForm(line));
    } catch (e) {
      return line;
    }
  }
  return '';
}

function mb(value) { return `${K.n(Math.round(Number(value) || 0))} MB`; }

// ---- Crawls at Once --------------------------------------------------------------

function atOnce() {
  const q = window.ZeltoQueue;
  return q && typeof q.atOnce === 'function' ? q.atOnce() : AT_ONCE_DEFAULT;
}

function slots() {
  const q = window.ZeltoQueue;
  if (q && typeof q.refreshSlots === 'function' && Date.now() - C.slotsAt > SLOTS_EVERY_MS) {
    C.slotsAt = Date.now();
    Promise.resolve().then(() => q.refreshSlots()).then(repaint, () => {});
  }
  return (window.App && window.App.slots) || {};
}

// Memory the crawls may take now: free memory, plus what the running
// crawls hold, less what Zelto keeps for this computer; null when unknown.
function available(s) {
  if (typeof s.free_mb !== 'number') return null;
  const held = (s.running || []).reduce((n, r) => n + (Number(r && r.mem_mb) || 0), 0);
  return s.free_mb + held - (Number(s.reserve_mb) || 0);
}

function memoryTable(s, current) {
  const need = s.need || {};
  if (!need.off && !need.on)
    return el('p', {class: 'sline'}, 'Reading the memory of this computer…');
  const free = available(s);
  const head = [
    ['Crawls at Once', ''], ['Memory, Rendering Off', 'setMemOff'],
    ['Memory, Rendering On', 'setMemOn'], ['With the Memory Free Now', 'setMemNow']
  ];
  const rows = [1, 2, 3, 4].map((x) => {
    const off = x * need.off;
    const on = x * need.on;
    const fits = [];
    if (free !== null) {
      fits.push(off <= free ? tag('Fits Now', 'live') : tag('Too Much Now', 'warn'));
      if (off <= free && on > free) fits.push(' ', tag('Without rendering', ''));
    }
    return el(
        'tr', {class: x === current ? 'on' : null, 'aria-current': x === current ? 'true' : null},
        el('th', {scope: 'row'}, K.count(x, 'Crawl')), el('td', {}, mb(off)), el('td', {}, mb(on)),
        el('td', {}, fits));
  });
  return [
    el('table', {class: 'smem'},
       el('thead', {},
          el('tr', {},
             head.map(([t, tip]) => el('th', {scope: 'col'}, t, tip ? [' ', K.info(tip)] : null)))),
       el('tbody', {}, rows)),
    memoryLine(s),
  ];
}

function memoryLine(s) {
  if (typeof s.free_mb !== 'number') return null;
  const need = s.need || {};
  const measured = need.measured || {};
  const tail = (Number(measured.off) || 0) + (Number(measured.on) || 0) ?
      `A crawl takes about ${mb(need.off)} here, ${
          mb(need.on)} with rendering on: the most your latest crawls took, with a margin.` :
      `A crawl takes about ${mb(need.off)}, ${
          mb(need.on)} with rendering on: Zelto's measure until a crawl has run on this computer.`;
  return el(
      'p', {class: 'sline'},
      `Free memory now: ${mb(s.free_mb)} of ${mb(s.total_mb)}. Zelto keeps ${
          mb(s.reserve_mb)} free for this computer. ${tail}`);
}

function computerRows(row) {
  if (window.ZELTO_ONLINE) {
    return [
      sub('This Computer'),
      row({
        name: 'Crawls at Once',
        line: 'Zelto Online runs one crawl at a time for each person.',
        controls: tag('1 Crawl'),
      }),
    ];
  }
  const s = slots();
  const current = atOnce();
  const free = available(s);
  const need = (s.need && Number(s.need.off)) || 0;
  const warn = free !== null && need && current * need > free ?
      `With ${current} crawls at once they would take about ${
          mb(current *
             need)}, more than the memory free now. The next crawl waits for memory until there is enough.` :
      '';
  const options = [1, 2, 3, 4].map((x) => [String(x), K.count(x, 'Crawl')]);
  return [
    sub('This Computer'), memoryTable(s, current), row({
      name: 'Crawls at Once',
      line:
          'How many crawls run together on this computer, whatever the property: the queue, scheduled crawls and AI assistants share them. Each keeps its own speed and robots.txt; never two crawls of one site.',
      controls: select('s-atonce', 'Crawls at Once', options, String(current)),
      // The row's one "i" opens the tip beside how the slots are shared.
      note: {
        warn: warn ? [warn] : [],
        how: [
          ...tipHow('setAtOnce'),
          'Each crawl is its own engine on this computer. A crawl starts only when a slot is free, its site is not crawling, and the memory it needs is free beside what Zelto keeps for this computer; otherwise it waits in the queue and says why. While memory is low, the crawls running keep running and nothing else starts.'
        ],
      },
    })
  ];
}

function chooseAtOnce(value) {
  const n = parseInt(value, 10);
  const x = Number.isFinite(n) ? Math.min(AT_ONCE_MAX, Math.max(1, n)) : AT_ONCE_DEFAULT;
  K.set(AT_ONCE_KEY, String(x));
  K.toast(
      x === 1 ? 'One crawl at a time: the queue runs one site after another.' :
                `Up to ${x} crawls at once, never two of one site.`);
  repaint();
  const q = window.ZeltoQueue;
  if (q && typeof q.fill === 'function') Promise.resolve().then(() => q.fill()).catch(() => {});
  if (typeof window.setButtons === 'function') window.setButtons();
}

// ---- The section ----------------------------------------------------------------

function rows(row, rare, settings) {
  C.settings = settings || C.settings || {};
  loadDoc();
  const host = shownHost();
  const setup = setupOf(host);
  return [
    headRows(row, host, setup),
    host ? platformRow(row, host) : null,
    scopeRows(row, rare, host, setup),
    limitRows(row, rare, host, setup),
    ruleRows(row, rare, host, setup),
    speedRows(row, rare, host, setup),
    renderRows(row, rare, host, setup),
    dataRows(row, rare, host, setup),
    host ? null : profileRows(row, rare),
    perCrawlRows(row),
  ];
}

// ---- Wiring ---------------------------------------------------------------------

// The typed Chrome UX Report key to the engine's secret store; the field is
// emptied whatever the answer, so the key stays on the page no longer.
async function saveCruxKey() {
  const field = window.document.getElementById('c-crux-key');
  const key = field ? field.value.trim() : '';
  if (!key) {
    K.toast('Paste the Chrome UX Report key first, then save it.', 6000);
    return;
  }
  field.value = '';
  const en = engine();
  try {
    const got = en && typeof en.connections === 'function' ?
        await en.connections('key-set', 'crux', null, key) :
        null;
    K.toast(
        got && got.ok ? 'Chrome UX Report key saved. The next Lighthouse run uses it.' :
                        'The Chrome UX Report key was not saved; try again.',
        6000);
  } catch (e) {
    K.toast(lastLine(e), 6000);
  }
}

function on(panes, sel, type, fn) {
  panes.querySelectorAll(sel).forEach((el) => el.addEventListener(type, (ev) => fn(el, ev)));
}

function wholeNumber(text) {
  const n = Math.floor(Number(text));
  return Number.isFinite(n) && n > 0 && String(text).trim() !== '' ? n : 0;
}

function clampSpeed(text, max) {
  const n = parseFloat(text);
  return Math.min(max, Math.max(SPEED_MIN, Number.isFinite(n) ? n : SPEED_MIN));
}

function retest() {
  const out = window.document.getElementById('c-test-out');
  const field = window.document.getElementById('c-test');
  if (!out || !field) return;
  const r = testResult(field.value, shownHost());
  out.textContent = r.text;
  out.className = `ktag${r.tone ? ' ' + r.tone : ''}`;
}

function grow(el) {
  if (el.getAttribute('data-regex') !== 'grow') return;
  el.rows = Math.min(6, Math.max(1, el.value.split('\n').length));
}

// A regex field's change: the first bad line keeps the text unsaved.
async function regexChanged(el) {
  const id = el.id;
  const text = el.value;
  const bad = badLine(text);
  if (bad) {
    C.bad[id] = text;
    repaint();
    return;
  }
  delete C.bad[id];
  if (id === 'c-xall') {
    try {
      await put({exclude: textLines(text)});
      K.toast('Saved. Every crawl leaves these URLs out.');
    } catch (e) {
      K.toast(lastLine(e), 6000);
    }
    repaint();
    return;
  }
  save({c: {[id === 'c-inc' ? 'include' : 'exclude']: text}}, true);
}

// Every non-empty line a full address: the first that is not, or ''.
function notFullUrl(text) {
  return textLines(text).find((l) => !/^https?:\/\/[^\s/]+\/\S*$/i.test(l)) || '';
}

function wireFields(panes, host, setup) {
  on(panes, '#c-sitemaps', 'click', () => save({sitemaps: setup.sitemaps === false}, true));
  on(panes, '#c-smadd', 'change', (el) => {
    const bad = notFullUrl(el.value);
    if (bad) {
      K.toast(`Not a full URL: ${bad}`, 6000);
      return;
    }
    saveProperty(host, {c: {sitemapsAdd: el.value}});
    K.toast(`Saved. Every crawl of ${host} reads these sitemaps too.`);
    crawlChanged(host).catch((e) => K.toast(lastLine(e), 6000));
  });
  const listOf = (attr) => [...panes.querySelectorAll(`[data-${attr}]`)]
                               .filter((b) => !b.checked)
                               .map((b) => b.getAttribute(`data-${attr}`));
  on(panes, '[data-cres]', 'change', () => save({c: {skip: listOf('cres')}}, false));
  on(panes, '[data-cpos]', 'change', () => save({c: {nopos: listOf('cpos')}}, false));
  on(panes, '[data-corder]', 'click',
     (el) => save({c: {order: el.getAttribute('data-corder')}}, true));
  on(panes, '[data-crobots]', 'click',
     (el) => save({c: {robots: el.getAttribute('data-crobots')}}, true));
  on(panes, '[data-cparams]', 'click',
     (el) => save({c: {params: el.getAttribute('data-cparams')}}, true));
  for (const [key, id, inC] of LIMITS) {
    on(panes, `#${id}`, 'change', (el) => {
      const n = wholeNumber(el.value);
      save(inC ? {c: {[key]: n}} : {[key]: n}, false);
    });
  }
  for (const [key, id] of RARE_LIMITS) {
    on(panes, `#${id}`, 'change', (el) => save({c: {[key]: wholeNumber(el.value)}}, false));
  }
  for (const key of ['nofollow', 'lower']) {
    on(panes, `#c-${key}`, 'click', () => save({c: {[key]: !setup.c[key]}}, true));
  }
  on(panes, '#c-rw', 'change', (el) => save({c: {rewrite: el.value}}, false));
  on(panes, 'textarea[data-regex]', 'input', (el) => {
    grow(el);
    retest();
  });
  on(panes, 'textarea[data-regex]', 'change', (el) => regexChanged(el));
  on(panes, '#c-test', 'input', retest);
  retest();
}

function wireFetch(panes, host, setup) {
  on(panes, '#c-speed', 'change', (el) => {
    const max = host ? wz('OWN_MAX', OWN_MAX) : DEFAULTS_MAX_SPEED;
    const v = clampSpeed(el.value, max);
    el.value = String(v);
    save({speed: v}, true);
  });
  on(panes, '#c-own', 'change', (el) => save({ownSite: !!el.checked}, false));
  on(panes, '#c-agent', 'change', (el) => save({agent: el.value}, true));
  on(panes, '#c-ua', 'change', (el) => save({ua: el.value.trim()}, false));
  on(panes, '#c-render', 'change', (el) => {
    save(el.value === 'off' ? {reader: 'html'} : {reader: 'render', renderHow: el.value}, true);
  });
  on(panes, '#c-chrome', 'click', () => save({chrome: !setup.chrome}, true));
  on(panes, '#c-lighthouse', 'click', () => save({lighthouse: !setup.lighthouse}, true));
  on(panes, '#c-crux-save', 'click', () => saveCruxKey());
  on(panes, '#c-external', 'click', () => save({external: !setup.external}, true));
  on(panes, '#c-ai', 'click', () => save({aiReview: !setup.aiReview}, true));
  on(panes, '[data-cget]', 'click', (el) => {
    const en = engine();
    const url = DOWNLOADS[el.getAttribute('data-cget')];
    if (en && typeof en.openUrl === 'function') Promise.resolve(en.openUrl(url)).catch(() => {});
  });
}

async function removePlatform(el, host) {
  const name = el.getAttribute('data-cname');
  el.disabled = true;
  try {
    await put({property: host, profile: null});
  } catch (e) {
    el.disabled = false;
    K.toast(lastLine(e), 6000);
    return;
  }
  K.toast(`${name} settings removed`);
  repaint();
  crawlChanged(host).catch((e) => K.toast(lastLine(e), 6000));
}

async function resetChecks(host) {
  try {
    await put({property: host, set: {checks: null}});
  } catch (e) {
    K.toast(lastLine(e), 6000);
    return;
  }
  K.toast(`Every check runs with its own level for ${host}.`);
  const sw = window.ZeltoSwitches;
  if (sw && typeof sw.reload === 'function')
    Promise.resolve().then(() => sw.reload()).catch(() => {});
  repaint();
}

function openWizard(options) {
  const s = sheet();
  if (s && typeof s.close === 'function') s.close();
  const w = wizard();
  if (w && typeof w.open === 'function') w.open(options);
}

const ACTIONS = {
  reset: async (el, host) => {
    memory().resetSetup(host);
    // The property's own crawl words leave the crawl settings file too.
    const set = Object.fromEntries(memory().FILE_KEYS.map((k) => [k, null]));
    try {
      if (engine() && typeof engine().store === 'function') await put({property: host, set});
    } catch (e) {
      K.toast(lastLine(e), 6000);
      return;
    }
    K.toast('Reset to Defaults');
    repaint();
    crawlChanged(host).catch((e) => K.toast(lastLine(e), 6000));
  },
  defaults: () => setHost(''),
  platform: (el, host) => removePlatform(el, host),
  checks: (el, host) => resetChecks(host),
  allow: (el, host) => {
    const access = window.ZeltoAccess;
    const s = sheet();
    if (s && typeof s.close === 'function') s.close();
    if (access && typeof access.openKit === 'function') {
      access.openKit(host, {label: 'Settings', go: () => s && s.open({section: 'Crawl', host})});
    }
  },
  newcrawl: (el, host) => openWizard(host ? {host} : {}),
};

function renameProfile(p) {
  const dlg = K.dialog({
    title: 'Rename Profile',
    body: [
      el('label', {class: 'kfield'}, 'Profile name ',
         el('input', {type: 'text', id: 'c-pname', value: p.name})),
      el('p', {class: 'swarn', id: 'c-pname-err', role: 'alert', hidden: true}),
    ],
    actions: [btn('Cancel', {'data-kclose': true}), btn('Rename', {id: 'c-prename'}, true)],
  });
  const field = dlg.el.querySelector('#c-pname');
  const done = () => {
    const name = field.value.trim();
    if (!name || name === p.name) {
      dlg.close();
      return;
    }
    if (!memory().renameProfile(p.name, name)) {
      const err = dlg.el.querySelector('#c-pname-err');
      err.textContent = 'Another profile already has this name.';
      err.hidden = false;
      return;
    }
    dlg.close();
    repaint();
  };
  dlg.el.querySelector('#c-prename').addEventListener('click', done);
  field.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') done();
  });
}

async function deleteProfile(p) {
  if (await memory().askDeleteProfile(p.name)) repaint();
}

function profileMenu(anchor, p, ev) {
  K.menu(
      anchor, p.name,
      [
        {l: 'New Crawl…', fn: () => openWizard({profile: p.name})},
        {l: 'Rename…', fn: () => renameProfile(p)},
        {l: 'Delete', danger: true, fn: () => deleteProfile(p)},
      ],
      ev);
}

function wireProfiles(panes) {
  const list = profileList();
  on(panes, '[data-cprof]', 'click',
     (el) => openWizard({profile: list[Number(el.getAttribute('data-cprof'))].name}));
  on(panes, '[data-cpmenu]', 'click',
     (el) => profileMenu(el, list[Number(el.getAttribute('data-cpmenu'))]));
  list.forEach((p, i) => {
    const r = panes.querySelector(`#c-prof-${i}`);
    if (r) {
      r.addEventListener('contextmenu', (ev) => {
        ev.preventDefault();
        profileMenu(r, p, ev);
      });
    }
  });
}

function wire(panes, settings) {
  C.settings = settings || C.settings || {};
  if (C.settings.section !== 'Crawl' || !panes.querySelector('#c-speed')) return;
  const host = shownHost();
  const setup = setupOf(host);
  on(panes, '#s-cscope', 'change', (el) => {
    if (el.value) setHost(el.value);
  });
  on(panes, '#s-atonce', 'change', (el) => chooseAtOnce(el.value));
  on(panes, '[data-cact]', 'click', (el) => ACTIONS[el.getAttribute('data-cact')](el, host));
  wireFields(panes, host, setup);
  wireFetch(panes, host, setup);
  wireProfiles(panes);
}

window.ZeltoCrawlSettings = {
  rows,
  wire,
  // Pure helpers, for the tests.
  sameValue,
  badLine,
  notFullUrl,
  available,
  clampSpeed,
  wholeNumber,
  // Forgets the loaded record, so the next draw reads it again.
  forget: () => {
    C.doc = null;
  },
  // What the rows draw from: the section's state (the record, the typed
  // texts that failed, the sheet's state), the properties and their setups,
  // the limits, the row pieces and the wiring of a pane.
  state: C,
  DEFAULTS_MAX_SPEED,
  OWN_MAX,
  LIMITS,
  RARE_LIMITS,
  siteKeys,
  propertySetup,
  setupOf,
  isEmpty,
  entryOf,
  ownTag,
  wz,
  tipHow,
  regexArea,
  computerRows,
  on,
};
})();
