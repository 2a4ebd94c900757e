// switches.js: a check turned off, or held at Must Fix or Review, for one
// property. The choices live in the crawl settings store under the
// property's `checks` ({off: [ids], level: {id: level}}); every later crawl
// of the property and every recheck use them. Publishes `ZeltoSwitches`: the
// button of a check's view, its menu, and the reads and writes of the store.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const LEVELS = ['Must Fix', 'Review'];
// [state key, menu text]
const CHOICES = [
  ['run', 'Run this check'],
  ['Must Fix', 'Run as Must Fix'],
  ['Review', 'Run as Review'],
  ['off', 'Turn off'],
];
const TOAST_MS = 6000;
const EDGE = 8;
const GAP = 4;

let cache = null;
let loading = null;

function doc() { return window.document || null; }
function meta() { return typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {}; }

// The property key: the open crawl's site as people write it (its address,
// "127.0.0.1:41956", without a leading "www."), never its folder form.
function property() { return K.siteAddress(meta().host); }

function stored(settings, key) {
  const props = (settings && settings.properties) || {};
  const own = window.K.siteEntry(props, key);
  const checks = (own && own.checks) || {};
  return {
    off: Array.isArray(checks.off) ? checks.off.slice() : [],
    level: checks.level && typeof checks.level === 'object' ? Object.assign({}, checks.level) : {},
  };
}

function state(id) {
  const s = stored(cache, property());
  return {off: s.off.includes(id), level: s.level[id] || ''};
}

// The switches after choosing `choice` for `id`: a check turned off keeps
// no level; with nothing left the property's switches are null.
function chosen(current, id, choice) {
  const off = current.off.filter((x) => x !== id);
  const level = Object.assign({}, current.level);
  delete level[id];
  if (choice === 'off') off.push(id);
  if (LEVELS.includes(choice)) level[id] = choice;
  return off.length || Object.keys(level).length ? {off, level} : null;
}

function reload() {
  loading = window.engine.store('crawlsettings', 'get').then((answer) => {
    cache = answer || {};
    return cache;
  });
  return loading;
}

function idle() { return !App.busy && !(App.lives || []).length; }

function firstSentence(id, choice, key) {
  if (choice === 'off') return `${id} is off for ${key}.`;
  if (choice === 'run') return `${id} runs with its own level for ${key}.`;
  return `${id} runs as ${choice} for ${key}.`;
}

async function choose(id, choice) {
  const key = property();
  const set = {checks: chosen(stored(cache, key), id, choice)};
  let answer;
  try {
    answer = await window.engine.store('crawlsettings', 'put', '', {property: key, set});
  } catch (e) {
    K.toast(K.lastLine(e), TOAST_MS);
    return;
  }
  cache = answer || cache;
  K.toast(
      `${firstSentence(id, choice, key)} Every crawl of ${key} uses it.${
          idle() ? ' Recheck applies it to this crawl.' : ''}`,
      TOAST_MS);
  if (typeof window.drawAll === 'function') window.drawAll();
}

function buttonLabel(s) {
  if (s.off) return 'Off for This Property…';
  if (s.level) return `${s.level} for This Property…`;
  return 'Turn Off or Change Level…';
}

// The switch button for a check run, or null without a property or on an
// imported crawl.
function button(check) {
  const key = property();
  if (!key || meta().kind === 'import' || !check || !check.check_id) return null;
  if (!cache && !loading) reload().then(() => window.drawAll && window.drawAll(), () => {});
  const s = state(check.check_id);
  return K.el(
      'button', {
        type: 'button',
        class: 'btn swbtn',
        id: 't-switch',
        'data-id': check.check_id,
        'aria-haspopup': 'menu',
        title: `Turn this check off, or change its level, for ${key}`
      },
      buttonLabel(s));
}

function menuElement() {
  let menu = doc().getElementById('swmenu');
  if (!menu) {
    menu = K.el('div', {id: 'swmenu', class: 'rcmenu gmenu', role: 'menu', hidden: true});
    doc().body.appendChild(menu);
    doc().addEventListener('mousedown', (ev) => {
      if (!menu.hidden && !menu.contains(ev.target)) menu.hidden = true;
    });
  }
  return menu;
}

function currentChoice(s) { return s.off ? 'off' : s.level || 'run'; }

function item(text, role, checked, act) {
  return K.el(
      'button', {
        type: 'button',
        role,
        'aria-checked': role === 'menuitemradio' ? String(checked) : undefined,
        on: {click: act}
      },
      `${checked ? '✓ ' : ''}${text}`);
}

function place(menu, anchor) {
  const zoom = Number(doc().body.style.zoom) || 1;
  const r = anchor.getBoundingClientRect();
  const w = menu.offsetWidth;
  const h = menu.offsetHeight;
  const left = Math.max(EDGE, Math.min(r.left / zoom, window.K.viewWidth() / zoom - w - EDGE));
  const top = Math.min(r.bottom / zoom + GAP, window.innerHeight / zoom - h - EDGE);
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
}

function openMenu(id, anchor) {
  const menu = menuElement();
  const key = property();
  const now = currentChoice(state(id));
  const close = () => (menu.hidden = true);
  const items = CHOICES.map(([choice, text]) => item(text, 'menuitemradio', choice === now, () => {
                              close();
                              choose(id, choice);
                            }));
  if (idle()) {
    items.push(item('Recheck this crawl', 'menuitem', false, () => {
      close();
      window.run(
          'recheck', 'Running the checks again on this crawl',
          (onLine) => window.engine.recheck(App.run, onLine));
    }));
  }
  K.fill(menu, K.el('div', {class: 'gmhead'}, `For ${key}`), items);
  menu.style.position = 'fixed';
  menu.hidden = false;
  place(menu, anchor);
}

function wire(check) {
  const btn = doc() && doc().getElementById('t-switch');
  if (!btn || !check) return;
  btn.addEventListener('click', (ev) => {
    ev.stopPropagation();
    openMenu(check.check_id, btn);
  });
}

window.ZeltoSwitches = {
  button,
  wire,
  state,
  reload,
  chosen
};
})();
