// pets-desktop.js: the pet in its own desktop window: the state record
// the main page sends it (its look's colours, the pet, its settings and
// the actions of its messages), a message said there, and the window
// opened, fitted and closed; whether the pet can take a question; and the
// shell's word for where the pet window stands, which the page keeps clear.
// Adds `stateRecord`, `sendSay`, `mountDesktop` and `askable` to
// `ZeltoPets`, with the settings, bridge and pet `ZeltoPets` publishes.
(function() {
'use strict';

const base = window.ZeltoPets;
if (!base) return;
const {
  SETTING_KEYS,
  read,
  write,
  readJson,
  S,
  bridge,
  on,
  invoke,
  emit,
  M,
  V,
  isDark,
  hideBubble,
  status,
  ask,
  menuItems,
  startPolling
} = base;
// Held by pets-clear.js, reached when called.
const keepClear = window.K.later('ZeltoPets', 'keepClear');

const ACTIONS_MAX = 40;
const STATE_VARS = [
  '--accent',
  '--solid',
  '--panel',
  '--raised',
  '--bg',
  '--fg',
  '--muted',
  '--line',
  '--hover',
  '--ok',
  '--warn',
  '--bad',
  '--font',
  '--shadow',
  '--radius',
  '--accent-fg',
];
// ---- The desktop pet window -------------------------------------------------

function stateRecord() {
  const st = Object.fromEntries(SETTING_KEYS.map((k) => [k, read(k)]));
  const cs = window.getComputedStyle(window.document.documentElement);
  const vars = Object.fromEntries(STATE_VARS.map((v) => [v, cs.getPropertyValue(v).trim()]));
  const saved = window.ZeltoSaved && typeof window.ZeltoSaved.crawls === 'function' ?
      (window.ZeltoSaved.crawls() || []).length :
      0;
  const lang = window.ZeltoLang && typeof window.ZeltoLang.get === 'function' ?
      window.ZeltoLang.get() :
      'en';
  return {type: 'state', st, vars, saved, dark: isDark(), lang, pill: M.pill, asks: askable()};
}

// Whether a question put to the pet gets an answer: the main page's question
// box (ZeltoAsk) exists; in the pet window, what the main page's last state
// record said. Without it the pet shows no Ask form.
function askable() {
  return window.__ZELTO_PET_WINDOW ? !!V.asks : typeof window.ZeltoAsk === 'function';
}

function sendSay(m) {
  const id = `a${++M.nextAct}`;
  if (m.act) {
    M.actions.set(id, m.act[1]);
    while (M.actions.size > ACTIONS_MAX) M.actions.delete(M.actions.keys().next().value);
  }
  const copy =
      Object.assign({}, m, {act: m.act ? [m.act[0], id] : null, ask: !!m.ask && askable()});
  emit('zelto-pet', {type: 'say', m: copy, more: M.queue.length - 1});
}

function onHostEvent(rec) {
  const r = rec && rec.payload !== undefined ? rec.payload : rec;
  if (!r || typeof r !== 'object') return;
  switch (r.type) {
    case 'ready': {
      emit('zelto-pet', stateRecord());
      const newest = M.queue[M.queue.length - 1];
      if (newest && !newest.read) sendSay(newest);
      break;
    }
    case 'status':
      status();
      break;
    case 'ask':
      ask(r.q);
      break;
    case 'act': {
      const fn = M.actions.get(r.id);
      invoke('pet_show_main');
      if (fn) setTimeout(fn, 150);
      break;
    }
    case 'closed':
      hideBubble(true);
      break;
    case 'menu': {
      const item = menuItems(true).concat(menuItems(false)).find((i) => i.l === r.k);
      if (item) item.fn();
      break;
    }
    case 'moved':
      if (Number.isFinite(Number(r.x)) && Number.isFinite(Number(r.y)))
        write('zelto-pet-dpos', JSON.stringify({x: Math.round(r.x), y: Math.round(r.y)}));
      break;
    default:
      break;
  }
}

// Hears the shell say where the pet window stands (its box in the page's
// pixels, null without a pet window), once a page. The pet window stands
// above the page's dialogs too: they end before it as well.
function listenToBox(b) {
  if (V.boxListening) return;
  V.boxListening = true;
  b.listen('zelto-pet-box', (rec) => {
     V.petBox = rec && rec.payload !== undefined ? rec.payload : rec;
     if (S.where() === 'desktop') keepClear(V.petBox, true);
   }).catch(() => {
    V.boxListening = false;
  });
  window.addEventListener('resize', () => {
    if (S.where() === 'desktop') keepClear(V.petBox, true);
  });
}

function mountDesktop() {
  if (V.el) {
    V.el.remove();
    V.el = null;
  }
  keepClear(V.petBox, true);
  const b = bridge();
  if (!V.hostListening && b) {
    V.hostListening = true;
    b.listen('zelto-pet-host', onHostEvent).catch(() => {
      V.hostListening = false;
    });
  }
  if (b) listenToBox(b);
  if (S.hidden()) {
    if (V.windowOpen) invoke('pet_window', {on: false});
    V.windowOpen = false;
    return;
  }
  if (!V.windowOpen) {
    const d = readJson('zelto-pet-dpos');
    const args = {
      on: true,
      x: d && Number.isFinite(Number(d.x)) ? Math.round(d.x) : null,
      y: d && Number.isFinite(Number(d.y)) ? Math.round(d.y) : null
    };
    V.windowOpen = true;
    invoke('pet_window', args).then((ok) => {
      if (ok === null) V.windowOpen = false;
    });
  }
  emit('zelto-pet', stateRecord());
  startPolling();
}

Object.assign(base, {stateRecord, sendSay, mountDesktop, askable});
})();
