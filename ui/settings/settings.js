// settings.js: the Settings sheet (modal `sm`, sheet `ssheet`): its
// sections, the Simple and Expert modes, the rows with their notes, and the
// crawl defaults other scripts read (`ZeltoRender`, `ZeltoRenderMenu`,
// `ZeltoExternal`, `ZeltoLighthouse`, `ZeltoStay`). Publishes
// `ZeltoSettings`. Every change is saved when it is made; closing saves
// nothing. Services of other scripts (language, design, updates, pets,
// connections, extras, the engine facade) are reached when called and
// tolerated when missing.
(function() {
'use strict';

const K = window.K;

// Held by settings-sections.js, reached when called.
const langName = window.K.later('ZeltoSettings', 'langName');
const generalRows = window.K.later('ZeltoSettings', 'generalRows');
const textSize = window.K.later('ZeltoSettings', 'textSize');
const appearanceRows = window.K.later('ZeltoSettings', 'appearanceRows');
const notificationRows = window.K.later('ZeltoSettings', 'notificationRows');
const crawlRows = window.K.later('ZeltoSettings', 'crawlRows');
const hostedRows = window.K.later('ZeltoSettings', 'hostedRows');

// ---- Tables --------------------------------------------------------------

const SECTIONS = [
  ['General', ''],
  ['Appearance', ''],
  ['Notifications', ''],
  [
    'Zelto Go',
    'Zelto keeps checking your properties when its window is closed, raises alerts, and shows them on your phone.'
  ],
  ['Crawl', 'The configuration that New Crawl, Re-Crawl and scheduled crawls start from.'],
  [
    'Scheduled Crawls',
    'Crawls, Core Web Vitals snapshots and Google Search Console archives that run on their own.'
  ],
  ['Branded Report', 'The name, logo and color on the Branded Report (PDF).'],
  ['Connections', ''],
  [
    'Zelto Online',
    'This Mac and Zelto Online, one account: your portfolios, settings and crawls in both.'
  ],
  ['CLI and AI Assistants', 'Use Zelto from Terminal, scripts and AI assistants.'],
  ['Data and Backups', ''],
];
const ONLINE_PURPOSE = 'Your Zelto Online account and its API keys, for the REST API.';

const MODES = {
  simple: {
    label: 'Simple',
    title: 'The settings most people change.',
    purpose:
        'The settings most people change. Expert adds the rarer crawl settings. The i next to a name opens a note on how it works.',
  },
  expert: {
    label: 'Expert',
    title: 'Adds the rarer settings, each with a note on how it works.',
    purpose:
        'The settings most people change, plus the rarer ones. The i next to a name opens a note on how it works.',
  },
};

const RENDER_MENU = [
  ['off', 'Off'],
  ['g3', '3 HTML Pages per Page Group'],
  ['g5', '5 HTML Pages per Page Group'],
  ['g10', '10 HTML Pages per Page Group'],
  ['all', 'All HTML Pages'],
];
const RENDER_DEFAULT = 'g5';

// ---- Storage and start-up ------------------------------------------------

function session(key, value) {
  try {
    if (value === undefined) return window.sessionStorage.getItem(key);
    if (value === null)
      window.sessionStorage.removeItem(key);
    else
      window.sessionStorage.setItem(key, value);
  } catch (e) {
    return null;
  }
  return null;
}

function migrateLighthouse() {
  if (K.get('zelto-lighthouse-d370', null) === '1') return;
  let keys = [];
  try {
    const s = window.localStorage;
    for (let i = 0; i < s.length; i++) keys.push(s.key(i));
  } catch (e) {
    keys = [];
  }
  for (const key of keys) {
    if (!/^zelto-(setup|crawlopts):/.test(String(key))) continue;
    const rec = K.getJson(key, null);
    if (rec && typeof rec === 'object' && rec.lighthouse === false) {
      rec.lighthouse = true;
      K.set(key, rec);
    }
  }
  K.set('zelto-lighthouse-d370', '1');
}

K.set('zelto-services', null);
migrateLighthouse();

// ---- State ---------------------------------------------------------------

const S = {
  section: validSection(K.get('zelto-settings-sec', 'General')),
  mode: K.get('zelto-settings-mode', 'simple') === 'expert' ? 'expert' : 'simple',
  host: null,
  back: null,
  focus: null,
  open: new Set(),  // open notes: "<section>|<row name>"
  last: '',
  rare: [],
  tools: null,  // the tools status, read by the Crawl section too
  location: null,
  backups: [],
  plan: null,
  moving: false,
  checking: false,
};

function validSection(name) { return SECTIONS.some(([n]) => n === name) ? name : 'General'; }

function purposeOf(name) {
  if (name === 'Zelto Online' && window.ZELTO_ONLINE) return ONLINE_PURPOSE;
  if (name === 'Connections') {
    const c = window.ZeltoConnections;
    return c && typeof c.summary === 'function' ? String(c.summary() || '') : '';
  }
  return (SECTIONS.find(([n]) => n === name) || ['', ''])[1];
}

function engine() { return window.engine || null; }

function lastLine(e) { return window.K.lastLine(e); }

const el = (...a) => K.el(...a);

// ---- Row builder ---------------------------------------------------------

// A row: name, line under it, controls at the right, and a note. The note's
// warnings stay under the line, its caution and boxes stay visible, and its
// plain hints go into a hidden "How It Works" block opened by the "i".
function row(o) {
  const key = `${S.section}|${o.name}`;
  const note = o.note || {};
  const hints = [].concat(note.how || []);
  const open = S.open.has(key);
  const infoBtn = hints.length ? el('button', {
    type: 'button',
    class: 'sinfo',
    'data-snote': key,
    'aria-expanded': String(open),
    'aria-label': `More about ${o.name}`
  },
                                    'i') :
                                 null;
  return el(
      'div', {class: ['srow', o.full && 'full'], id: o.id || null},
      el('div', {class: 'stext'},
         el('div', {class: 'sname'}, o.name,
            o.soon ? [' ', el('span', {class: 'ksoon'}, 'Soon')] : null, ' ', infoBtn),
         o.line ? el('div', {class: 'sline'}, o.line) : null,
         [].concat(note.warn || []).map((w) => el('p', {class: 'swarn'}, w)),
         note.caution ? el('p', {class: 'scaution'}, el('b', {}, 'Caution'), ` ${note.caution}`) :
                        null,
         note.box || null,
         hints.length ? el('div', {class: 'show', hidden: !open}, el('h4', {}, 'How It Works'),
                           hints.map((h) => el('p', {}, h))) :
                        null,
         o.below || null),
      el('div', {class: 'sctl'}, o.controls || null));
}

// A rarer setting: drawn in Expert, counted in Simple.
function rare(name, changed, nodes) {
  if (S.mode === 'expert') return nodes;
  S.rare.push({name, changed: !!changed});
  return null;
}

const sub = (title) => el('h3', {class: 'ssub'}, title);
const toggle = (id, on, label, more) =>
    el('button',
       Object.assign(
           {
             type: 'button',
             class: 'tg',
             role: 'switch',
             id,
             'aria-checked': String(!!on),
             'aria-label': label
           },
           more || {}));
const choice = (id, label, options, current, more) =>
    el('select', Object.assign({id, 'aria-label': label}, more || {}),
       options.map(([v, t]) => el('option', {value: v, selected: v === current}, t)));
// `off` maps a value this version cannot do to the sentence saying why: its
// button is drawn disabled with that sentence as its title.
const seg = (attr, options, current, label, off) =>
    el('div', {class: 'seg', role: 'group', 'aria-label': label || null},
       options.map(
           ([v, t]) =>
               el('button', {
                 type: 'button',
                 [attr]: v,
                 'aria-pressed': String(v === current),
                 class: v === current ? 'on' : null,
                 disabled: off && off[v] ? true : null,
                 title: (off && off[v]) || null
               },
                  t)));
// A button; `more` holds its attributes ({id: …, 'data-x': …}).
const btn = (label, more, primary) => el(
    'button', Object.assign({type: 'button', class: ['btn', primary && 'go']}, more || {}), label);

// ---- Sections drawn by other scripts ------------------------------------

// name → {rows(state), wire(panes, state), opened(state)}: a section whose
// rows another script draws with the builders below.
const OWN = {};

function register(name, section) {
  if (!SECTIONS.some(([n]) => n === name)) return;
  if (section && typeof section.rows === 'function') OWN[name] = section;
}

// ---- Section Data and Backups ---------------------------------------------

async function loadData() {
  const prefs = window.ZeltoPrefs;
  if (!prefs) return;
  const [loc, backups] = await Promise.all([
    prefs.location('get').catch(() => null),
    prefs.backups().catch(() => []),
  ]);
  S.location = loc;
  S.backups = Array.isArray(backups) ? backups : [];
  if (S.section === 'Data and Backups') paint();
}

function home(path) { return String(path || '').replace(/^\/(Users|home)\/[^/]+/, '~'); }

function crawlCount() {
  const sites = (window.App && window.App.sites) || [];
  const crawlsOf = (s) => (Array.isArray(s.crawls) ? s.crawls.length : Number(s.crawls) || 0);
  return sites.reduce((n, s) => n + crawlsOf(s), 0);
}

function dataRows() {
  const loc = S.location;
  const out = [];
  const where = loc && loc.runs ?
      `${home(loc.runs)} · ${K.count(crawlCount(), 'crawl', 'crawls')}` :
      'Reading the location…';
  out.push(row({
    name: 'Crawl Data Location',
    line: where,
    controls: [btn('Show in Finder', {id: 's-reveal'}), btn('Change…', {id: 's-move'})],
    note: {
      warn: loc && loc.say ? [loc.say] : [],
      caution:
          'Keep crawls on a local disk. A folder synced by iCloud, Dropbox or Google Drive, or a network share, can corrupt a database while a crawl writes to it.',
      how:
          'Every crawl is a folder with a SQLite database and the HTML it kept. Change… copies every crawl to the new place and verifies it before switching.',
    },
    below: planNode(),
  }));
  out.push(row({
    name: 'Keys and Sign-Ins',
    line: 'Stored in the system keychain. Not written to files or sent to Zelto.',
    note: {
      how:
          'API keys, tokens and site passwords are stored in the login keychain under the account name zelto, one item per key. The system\'s keychain tool lists them and can delete them. They never go into a settings file or a backup, and Zelto\'s website never receives them.',
    },
  }));
  const b = S.backups;
  const latest = b.length ? b[0] : null;
  out.push(row({
    name: 'Settings Backup',
    line: latest ? `${K.count(b.length, 'backup', 'backups')} · Latest ${K.dt(latest.saved)}` :
                   'One backup per version, saved automatically.',
    controls: b.length ?
        [
          choice(
              's-bk', 'Settings Backup',
              b.map(
                  (x) =>
                      [x.name,
                       x.version ? `Version ${x.version} · ${K.dt(x.saved)}` : K.dt(x.saved)]),
              latest.name),
          btn('Restore…', {id: 's-restore'}),
        ] :
                                   null,
    note: {
      how:
          'The first time a new version of Zelto starts, it saves a copy of the settings as they were: properties, crawl settings, branding, schedules, appearance. Restore brings a copy back and reloads the window. Keys are not in it; they stay in the keychain.',
    },
  }));
  return out;
}

function planNode() {
  const p = S.plan;
  if (!p) return null;
  if (!p.writable) {
    return el(
        'div', {class: 'splan'}, el('p', {}, el('code', {}, p.path)),
        el('p', {class: 'swarn'}, 'Zelto cannot write in that folder.'),
        btn('Close', {id: 's-plancancel'}));
  }
  const risky = p.kind === 'network' || p.kind === 'cloud';
  return el(
      'div', {class: 'splan'}, el('p', {}, el('code', {}, p.path)),
      p.say ? el('p', {class: 'swarn'}, p.say) : el('p', {}, 'Local disk: recommended.'),
      el('p', {},
         'All crawls are copied and verified before the switch. The current folder is kept.'),
      btn('Cancel', {id: 's-plancancel'}),
      btn(S.moving  ? 'Copying and verifying crawls…' :
              risky ? 'Use Anyway' :
                      'Move Crawl Data',
          {id: 's-planmove', disabled: S.moving}, true));
}

async function pickLocation() {
  const en = engine();
  const prefs = window.ZeltoPrefs;
  if (!en || !prefs) return;
  const folder = await en.pickFolder('Where Zelto saves its crawls');
  if (!folder) return;
  try {
    S.plan = await prefs.location('check', folder);
  } catch (e) {
    K.toast(lastLine(e), 6000);
    S.plan = null;
  }
  paint();
}

async function moveLocation() {
  const prefs = window.ZeltoPrefs;
  if (!S.plan || S.moving || !prefs) return;
  S.moving = true;
  paint();
  try {
    const answer = await prefs.location('set', S.plan.path);
    const moved = Number(answer && answer.moved) || 0;
    K.toast(
        moved ? `${K.count(moved, 'crawl', 'crawls')} copied. Zelto now saves crawls there.` :
                'Zelto now saves crawls there.');
    setTimeout(() => window.location.reload(), 1200);
  } catch (e) {
    K.toast(lastLine(e), 6000);
    S.plan = null;
  }
  S.moving = false;
  paint();
}

// ---- Drawing ---------------------------------------------------------------

const DRAW = {
  General: generalRows,
  Appearance: appearanceRows,
  Notifications: notificationRows,
  Crawl: crawlRows,
  'Data and Backups': dataRows,
};

function rareFoot() {
  if (S.mode !== 'simple') return null;
  if (S.section === 'Connections' && window.ZeltoConnections) {
    return [
      sub('More in Expert'),
      row({
        name: 'Service Descriptions',
        line: 'What each service gives, under its name, and a note on how it works.',
        controls: btn('Show in Expert', {'data-sexpert': true}),
      }),
    ];
  }
  if (!S.rare.length) return null;
  const changed = S.rare.filter((r) => r.changed).map((r) => r.name);
  return [
    sub('More in Expert'),
    row({
      name: 'Rarer Settings',
      line: `${
          K.count(
              S.rare.length, 'setting',
              'settings')} that most crawls leave at their default, each with a note on how it works.`,
      controls: btn('Show in Expert', {'data-sexpert': true}),
      below: changed.length ? el('p', {}, `Changed from the default: ${changed.join(', ')}`) : null,
    }),
  ];
}

function paneNode() {
  S.rare = [];
  const name = S.section;
  const own = OWN[name];
  const body = own ? own.rows(S) : DRAW[name] ? DRAW[name](S) : hostedRows(name, S);
  const purpose = purposeOf(name);
  return el(
      'section', {class: 'spane', 'aria-label': name}, el('h2', {}, name),
      purpose ? el('p', {class: 'spurpose'}, purpose) : null, body, rareFoot());
}

function build() {
  const doc = window.document;
  const sheet = doc.getElementById('ssheet');
  if (!sheet) return null;
  const mode = MODES[S.mode];
  const back = S.back && S.back.label ? S.back.label : '';
  sheet.setAttribute('role', 'dialog');
  sheet.setAttribute('aria-label', 'Settings');
  K.fill(
      sheet, K.sheetHead(back, 'Settings', mode.purpose, 's-close'),
      el('button', {
        type: 'button',
        class: 'sx',
        id: 's-x',
        title: 'Close Settings',
        'aria-label': 'Close Settings'
      },
         '×'),
      el('div', {class: 'sbody'},
         el('nav', {class: 'snav', 'aria-label': 'Settings Sections'},
            SECTIONS.map(
                ([n]) =>
                    el('button', {
                      type: 'button',
                      'data-ssec': n,
                      class: n === S.section ? 'on' : null,
                      'aria-current': n === S.section ? 'page' : null,
                      // The sheet opens with the keyboard on its section, at
                      // the pane's top, not in the section's first field. Not
                      // `autofocus`: the window's web view would move the
                      // keyboard there again once the page put it elsewhere.
                      'data-kfirst': n === S.section ? '' : null
                    },
                       n))),
         el('div', {id: 's-panes'})));
  const close = sheet.querySelector('#s-close');
  const modeSeg =
      el('div', {class: 'seg smodes', role: 'group', 'aria-label': 'Settings Detail'},
         Object.entries(MODES).map(
             ([k, m]) =>
                 el('button', {
                   type: 'button',
                   'data-smode': k,
                   title: m.title,
                   'aria-pressed': String(k === S.mode),
                   class: k === S.mode ? 'on' : null
                 },
                    m.label)));
  close.parentNode.insertBefore(modeSeg, close);
  S.last = null;
  wireFrame(sheet);
  if (typeof K.sheetGrip === 'function') K.sheetGrip(sheet, 'zelto-settings-size');
  return sheet;
}

function isOpen() {
  const sm = window.document.getElementById('sm');
  return !!sm && sm.classList.contains('on');
}

// Redraws the shown section; a pane equal to the one shown draws nothing,
// so a field being typed in keeps its value and caret.
function paint() {
  const doc = window.document;
  const panes = doc.getElementById('s-panes');
  if (!panes) return;
  const pane = paneNode();
  if (S.last && panes.firstElementChild === S.last && pane.isEqualNode(S.last)) return;
  S.last = pane;
  const top = panes.scrollTop;
  K.keepFocus(panes, () => {
    K.fill(panes, pane);
    panes.scrollTop = top;
    wirePane(panes);
  }, true);
  const conn = window.ZeltoConnections;
  if (S.section === 'Connections' && conn && typeof conn.mount === 'function') {
    conn.mount(doc.getElementById('s-conn'), {back: 'Settings', focus: S.focus});
    S.focus = null;
  }
  const extras = window.ZeltoExtras;
  if (extras && typeof extras.wire === 'function') extras.wire(panes);
}

function draw() {
  if (!window.document.querySelector('#ssheet .snav')) build();
  paint();
}

function choose(name) {
  S.section = validSection(name);
  K.set('zelto-settings-sec', S.section);
  const doc = window.document;
  doc.querySelectorAll('#ssheet [data-ssec]').forEach((b) => {
    const on = b.getAttribute('data-ssec') === S.section;
    b.classList.toggle('on', on);
    if (on)
      b.setAttribute('aria-current', 'page');
    else
      b.removeAttribute('aria-current');
  });
  paint();
  const panes = doc.getElementById('s-panes');
  if (panes) panes.scrollTop = 0;
}

function open(options) {
  let o = options;
  if (typeof o === 'string') o = {section: o};
  if (!o || typeof o !== 'object' || typeof o.preventDefault === 'function') o = {};
  const extras = window.ZeltoExtras;
  if (extras && typeof extras.refresh === 'function') extras.refresh();
  S.host = o.host || null;
  S.back = o.back && o.back.label ? o.back : null;
  S.focus = o.section === 'Connections' ? o.focus || null : null;
  if (o.section && SECTIONS.some(([n]) => n === o.section)) {
    S.section = o.section;
    K.set('zelto-settings-sec', S.section);
  }
  for (const own of Object.values(OWN))
    if (typeof own.opened === 'function') own.opened(S);
  build();
  const sm = window.document.getElementById('sm');
  if (sm) sm.classList.add('on');
  paint();
  const panes = window.document.getElementById('s-panes');
  if (panes) panes.scrollTop = 0;
  loadData();
}

function close() {
  const sm = window.document.getElementById('sm');
  if (sm) sm.classList.remove('on');
}

function setMode(mode) {
  if (!MODES[mode] || mode === S.mode) return;
  S.mode = mode;
  K.set('zelto-settings-mode', mode);
  build();
  paint();
}

// ---- Wiring ---------------------------------------------------------------

function wireFrame(sheet) {
  sheet.querySelector('#s-close').addEventListener('click', close);
  sheet.querySelector('#s-x').addEventListener('click', close);
  const back = sheet.querySelector('[data-back]');
  if (back) {
    back.addEventListener('click', () => {
      const go = S.back && S.back.go;
      close();
      if (typeof go === 'function') go();
    });
  }
  sheet.querySelectorAll('[data-ssec]')
      .forEach((b) => b.addEventListener('click', () => choose(b.getAttribute('data-ssec'))));
  sheet.querySelectorAll('[data-smode]')
      .forEach((b) => b.addEventListener('click', () => setMode(b.getAttribute('data-smode'))));
}

function on(panes, sel, type, fn) {
  panes.querySelectorAll(sel).forEach((el) => el.addEventListener(type, (ev) => fn(el, ev)));
}

function flip(key, el, onValue, offValue) {
  const now = el.getAttribute('aria-checked') === 'true';
  K.set(key, now ? offValue : onValue);
  return !now;
}

function redrawWindow() {
  if (typeof window.drawAll === 'function') window.drawAll();
}

function wirePane(panes) {
  const en = engine();
  on(panes, '[data-snote]', 'click', (el) => {
    const key = el.getAttribute('data-snote');
    if (S.open.has(key))
      S.open.delete(key);
    else
      S.open.add(key);
    paint();
  });
  on(panes, '[data-sexpert]', 'click', () => setMode('expert'));
  on(panes, '[data-sgo]', 'click', (el) => choose(el.getAttribute('data-sgo')));
  on(panes, '[data-doc]', 'click', (el, ev) => {
    ev.preventDefault();
    if (en && typeof en.openUrl === 'function')
      en.openUrl(el.getAttribute('data-doc')).catch(() => {});
  });
  on(panes, '[data-copy]', 'click', async (el) => {
    const text = el.getAttribute('data-copy');
    if (await K.copy(text))
      K.toast('Copied');
    else
      K.toast(text, 8000);
  });
  wireGeneral(panes);
  wireAppearance(panes);
  wireNotifications(panes);
  wireCrawl(panes);
  const own = OWN[S.section];
  if (own && typeof own.wire === 'function') own.wire(panes, S);
  wireData(panes);
  const pets = window.ZeltoPets;
  if (S.section === 'Appearance' && pets && typeof pets.wire === 'function')
    pets.wire(panes, paint);
}

function wireGeneral(panes) {
  on(panes, '#s-lang', 'change', async (el) => {
    const lang = window.ZeltoLang;
    if (!lang || typeof lang.set !== 'function') return;
    // A letter typed on the select changes it while its key is still being
    // handled: the window is drawn again once that key is done, or the
    // select drawn in its place reads the same letter again (in the
    // window's web view "e" from Deutsch went to English, then Español).
    const code = el.value;
    await new Promise((resolve) => setTimeout(resolve, 0));
    if (code === 'en') session('zelto-settings-reopen', 'General');
    try {
      await lang.set(code);
      K.toast(`Language: ${langName(lang, code)}`);
    } catch (e) {
      K.toast(`The language could not be loaded: ${lastLine(e)}`, 6000);
    }
    S.last = '';
    draw();
  });
  const dateChange = (key, say) => (el) => {
    K.set(key, el.value);
    K.toast(say());
    build();
    paint();
    if (window.App && window.App.run) redrawWindow();
  };
  on(panes, '#s-datefmt', 'change',
     dateChange('zelto-datefmt', () => `Date format saved. Example: ${K.day(Date.now() / 1000)}`));
  on(panes, '#s-clock', 'change',
     dateChange('zelto-clock', () => `Clock saved. Example: ${K.time(Date.now() / 1000)}`));
  on(panes, '#s-glossary', 'click', (el) => {
    flip('zelto-glossary-optin', el, 'on', 'off');
    paint();
  });
  on(panes, '#s-checknow', 'click', async () => {
    const up = window.ZeltoUpdate;
    if (!up || S.checking) return;
    S.checking = true;
    paint();
    try {
      await up.check(true);
    } finally {
      S.checking = false;
      paint();
    }
  });
  on(panes, '#s-download', 'click', () => {
    const up = window.ZeltoUpdate;
    if (up) up.download();
  });
  on(panes, '#s-autoupd', 'click', (el) => {
    const up = window.ZeltoUpdate;
    const next = el.getAttribute('aria-checked') !== 'true';
    if (up && typeof up.set === 'function')
      up.set(next);
    else
      K.set('zelto-updates', next ? 'on' : 'off');
    paint();
  });
}

function wireAppearance(panes) {
  const d = window.ZeltoDesign;
  const setDesign = (fields) => {
    if (d && typeof d.set === 'function') d.set(fields);
    paint();
  };
  on(panes, '[data-smode-look]', 'click',
     (el) => setDesign({mode: el.getAttribute('data-smode-look')}));
  on(panes, '[data-accent]', 'click', (el) => setDesign({accent: el.getAttribute('data-accent')}));
  on(panes, '#s-look', 'change', (el) => setDesign({theme: el.value}));
  on(panes, '[data-density-k]', 'click',
     (el) => setDesign({density: el.getAttribute('data-density-k')}));
  on(panes, '#s-navhome', 'click', (el) => {
    flip('zelto-nav-home', el, 'on', 'off');
    paint();
    redrawWindow();
  });
  const press = (id) => () => {
    const b = window.document.getElementById(id);
    if (b && !b.disabled) b.click();
    paint();
  };
  on(panes, '#s-tsminus', 'click', press('ts-minus'));
  on(panes, '#s-tsplus', 'click', press('ts-plus'));
}

function wireNotifications(panes) {
  on(panes, '#s-notify', 'click', (el) => {
    flip('zelto-notify', el, 'on', 'off');
    paint();
  });
  on(panes, '#s-sound', 'change', (el) => {
    K.set('zelto-sound', el.value || null);
    const n = window.ZeltoNotify;
    if (el.value && n && typeof n.play === 'function') n.play(el.value);
  });
  on(panes, '#s-notifytest', 'click', async () => {
    const n = window.ZeltoNotify;
    if (!n || typeof n.send !== 'function') {
      K.toast('Notifications are not available in this window yet.', 6000);
      return;
    }
    try {
      await n.send('Zelto SEO Platform', 'Notifications are working', K.get('zelto-sound', ''));
      K.toast('Test notification sent');
    } catch (e) {
      K.toast(lastLine(e), 6000);
    }
  });
  on(panes, '[data-sconn]', 'click',
     (el) => open({section: 'Connections', focus: el.getAttribute('data-sconn')}));
}

function wireCrawl(panes) {
  const crawl = window.ZeltoCrawlSettings;
  if (crawl && typeof crawl.wire === 'function') {
    crawl.wire(panes, S);
    return;
  }
  on(panes, '#s-render', 'change', (el) => K.set('zelto-render', el.value));
  on(panes, '#s-external', 'click', (el) => {
    flip('zelto-external', el, 'on', 'off');
    paint();
  });
  on(panes, '#s-lighthouse', 'click', (el) => {
    flip('zelto-lighthouse', el, 'on', 'off');
    paint();
  });
}

function wireData(panes) {
  const en = engine();
  on(panes, '#s-reveal', 'click', () => {
    if (en && S.location && S.location.runs) en.reveal(S.location.runs).catch(() => {});
  });
  on(panes, '#s-move', 'click', () => pickLocation());
  on(panes, '#s-plancancel', 'click', () => {
    S.plan = null;
    paint();
  });
  on(panes, '#s-planmove', 'click', () => moveLocation());
  on(panes, '#s-restore', 'click', async () => {
    const pick = panes.querySelector('#s-bk');
    const prefs = window.ZeltoPrefs;
    if (!pick || !prefs || !en) return;
    if (!(await en.confirm(
            'Restore the settings of this backup? The window reloads with them.', 'Restore')))
      return;
    try {
      await prefs.restore(pick.value);
    } catch (e) {
      K.toast(lastLine(e), 6000);
    }
  });
}

function invokeQuiet(command, args) {
  const engine = window.engine;
  if (engine && engine.available()) engine.invoke(command, args).catch(() => {});
}

// ---- Crawl defaults read by other scripts ------------------------------

function ZeltoRender() {
  const v = K.get('zelto-render', null);
  if (v === '100') return RENDER_DEFAULT;
  return RENDER_MENU.some(([k]) => k === v) ? v : RENDER_DEFAULT;
}
function ZeltoExternal() { return K.get('zelto-external', 'on') !== 'off'; }
function ZeltoLighthouse() { return K.get('zelto-lighthouse', 'on') !== 'off'; }
function ZeltoStay(value) { invokeQuiet('stay_in_menubar', {on: !!value}); }

window.ZeltoRenderMenu = RENDER_MENU;
window.ZeltoRender = ZeltoRender;
window.ZeltoExternal = ZeltoExternal;
window.ZeltoLighthouse = ZeltoLighthouse;
window.ZeltoStay = ZeltoStay;

window.ZeltoSettings = {
  open,
  close,
  jiraAuto: () => K.get('zelto-jira-autosync', 'off') === 'on',
  paint: () => {
    if (isOpen()) paint();
  },
  draw,
  mode: () => S.mode,
  setMode,
  register,
  // The row builders (`row`, `rare` and the controls a row holds), for the
  // sections other scripts draw.
  row,
  rare,
  sub,
  toggle,
  choice,
  seg,
  btn,
  // Redraws the shown section, the sheet open or not.
  repaint: paint,
  invokeQuiet,
  SECTIONS: SECTIONS.map(([n]) => n),
};

// ---- Page wiring ----------------------------------------------------------

function start() {
  const doc = window.document;
  const settingsBtn = doc.getElementById('b-settings');
  if (settingsBtn) settingsBtn.addEventListener('click', () => open());
  const goBtn = doc.getElementById('b-companion');
  if (goBtn) goBtn.addEventListener('click', () => open({section: 'Zelto Go'}));
  const sm = doc.getElementById('sm');
  if (sm && typeof K.backdropClose === 'function') K.backdropClose(sm, close);
  doc.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && isOpen() && !doc.querySelector('.kdlg')) {
      close();
      return;
    }
    if (ev.key === ',' && (ev.metaKey || ev.ctrlKey) && !ev.altKey && !ev.shiftKey) {
      ev.preventDefault();
      open();
    }
  });
  const reopen = session('zelto-settings-reopen');
  if (reopen) {
    session('zelto-settings-reopen', null);
    setTimeout(() => open({section: reopen}), 300);
  }
  const ts = doc.getElementById('ts-val');
  if (ts && typeof MutationObserver === 'function') {
    new MutationObserver(() => {
      const v = doc.getElementById('s-tsval');
      if (v) v.textContent = textSize();
    }).observe(ts, {childList: true, characterData: true, subtree: true});
  }
}

if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
