// rendering.js: the JavaScript Rendering switch of New Crawl's start row and
// the re-crawl with rendering. Publishes `ZeltoRendering`: `current()` (the
// stored mode: "off", "all" or "g<N>"), `chrome()` (Chrome installed: true,
// false, or null while unknown), `set(mode)`, `toggle()`, `line()` and
// `recrawl()`.
//
// The mode is kept under "zelto-render"; the last mode that was not off
// under "zelto-render-on", so turning the switch on again brings it back.
(function() {
'use strict';

const K = window.K;

const MODE_KEY = 'zelto-render';
const LAST_KEY = 'zelto-render-on';
const DEFAULT_ON = 'g5';
const GROUP_MODE = /^g([1-9][0-9]*)$/;

let chromeKnown = null;  // true, false, or null while unknown

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }

// A stored mode as the crawl takes it: an older "100" and anything unknown
// read as 5 pages per group.
function readMode(text) {
  const v = String(text === undefined || text === null ? '' : text);
  if (v === 'off' || v === 'all' || GROUP_MODE.test(v)) return v;
  return DEFAULT_ON;
}

function current() { return readMode(K.get(MODE_KEY, DEFAULT_ON)); }

function lastOn() {
  const v = K.get(LAST_KEY, '');
  return v && v !== 'off' ? readMode(v) : '';
}

function set(mode) {
  const m = readMode(mode);
  K.set(MODE_KEY, m);
  if (m !== 'off') K.set(LAST_KEY, m);
  draw();
}

function toggle() { set(current() === 'off' ? lastOn() || DEFAULT_ON : 'off'); }

// The line under the switch, as [bold part, plain part].
function line() {
  const mode = current();
  if (chromeKnown === false)
    return ['Chrome is not installed.', ' Install it to enable JavaScript rendering.'];
  if (mode === 'all') return ['', 'All HTML pages are also rendered in Chrome.'];
  const g = GROUP_MODE.exec(mode);
  if (g) return ['', `${g[1]} HTML pages per page group are also rendered in Chrome.`];
  return ['', 'Raw HTML only. Enable it to check what JavaScript adds.'];
}

function draw() {
  const sw = byId('r-switch');
  if (!sw) return;
  const on = current() !== 'off';
  sw.setAttribute('aria-checked', on ? 'true' : 'false');
  sw.disabled = chromeKnown === false && !on;
  K.fill(byId('r-state'), on ? 'On' : 'Off');
  const [bold, plain] = line();
  K.fill(byId('r-line'), bold ? K.el('b', {}, bold) : null, plain);
}

// Adds the switch to New Crawl's start row.
function addSwitch() {
  const row = byId('startrow');
  if (!row || byId('r-switch')) return;
  const sw = K.el('button', {
    type: 'button',
    id: 'r-switch',
    class: 'tg',
    role: 'switch',
    'aria-checked': 'false',
    'aria-labelledby': 'r-label',
    'aria-describedby': 'r-line'
  });
  K.append(row, [
    K.el(
        'span', {class: 'arender'}, K.el('span', {id: 'r-label'}, 'JavaScript Rendering'), ' ', sw,
        ' ', K.el('span', {id: 'r-state'})),
    K.el('p', {id: 'r-line', class: 'knone'})
  ]);
  sw.addEventListener('click', toggle);
  draw();
}

function askChrome() {
  if (!window.engine || typeof window.engine.chrome !== 'function') return;
  Promise.resolve()
      .then(() => window.engine.chrome())
      .then(
          (answer) => {
            const installed =
                answer && (answer.installed !== undefined ? answer.installed : answer.chrome);
            chromeKnown = installed === undefined ? null : !!installed;
          },
          () => {
            chromeKnown = null;  // a failed question leaves Chrome unknown
          })
      .then(draw);
}

// The opened ended crawl again, from its start, with rendering on.
function recrawl() {
  const app = window.App || {};
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
  const running = app.busy || (app.lives || []).length > 0;
  if (!app.run || running || chromeKnown === false || K.liveCrawl(meta)) return false;
  const site = meta.start || (app.data && app.data.site) || meta.host;
  // The start row sheet starts the crawl at once; the wizard would ask again.
  if (!site || typeof window.openSheet !== 'function') return false;
  set(lastOn() || 'all');
  window.openSheet(site);
  const all = doc().querySelector('#scope-kind [data-k="all"]');
  if (all) all.click();
  const go = byId('b-start');
  if (go) go.click();
  return true;
}

function start() {
  addSwitch();
  askChrome();
  // Another window's change of the mode redraws the switch.
  window.addEventListener('storage', (ev) => {
    if (!ev.key || ev.key === MODE_KEY) draw();
  });
}

window.ZeltoRendering = {
  current,
  chrome: () => chromeKnown,
  set,
  toggle,
  line,
  draw,
  recrawl,
  readMode,
};

const d = doc();
if (d && d.addEventListener && d.querySelector) {
  if (d.readyState === 'loading')
    d.addEventListener('DOMContentLoaded', start);
  else
    start();
}
})();
