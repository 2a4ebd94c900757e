// update.js: tells the user about newer versions and what changed. Asks the
// engine's update check on its own (5 s after start, every 30 minutes, and
// when the window comes back after 10 minutes) and when asked; while a
// newer version exists it shows three notices (a toolbar button, a sidebar
// banner, a first Help menu entry) that lead to its download page in the
// browser. Nothing is downloaded or run by the window. Shows What's New
// from changelog.json from the Help menu, and once after an update.
// Publishes `ZeltoUpdate`.
(function() {
'use strict';

const FIRST_MS = 5000;
const EVERY_MS = 30 * 60 * 1000;
const STALE_MS = 10 * 60 * 1000;
const WHATS_NEW_MS = 3500;
const KEY = 'zelto-updates';
const SEEN = 'zelto-seen-version';
const TIP = 'A newer version of Zelto SEO Platform is available. Click to open the download page.';
const KINDS = {
  new: 'New',
  better: 'Better',
  fixed: 'Fixed'
};
const CSS = `
#upd-side { display: block; width: 100%; margin: 4px 0; padding: 8px 10px; border: 0; border-radius: 12px; text-align: left;
  background: linear-gradient(135deg, #FF79C6, #9D7BFF); color: #1C1645; white-space: normal; }
#upd-side u { text-decoration: underline; }
.upd-help { background: linear-gradient(135deg, color-mix(in srgb, #FF79C6 22%, transparent), color-mix(in srgb, #9D7BFF 22%, transparent)) !important; }
.wn-item { display: flex; gap: 8px; align-items: baseline; margin: 4px 0; }
.wn-badge { min-width: 4.5em; font-size: var(--size-small); font-weight: 600; }
.wn-meta { color: var(--muted); }
.wn-head { cursor: pointer; list-style: none; }
.wn-version[open] > .wn-head > div.wn-meta { display: none; }
`;

const S = {
  last: null,
  at: 0,
  busy: null
};

const K = () => window.K;
const el = (...a) => window.K.el(...a);

function arrow() { return el('span', {'aria-hidden': 'true'}, '↑'); }

function get(key, fallback) {
  const k = K();
  return k ? k.get(key, fallback) : fallback;
}

function engine() { return window.engine || null; }

function on() { return get(KEY, 'on') !== 'off'; }
function set(flag) { K().set(KEY, flag ? 'on' : 'off'); }

function lastLine(e) { return window.K.lastLine(e); }

function crawlRunning() {
  const app = window.App;
  return !!(app && Array.isArray(app.lives) && app.lives.some((l) => l && !l.ended));
}

// Only a web address goes to the browser.
function webUrl(url) { return /^https?:\/\//i.test(String(url || '')) ? String(url) : ''; }

function links() { return (S.last && S.last.links) || {}; }

function openUrl(url) {
  const u = webUrl(url);
  const en = engine();
  if (!u) return false;
  if (en && typeof en.openUrl === 'function')
    Promise.resolve(en.openUrl(u)).catch(() => {});
  else
    window.open(u, '_blank', 'noopener');
  return true;
}

// ---- Checking --------------------------------------------------------------

// What the window says when the engine made no check (`unchecked`: no
// update address is set), in its own words, so each language words it.
const UNCHECKED =
    'No update check was made: this copy of Zelto has no update address (ZELTO_VENDOR_UPDATE is not set), so it cannot tell whether a newer version exists.';

// What a check that found no newer version says: that none is known only
// when the update address was asked.
function checkSaid(answer) {
  if (answer.said) return `Update check failed: ${answer.said}`;
  if (answer.unchecked) return UNCHECKED;
  return `You have the latest version, ${answer.current || ''}`.trim();
}

async function check(asked) {
  const en = engine();
  if (!en || typeof en.updateCheck !== 'function') return null;
  if (S.busy) return S.busy;
  S.busy = (async () => {
    let answer;
    try {
      answer = await en.updateCheck();
      if (!answer || typeof answer !== 'object')
        answer = {available: false, said: 'The update check gave no answer.'};
    } catch (e) {
      answer = {available: false, said: lastLine(e)};
    }
    S.last = answer;
    S.at = Date.now();
    if (asked) {
      if (answer.available)
        newVersionDialog();
      else
        K().toast(checkSaid(answer));
    }
    notices();
    const settings = window.ZeltoSettings;
    if (settings && typeof settings.paint === 'function') settings.paint();
    return answer;
  })();
  try {
    return await S.busy;
  } finally {
    S.busy = null;
  }
}

// ---- Notices ----------------------------------------------------------------

function style() {
  const doc = window.document;
  if (doc.getElementById('upd-css')) return;
  const el = doc.createElement('style');
  el.id = 'upd-css';
  el.textContent = CSS;
  doc.head.appendChild(el);
}

function notices() {
  const doc = window.document;
  const a = S.last;
  const shown = !!(a && a.available);
  ['upd-top', 'upd-side', 'upd-help'].forEach((id) => {
    const el = doc.getElementById(id);
    if (el && !shown) el.remove();
  });
  if (!shown) return;
  style();
  const version = String(a.version || '');
  const tools = doc.querySelector('#toolbar .tools');
  if (tools && !doc.getElementById('upd-top')) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.id = 'upd-top';
    b.title = TIP;
    K().fill(b, arrow(), ' New Version Available');
    b.addEventListener('click', () => {
      if (crawlRunning())
        newVersionDialog();
      else if (!openUrl(S.last && S.last.url))
        download();
    });
    tools.insertBefore(b, tools.firstChild);
  }
  const top = doc.getElementById('upd-top');
  if (top) top.dataset.version = version;
  const brand = doc.querySelector('aside.side .brand');
  if (brand && !doc.getElementById('upd-side')) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.id = 'upd-side';
    b.title = TIP;
    b.addEventListener('click', download);
    brand.insertAdjacentElement('afterend', b);
  }
  const side = doc.getElementById('upd-side');
  if (side) {
    K().fill(
        side, arrow(), ' ', el('b', {}, 'New Version Available'), el('br'), el('span', {}, version),
        ' · ', el('u', {}, 'Download'));
  }
  const menu = doc.getElementById('helpmenu');
  if (menu && !doc.getElementById('upd-help')) {
    const b = doc.createElement('button');
    b.type = 'button';
    b.id = 'upd-help';
    b.className = 'upd-help';
    b.setAttribute('role', 'menuitem');
    b.addEventListener('click', () => {
      menu.hidden = true;
      download();
    });
    menu.insertBefore(b, menu.firstChild);
  }
  const item = doc.getElementById('upd-help');
  if (item) K().fill(item, el('span', {}, 'New Version Available'), ' ', el('small', {}, version));
}

// ---- Download and the New Version dialog ------------------------------------------

function download() {
  if (crawlRunning() && S.last) {
    newVersionDialog();
    return;
  }
  if (openUrl(S.last && S.last.url)) return;
  if (!openUrl(links().downloads))
    K().toast('No download page is set for this copy of Zelto.', 6000);
}

function newVersionDialog() {
  const a = S.last || {};
  const running = crawlRunning();
  const body = [
    el('p', {class: 'wn-meta'}, 'Installed ', el('b', {}, a.current || ''), ' · Latest ',
       el('b', {}, a.version || '')),
    a.notes ? el('p', {}, a.notes) : null,
    running ?
        el('p', {}, el('b', {}, 'A crawl is running.'),
           ' Let it end, then install. Installing now stops it; Resume goes on from where it stopped.') :
        null,
    el('p', {},
       'Download the new version from Zelto\'s download page in your browser and install it over this one: your crawls, settings and connections stay.'),
  ];
  const dlg = K().dialog({
    title: 'New Version Available',
    body,
    actions: [
      el('button', {type: 'button', class: 'btn', 'data-wn': 'log'}, 'What’s New'),
      el('button', {type: 'button', class: 'btn go', 'data-wn': 'dl'}, 'Download'),
    ],
  });
  dlg.el.querySelector('[data-wn="dl"]').addEventListener('click', () => {
    closeDialogs();
    if (!openUrl(a.url)) openUrl(links().downloads);
  });
  dlg.el.querySelector('[data-wn="log"]').addEventListener('click', () => {
    closeDialogs();
    if (!openUrl(links().changelog)) whatsNew();
  });
  return dlg;
}

function closeDialogs() { window.document.querySelectorAll('.kdlg').forEach((d) => d.remove()); }

// ---- What's New ------------------------------------------------------------------

async function changelog() {
  try {
    const res = await window.fetch('shell/changelog.json', {cache: 'no-store'});
    if (!res.ok) return {};
    const log = await res.json();
    return log && typeof log === 'object' ? log : {};
  } catch (e) {
    return {};
  }
}

function released(v) {
  if (!v.released) return String(v.date || '');
  const d = new Date(v.released);
  if (isNaN(d.getTime())) return String(v.date || '');
  return new Intl
      .DateTimeFormat(undefined, {
        year: 'numeric',
        month: 'short',
        day: 'numeric',
        hour: 'numeric',
        minute: '2-digit',
        timeZoneName: 'short',
      })
      .format(d);
}

function versionBlock(v, open) {
  const items = Array.isArray(v.items) ? v.items : [];
  const teaser = v.summary || (items[0] && items[0].text) || '';
  const platforms = Array.isArray(v.platforms) ? v.platforms.join(' and ') : '';
  return el(
      'details', {class: 'wn-version', open: Boolean(open)},
      el('summary', {class: 'wn-head'}, el('b', {}, String(v.version ?? '')), ' ',
         el('span', {class: 'wn-meta'}, `${released(v)}${platforms ? ' · ' + platforms : ''}`),
         el('div', {class: 'wn-meta'}, teaser)),
      v.summary ? el('p', {}, v.summary) : null, items.map((i) => {
        const label = KINDS[i.kind] || '';
        return el(
            'div', {class: 'wn-item'},
            el('span', {class: 'wn-badge', 'aria-hidden': label ? null : 'true'}, label),
            el('span', {}, i.text));
      }));
}

async function whatsNew(version) {
  // Its items' badges and heads are laid out by the same style sheet as the
  // notices, which no check may have drawn yet.
  style();
  const log = await changelog();
  const all = Array.isArray(log.versions) ? log.versions : [];
  const list = version ? all.filter((v) => v && v.version === version) : all;
  if (!list.length) return false;
  const coming = !version && Array.isArray(log.coming_soon) && log.coming_soon.length ?
      [
        el('h3', {}, 'Coming Soon'),
        log.coming_soon.map(
            (c) =>
                el('p', {}, el('span', {class: 'ksoon'}, 'Soon'), ' ', el('b', {}, c.title),
                   ` ${c.text}`)),
      ] :
      null;
  const dlg = K().dialog({
    title: 'What’s New',
    wide: true,
    body: [coming, list.map((v, i) => versionBlock(v, i === 0))],
    actions: [
      version ? el('button', {type: 'button', class: 'btn', 'data-wn': 'all'}, 'All Versions') :
                null,
      el('button', {type: 'button', class: 'btn go', 'data-kclose': true}, 'Close'),
    ],
  });
  const all2 = dlg.el.querySelector('[data-wn="all"]');
  if (all2) {
    all2.addEventListener('click', () => {
      dlg.close();
      whatsNew();
    });
  }
  return true;
}

async function afterUpdate() {
  const engine = window.engine;
  let current = '';
  try {
    current = engine ? await engine.version() : '';
  } catch (e) {
    current = '';
  }
  if (!current) return;
  const seen = get(SEEN, null);
  K().set(SEEN, current);
  if (seen !== current && (seen !== null || window.__zeltoUsedBefore)) await whatsNew(current);
}

// ---- Start --------------------------------------------------------------------------

function start() {
  setTimeout(() => {
    if (on()) check(false);
  }, FIRST_MS);
  setInterval(() => {
    if (on()) check(false);
  }, EVERY_MS);
  const back = () => {
    if (on() && !window.document.hidden && Date.now() - S.at > STALE_MS && S.at) check(false);
  };
  window.addEventListener('focus', back);
  window.document.addEventListener('visibilitychange', back);
  setTimeout(afterUpdate, WHATS_NEW_MS);
}

window.ZeltoUpdate = {
  check,
  on,
  set,
  last: () => S.last,
  UNCHECKED,
  whatsNew,
  download,
  links,
  // For the tests: pretend the latest check ended this many ms ago.
  age: (ms) => {
    S.at = Date.now() - ms;
  },
  focusBack: () => window.dispatchEvent(new Event('focus')),
};

if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
