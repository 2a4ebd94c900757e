// pets.js: the optional pet companion. It sits in a corner of the window,
// or in a small window of its own above the desktop (pet.html runs this
// script in window mode), and speaks up in a bubble when a crawl needs the
// user: a crawl ends, stops, fails or is blocked, a site keeps refusing the
// crawler, the disk gets full, a scheduled crawl starts. Nothing of it loads
// until a pet is chosen; its drawings and styles load on demand. Publishes `ZeltoPets`.
(function() {
'use strict';

// Held by pets-desktop.js, reached when called.
const stateRecord = window.K.later('ZeltoPets', 'stateRecord');
const sendSay = window.K.later('ZeltoPets', 'sendSay');
const mountDesktop = window.K.later('ZeltoPets', 'mountDesktop');
const askable = window.K.later('ZeltoPets', 'askable');
// Held by pets-clear.js, reached when called.
const keepClear = window.K.later('ZeltoPets', 'keepClear');
const clearUnder = window.K.later('ZeltoPets', 'clearUnder');
// Held by pets-messages.js, reached when called.
const eventMessage = window.K.later('ZeltoPets', 'eventMessage');
const liveWarnings = window.K.later('ZeltoPets', 'liveWarnings');
const pillText = window.K.later('ZeltoPets', 'pillText');
const scheduledStarts = window.K.later('ZeltoPets', 'scheduledStarts');

const PETS = [
  ['', 'None', 'No pet. Nothing is loaded.'],
  ['zeviruv', 'Zeviruv', 'The Zelto spider. Crawls everything, misses nothing.'],
  ['head', 'The Head', 'The Zelto bot: a JSON-LD face and an @ for a monocle.'],
  ['canon', 'Sir Canonical', 'Points you to the one true URL, politely.'],
  ['polly', 'Polly Glot', 'Speaks 15 languages and checks your hreflang.'],
  ['hopper', 'Hopper', 'Always somewhere else: 301s, 302s and chains.'],
  ['shelly', 'Shelly', 'A sitemap snail: slow, steady and on every list.'],
  ['bo', 'Bo', 'The robots.txt bouncer: decides who gets in.'],
  ['zap', 'Zap', 'A firefly that lights up slow pages.'],
];
const PIXEL = PETS.slice(1).map(([k]) => k);
const SIZES = [
  ['Tiny', 56],
  ['Small', 72],
  ['Medium', 96],
  ['Big', 128],
  ['Huge', 176],
  ['Giant', 240],
  ['Colossal', 320],
];
const SIZE_DEFAULT = 3;
// In a main window at most this wide, the pet in the window is drawn this
// wide, whatever its size.
const SMALL_WINDOW = 760;
const SMALL_WINDOW_PET = 60;
const KEYS = [
  ['alt', 'Option P', 'Alt P'],
  ['alt-shift', 'Option Shift P', 'Alt Shift P'],
  ['ctrl-alt', 'Control Option P', 'Ctrl Alt P'],
  ['off', 'Off', 'Off'],
];
const MOD_OF = {
  alt: [false, true, false],
  'alt-shift': [false, true, true],
  'ctrl-alt': [true, true, false]
};
const POS_DEFAULT = {
  r: 24,
  b: 44
};
const QUEUE_MAX = 8;
const BUBBLE_MS = 14000;
const BUBBLE_LEFT_MS = 6000;
const MOOD_MS = 1800;
const POLL_MS = 3000;
const SLOTS_MS = 20000;
const SETTING_KEYS = [
  'zelto-pet',
  'zelto-pet-style',
  'zelto-pet-scale',
  'zelto-pet-animate',
  'zelto-pet-speak',
  'zelto-pet-key',
  'zelto-pet-bar',
];
const BODY_COLOURS = {
  light: {'--pw1': '#5A4CC2', '--pw2': '#2C2367', '--pw3': '#17113F'},
  dark: {'--pw1': '#FFFFFF', '--pw2': '#D9D3FF', '--pw3': '#A79DE8'},
};
const IN_PET_WINDOW = !!window.__ZELTO_PET_WINDOW;

// ---- Settings -------------------------------------------------------------

// The pet window shares the main page's storage but keeps no settings of
// its own: what its state message says lives in memory there, so it never
// writes over the main page's choices (its placement above all).
const OWN_SETTINGS = IN_PET_WINDOW ? new Map() : null;
function read(key) {
  if (OWN_SETTINGS) return OWN_SETTINGS.has(key) ? OWN_SETTINGS.get(key) : null;
  try {
    return window.localStorage.getItem(key);
  } catch (e) {
    return null;
  }
}
function write(key, value) {
  if (OWN_SETTINGS) {
    if (value === null || value === undefined)
      OWN_SETTINGS.delete(key);
    else
      OWN_SETTINGS.set(key, String(value));
    return;
  }
  try {
    if (value === null || value === undefined)
      window.localStorage.removeItem(key);
    else
      window.localStorage.setItem(key, String(value));
  } catch (e) {
    // Lasts until the page reloads.
  }
}
function readJson(key) {
  try {
    const v = JSON.parse(read(key));
    return v && typeof v === 'object' ? v : null;
  } catch (e) {
    return null;
  }
}

const S = {
  pet: () => (PETS.some(([k]) => k && k === read('zelto-pet')) ? read('zelto-pet') : ''),
  style: () => (read('zelto-pet-style') === 'pixel' ? 'pixel' : 'cute'),
  animate: () => read('zelto-pet-animate') !== 'off',
  speak: () => read('zelto-pet-speak') !== 'off',
  size: () => {
    const i = Number(read('zelto-pet-scale'));
    return read('zelto-pet-scale') !== null && Number.isInteger(i) && i >= 0 && i < SIZES.length ?
        i :
        SIZE_DEFAULT;
  },
  key: () => (KEYS.some(([k]) => k === read('zelto-pet-key')) ? read('zelto-pet-key') : 'alt'),
  bar: () => (read('zelto-pet-bar') === 'always' ? 'always' : 'hover'),
  where: () =>
      (!desktopOK()                             ? 'window' :
           read('zelto-pet-where') === 'window' ? 'window' :
                                                  'desktop'),
  hidden: () => read('zelto-pet-hidden') === '1',
  pos: () => {
    const p = readJson('zelto-pet-pos');
    return p && Number.isFinite(Number(p.r)) && Number.isFinite(Number(p.b)) ?
        {r: Number(p.r), b: Number(p.b)} :
        Object.assign({}, POS_DEFAULT);
  },
};

function bridge() {
  const e = window.engine;
  return e && typeof e.available === 'function' && e.available() ? e : null;
}
function mac() {
  return /Mac/.test(String((window.navigator && window.navigator.userAgent) || ''));
}
function keyName(id) {
  const k = KEYS.find(([i]) => i === id) || KEYS[0];
  return mac() ? k[1] : k[2];
}
function px() { return SIZES[S.size()][1]; }
// The width the pet is drawn at where it stands now.
function drawnPx() {
  return !IN_PET_WINDOW && window.innerWidth <= SMALL_WINDOW ? SMALL_WINDOW_PET : px();
}
function desktopOK() {
  const b = bridge();
  return !IN_PET_WINDOW && !window.ZELTO_ONLINE && !!b;
}
function on() { return !!S.pet(); }
function nf(n) { return new Intl.NumberFormat('en-US').format(Number(n) || 0); }
function invoke(cmd, args) {
  const b = bridge();
  if (!b) return Promise.resolve(null);
  return b.invoke(cmd, args || {}).catch(() => null);
}
function emit(event, payload) {
  const b = bridge();
  if (b) b.emit(event, payload).catch(() => {});
}
function tr(text) {
  const lang = window.ZeltoLang;
  const t = lang && typeof lang.tr === 'function' ? lang.tr(text) : null;
  return t || text;
}

// ---- Messages -------------------------------------------------------------

const M = {
  queue: [],      // newest last
  lastAct: null,  // the last message that had an action
  actions: new Map(),
  nextAct: 0,
  warned: new Set(),  // "block:<run>", "disk:<run>"
  seenSlots: null,    // runs of scheduled crawls seen, null before the first refresh
  slotsAt: 0,
  pill: '',
  timer: null,
};

function speak(message) {
  if (!on() || !S.speak() || !message) return false;
  const m = Object.assign({tone: 'info', lines: []}, message);
  M.queue.push(m);
  while (M.queue.length > QUEUE_MAX) M.queue.shift();
  if (m.act) M.lastAct = m;
  if (!S.hidden()) {
    mood(m.tone === 'warn' || m.tone === 'bad' ? 'oops' : 'happy');
    showBubble(m);
  }
  return true;
}

function event(kind, info) { return speak(eventMessage(kind, info)); }

function place(pos, size, width, height) {
  const right = Math.min(Math.max(4, pos.r), width - size - 4);
  const bottom = Math.min(Math.max(4, pos.b), height - size - 4);
  return {right, bottom, left: pos.r > width / 2, low: pos.b < height / 2};
}

// ---- App services -------------------------------------------------------

function call(what, arg) {
  const w = window;
  try {
    switch (what) {
      case 'showLog':
        return typeof w.showLog === 'function' && w.showLog(arg);
      case 'focusLive':
        return typeof w.focusLive === 'function' && w.focusLive(arg);
      case 'openSettings':
        return w.ZeltoSettings && w.ZeltoSettings.open({section: arg});
      case 'progress':
        return w.ZeltoShell && w.ZeltoShell.go('progress');
      case 'wizard':
        return w.ZeltoWizard && w.ZeltoWizard.open();
      default:
        return null;
    }
  } catch (e) {
    return null;
  }
}

// ---- The pet on screen -----------------------------------------------------

const V = {
  el: null,
  artLoading: null,
  bubbleTimer: null,
  pollTimer: null,
  moodTimer: null,
  shown: null,
  windowOpen: false,
  hostListening: false
};

function here() {
  const s = window.document && window.document.querySelector('script[src$="pets.js"]');
  const src = s ? s.getAttribute('src') : 'pets.js';
  return src.slice(0, src.length - 'pets.js'.length);
}

function loadArt() {
  if (window.ZeltoPetsArt) return Promise.resolve(true);
  if (V.artLoading) return V.artLoading;
  const doc = window.document;
  if (!doc.getElementById('pets-css')) {
    const link = doc.createElement('link');
    link.id = 'pets-css';
    link.rel = 'stylesheet';
    link.href = `${here()}pets.css`;
    doc.head.appendChild(link);
  }
  V.artLoading = new Promise((resolve) => {
    const s = doc.createElement('script');
    s.src = `${here()}pets-art.js`;
    s.onload = () => resolve(true);
    s.onerror = () => {
      V.artLoading = null;
      s.remove();
      resolve(false);
    };
    doc.head.appendChild(s);
  });
  return V.artLoading;
}

const el = (...a) => window.K.el(...a);

// One element of a drawing, its "$" marks made unique to this copy.
function drawn([tag, attributes, children], prefix) {
  const own = {};
  for (const [k, v] of Object.entries(attributes || {})) own[k] = String(v).split('$').join(prefix);
  return window.K.svg(
      tag, own, (children || []).map((c) => (Array.isArray(c) ? drawn(c, prefix) : c)));
}

// A pet's drawing as a node (its pixel strip in the pixel style), or null.
let drawings = 0;
function art(pet, style, prefix) {
  const a = window.ZeltoPetsArt;
  if (!a || !pet) return null;
  if (style === 'pixel' && a.pixel) {
    const dark = isDark();
    const src = a.pixel[`${pet}-${dark ? 'dark' : 'light'}`];
    if (src) {
      const strip = el('div', {class: 'pa-pixel'});
      strip.style.backgroundImage = `url('${src}')`;
      return strip;
    }
  }
  const nodes = a.svg && a.svg[pet];
  if (!nodes) return null;
  const p = prefix || `p${++drawings}_`;
  return window.K.svg(
      'svg', {class: 'pa-svg', 'data-pet': pet, viewBox: '0 -20 200 220', 'aria-hidden': 'true'},
      nodes.map((n) => drawn(n, p)));
}

function isDark() {
  const doc = window.document;
  const t = doc && doc.documentElement.getAttribute('data-theme');
  if (t) return t === 'dark';
  try {
    return window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch (e) {
    return false;
  }
}

function still() {
  let reduced = false;
  try {
    reduced = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch (e) {
    reduced = false;
  }
  return !S.animate() || reduced;
}

function buildWindowPet() {
  const doc = window.document;
  let el = doc.getElementById('npet');
  if (!el) {
    el = doc.createElement('div');
    el.id = 'npet';
    el.setAttribute('role', 'complementary');
    el.setAttribute('aria-label', 'Zelto Pet');
    doc.body.appendChild(el);
    wireDrag(el);
  }
  V.el = el;
  const size = drawnPx();
  const name = (PETS.find(([k]) => k === S.pet()) || PETS[0])[1];
  el.className = [
    still() ? 'still' : '', S.hidden() ? 'gone' : '', S.bar() === 'always' ? 'barall' : ''
  ].filter(Boolean).join(' ');
  const colours = BODY_COLOURS[isDark() ? 'dark' : 'light'];
  el.style.cssText =
      Object.entries(colours).map(([k, v]) => `${k}:${v}`).join(';') + `;--pet:${size}px`;
  window.K.fill(
      el, window.K.el('div', {class: 'npbubble', hidden: true}),
      window.K.el(
          'button', {
            type: 'button',
            class: 'npbody',
            title: 'Click: what Zelto is doing, and questions. Right-click: more.',
            'aria-label': name
          },
          art(S.pet(), S.style(), 'np_')),
      toolbar(), window.K.el('button', {type: 'button', class: 'nppill', hidden: true}));
  el.querySelector('.npbody').addEventListener('click', () => {
    if (V.dragged) return;
    if (IN_PET_WINDOW)
      emit('zelto-pet-host', {type: 'status'});
    else
      status();
  });
  el.querySelector('.npbody').addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    fullMenu(ev);
  });
  el.querySelectorAll('[data-nptool]')
      .forEach(
          (b) => b.addEventListener('click', (ev) => toolbar(b.getAttribute('data-nptool'), ev)));
  el.querySelector('.nppill').addEventListener('click', () => call('progress'));
  placeWindowPet();
}

function toolbar() {
  const saved = window.ZeltoSaved && typeof window.ZeltoSaved.crawls === 'function' ?
      window.ZeltoSaved.crawls() :
      [];
  const second =
      saved && saved.length ? ['resume', 'Resume Saved Crawls', '⟳'] : ['crawl', 'New Crawl', '+'];
  const items =
      [['open', 'Open Zelto on the Last Message', '↗'], second, ['progress', 'In Progress', '▤']];
  return el(
      'div', {class: 'npbar', role: 'toolbar', 'aria-label': 'Pet Toolbar'},
      items.map(
          ([k, label, glyph]) =>
              el('button', {type: 'button', 'data-nptool': k, title: label, 'aria-label': label},
                 glyph)),
      el('span', {class: 'npdiv'}),
      el('button', {type: 'button', 'data-nptool': 'more', title: 'More', 'aria-label': 'More'},
         '⋯'));
}

function placeWindowPet() {
  if (!V.el) return;
  const size = drawnPx();
  V.el.style.setProperty('--pet', `${size}px`);
  const p = place(S.pos(), size, window.innerWidth, window.innerHeight);
  V.el.style.right = `${p.right}px`;
  V.el.style.bottom = `${p.bottom}px`;
  V.el.classList.toggle('left', p.left);
  V.el.classList.toggle('low', p.low);
  clearUnder(S.hidden() ? null : p);
}


function wireDrag(el) {
  el.addEventListener('mousedown', (ev) => {
    if (ev.button !== 0 || !ev.target.closest('.npbody')) return;
    const start = {x: ev.clientX, y: ev.clientY, pos: S.pos()};
    V.dragged = false;
    const move = (e) => {
      const dx = e.clientX - start.x;
      const dy = e.clientY - start.y;
      if (!V.dragged && Math.hypot(dx, dy) < 5) return;
      V.dragged = true;
      write(
          'zelto-pet-pos',
          JSON.stringify({r: Math.round(start.pos.r - dx), b: Math.round(start.pos.b - dy)}));
      placeWindowPet();
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
      setTimeout(() => {
        V.dragged = false;
      }, 0);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  });
}

function mood(m) {
  if (!V.el) {
    if (S.where() === 'desktop' && !IN_PET_WINDOW) emit('zelto-pet', {type: 'mood', m});
    return;
  }
  V.el.classList.remove('happy', 'oops');
  V.el.classList.add(m);
  clearTimeout(V.moodTimer);
  V.moodTimer = setTimeout(() => V.el && V.el.classList.remove(m), MOOD_MS);
}

function showBubble(m) {
  if (!window.document) return;
  if (S.where() === 'desktop' && !IN_PET_WINDOW) {
    sendSay(m);
    return;
  }
  const box = V.el && V.el.querySelector('.npbubble');
  if (!box) return;
  V.shown = m;
  const earlier = M.queue.length - 1 - M.queue.indexOf(m);
  const asks = m.ask && askable();
  box.className = `npbubble ${m.tone || 'info'}`;
  window.K.fill(
      box, el('button', {type: 'button', class: 'npx', 'aria-label': 'Close'}, '×'),
      m.host ? el('b', {}, m.host) : null, (m.lines || []).map((l) => el('p', {}, tr(l))),
      m.act ? el('button', {type: 'button', class: 'btn npact'}, tr(m.act[0])) : null,
      asks ? el('form', {class: 'npask'}, el('input', {
                  type: 'text',
                  placeholder: 'Ask about this crawl…',
                  'aria-label': 'Ask Zelto about the crawl on screen',
                  value: m.q || ''
                }),
                el('button', {type: 'submit', class: 'btn'}, 'Ask')) :
             null,
      earlier > 0 ? el('button', {type: 'button', class: 'npearlier'},
                       earlier === 1 ? '1 earlier message' : `${earlier} earlier messages`) :
                                       null);
  box.hidden = false;
  box.querySelector('.npx').addEventListener('click', (ev) => {
    ev.stopPropagation();
    hideBubble();
    if (IN_PET_WINDOW) emit('zelto-pet-host', {type: 'closed'});
  });
  box.addEventListener('click', (ev) => {
    if (ev.target.closest('form,.npx,.npearlier')) return;
    if (m.act) m.act[1]();
  });
  const prev = box.querySelector('.npearlier');
  if (prev) {
    prev.addEventListener('click', (ev) => {
      ev.stopPropagation();
      earlierMessage();
    });
  }
  const form = box.querySelector('form');
  if (form) {
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      const q = form.querySelector('input').value;
      if (IN_PET_WINDOW)
        emit('zelto-pet-host', {type: 'ask', q});
      else
        ask(q);
    });
    if (m.focus) form.querySelector('input').focus();
  }
  bubbleTimer(m, box);
}

function bubbleTimer(m, box) {
  clearTimeout(V.bubbleTimer);
  if (m.keep) return;
  V.bubbleTimer = setTimeout(hideBubble, BUBBLE_MS);
  box.onmouseenter = () => clearTimeout(V.bubbleTimer);
  box.onmouseleave = () => {
    V.bubbleTimer = setTimeout(hideBubble, BUBBLE_LEFT_MS);
  };
  box.onfocusin = () => clearTimeout(V.bubbleTimer);
}

// `quiet`: the pet window closed the bubble itself and needs no "hide".
function hideBubble(quiet) {
  clearTimeout(V.bubbleTimer);
  M.queue = M.queue.filter((q) => q.keep && !q.read);
  M.queue.forEach((q) => {
    q.read = true;
  });
  const box = V.el && V.el.querySelector('.npbubble');
  if (box) box.hidden = true;
  V.shown = null;
  if (quiet !== true && S.where() === 'desktop' && !IN_PET_WINDOW)
    emit('zelto-pet', {type: 'hide'});
}

function earlierMessage() {
  const i = M.queue.indexOf(V.shown);
  if (i < 1) return;
  const [m] = M.queue.splice(i, 1);
  M.queue.unshift(m);
  showBubble(M.queue[M.queue.length - 1]);
}

function status() {
  const newest = M.queue[M.queue.length - 1];
  if (newest && !newest.read) {
    showBubble(newest);
    return newest;
  }
  const app = window.App || {};
  const lives = (app.lives || []).filter((l) => l && !l.ended);
  let m;
  if (lives.length) {
    const l = app.live && lives.includes(app.live) ? app.live : lives[0];
    const total = Math.max(Number(l.found) || 0, Number(l.fetched) || 0);
    m = {
      tone: 'info',
      lines: [
        lives.length > 1 ? `Crawls running: ${lives.length}.` : 'Crawling now.',
        `${nf(l.fetched)} of ${nf(total)} URLs fetched.`
      ],
      act: ['Open In Progress', () => call('progress')]
    };
  } else if (app.run && askable()) {
    m = {
      tone: 'info',
      lines: ['Nothing is running. Ask me about this crawl.'],
      ask: true,
      focus: true
    };
  } else {
    m = {
      tone: 'info',
      lines:
          ['Nothing is running.', 'Open a crawl to ask me about it.'].slice(0, askable() ? 2 : 1),
      act: window.ZeltoWizard ? ['New Crawl…', () => call('wizard')] : null
    };
  }
  M.queue.push(m);
  while (M.queue.length > QUEUE_MAX) M.queue.shift();
  showBubble(m);
  return m;
}

function ask(question) {
  const q = String(question || '').trim();
  if (!q || !askable()) return false;
  const m = {tone: 'info', keep: true, ask: true, lines: ['Asking the AI model.'], q};
  speak(m);
  window.ZeltoAsk(q, (lines, state) => {
    m.lines = lines && lines.length ? lines.slice() : ['Done.'];
    m.tone = state === 'askbad' ? 'bad' : state === 'askwait' ? 'info' : 'ok';
    if (state !== 'askwait') {
      m.q = '';
      if (S.where() === 'desktop') m.act = ['Show in Zelto', () => invoke('pet_show_main')];
    }
    if (V.shown === m) showBubble(m);
  });
  return true;
}

function menuItems(full) {
  const muted = !S.speak();
  const short = [
    {l: 'Hide the Pet', fn: () => toggle()},
    {l: 'Pets Settings…', fn: () => call('openSettings', 'Appearance')},
    {l: muted ? 'Unmute Speech' : 'Mute Speech', fn: () => muteSpeech()},
  ];
  if (!full) return short;
  return [
    {l: 'What Is Zelto Doing?', fn: () => status()},
    askable() && {
      l: 'Ask About This Crawl…',
      fn: () => speak({
        tone: 'info',
        keep: true,
        ask: true,
        focus: true,
        lines: ['Ask in plain words, for example: which titles are too long?']
      })
    },
    S.where() === 'desktop' || IN_PET_WINDOW ?
        {l: 'Show Zelto', fn: () => invoke('pet_show_main')} :
        null,
    {l: 'Open In Progress', fn: () => call('progress')},
    {l: 'Pets Settings…', fn: () => call('openSettings', 'Appearance')},
    {l: 'Put Back in the Corner', fn: () => backToCorner()},
    {l: 'Hide the Pet', fn: () => toggle()},
  ].filter(Boolean);
}

function fullMenu(ev) {
  const K = window.K;
  const name = (PETS.find(([k]) => k === S.pet()) || PETS[0])[1];
  if (K && typeof K.menu === 'function') K.menu(ev.target, name, menuItems(true), ev);
}

function toolbar(key, ev) {
  if (key === 'more') {
    const K = window.K;
    if (K && typeof K.menu === 'function') K.menu(ev.target, 'More', menuItems(false), ev);
  } else if (key === 'open') {
    invoke('pet_show_main');
    setTimeout(() => {
      const m = M.lastAct;
      if (m && m.act) m.act[1]();
    }, 150);
  } else if (key === 'resume') {
    if (window.ZeltoSaved && typeof window.ZeltoSaved.resumeAll === 'function')
      window.ZeltoSaved.resumeAll();
  } else if (key === 'crawl') {
    call('wizard');
  } else if (key === 'progress') {
    call('progress');
  }
}

function muteSpeech() {
  const muted = !S.speak();
  write('zelto-pet-speak', muted ? null : 'off');
  if (window.K)
    window.K.toast(
        muted ? 'The pet speaks up again.' :
                'The pet is muted: Zelto’s banners and notifications go on.');
}

function backToCorner() {
  write('zelto-pet-pos', null);
  write('zelto-pet-dpos', null);
  if (S.where() === 'desktop') {
    invoke('pet_window', {on: false});
    V.windowOpen = false;
  }
  mount();
}

function toggle() {
  write('zelto-pet-hidden', S.hidden() ? null : '1');
  mount();
  if (!S.hidden()) {
    const newest = M.queue[M.queue.length - 1];
    if (newest) setTimeout(() => showBubble(newest), 600);
  }
}

// ---- Mounting and watching -------------------------------------------------

function mount() {
  if (!window.document || IN_PET_WINDOW) return;
  if (!on()) {
    if (V.windowOpen) invoke('pet_window', {on: false});
    V.windowOpen = false;
    if (V.el) V.el.remove();
    V.el = null;
    keepClear(null);
    stopPolling();
    M.queue = [];
    return;
  }
  if (S.where() === 'desktop') {
    mountDesktop();
    return;
  }
  if (V.windowOpen) invoke('pet_window', {on: false});
  V.windowOpen = false;
  loadArt().then(() => {
    buildWindowPet();
    startPolling();
    const newest = M.queue[M.queue.length - 1];
    if (newest && !newest.read && !S.hidden()) showBubble(newest);
  });
}

function startPolling() {
  if (V.pollTimer) return;
  V.pollTimer = setInterval(poll, POLL_MS);
}
function stopPolling() {
  clearInterval(V.pollTimer);
  V.pollTimer = null;
}

function poll() {
  const app = window.App || {};
  const text = pillText(app.lives, app.live);
  if (text !== M.pill) {
    M.pill = text;
    if (S.where() === 'desktop') emit('zelto-pet', {type: 'pill', text});
  }
  const pill = V.el && V.el.querySelector('.nppill');
  if (pill) {
    pill.textContent = text;
    pill.hidden = !text;
  }
  if (!S.speak()) return;
  for (const live of (app.lives || []).filter((l) => l && !l.ended))
    liveWarnings(live).forEach(speak);
  if (Date.now() - M.slotsAt >= SLOTS_MS && typeof window.refreshSlots === 'function') {
    M.slotsAt = Date.now();
    Promise.resolve(window.refreshSlots())
        .then(() => {
          const running = (window.App && window.App.slots && window.App.slots.running) || [];
          scheduledStarts(running).forEach(() => speak({
                                             tone: 'info',
                                             lines: ['A scheduled crawl is starting.'],
                                             act: ['Open In Progress', () => call('progress')]
                                           }));
        })
        .catch(() => {});
  }
}

function onKey(ev) {
  const id = S.key();
  const mods = MOD_OF[id];
  if (!on() || !mods || ev.code !== 'KeyP' || ev.metaKey) return;
  if (ev.ctrlKey !== mods[0] || ev.altKey !== mods[1] || ev.shiftKey !== mods[2]) return;
  const t = ev.target;
  if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
  ev.preventDefault();
  toggle();
}

// ---- Start -------------------------------------------------------------------

window.ZeltoPets = {
  PETS,
  PIXEL,
  KEYS,
  SIZES,
  S,
  keyName,
  px,
  drawnPx,
  desktopOK,
  on,
  event,
  speak,
  ask,
  status,
  mount,
  toggle,
  art,
  loadArt,
  // The settings, the bridge, the messages (M) and the pet on screen (V)
  // its siblings draw with.
  SIZE_DEFAULT,
  SETTING_KEYS,
  read,
  write,
  readJson,
  bridge,
  invoke,
  emit,
  call,
  nf,
  M,
  V,
  still,
  isDark,
  hideBubble,
  backToCorner,
  menuItems,
  startPolling,
  menuDo: (label) => {
    const item = menuItems(true).concat(menuItems(false)).find((i) => i.l === label);
    if (item) item.fn();
  },
  // The rules underneath, for the tests.
  rules: {
    eventMessage,
    liveWarnings,
    pillText,
    scheduledStarts,
    place,
    queue: () => M.queue,
    reset: () => {
      M.queue = [];
      M.warned.clear();
      M.seenSlots = null;
    }
  },
};

// ---- Window mode: the desktop pet's own page ---------------------------------

function applyState(r) {
  const root = window.document.documentElement;
  for (const [k, v] of Object.entries(r.vars || {}))
    if (v) root.style.setProperty(k, v);
  root.setAttribute('data-theme', r.dark ? 'dark' : 'light');
  V.asks = !!r.asks;
  const changed =
      SETTING_KEYS.some((k) => read(k) !== ((r.st || {})[k] === undefined ? null : r.st[k]));
  for (const k of SETTING_KEYS) write(k, (r.st || {})[k] === undefined ? null : r.st[k]);
  write('zelto-pet-where', 'window');
  const lang = window.ZeltoLang;
  if (r.lang && lang && typeof lang.get === 'function' && lang.get() !== r.lang)
    lang.set(r.lang).catch(() => {});
  if (changed || !V.el) {
    const open = V.shown;
    loadArt().then(() => {
      buildWindowPet();
      placeInPetWindow();
      if (open) setTimeout(() => showBubble(open), 50);
    });
  }
  setTimeout(() => setPill(r.pill || ''), 60);
}

function setPill(text) {
  const pill = V.el && V.el.querySelector('.nppill');
  if (!pill) return;
  pill.textContent = text;
  pill.hidden = !text;
  if (!IN_PET_WINDOW) placeWindowPet();
}

function placeInPetWindow() {
  if (!V.el) return;
  const bar = V.el.querySelector('.npbar');
  const size = px();
  const right = 8 + Math.max(0, Math.ceil(((bar ? bar.offsetWidth : 0) - size) / 2));
  V.el.style.right = `${right}px`;
  V.el.style.bottom = '8px';
  fitPetWindow(right);
}

let lastFit = '';
function fitPetWindow(right) {
  window.requestAnimationFrame(() => {
    if (!V.el) return;
    const size = px();
    const part = (sel) => {
      const el = V.el.querySelector(sel);
      return el && !el.hidden ? {w: el.offsetWidth, h: el.offsetHeight} : null;
    };
    const bar = part('.npbar') || {w: 0, h: 0};
    const bubble = part('.npbubble');
    const pill = part('.nppill');
    const w = Math.ceil(
        Math.max(size + 40, bar.w + 24, bubble ? bubble.w + 24 : 0, pill ? pill.w + 24 : 0) +
        2 * (right - 8));
    const h = Math.ceil(
        1.1 * size + bar.h + 6 + (pill ? pill.h + 4 : 0) + (bubble ? bubble.h + 12 : 0) + 20);
    const key = `${w}x${h}`;
    if (key === lastFit) return;
    lastFit = key;
    invoke('pet_fit', {w, h});
  });
}

// In the pet window a message's action is an identity the main window keeps.
function petWindowSay(m) {
  const msg = Object.assign({}, m);
  if (Array.isArray(m.act)) {
    const id = m.act[1];
    msg.act = [m.act[0], () => emit('zelto-pet-host', {type: 'act', id})];
  }
  M.queue.push(msg);
  while (M.queue.length > QUEUE_MAX) M.queue.shift();
  mood(msg.tone === 'warn' || msg.tone === 'bad' ? 'oops' : 'happy');
  showBubble(msg);
  placeInPetWindow();
}

function startPetWindow() {
  const b = bridge();
  if (!b) return;
  b.listen('zelto-pet', (rec) => {
     const r = rec && rec.payload !== undefined ? rec.payload : rec;
     if (!r || typeof r !== 'object') return;
     if (r.type === 'state')
       applyState(r);
     else if (r.type === 'say' && r.m)
       petWindowSay(r.m);
     else if (r.type === 'hide') {
       const box = V.el && V.el.querySelector('.npbubble');
       if (box) box.hidden = true;
       placeInPetWindow();
     } else if (r.type === 'pill')
       setPill(r.text || '');
     else if (r.type === 'mood')
       mood(r.m);
   }).then(() => emit('zelto-pet-host', {type: 'ready'})).catch(() => {});
}

function start() {
  if (IN_PET_WINDOW && window.document) {
    startPetWindow();
    return;
  }
  if (!window.document) return;
  window.document.addEventListener('keydown', onKey);
  window.addEventListener('resize', placeWindowPet);
  if (on()) setTimeout(mount, 400);
  if (typeof window.MutationObserver === 'function') {
    let last = isDark();
    new window
        .MutationObserver(() => {
          if (!on()) return;
          const dark = isDark();
          if (S.where() === 'desktop')
            setTimeout(() => emit('zelto-pet', stateRecord()), 300);
          else if (dark !== last)
            mount();
          last = dark;
        })
        .observe(
            window.document.documentElement,
            {attributes: true, attributeFilter: ['style', 'data-look', 'data-theme']});
  }
}

if (window.document && window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
