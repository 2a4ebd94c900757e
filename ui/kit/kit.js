// kit.js: the shared toolbox of the page's scripts, published as `K`.
//
// Builders return markup as text; the caller inserts it and then calls the
// matching wiring function (K.wire, K.wireTable, K.wireUrls, K.wireFilter)
// on the container. Every text placed in markup goes through K.esc: crawl
// data (titles, URLs, headers) is outside input and must never become markup.
//
// The kit is the first script of the page, so every later script may use it
// while loading. Other scripts are reached through `window` when called and
// tolerated when missing.
(function() {
'use strict';

const K = {};

// ---- Constants ---------------------------------------------------------

K.PER = [10, 25, 50, 100];
K.TOOLS = [
  'structure',
  'rendering',
  'map',
  'search',
  'robots',
  'external',
  'linkops',
  'backlinks',
  'prompts',
  'log',
];
K.REVIEW =
    'Suggestions to review before applying: Zelto sees the pages, not the business behind them.';

const BAD_TOAST = /fail|could not|couldn't|error|not saved|refused/i;
const CHECK_ID = /^[A-Z][A-Z0-9]-\d{3}$/;
const VENDOR_SITE = 'https://zelto.app';

// ---- Storage -----------------------------------------------------------

function storage() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}

// Hue (degrees), saturation and lightness (0 to 1) of a "#rrggbb" colour,
// or null for anything else.
K.hsl = function(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex || ''));
  if (!m) return null;
  const n = parseInt(m[1], 16);
  const [r, g, b] = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((x) => x / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (!d) return {h: 0, s: 0, l};
  const s = d / (1 - Math.abs(2 * l - 1));
  let h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return {h, s, l};
};

// Reds, oranges, yellows and greens mark the states (Must Fix, Review,
// Done) and are never a property's or a portfolio's colour.
K.stateLikeColor = function(hex) {
  const c = K.hsl(hex);
  if (!c || c.s <= 0.3 || c.l <= 0.15 || c.l >= 0.9) return false;
  return c.h < 70 || c.h >= 340 || (c.h >= 75 && c.h < 165);
};

// A site as the window keys it: trimmed, lower case, without "www.".
K.siteKey = function(host) {
  return String(host || '').trim().toLowerCase().replace(/^www\./, '');
};

// Calls a page-wide function by name when one is defined (scripts that load
// later, or not at all in a stand-in window, provide them).
K.callGlobal = function(name, ...args) {
  const fn = window[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
};

K.get = function(key, fallback) {
  try {
    const v = storage().getItem(key);
    return v === null ? fallback : v;
  } catch (e) {
    return fallback;
  }
};

K.getJson = function(key, fallback) {
  try {
    const v = JSON.parse(storage().getItem(key));
    return v === null || v === undefined ? fallback : v;
  } catch (e) {
    return fallback;
  }
};

K.set = function(key, value) {
  try {
    if (value === null || value === undefined)
      storage().removeItem(key);
    else
      storage().setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
  } catch (e) {
    // A full or refused storage keeps the defaults.
  }
};

(function markUsedBefore() {
  let used = false;
  try {
    const s = storage();
    for (let i = 0; s && i < s.length; i++) {
      if (String(s.key(i)).startsWith('zelto-')) used = true;
    }
  } catch (e) {
    used = false;
  }
  window.__zeltoUsedBefore = used;
})();

// ---- Escaping ----------------------------------------------------------

const ESC = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  '\'': '&#39;',
  '`': '&#96;'
};

K.esc = function(text) {
  if (text === undefined || text === null) return '';
  return String(text).replace(/[&<>"'`]/g, (c) => ESC[c]);
};
const esc = K.esc;

function attrs(map) {
  return Object.entries(map || {})
      .filter(([, v]) => v !== undefined && v !== null && v !== false)
      .map(([k, v]) => (v === true ? ` ${k}` : ` ${k}="${esc(v)}"`))
      .join('');
}

// ---- Small builders ----------------------------------------------------

K.chevron = function(dir) {
  const d = {
    right: 'M3.5 1.5 7 5l-3.5 3.5',
    left: 'M6.5 1.5 3 5l3.5 3.5',
    down: 'M1.5 3.5 5 7l3.5-3.5',
    up: 'M1.5 6.5 5 3l3.5 3.5',
  };
  return (
      '<svg class="kchev" width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">' +
      `<path d="${d[dir] || d.right}" fill="none" stroke="currentColor" stroke-width="1.6"` +
      ' stroke-linecap="round" stroke-linejoin="round"/></svg>');
};

K.tag = (text, tone) => `<span class="ktag${tone ? ' ' + esc(tone) : ''}">${esc(text)}</span>`;

K.codeClass = function(status) {
  const s = String(status === undefined || status === null ? '' : status).trim();
  if (s === '429') return 'kc429';
  if (s.length === 3 && /^[1-5]/.test(s) && /^[1-5](\d\d|xx)$/i.test(s)) return 'kc' + s[0];
  return 'kcx';
};

K.code = function(status) {
  const s = status === undefined || status === null ? '' : String(status).trim();
  if (!s) return '<span class="kcode kcx">–</span>';
  return `<span class="kcode ${K.codeClass(s)}">${esc(s)}</span>`;
};

K.info = function(key, asSpan) {
  const tips = window.ZeltoInfo;
  const tip = tips && key && (tips[key] || (tips.get && tips.get(key)));
  if (!tip) return '';
  const title = Array.isArray(tip) ? tip[0] || '' :
      typeof tip === 'string'     ? tip :
                                    tip.title || tip.t || '';
  const label = `About${title ? ' ' + title : ''}`;
  if (asSpan)
    return `<span class="kinfo" role="button" tabindex="0" data-info="${esc(key)}" aria-label="${
        esc(label)}">i</span>`;
  return `<button type="button" class="kinfo" data-info="${esc(key)}" aria-label="${
      esc(label)}">i</button>`;
};

K.watchSlot = (title) => `<span class="kwatch" data-watch-for="${esc(title)}"></span>`;

function stateBlock(cls, title, text, action, role) {
  return (
      `<div class="kstate${cls}"${role ? ` role="${role}"` : ''}>` +
      (title ? `<h3>${esc(title)}</h3>` : '') + (text ? `<p>${esc(text)}</p>` : '') +
      (action || '') + '</div>');
}
K.empty = (title, text, action) => stateBlock('', title, text, action);
K.error = (title, text, action) => stateBlock(' kerr', title, text, action, 'alert');

const busySince = new Map();
let busyTimer = null;

function elapsedText(ms) {
  const s = Math.floor(ms / 1000);
  if (s < 3) return '';
  if (s < 60) return `Elapsed ${s} s`;
  return `Elapsed ${Math.floor(s / 60)} min ${s % 60} s`;
}
K.elapsedText = elapsedText;

function tickBusy() {
  const doc = window.document;
  if (!doc) return;
  const els = doc.querySelectorAll('.kbusy [data-kel]');
  if (!els.length) {
    clearInterval(busyTimer);
    busyTimer = null;
    return;
  }
  els.forEach((el) => {
    const since = busySince.get(el.getAttribute('data-kel'));
    if (since) el.textContent = elapsedText(Date.now() - since);
  });
}

K.busy = function(text) {
  const t = text || 'Working…';
  if (!busySince.has(t)) busySince.set(t, Date.now());
  if (!busyTimer && typeof setInterval === 'function') busyTimer = setInterval(tickBusy, 1000);
  return (
      `<div class="kstate kbusy" role="status"><span class="kspin" aria-hidden="true"></span>` +
      `<p>${esc(t)}</p><p class="kel" data-kel="${esc(t)}">${
          esc(elapsedText(Date.now() - busySince.get(t)))}</p></div>`);
};

K.banner = function(tone, title, text, actions, line) {
  return (
      `<div class="kbanner${tone ? ' ' + esc(tone) : ''}${line ? ' line' : ''}" role="status">` +
      `<div class="kbanner-t"><b>${esc(title)}</b>${
          text ? ` <span>${esc(text)}</span>` : ''}</div>` +
      (actions ? `<div class="kbanner-a">${actions}</div>` : '') + '</div>');
};

K.none = (text) => `<span class="knone">${esc(text)}</span>`;
K.dash = (text) => `<span class="kdash" title="${esc(text || 'Not known')}">–</span>`;

K.field = function(label, markup, help, forId) {
  return (
      `<div class="kf kfield"><label${forId ? ` for="${esc(forId)}"` : ''}>${esc(label)}</label>` +
      markup + (help ? `<p class="khelp">${esc(help)}</p>` : '') + '</div>');
};

K.bar = (count, markup) =>
    `<div class="ktbar"><span class="ktcount">${esc(count)}</span>${markup || ''}</div>`;
K.grow = () => '<span class="kgrow"></span>';

K.filter = function(id, value, placeholder) {
  const p = placeholder || 'Filter';
  return (
      `<input type="search" class="tq ktq" id="${esc(id)}" value="${esc(value)}"` +
      ` placeholder="${esc(p)}" aria-label="${esc(p)}" spellcheck="false">`);
};

K.back = (label, id) => `<button type="button" class="btn kback"${id ? ` id="${esc(id)}"` : ''}>${
    K.chevron('left')} ${esc(label || 'Back')}</button>`;

K.run = function(label, busy, disabled, why, again) {
  const text = busy ? 'Running…' : again ? 'Run Again' : label;
  return (
      `<button type="button" class="btn go" data-krun${busy || disabled ? ' disabled' : ''}` +
      `${why ? ` title="${esc(why)}"` : ''}>${esc(text)}</button>`);
};

K.seg = function(options, currentKey, attrName) {
  const name = attrName || 'data-k';
  return (
      '<div class="seg ssmode" role="group">' +
      options
          .map(
              ([key, label]) => `<button type="button" ${esc(name)}="${esc(key)}"${
                  key === currentKey ? ' class="on" aria-pressed="true"' :
                                       ' aria-pressed="false"'}>${esc(label)}</button>`)
          .join('') +
      '</div>');
};

K.chip = (label, number, on, attributes, cls) =>
    `<button type="button" class="mgc${on ? ' on' : ''}${cls ? ' ' + esc(cls) : ''}"${
        attrs(attributes)}>${esc(label)} <b>${esc(K.n(number))}</b></button>`;

K.btn = (label, attributes, primary) => `<button type="button" class="btn${primary ? ' go' : ''}"${
    attrs(attributes)}>${esc(label)}</button>`;

K.sheetHead = function(back, title, purpose, closeId) {
  return (
      '<div class="ksheethead">' +
      (back ? `<button type="button" class="btn kback" data-back>${K.chevron('left')} ${
                  esc(back)}</button>` :
              '') +
      `<div class="ksheett"><h2>${esc(title)}</h2>${
          purpose ? `<p>${esc(purpose)}</p>` : ''}</div>` +
      `<button type="button" class="btn"${
          closeId ? ` id="${esc(closeId)}"` : ' data-x'}>Close</button>` +
      '</div>');
};

K.moreBtn = (key, name) => `<button type="button" class="kmore" data-kmenu="${
    esc(key)}" aria-haspopup="menu" title="More for ${esc(name)}" aria-label="More for ${
    esc(name)}">⋯</button>`;

K.path = (parts) => `<a href="#" class="klink kpath" data-path="${esc(parts.join('|'))}">${
    esc(parts.join(' › '))}</a>`;

K.foldBtn = function(cardId) {
  const folded = K.get('zelto-card-' + cardId, '1') === '0';
  return `<button type="button" class="kfold" data-fold-card="${esc(cardId)}" aria-expanded="${
  !folded}">${K.chevron(folded ? 'right' : 'down')}</button>`;
};

K.soon = () => '<span class="ksoon">Soon</span>';
K.soonLine = (title, text, info) =>
    `<p class="ksoonline">${K.soon()} <b>${esc(title)}</b> ${K.info(info)} ${esc(text)}</p>`;

K.reviewLine = () => `<p class="kreview"><i>${esc(K.REVIEW)}</i></p>`;

// ---- Heads, tools, cards, strips --------------------------------------

function iconFor(title, icon) {
  if (icon === false) return '';
  const icons = window.ZeltoIcons;
  if (!icons || typeof icons.forTitle !== 'function') return '';
  return icons.forTitle(icon || title) || '';
}

K.head = function(title, purpose, actions, before, icon, after) {
  return (
      '<div class="khead"><div class="khead-t">' +
      `<h1>${before !== undefined && before !== null ? before : iconFor(title, icon)}${esc(title)}${
          after || ''}${K.watchSlot(title)}</h1>` +
      (purpose ? `<p>${esc(purpose)}</p>` : '') + '</div>' +
      (actions ? `<div class="khead-a">${actions}</div>` : '') + '</div>');
};

// The crawl status of the open crawl on one line, with its small actions;
// empty without crawl data, while a crawl is live, or without the views.
K.crawlLine = function() {
  const App = window.App;
  const status = window.crawlStatus;
  if (!App || !App.data || App.live || typeof status !== 'function') return '';
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const st = status(App.data, meta);
  if (!st) return '';
  const acts = typeof window.crawlActions === 'function' ? window.crawlActions(st, true) : '';
  return `<div class="kcrawlline">${K.banner(st.tone, st.title, st.line, acts, true)}</div>`;
};

K.tool = function(title, purpose, cls, pane, res, top, actions) {
  return (
      `<div class="ktool${cls ? ' ' + esc(cls) : ''}">` + K.head(title, purpose, actions) +
      K.crawlLine() + (top || '') +
      `<div class="ktool-b"><div class="kpane">${pane || ''}</div><div class="kres">${
          res || ''}</div></div>` +
      '</div>');
};

K.card = function(id, title, logo, icon, info, link, why, body, actions) {
  const folded = id && K.get('zelto-card-' + id, '1') === '0';
  const favicon = logo && window.ZeltoSites && typeof window.ZeltoSites.favicon === 'function' ?
      window.ZeltoSites.favicon(logo) :
      '';
  return (
      `<section class="cbox pcard${folded ? ' folded' : ''}"${
          id ? ` data-card="${esc(id)}"` : ''}>` +
      '<div class="pcard-h">' +
      `<h3>${favicon || iconFor(title, icon)}${esc(title)}</h3>` + K.info(info) +
      K.watchSlot(title) +
      (link ? `<button type="button" class="klink" data-go="${esc(link.go)}">${
                  esc(link.label)} ›</button>` :
              '') +
      (id ? K.foldBtn(id) : '') + '</div>' + (why ? `<p class="knone">${esc(why)}</p>` : '') +
      `<div class="pcard-b">${body || ''}</div>` +
      (actions ? `<div class="pcard-a">${actions}</div>` : '') + '</section>');
};

// A figure that opens something is a button; its info mark, itself a
// control, then sits beside the button in a wrapper, never inside it.
K.strip = function(items) {
  return (
      '<div class="kstrip">' +
      items
          .map((it) => {
            const tag = it.go ? 'button' : 'div';
            const big =
                it.html !== undefined ? it.html : esc(typeof it.v === 'number' ? K.n(it.v) : it.v);
            const mark = it.info ? K.info(it.info, true) : '';
            const inside = it.go ? '' : mark;
            const tile =
                `<${tag} class="k${it.go ? ' kgo' : ''}${it.tone ? ' ' + esc(it.tone) : ''}"` +
                `${it.go ? ` type="button" data-go="${esc(it.go)}"` : ''}${
                    it.title ? ` title="${esc(it.title)}"` : ''}>` +
                `<b>${big}</b><span>${esc(it.l)}${inside}</span>` +
                (it.sub ? `<span class="ksub">${esc(it.sub)}</span>` : '') + `</${tag}>`;
            return it.go && mark ? `<div class="kgo-w">${tile}${mark}</div>` : tile;
          })
          .join('') +
      '</div>');
};

// ---- Numbers and counts -------------------------------------------------

const EN = new Intl.NumberFormat('en-US');

K.n = function(v) {
  const x = Number(v);
  return EN.format(v === undefined || v === null || v === '' || !isFinite(x) ? 0 : x);
};

K.count = function(number, singular, plural) {
  const x = Number(number) || 0;
  return `${K.n(x)} ${x === 1 ? singular : plural || singular + 's'}`;
};

K.ago = function(seconds, now) {
  const t = now === undefined ? Date.now() / 1000 : now;
  const d = Math.max(0, t - Number(seconds));
  if (d < 60) return 'just now';
  if (d < 3600) return `${Math.floor(d / 60)} min ago`;
  if (d < 48 * 3600) {
    const h = Math.floor(d / 3600);
    const m = Math.floor((d % 3600) / 60);
    return `${h} h ${String(m).padStart(2, '0')} min ago`;
  }
  return `${Math.floor(d / 86400)} days ago`;
};

// ---- Dates and times ---------------------------------------------------

K.DATEFMTS = [
  ['auto', 'Automatic, as the Language Writes Dates'],
  ['dmy', 'Day First: 27/10/2026'],
  ['mdy', 'Month First: 10/27/2026'],
  ['iso', 'ISO 8601: 2026-10-27'],
];
K.CLOCKS = [
  ['auto', 'Automatic'],
  ['24', '24-hour: 13:33'],
  ['12', '12-hour: 1:33 PM'],
];
const LOCALES = {
  en: 'en-US',
  pt: 'pt-BR',
  zh: 'zh-CN'
};

function pref(key, values) {
  const v = K.get(key, 'auto');
  return values.some(([k]) => k === v) ? v : 'auto';
}

K.locale = function() {
  const lang = window.ZeltoLang;
  let code = 'en';
  try {
    code = (lang && typeof lang.get === 'function' && lang.get()) || 'en';
  } catch (e) {
    code = 'en';
  }
  return LOCALES[code] || code;
};

// A timestamp is a Date, a text, or a number: below 100,000,000,000 it
// counts seconds, else milliseconds.
K.toDate = function(ts) {
  if (Object.prototype.toString.call(ts) === '[object Date]')
    return isNaN(ts.getTime()) ? null : ts;
  if (ts === undefined || ts === null || ts === '') return null;
  let v = ts;
  if (typeof v === 'string' && /^\s*\d+(\.\d+)?\s*$/.test(v)) v = Number(v);
  if (typeof v === 'number') v = v < 1e11 ? v * 1000 : v;
  const d = new Date(v);
  return isNaN(d.getTime()) ? null : d;
};

function two(n) { return String(n).padStart(2, '0'); }

function timeText(d) {
  const datefmt = pref('zelto-datefmt', K.DATEFMTS);
  const clock = pref('zelto-clock', K.CLOCKS);
  const locale = datefmt === 'auto' ? K.locale() : datefmt === 'mdy' ? 'en-US' : 'en-GB';
  let h12;
  if (clock === '12')
    h12 = true;
  else if (clock === '24')
    h12 = false;
  else if (datefmt === 'mdy')
    h12 = true;
  else if (datefmt === 'auto')
    h12 = undefined;
  else
    h12 = false;
  if (h12 === undefined) {
    const uses12 = new Intl.DateTimeFormat(locale, {hour: 'numeric'}).resolvedOptions().hour12;
    if (!uses12) h12 = false;
  }
  if (h12 === false) {
    return new Intl
        .DateTimeFormat(locale, {
          hour: '2-digit',
          minute: '2-digit',
          hourCycle: 'h23',
        })
        .format(d);
  }
  return new Intl
      .DateTimeFormat(locale, {
        hour: 'numeric',
        minute: '2-digit',
        hour12: h12 === undefined ? undefined : true,
      })
      .format(d);
}

K.fmtDate = function(ts, opts) {
  const d = K.toDate(ts);
  if (!d) return '';
  const o = opts || {};
  const datefmt = pref('zelto-datefmt', K.DATEFMTS);
  let date;
  if (datefmt === 'auto') {
    date = new Intl
               .DateTimeFormat(K.locale(), {
                 month: o.long ? 'long' : 'short',
                 day: 'numeric',
                 year: o.year ? 'numeric' : undefined,
                 weekday: o.weekday ? (o.long ? 'long' : 'short') : undefined,
               })
               .format(d);
  } else {
    const dd = two(d.getDate());
    const mm = two(d.getMonth() + 1);
    const y = String(d.getFullYear());
    if (datefmt === 'iso')
      date = (o.year ? [y, mm, dd] : [mm, dd]).join('-');
    else if (datefmt === 'mdy')
      date = (o.year ? [mm, dd, y] : [mm, dd]).join('/');
    else
      date = (o.year ? [dd, mm, y] : [dd, mm]).join('/');
    if (o.weekday) {
      const wd =
          new Intl.DateTimeFormat(K.locale(), {weekday: o.long ? 'long' : 'short'}).format(d);
      date = `${wd} ${date}`;
    }
  }
  return o.time ? `${date}${datefmt === 'auto' ? ',' : ''} ${timeText(d)}` : date;
};

function otherYear(d) { return d.getFullYear() !== new Date().getFullYear(); }

K.dt = function(ts) {
  const d = K.toDate(ts);
  return d ? K.fmtDate(d, {year: otherYear(d), time: true}) : '';
};

K.tz = function(ts) {
  const d = K.toDate(ts) || new Date();
  try {
    const part = new Intl.DateTimeFormat('en-US', {timeZoneName: 'short'})
                     .formatToParts(d)
                     .find((p) => p.type === 'timeZoneName');
    return part ? part.value : '';
  } catch (e) {
    return '';
  }
};

K.dtz = function(ts) {
  const text = K.dt(ts);
  const zone = text ? K.tz(ts) : '';
  return zone ? `${text} ${zone}` : text;
};

K.day = function(ts) {
  const d = K.toDate(ts);
  return d ? K.fmtDate(d, {year: otherYear(d)}) : '';
};
K.dayY = (ts) => K.fmtDate(ts, {year: true});
K.time = function(ts) {
  const d = K.toDate(ts);
  return d ? timeText(d) : '';
};
K.longDay = (ts) => K.fmtDate(ts, {weekday: true, long: true, year: true});
K.monthTitle = function(ts) {
  const d = K.toDate(ts);
  return d ? new Intl.DateTimeFormat(K.locale(), {month: 'long', year: 'numeric'}).format(d) : '';
};

// "13:33" (and anything after it) in the clock the user prefers.
K.clock = function(text) {
  const m = /^(\d{1,2}):(\d{2})/.exec(String(text === undefined || text === null ? '' : text));
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return text;
  const d = new Date(2000, 0, 1, Number(m[1]), Number(m[2]));
  return timeText(d) + String(text).slice(m[0].length);
};

// ---- Schedules -----------------------------------------------------------

K.DAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
const SCHEDULE_KINDS = {
  cwv: 'Core Web Vitals Snapshot',
  gsc: 'Google Search Console Archive',
  ga4: 'Google Analytics Archive',
};
K.scheduleKind = (kind) => SCHEDULE_KINDS[kind] || 'Full Site Crawl';

K.every = function(s) {
  const time = K.clock(s.time || '');
  const day = K.DAYS[Number.isInteger(s.day) ? s.day : 0] || K.DAYS[0];
  if (s.every === 'daily') return `Every day at ${time}`;
  if (s.every === 'weekly') return `Every ${day} at ${time}`;
  if (s.every === 'weeks') return `Every ${s.n || 2} weeks on ${day} at ${time}`;
  return `Monthly on day ${s.day || 1} at ${time}`;
};

// ---- Crawl kinds ---------------------------------------------------------

const KIND_COLORS = {
  full: '#8b5cf6',
  sample: '#14b8a6',
  sections: '#f59e0b',
  list: '#64748b',
  watch: '#ec4899',
  import: '#94a3b8',
  recheck: '#06b6d4',
  cwv: '#0cce6b',
  gsc: '#4285f4',
  ga4: '#f9ab00',
};
K.KIND_COLORS = KIND_COLORS;

function svg(path) {
  return `<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><path d="${
      path}" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/></svg>`;
}
K.KIND_SVG = {
  full: svg('M8 1.5 14 5v6l-6 3.5L2 11V5z'),
  sample: svg('M3 8h2M7 8h2M11 8h2'),
  sections: svg('M2 4h5l1 1.5h6V13H2z'),
  list: svg('M5 4h9M5 8h9M5 12h9M2 4h.5M2 8h.5M2 12h.5'),
  watch: svg(
      'M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8zM8 6.5a1.5 1.5 0 1 0 0 3 1.5 1.5 0 0 0 0-3z'),
  import: svg('M8 2v8M4.5 6.5 8 10l3.5-3.5M2.5 13.5h11'),
  recheck: svg('M13 8a5 5 0 1 1-1.5-3.5M13 2.5v3h-3'),
  cwv: svg('M2 12a6 6 0 0 1 12 0M8 12l3-4'),
  gsc: svg('M7 2.5a4.5 4.5 0 1 0 0 9 4.5 4.5 0 0 0 0-9zM10.5 10.5 14 14'),
  ga4: svg('M3 13V9M8 13V5M13 13V2'),
};

K.kindKey = function(kind) {
  return KIND_COLORS[kind] && kind !== 'full' ? kind : 'full';
};

const IMPORT_TOOLS = ['Screaming Frog', 'Sitebulb', 'SiteOne'];
const CRAWL_TYPES = {
  watch: 'Monitoring',
  sample: 'Sample Crawl',
  sections: 'Specific Folders Crawl',
  list: 'URL List',
};

K.crawlType = function(c) {
  if (!c) return 'Full Site Crawl';
  if (c.kind === 'import') {
    const label = String(c.label || '');
    const tool = IMPORT_TOOLS.find((t) => label.startsWith(t));
    return tool ? `${tool} Import` : 'Import';
  }
  return CRAWL_TYPES[c.kind] || 'Full Site Crawl';
};

K.kindMark = function(item, withText) {
  const key = K.kindKey(item && item.kind);
  const isSchedule =
      item && (item.every !== undefined || ['cwv', 'gsc', 'ga4'].includes(item.kind));
  const name = isSchedule ? K.scheduleKind(item.kind) : K.crawlType(item);
  return (
      `<span class="kkind kk-${key}" style="color:${KIND_COLORS[key]}"${
          withText ? '' : ` title="${esc(name)}"`}>` +
      K.KIND_SVG[key] + (withText ? ` <span>${esc(name)}</span>` : '') + '</span>');
};

// ---- Crawl states ------------------------------------------------------

K.STAGE_NAME = {
  rendering: 'Rendering',
  'extra requests': 'Extra Requests',
  Lighthouse: 'Lighthouse',
  'data sources': 'Data Sources',
  'log file': 'Server Log',
};
const STAGE_PHRASE = {
  rendering: 'Rendering in Chrome',
  'extra requests': 'Extra Requests',
  Lighthouse: 'Lighthouse',
  'data sources': 'Data Sources',
  'log file': 'the Server Log',
};
const STUCK_STEPS = ['rendering', 'extra requests', 'Lighthouse'];

function app() { return window.App || {}; }

K.liveCrawl = function(c) {
  const lives = app().lives;
  if (!c || !c.run || !lives) return null;
  const list = Array.isArray(lives) ? lives : Object.values(lives);
  return list.find((l) => l && l.run === c.run && !l.ended) || null;
};

K.liveState = function(live) {
  const l = live || app().live;
  if (l && l.paused) return 'Paused';
  if (l && l.stopping) return 'Stopping';
  return 'In Progress';
};

K.afterStage = function(c) {
  if (!c || Number(c.left) > 0) return null;
  return Object.prototype.hasOwnProperty.call(K.STAGE_NAME, c.stopped_stage) ? c.stopped_stage :
                                                                               null;
};

function stoppedAfter(c) { return c.state === 'stopped' && K.afterStage(c); }

K.crawlState = function(c) {
  const live = K.liveCrawl(c);
  if (live) return K.liveState(live);
  if (c.state === 'empty') return 'No URLs fetched';
  if (c.saving) return 'Saving';
  if (c.state === 'running') return K.liveState();
  if (c.state === 'interrupted') return 'Interrupted';
  if (c.state === 'blocked') return 'Blocked';
  if (stoppedAfter(c)) return `Crawled, ${K.STAGE_NAME[c.stopped_stage]} Stopped`;
  if (c.state === 'stopped') return 'Stopped';
  if (c.state === 'limit') return 'URL limit reached';
  return 'Complete';
};

K.crawlTone = function(c) {
  const live = K.liveCrawl(c);
  if (live) return K.liveState(live) === 'In Progress' ? 'live' : 'warn';
  if (c.state === 'blocked' || c.state === 'empty') return 'bad';
  if (stoppedAfter(c)) return 'part';
  if (['interrupted', 'stopped', 'limit'].includes(c.state)) return 'warn';
  if (c.state === 'running') return K.liveState() === 'In Progress' ? 'live' : 'warn';
  return 'live';
};

function renderStep(c) { return (c.steps && c.steps.render) || c.render || null; }

K.renderLeft = function(c) {
  const r = renderStep(c);
  return r ? Math.max(0, (Number(r.of) || 0) - (Number(r.done) || 0)) : 0;
};

K.crawlSay = function(c, urls) {
  const fetched = urls !== undefined && urls !== null ? Number(urls) : Number(c.urls) || 0;
  const left = Number(c.left) || 0;
  const phrase = left > 0 ? `${K.n(fetched)} / ${K.n(fetched + left)} URLs fetched` :
                            `${K.n(fetched)} URLs fetched`;
  if (c.saving) return 'Saving what it fetched: Resume once it is saved.';
  if (c.state === 'blocked')
    return `Blocked${c.blocked_status ? `: status code ${c.blocked_status}` : ''}.`;
  if (c.state === 'interrupted') return `Interrupted: ${phrase}.`;
  if (c.state === 'empty') return 'No URLs fetched.';
  if (stoppedAfter(c)) {
    let text = `Stopped during ${STAGE_PHRASE[c.stopped_stage]}: all ${K.n(fetched)} URLs fetched`;
    const r = renderStep(c);
    if (c.stopped_stage === 'rendering' && r)
      text += `, ${K.n(r.done || 0)} of ${K.n(r.of || 0)} pages rendered`;
    return text + '.';
  }
  if (c.state === 'stopped') return `Stopped: ${phrase}.`;
  if (c.state === 'limit') return `URL limit reached at ${K.n(fetched)} URLs.`;
  return '';
};

const LABEL_TOOLS = /^(Zelto |Screaming Frog |Sitebulb |SiteOne )/;
const LABEL_WORDS = /^(crawl|watch crawl|sample|section crawl|export|audit) of /i;

K.crawlDate = function(c) {
  if (c.started_at) return K.dt(c.started_at);
  return String(c.label || '').replace(LABEL_TOOLS, '').replace(LABEL_WORDS, '');
};

K.crawlName = (c) => `Crawl of ${K.crawlDate(c)}`;

K.crawlOption = function(c, withHost) {
  const parts = [];
  if (withHost && c.host) parts.push(c.host);
  parts.push(K.crawlDate(c), K.crawlType(c));
  if (c.urls !== undefined && c.urls !== null) parts.push(`${K.n(c.urls)} URLs`);
  if (c.state !== 'done') parts.push(K.crawlState(c));
  return parts.join(' · ');
};

K.crawlTag = function(c) {
  let title = K.crawlType(c);
  if (c.state === 'blocked' && c.blocked_status) title += ` · status code ${c.blocked_status}`;
  const say = K.crawlSay(c);
  if (say) title += ` · ${say}`;
  return `<span class="ktag ${esc(K.crawlTone(c))}" title="${esc(title)}">${
      esc(K.crawlState(c))}</span>`;
};

K.notRun = function(c) {
  if (!c) return '';
  if (c.state === 'running' || K.liveCrawl(c))
    return `${K.liveState(K.liveCrawl(c))}: the checks run when the crawl ends`;
  if (c.state === 'interrupted') return 'Not run: the crawl was interrupted';
  if (c.state === 'blocked')
    return `Not run: the crawl was blocked${c.blocked_status ? ` (${c.blocked_status})` : ''}`;
  if (c.state === 'empty') return 'Not run: no URLs fetched';
  if (!c.findings && !c.checks) return 'Not run: no checks in this crawl';
  return '';
};

K.flags = function(c) {
  const why = K.notRun(c);
  return why ? K.dash(why) : esc(K.n(c.findings));
};

// ---- Resuming ------------------------------------------------------------

K.stuckStep = function(c) {
  const stalled = (c && c.stalled) || [];
  for (const step of STUCK_STEPS)
    if (stalled.some((s) => s && s.step === step)) return step;
  return null;
};

function notLiveNorImport(c) { return c.kind !== 'import' && !K.liveCrawl(c); }

K.pastLimit = (c) => notLiveNorImport(c) && c.state === 'limit' && Number(c.left) > 0;
K.resumeLabel = (c) => (K.pastLimit(c) ? 'Continue Past the Limit…' : 'Resume');

K.resumable = function(c) {
  if (!notLiveNorImport(c)) return false;
  if (K.pastLimit(c) || c.state === 'interrupted') return true;
  if (c.state === 'stopped' && (Number(c.left) > 0 || K.afterStage(c))) return true;
  return (c.state === 'done' || c.state === 'limit') && !!K.stuckStep(c);
};

K.sampleRest = (c) => c.kind === 'sample' && !K.liveCrawl(c) &&
    (c.state === 'done' || c.state === 'limit') && Number(c.left) > 0 && !K.resumable(c);

K.sampleRestSay = (c) => `Fetches the ${
    K.n(c.left)} URLs this sample left out, then runs the checks again: the crawl becomes a full crawl.`;

K.resumeSay = function(c) {
  const stuck = K.stuckStep(c);
  const pages = K.renderLeft(c);
  if (stuck && c.state !== 'stopped' && c.state !== 'interrupted') {
    if (stuck === 'rendering' && pages > 0)
      return `Resume renders the other ${K.n(pages)} pages in Chrome, then runs the checks again.`;
    return 'Resume runs the stuck step again, then the checks.';
  }
  if (Number(c.left) > 0)
    return `Resume fetches the ${
        K.n(c.left)} URLs left in its queue, then runs the steps after the crawl and the checks.`;
  if (K.afterStage(c) === 'rendering' && pages > 0)
    return `Resume renders the other ${
        K.n(pages)} pages in Chrome, then runs the steps left and the checks.`;
  return 'Resume runs the steps the crawl did not finish, then the checks.';
};

// ---- URLs ----------------------------------------------------------------

function originOf(url) {
  const m = /^(https?):\/\/([^/?#]+)/i.exec(String(url || ''));
  return m ? `${m[1].toLowerCase()}://${m[2].toLowerCase()}` : '';
}

let originCache = {data: null, value: ''};

// The crawl's main origin: the scheme and host most of its HTML pages with
// status 200 have; else the origin of its start address.
K.origin = function() {
  const App = app();
  const data = App.data || null;
  if (originCache.data === data && data) return originCache.value;
  const counts = new Map();
  const rows = (data && (data.pages || data.rows)) || App.rows || [];
  for (const r of rows) {
    if (!r || Number(r.status) !== 200 || !/html/i.test(String(r.content_type || ''))) continue;
    const o = originOf(r.url);
    if (o) counts.set(o, (counts.get(o) || 0) + 1);
  }
  let best = '';
  let most = 0;
  for (const [o, n] of counts) {
    if (n > most) {
      best = o;
      most = n;
    }
  }
  if (!best) best = originOf((data && (data.start || data.url)) || App.startUrl || '');
  originCache = {data, value: best};
  return best;
};

K.urlForm = () => (K.get('zelto-urlform', 'path') === 'full' ? 'full' : 'path');

K.short = function(url) {
  const u = String(url === undefined || url === null ? '' : url);
  if (!u) return '/';
  if (K.urlForm() === 'full') return u;
  const origin = K.origin();
  if (!origin || u.slice(0, origin.length).toLowerCase() !== origin) return u;
  const rest = u.slice(origin.length);
  if (!rest) return '/';
  return /^[/?#]/.test(rest) ? rest : u;
};

K.urlSeg = function() {
  const form = K.urlForm();
  const b = (key, label) => `<button type="button" data-urlform="${key}" aria-pressed="${
      form === key}"${form === key ? ' class="on"' : ''}>${label}</button>`;
  return `<div class="kurlseg seg" role="group" aria-label="URLs">${b('path', 'Path')}${
      b('full', 'Full URL')}</div>`;
};

K.urlCell = (url, text) => `<a href="#" class="kurl" data-kurl="${esc(url)}" title="${esc(url)}">${
    esc(text !== undefined && text !== null ? text : K.short(url))}</a>`;

K.outLink = (url) => /^https?:\/\//i.test(String(url || '')) ?
    `<a href="#" class="kout" data-ourl="${
        esc(url)}" title="Open in Browser" aria-label="Open in Browser">↗</a>` :
    '';

K.inspect = function(url, row) {
  const App = window.App;
  if (!App) return;
  const byUrl = App.byUrl;
  const found = byUrl && (typeof byUrl.get === 'function' ? byUrl.get(url) : byUrl[url]);
  App.sel = {kind: 'url', key: url, row: found || row || { url }};
  if (App.dtab === 'log') App.dtab = 'details';
  const shell = window.ZeltoShell;
  if (shell && typeof shell.place === 'function') shell.place();
  const doc = window.document;
  if (doc) doc.querySelectorAll('.kres tr.sel').forEach((tr) => tr.classList.remove('sel'));
  if (typeof window.drawDetail === 'function') window.drawDetail();
};

K.wireUrls = function(container, rowFn) {
  if (!container) return;
  container.querySelectorAll('[data-kurl]').forEach((a) => {
    if (a.__kwired) return;
    a.__kwired = true;
    a.addEventListener('click', (ev) => {
      ev.preventDefault();
      ev.stopPropagation();
      const tr = a.closest('tr');
      const url = a.getAttribute('data-kurl');
      K.inspect(url, rowFn ? rowFn(url, tr) : undefined);
      if (tr) tr.classList.add('sel');
    });
  });
};

// ---- Connections -------------------------------------------------------

const SVC_TONES = {
  Connected: 'live',
  Partial: 'warn',
  'Choose an Account': 'warn',
  'Not verified': 'warn',
  Error: 'bad',
  'Not Connected': 'bad',
};
K.svcTag = (state) => K.tag(state, SVC_TONES[state] || 'off');

K.connStamp = function(service, state, time) {
  const key = 'zelto-conn-ok:' + service;
  if (state === 'Connected') {
    if (time) {
      K.set(key, String(time));
      return `<span class="kstamp">Verified ${esc(K.dt(time))}</span>`;
    }
    const kept = K.get(key, '');
    return kept ? `<span class="kstamp">Last verified ${esc(K.dt(kept))}</span>` : '';
  }
  if (['Partial', 'Error', 'Not verified'].includes(state)) {
    const kept = K.get(key, '');
    return kept ? `<span class="kstamp">Last worked ${esc(K.dt(kept))}</span>` :
                  '<span class="kstamp warn">Not seen working on this computer yet</span>';
  }
  return '';
};

// ---- Server log texts ----------------------------------------------------

K.rawLogBanner = function(cloudflare) {
  let text =
      'A crawl shows what search engines could find. The server log shows what Googlebot, Bingbot and AI crawlers really requested: which URLs, how often, which they never visit, and the errors they got. It is the only first-hand record of crawling, and it stays on this computer.';
  if (cloudflare)
    text +=
        ' This site is behind Cloudflare: connect it once and every crawl reads its crawler requests, with no file to ask for.';
  return K.banner('', 'Raw Data, Straight From the Bots', text);
};

K.logLetter = function(host, cdn) {
  const h = host || 'the site';
  return [
    'Hello,',
    '',
    `Could you send me the web server access logs of ${h} for the last 30 days?`,
    '',
    '- Format: the log as the server or CDN writes it (Apache or Nginx combined, IIS, a load balancer\'s or the CDN\'s JSON), plain text, .gz or .zip.',
    '- Only the requests of search engine and AI crawlers are needed, so no visitor data: the lines whose user agent contains Googlebot, bingbot, GPTBot, OAI-SearchBot, ChatGPT-User, ClaudeBot, PerplexityBot or Applebot. For example:',
    '  grep -iE \'googlebot|bingbot|gptbot|oai-searchbot|chatgpt-user|claudebot|perplexitybot|applebot\' access.log > crawlers.log',
    cdn ?
        `- The site is behind ${
            cdn}: its request logs are better than the server's, since pages served from the cache never reach the server.` :
        '- If the site is behind a CDN (Cloudflare, Fastly, Akamai), its request logs are better, since pages served from the cache never reach the server.',
    '',
    'For IT and security:',
    '- Nothing is installed and no access to the server is needed: you export a file.',
    '- Only crawler lines, so no visitor IP addresses or other personal data.',
    '- The file stays on my computer. Zelto SEO Platform reads it there and does not upload it anywhere: no cloud, no third party.',
    '- It is used to see which URLs search engines and AI crawlers request, how often, and with which status codes.',
    '',
    'Thank you!',
  ].join('\n');
};

K.askLog = function(host, cdn) {
  const letter = K.logLetter(host, cdn);
  const d = K.dialog({
    title: 'Ask for the Server Log',
    wide: true,
    body:
        `<p>Send this to whoever runs the server, the hosting or the CDN of ${
            esc(host ||
                'the site')}. Nothing is installed: they export a file, you choose it in Zelto.</p>` +
        `<textarea readonly class="kletter">${esc(letter)}</textarea>`,
    actions:
        '<button type="button" class="btn" data-kclose>Close</button><button type="button" class="btn go" data-kcopy>Copy</button>',
  });
  const copyBtn = d.el.querySelector('[data-kcopy]');
  copyBtn.addEventListener('click', () => {
    K.copy(letter);
    K.toast('Copied. Paste it in an email or a ticket.');
  });
  return d;
};

K.cfSteps = function() {
  const steps = [
    'In Cloudflare, open My Profile › API Tokens and choose Create Token, then Create Custom Token.',
    'Permissions: Account · Workers R2 Storage · Edit; Zone · Logs · Edit; Zone · Zone · Read.',
    'Zone Resources: Include · Specific zone · the site (or All zones of the account). Account Resources: your account.',
    'Create the token, copy it, paste it here. Zelto keeps it in the system keychain.',
    'Then Turn on for each site: Zelto makes a bucket named zelto-crawler-logs and a log export that keeps only search engine and AI crawler requests, in your own Cloudflare account. Logging starts then: there is no log of the time before.',
  ];
  return (
      `<ol class="kcfsteps">${steps.map((s) => `<li>${esc(s)}</li>`).join('')}</ol>` +
      '<p class="knone">Cost in Cloudflare: log exports include 25 GB a month and R2 storage includes 10 GB; crawler requests alone stay far below on most sites.</p>');
};

// ---- CSV -----------------------------------------------------------------

// A cell that a spreadsheet would read as a formula (one that begins with
// = + - @, a tab or a carriage return) gets a leading apostrophe, unless the
// whole cell is a plain number such as "-12.5" or "+3e4". "-2+3+cmd|..."
// begins like a number but is a formula, so it is guarded too.
const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;
K.csvCell = function(value) {
  let text = value === undefined || value === null ? '' : String(value);
  if (FORMULA_START.test(text) && !PLAIN_NUMBER.test(text)) text = '\'' + text;
  if (/[",\r\n]/.test(text)) text = '"' + text.replace(/"/g, '""') + '"';
  return text;
};

K.csvText = function(header, rows) {
  return [header, ...rows].map((row) => row.map(K.csvCell).join(',')).join('\n') + '\n';
};

// The last line of an error's message (engine errors end with the sentence
// to show), or "Unknown error." when it says nothing.
function lastLine(err) {
  const text = err && typeof err === 'object' && 'message' in err ? err.message : err;
  const lines = String(text === undefined || text === null ? '' : text)
                    .split('\n')
                    .map((l) => l.trim())
                    .filter(Boolean);
  return lines.length ? lines[lines.length - 1] : 'Unknown error.';
}
K.lastLine = lastLine;

K.saveCsv = async function(file, header, rows) {
  try {
    const answer = await window.engine.store('csvfile', 'put', file, K.csvText(header, rows));
    K.toast(`Saved to Downloads: ${answer && answer.name}`, 6000);
    return answer;
  } catch (e) {
    K.toast('Export failed: ' + lastLine(e), 6000);
    return null;
  }
};

// ---- Copy ------------------------------------------------------------------

K.copy = async function(text) {
  try {
    await window.navigator.clipboard.writeText(String(text));
    return true;
  } catch (e) {
    const doc = window.document;
    const ta = doc.createElement('textarea');
    ta.value = String(text);
    ta.setAttribute('readonly', '');
    ta.style.position = 'fixed';
    ta.style.opacity = '0';
    doc.body.appendChild(ta);
    ta.select();
    let ok = false;
    try {
      ok = doc.execCommand('copy');
    } catch (e2) {
      ok = false;
    }
    ta.remove();
    return ok;
  }
};

// ---- QR codes --------------------------------------------------------------

// A square drawing: module count plus a 4-module quiet zone on each side,
// white ground, one black unit square per dark module.
K.qrMatrix = function(text) {
  const gen = window.qrcode;
  if (typeof gen !== 'function') return null;
  if (gen.stringToBytesFuncs && gen.stringToBytesFuncs['UTF-8'])
    gen.stringToBytes = gen.stringToBytesFuncs['UTF-8'];
  const qr = gen(0, 'M');
  qr.addData(String(text), 'Byte');
  qr.make();
  const n = qr.getModuleCount();
  const rows = [];
  for (let r = 0; r < n; r++) {
    const row = [];
    for (let c = 0; c < n; c++) row.push(qr.isDark(r, c));
    rows.push(row);
  }
  return rows;
};

K.qr = function(text, label) {
  const m = K.qrMatrix(text);
  if (!m) return '';
  const side = m.length + 8;
  let path = '';
  m.forEach((row, r) => row.forEach((dark, c) => {
    if (dark) path += `M${c + 4} ${r + 4}h1v1h-1z`;
  }));
  const name = label || 'QR code';
  return (
      `<svg class="kqr" role="img" aria-label="${esc(name)}" viewBox="0 0 ${side} ${
          side}" shape-rendering="crispEdges">` +
      `<title>${esc(name)}</title><rect width="${side}" height="${side}" fill="#fff"/>` +
      `<path d="${path}" fill="#000"/></svg>`);
};

// ---- Library links -----------------------------------------------------

function validCheck(id) {
  const lib = window.ZELTO_LIBRARY;
  if (lib) {
    if (lib[id]) return true;
    return Object.values(lib).some((e) => e && Array.isArray(e.aliases) && e.aliases.includes(id));
  }
  return CHECK_ID.test(String(id || ''));
}

K.checkUrl = function(id) {
  if (!id || !validCheck(id)) return '';
  const site = String(window.ZELTO_LIBRARY_SITE || VENDOR_SITE).replace(/\/+$/, '');
  return `${site}/checks/id/${encodeURIComponent(id)}`;
};

K.checkLink = function(id, options) {
  const url = K.checkUrl(id);
  if (!url) return '';
  const o = options || {};
  const title = window.ZELTO_ONLINE ? 'Its page in the check library opens in a new tab' :
                                      'Its page in the check library opens in your browser';
  const inner = o.text ?
      '<span class="cklibt">About This Check ↗</span>' :
      '<svg class="cklib" viewBox="0 0 20 20" width="20" height="20" aria-hidden="true"><path d="M4 3.5h8.5a2 2 0 0 1 2 2V17H6a2 2 0 0 1-2-2zM4 15a2 2 0 0 1 2-2h8.5" fill="none" stroke="currentColor" stroke-width="1.4"/></svg>';
  const label = o.text ? '' : ' aria-label="About This Check"';
  if (o.inline)
    return `<span class="kcklink" role="link" tabindex="0" data-check="${esc(id)}" data-href="${
        esc(url)}" title="${esc(title)}"${label}>${inner}</span>`;
  return `<a class="kcklink" href="${esc(url)}" target="_blank" rel="noopener" data-check="${
      esc(id)}" title="${esc(title)}"${label}>${inner}</a>`;
};

function openCheckLink(el, ev) {
  ev.preventDefault();
  ev.stopPropagation();
  const url = el.getAttribute('data-href') || el.getAttribute('href');
  if (typeof window.glossaryOpened === 'function')
    window.glossaryOpened(el.getAttribute('data-check'));
  if (window.ZELTO_ONLINE) {
    window.open(url, '_blank', 'noopener');
  } else if (window.engine && typeof window.engine.openUrl === 'function') {
    window.engine.openUrl(url);
  }
}

// ---- Toasts ----------------------------------------------------------------

let toastTimer = null;

K.toast = function(text, ms, action, tone) {
  const doc = window.document;
  const el = doc && doc.getElementById('toast');
  if (!el) return;
  const t = tone || (BAD_TOAST.test(String(text)) ? 'bad' : '');
  const badge = t === 'bad' ? '<span class="kbadge">!</span>' :
      t === 'ok'            ? '<span class="kbadge">✓</span>' :
                              '';
  el.className = `toast on${t ? ' ' + t : ''}`;
  el.innerHTML = badge + `<span class="ktoast-t">${esc(text)}</span>` +
      (action ? `<button type="button" class="btn ktoast-a">${esc(action.label)}</button>` : '');
  el.hidden = false;
  if (action) {
    el.querySelector('.ktoast-a').addEventListener('click', () => {
      hideToast(el);
      action.fn();
    });
  }
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => hideToast(el), ms || (action ? 12000 : 4000));
};

function hideToast(el) {
  clearTimeout(toastTimer);
  el.classList.remove('on');
  el.hidden = true;
}

// ---- Dialogs ---------------------------------------------------------------

let dialogCount = 0;
// Open dialogs, newest last: Escape closes only the newest one.
const dialogs = [];

function onDialogKey(ev) {
  if (ev.key !== 'Escape' || !dialogs.length) return;
  ev.stopImmediatePropagation();
  ev.preventDefault();
  dialogs[dialogs.length - 1]();
}

K.dialog = function(opts) {
  const o = opts || {};
  const doc = window.document;
  const id = `kdlg-t${++dialogCount}`;
  const el = doc.createElement('div');
  el.className = 'kdlg';
  el.innerHTML =
      `<div class="kdlg-box${
          o.wide ? ' wide' : ''}" role="dialog" aria-modal="true" aria-labelledby="${id}">` +
      `<h2 id="${id}">${esc(o.title)}</h2><div class="kdlg-b">${o.body || ''}</div>` +
      (o.actions ? `<div class="kdlg-f">${o.actions}</div>` : '') + '</div>';
  doc.body.appendChild(el);
  let open = true;
  function close() {
    if (!open) return;
    open = false;
    dialogs.splice(dialogs.indexOf(close), 1);
    // Caught on the window before any handler of the page's own.
    if (!dialogs.length) window.removeEventListener('keydown', onDialogKey, true);
    el.remove();
    if (typeof o.onclose === 'function') o.onclose();
  }
  if (!dialogs.length) window.addEventListener('keydown', onDialogKey, true);
  dialogs.push(close);
  el.addEventListener('mousedown', (ev) => {
    if (ev.target === el) close();
  });
  el.addEventListener('click', (ev) => {
    if (ev.target.closest('[data-kclose]')) close();
  });
  const first = el.querySelector('input:not([type=hidden]), textarea, select, .btn.go');
  if (first) first.focus();
  return {el, close};
};

K.backdropClose = function(modal, close) {
  let started = false;
  modal.addEventListener('mousedown', (ev) => {
    started = ev.target === modal;
  });
  modal.addEventListener('mouseup', (ev) => {
    if (started && ev.target === modal) close();
    started = false;
  });
};

// ---- Menus -----------------------------------------------------------------

let menuEl = null;
let menuOff = null;

function zoom() {
  const z = parseFloat(window.getComputedStyle(window.document.body).zoom);
  return z > 0 ? z : 1;
}

// Dangerous items go last behind a separator; stray separators go.
K.menuItems = function(items) {
  const list = (items || []).filter((i) => i);
  const safe = list.filter((i) => i === 'sep' || !i.danger);
  const danger = list.filter((i) => i !== 'sep' && i.danger);
  const all = danger.length ? [...safe, 'sep', ...danger] : safe;
  const out = [];
  for (const item of all) {
    if (item === 'sep' && (!out.length || out[out.length - 1] === 'sep')) continue;
    out.push(item);
  }
  while (out.length && out[out.length - 1] === 'sep') out.pop();
  return out;
};

function closeMenu() {
  if (menuEl) menuEl.hidden = true;
  if (menuOff) menuOff();
  menuOff = null;
}
K.closeMenu = closeMenu;

K.menu = function(anchor, heading, items, event) {
  const doc = window.document;
  if (!menuEl) {
    menuEl = doc.createElement('div');
    menuEl.id = 'kmenu';
    menuEl.className = 'menu kmenu';
    menuEl.setAttribute('role', 'menu');
    doc.body.appendChild(menuEl);
  }
  closeMenu();
  const list = K.menuItems(items);
  menuEl.innerHTML = (heading ? `<div class="kmenu-h">${esc(heading)}</div>` : '') +
      list.map(
              (item, i) => item === 'sep' ?
                  '<hr>' :
                  `<button type="button" role="menuitem" data-i="${i}" class="${
                      item.danger ? 'kdanger' : ''}"${item.off ? ' disabled' : ''}>` +
                      `<span>${esc(item.l)}</span>${
                          item.off || item.d ? `<small>${esc(item.off || item.d)}</small>` :
                                               ''}</button>`)
          .join('');
  menuEl.hidden = false;
  const z = zoom();
  // Whole pixels up, so that a fractional width never crosses the margin.
  const box = menuEl.getBoundingClientRect();
  const w = Math.ceil(box.width / z);
  const h = Math.ceil(box.height / z);
  let right;
  let top;
  if (event && event.clientX !== undefined) {
    right = event.clientX / z + w;
    top = event.clientY / z;
  } else {
    const r = anchor.getBoundingClientRect();
    right = r.right / z;
    top = r.bottom / z + 4;
  }
  const vw = window.innerWidth / z;
  const vh = window.innerHeight / z;
  const left = Math.max(8, Math.min(right - w, vw - 8 - w));
  top = Math.max(8, Math.min(top, vh - 8 - h));
  menuEl.style.left = `${left}px`;
  menuEl.style.top = `${top}px`;
  menuEl.querySelectorAll('button[data-i]').forEach((b) => b.addEventListener('click', () => {
    const item = list[Number(b.getAttribute('data-i'))];
    closeMenu();
    if (item && typeof item.fn === 'function') item.fn();
  }));
  function onDown(ev) {
    if (menuEl.contains(ev.target) || (anchor && anchor.contains && anchor.contains(ev.target)))
      return;
    closeMenu();
  }
  function onKey(ev) {
    if (ev.key === 'Escape') closeMenu();
  }
  const timer = setTimeout(() => {
    doc.addEventListener('mousedown', onDown, true);
    doc.addEventListener('keydown', onKey, true);
  }, 0);
  menuOff = () => {
    clearTimeout(timer);
    doc.removeEventListener('mousedown', onDown, true);
    doc.removeEventListener('keydown', onKey, true);
  };
  return menuEl;
};

// ---- Sheet grip ------------------------------------------------------------

K.sheetGrip = function(sheet, key) {
  if (!sheet || sheet.querySelector(':scope > .ksgrip')) return;
  const doc = window.document;
  const grip = doc.createElement('div');
  grip.className = 'ksgrip';
  grip.setAttribute('role', 'separator');
  grip.title = 'Drag to Resize';
  grip.setAttribute('aria-label', 'Drag to Resize');
  sheet.appendChild(grip);
  const kept = K.getJson(key, null);
  if (kept && kept.width && kept.height) {
    sheet.style.width = `${kept.width}px`;
    sheet.style.height = `${kept.height}px`;
  }
  grip.addEventListener('mousedown', (ev) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    const r = sheet.getBoundingClientRect();
    function size(e) {
      const w = Math.min(window.innerWidth * 0.96, Math.max(520, e.clientX - r.left));
      const h = Math.min(window.innerHeight * 0.92, Math.max(360, e.clientY - r.top));
      sheet.style.width = `${Math.round(w)}px`;
      sheet.style.height = `${Math.round(h)}px`;
    }
    function up() {
      doc.removeEventListener('mousemove', size);
      doc.removeEventListener('mouseup', up);
      K.set(
          key, {width: parseInt(sheet.style.width, 10), height: parseInt(sheet.style.height, 10)});
    }
    doc.addEventListener('mousemove', size);
    doc.addEventListener('mouseup', up);
  });
  grip.addEventListener('dblclick', () => {
    sheet.style.width = '';
    sheet.style.height = '';
    K.set(key, null);
  });
};

// ---- Tables ------------------------------------------------------------------

K.TABLES = {};
const pageOf = {};

K.perOf = function(id) {
  const n = Number(K.get('zelto-kper:' + id, '25'));
  return K.PER.includes(n) ? n : 25;
};

function isEmpty(v) { return v === undefined || v === null || v === ''; }

function valueFn(cols) {
  const byKey = {};
  cols.forEach((c) => (byKey[c.k] = c));
  return (row, key) => {
    const col = byKey[key];
    return col && typeof col.v === 'function' ? col.v(row) : row[key];
  };
}

// The one collator of every table sort: locale order with numeric
// awareness, made once (a collator per comparison makes a 100,000-row sort
// many times slower).
K.collator = new Intl.Collator(undefined, {numeric: true, sensitivity: 'base'});

// Empty values go last whatever the direction; numbers by value; anything
// else by locale order with numeric awareness.
K.compare = function(a, b, dir) {
  const ea = isEmpty(a);
  const eb = isEmpty(b);
  if (ea || eb) return ea === eb ? 0 : ea ? 1 : -1;
  if (typeof a === 'number' && typeof b === 'number') return (a - b) * dir;
  return K.collator.compare(String(a), String(b)) * dir;
};

function sortableCol(cols, key) { return cols.find((c) => c.k === key && !c.nosort); }

K.sortOf = function(o) {
  const kept = K.getJson('zelto-sort:' + o.id, null);
  if (kept && sortableCol(o.cols, kept.k) && (kept.dir === 1 || kept.dir === -1)) return kept;
  if (o.sort) return {k: o.sort.k, dir: o.sort.dir || 1};
  const first = o.cols.find((c) => !c.nosort) || o.cols[0];
  return {k: first && first.k, dir: 1};
};

// Orders the rows: sort, then `top` rows first, groups kept together,
// nested rows after their parents, pinned rows last.
K.orderRows = function(o) {
  const val = valueFn(o.cols);
  const sort = K.sortOf(o);
  // Each row's sort value is read once, not once per comparison.
  const indexed = (o.rows || []).map((row, i) => ({row, i, v: val(row, sort.k)}));
  indexed.sort((x, y) => K.compare(x.v, y.v, sort.dir) || x.i - y.i);
  let rows = indexed.map((x) => x.row);
  const pinned = o.pin ? rows.filter((r) => o.pin(r)) : [];
  if (o.pin) rows = rows.filter((r) => !o.pin(r));
  if (o.top) rows = [...rows.filter((r) => o.top(r)), ...rows.filter((r) => !o.top(r))];
  const g = o.group;
  if (g && (!g.on || g.on === sort.k)) {
    const order = [];
    const byGroup = new Map();
    for (const r of rows) {
      const grp = g.of(r) || {id: ''};
      if (!byGroup.has(grp.id)) {
        byGroup.set(grp.id, []);
        order.push(grp.id);
      }
      byGroup.get(grp.id).push(r);
    }
    if (g.last !== undefined && order.includes(g.last)) {
      order.splice(order.indexOf(g.last), 1);
      order.push(g.last);
    }
    rows = order.flatMap((id) => byGroup.get(id));
  }
  if (o.under && o.key) {
    const keys = new Set(rows.map((r) => r[o.key]));
    const children = new Map();
    const roots = [];
    for (const r of rows) {
      const parent = r[o.under];
      if (!isEmpty(parent) && keys.has(parent) && parent !== r[o.key]) {
        if (!children.has(parent)) children.set(parent, []);
        children.get(parent).push(r);
      } else
        roots.push(r);
    }
    rows = roots.flatMap((r) => [r, ...(children.get(r[o.key]) || [])]);
  }
  return {rows: [...rows, ...pinned], sort, val, counted: rows.length};
};

function displayList(o, rows) {
  const out = [];
  const g = o.group;
  const grouped = g && (!g.on || g.on === K.sortOf(o).k);
  let last = {};
  for (const r of rows) {
    if (grouped && !(o.pin && o.pin(r))) {
      const grp = g.of(r) || {id: ''};
      if (grp.id !== last.id) {
        const members = rows.filter(
            (x) => (g.of(x) || {id: ''}).id === grp.id &&
                !(o.under && !isEmpty(x[o.under]) && x[o.under] !== x[o.key]));
        out.push({group: grp, n: members.length});
        last = grp;
      }
      if (g.folded && g.folded(grp)) continue;
    }
    if (o.hide && o.hide(r)) continue;
    out.push({row: r});
  }
  return out;
}

function cellHtml(col, row, val) {
  if (typeof col.h === 'function') return col.h(row);
  const v = val(row, col.k);
  if (col.n && typeof v === 'number') return esc(K.n(v));
  return esc(v);
}

function unitPhrase(o, n) {
  const [one, many] = Array.isArray(o.count) ? o.count : [o.count, undefined];
  return K.count(n, one, many);
}

K.pager = function(id, total) {
  const per = K.perOf(id);
  const pages = Math.max(1, Math.ceil(total / per));
  const page = Math.min(pageOf[id] || 0, pages - 1);
  const from = total ? page * per + 1 : 0;
  const to = Math.min(total, (page + 1) * per);
  return (
      `<div class="kpager" data-kpager="${esc(id)}"><span>Show</span>` +
      K.PER
          .map(
              (n) => `<button type="button" data-kper="${n}"${n === per ? ' class="on"' : ''}>${
                  n}</button>`)
          .join('') +
      `<button type="button" data-kpage="-1" aria-label="Previous Page"${
          page <= 0 ? ' disabled' : ''}>${K.chevron('left')}</button>` +
      `<span class="kpg">${from}-${to} / ${K.n(total)} · Page ${page + 1} / ${pages}</span>` +
      `<button type="button" data-kpage="1" aria-label="Next Page"${
          page >= pages - 1 ? ' disabled' : ''}>${K.chevron('right')}</button>` +
      '</div>');
};

K.table = function(o) {
  const {rows, sort, val, counted} = K.orderRows(o);
  K.TABLES[o.id] = {o, rows, val};
  const list = displayList(o, rows);
  const per = K.perOf(o.id);
  let shown = list;
  let pager = '';
  if (list.length > 10) {
    const pages = Math.max(1, Math.ceil(list.length / per));
    const page = Math.min(pageOf[o.id] || 0, pages - 1);
    pageOf[o.id] = page;
    shown = list.slice(page * per, (page + 1) * per);
    pager = K.pager(o.id, list.length);
  }
  const widths = K.getJson('zelto-kcol:' + o.id, null);
  const fixed = !!widths && typeof widths === 'object' && Object.keys(widths).length > 0;
  const total =
      fixed ? o.cols.reduce((n, c) => n + (Number(widths[c.k]) || Number(c.w) || 120), 0) : 0;
  const head =
      o.cols
          .map((c, i) => {
            const sorted = sort.k === c.k;
            const aria = sorted ? (sort.dir === 1 ? 'ascending' : 'descending') : 'none';
            const w = fixed ? Number(widths[c.k]) || Number(c.w) || 120 : c.w;
            const width =
                typeof w === 'number' || /^\d+(\.\d+)?$/.test(String(w || '')) ? `${w}px` : w;
            const label = c.nosort ?
                `<span>${esc(c.l)}</span>` :
                `<button type="button" class="kth" data-ksort="${esc(c.k)}">${esc(c.l)}${
                    K.chevron(sorted && sort.dir === 1 ? 'up' : 'down')}</button>`;
            return (
                `<th data-k="${esc(c.k)}" class="${
                        [c.n ? 'n' : '', sorted ? 'sorted' : '', c.cls || ''].join(' ').trim()}"` +
                ` aria-sort="${aria}"${width ? ` style="width:${esc(width)}"` : ''}${
                    c.tip ? ` title="${esc(c.tip)}"` : ''}>` +
                label + K.info(c.info) +
                (i < o.cols.length - 1 ?
                     '<span class="kgrip" title="Drag to resize, double-click to fit"></span>' :
                     '') +
                '</th>');
          })
          .join('');
  const plural = Array.isArray(o.count) ? o.count[1] || o.count[0] + 's' :
      o.count                           ? o.count + 's' :
                                          'rows';
  const body = shown.length ?
      shown
          .map((item) => {
            if (item.group) {
              return `<tr class="ktgroup" data-group="${esc(item.group.id)}"><td colspan="${
                  o.cols.length}" class="ktgh">${
                  item.group.head ?
                      item.group.head(item.n) :
                      esc(item.group.label || item.group.id) + ' ' + esc(K.n(item.n))}</td></tr>`;
            }
            const r = item.row;
            const rowAttrs = o.attrs ? attrs(o.attrs(r)) : '';
            return (
                `<tr${rowAttrs}>` +
                o.cols
                    .map((c) => {
                      const t = typeof c.title === 'function' ? c.title(r) : '';
                      const cls = [c.n ? 'n' : '', c.cls || ''].join(' ').trim();
                      return `<td${cls ? ` class="${esc(cls)}"` : ''}${
                          t ? ` title="${esc(t)}"` : ''}>${cellHtml(c, r, val)}</td>`;
                    })
                    .join('') +
                '</tr>');
          })
          .join('') :
      `<tr class="kempty"><td colspan="${o.cols.length}">${
          o.none ? esc(o.none) : `No ${esc(plural)} match`}</td></tr>`;
  const hasBar = o.count || o.file || o.bar;
  const bar = hasBar ? `<div class="ktbar">${
                           o.count ? `<span class="ktcount">${esc(unitPhrase(o, counted))}</span>` :
                                     ''}${o.bar || ''}` +
          (o.file && rows.length ?
               '<button type="button" class="btn ktcsv" data-kcsv>Export CSV</button>' :
               '') +
          '</div>' :
                       '';
  return (
      `<div class="ktblwrap" data-ktable="${esc(o.id)}">${bar}<div class="ktscroll">` +
      `<table class="ktbl"${
          fixed ? ` style="table-layout:fixed;width:${total}px"` :
                  ''}><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table>` +
      `</div>${pager}</div>`);
};

// The next sort after a click on a column's header.
K.nextSort = function(o, key) {
  const col = o.cols.find((c) => c.k === key);
  const cur = K.sortOf(o);
  const start = col && col.n ? -1 : 1;
  const dir = cur.k === key ? -cur.dir : start;
  const defaultOffColumns = o.sort && !o.cols.some((c) => c.k === o.sort.k);
  if (defaultOffColumns && cur.k === key && dir === start) return null;
  return {k: key, dir};
};

function csvOf(id) {
  const t = K.TABLES[id];
  if (!t) return;
  const cols = t.o.cols.filter((c) => c.l && !c.nocsv);
  const header = cols.map((c) => c.l);
  const rows =
      t.rows.map((r) => cols.map((c) => (typeof c.csv === 'function' ? c.csv(r) : t.val(r, c.k))));
  return K.saveCsv(t.o.file, header, rows);
}
K.tableCsv = csvOf;

// Redraws one table in place: the wrapper element stays (with its click
// listener), its contents are drawn again and the new column grips wired.
function redrawAlone(id) {
  const t = K.TABLES[id];
  const doc = window.document;
  const wrap = doc.querySelector(`[data-ktable="${CSS.escape(id)}"]`);
  if (!t || !wrap) return;
  const holder = doc.createElement('template');
  holder.innerHTML = K.table(t.o);
  const fresh = holder.content.firstElementChild;
  wrap.replaceChildren(...fresh.childNodes);
  wireGrips(wrap, id, null);
}

function pageClick(id, btn, redraw) {
  if (btn.hasAttribute('data-kper')) {
    K.set('zelto-kper:' + id, btn.getAttribute('data-kper'));
    pageOf[id] = 0;
  } else {
    pageOf[id] = Math.max(0, (pageOf[id] || 0) + Number(btn.getAttribute('data-kpage')));
  }
  if (redraw)
    redraw();
  else
    redrawAlone(id);
  const wrap = window.document.querySelector(`[data-ktable="${CSS.escape(id)}"]`);
  if (wrap && btn.hasAttribute('data-kpage') && wrap.scrollIntoView)
    wrap.scrollIntoView({block: 'nearest'});
}

K.wireTable = function(container, redraw) {
  if (!container) return;
  container.querySelectorAll('[data-ktable]').forEach((wrap) => {
    if (wrap.__kwired) return;
    wrap.__kwired = true;
    const id = wrap.getAttribute('data-ktable');
    wrap.addEventListener('click', (ev) => {
      const t = K.TABLES[id];
      if (!t) return;
      if (ev.target.closest('.kgrip')) return;
      const sortBtn = ev.target.closest('[data-ksort]');
      if (sortBtn) {
        K.set('zelto-sort:' + id, K.nextSort(t.o, sortBtn.getAttribute('data-ksort')));
        if (redraw)
          redraw();
        else
          redrawAlone(id);
        return;
      }
      const pg = ev.target.closest('[data-kper],[data-kpage]');
      if (pg) {
        ev.kHandled = true;
        pageClick(id, pg, redraw);
        return;
      }
      if (ev.target.closest('[data-kcsv]')) csvOf(id);
    });
    wireGrips(wrap, id, redraw);
  });
};

// The widths of every header, fixed as they are drawn now. With fixed
// widths the table is as wide as its columns, so that a narrowed column
// is not stretched back by the table's own width.
function fixWidths(table, ths) {
  const widths = ths.map((th) => th.offsetWidth);
  ths.forEach((th, i) => (th.style.width = `${widths[i]}px`));
  table.style.tableLayout = 'fixed';
  sumWidth(table, ths);
}

function sumWidth(table, ths) {
  table.style.width = `${ths.reduce((n, th) => n + (parseInt(th.style.width, 10) || 0), 0)}px`;
}

// A drag starts at the first move, so that a double-click (which forgets
// the widths) does not reflow the table under the pointer.
function wireGrips(wrap, id, redraw) {
  wrap.querySelectorAll('.kgrip').forEach((grip) => {
    grip.addEventListener('mousedown', (ev) => {
      if (ev.button !== 0) return;
      ev.preventDefault();
      ev.stopPropagation();
      const table = wrap.querySelector('table');
      const ths = [...wrap.querySelectorAll('th')];
      const th = grip.closest('th');
      const startX = ev.clientX;
      const doc = window.document;
      let startW = null;
      function move(e) {
        if (startW === null) {
          if (e.clientX === startX) return;
          startW = th.offsetWidth;
          fixWidths(table, ths);
        }
        th.style.width = `${Math.max(48, startW + e.clientX - startX)}px`;
        sumWidth(table, ths);
      }
      function up() {
        doc.removeEventListener('mousemove', move);
        doc.removeEventListener('mouseup', up);
        if (startW === null) return;
        const widths = {};
        ths.forEach((h) => (widths[h.getAttribute('data-k')] = parseInt(h.style.width, 10)));
        K.set('zelto-kcol:' + id, widths);
      }
      doc.addEventListener('mousemove', move);
      doc.addEventListener('mouseup', up);
    });
    grip.addEventListener('click', (ev) => ev.stopPropagation());
    grip.addEventListener('dblclick', (ev) => {
      ev.stopPropagation();
      K.set('zelto-kcol:' + id, null);
      if (redraw)
        redraw();
      else
        redrawAlone(id);
    });
  });
}

// ---- Wiring ------------------------------------------------------------------

K.wire = function(container) {
  if (!container) return;
  container.querySelectorAll('[data-go]').forEach((el) => {
    if (el.__kgo) return;
    el.__kgo = true;
    el.addEventListener('click', (ev) => {
      ev.preventDefault();
      const shell = window.ZeltoShell;
      if (shell && typeof shell.go === 'function') shell.go(el.getAttribute('data-go'));
    });
  });
  container.querySelectorAll('[data-path]').forEach((el) => {
    if (el.__kpath) return;
    el.__kpath = true;
    el.addEventListener('click', (ev) => {
      ev.preventDefault();
      const parts = el.getAttribute('data-path').split('|');
      const settings = window.ZeltoSettings;
      const shell = window.ZeltoShell;
      if (parts[0] === 'Settings' && settings && typeof settings.open === 'function')
        settings.open(parts[1]);
      else if (shell && typeof shell.go === 'function')
        shell.go(parts[0]);
    });
  });
  if (container.querySelector('.ktool') && typeof window.wireCrawlActions === 'function')
    window.wireCrawlActions(container);
};

K.wireFilter = function(fieldId, setter, redraw) {
  const doc = window.document;
  const field = doc.getElementById(fieldId);
  if (!field || field.__kfilter) return;
  field.__kfilter = true;
  field.addEventListener('input', () => {
    const caret = field.selectionStart;
    setter(field.value);
    redraw();
    const next = doc.getElementById(fieldId);
    if (next) {
      next.focus();
      try {
        next.setSelectionRange(caret, caret);
      } catch (e) {
        // Some field types have no caret.
      }
    }
  });
};

// ---- Right-edge fade ---------------------------------------------------------

let cutQueued = false;
const resizes = typeof window.ResizeObserver === 'function' ?
    new window.ResizeObserver(() => K.cutEdges()) :
    null;

K.cutEdges = function() {
  if (cutQueued || typeof window.requestAnimationFrame !== 'function') return;
  cutQueued = true;
  window.requestAnimationFrame(() => {
    cutQueued = false;
    const doc = window.document;
    doc.querySelectorAll('.dtable, .ttable, .ktscroll, #grid').forEach((box) => {
      if (!box.querySelector('table')) return;
      const cut = box.scrollWidth - box.clientWidth - box.scrollLeft > 4;
      box.classList.toggle('kcut-r', cut);
      const pager = box.querySelector(':scope > .kpager');
      box.style.setProperty('--cutb', pager ? `${pager.offsetHeight}px` : '0px');
      if (!box.__kcutWatch) {
        box.__kcutWatch = true;
        box.addEventListener('scroll', K.cutEdges, {passive: true});
        if (resizes) resizes.observe(box);
      }
    });
  });
};

// ---- Document-wide handlers ------------------------------------------------------

function onDocument() {
  const doc = window.document;
  if (!doc || !doc.addEventListener) return;
  // Card folding and library links act before any other handler.
  doc.addEventListener('click', (ev) => {
    const fold = ev.target.closest && ev.target.closest('[data-fold-card]');
    if (fold) {
      ev.preventDefault();
      ev.stopPropagation();
      const id = fold.getAttribute('data-fold-card');
      const card = fold.closest('.pcard');
      const folded =
          card ? !card.classList.contains('folded') : K.get('zelto-card-' + id, '1') !== '0';
      if (card) card.classList.toggle('folded', folded);
      K.set('zelto-card-' + id, folded ? '0' : '1');
      fold.outerHTML = K.foldBtn(id);
      return;
    }
    const link = ev.target.closest && ev.target.closest('.kcklink');
    if (link) openCheckLink(link, ev);
  }, true);
  doc.addEventListener('auxclick', (ev) => {
    const link = ev.button === 1 && ev.target.closest && ev.target.closest('.kcklink');
    if (link) openCheckLink(link, ev);
  }, true);
  doc.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' && ev.key !== ' ') return;
    const link = ev.target.closest && ev.target.closest('.kcklink');
    if (link) openCheckLink(link, ev);
  }, true);
  // Pagers of tables whose container was not wired.
  doc.addEventListener('click', (ev) => {
    if (ev.kHandled) return;
    const btn = ev.target.closest &&
        ev.target.closest('[data-kpager] [data-kper], [data-kpager] [data-kpage]');
    if (!btn) return;
    const wrap = btn.closest('[data-ktable]');
    if (wrap && wrap.__kwired) return;
    pageClick(btn.closest('[data-kpager]').getAttribute('data-kpager'), btn, null);
  });
  if (typeof window.MutationObserver === 'function') {
    const start = () => {
      new window.MutationObserver(K.cutEdges).observe(doc.body, {childList: true, subtree: true});
      window.addEventListener('resize', K.cutEdges);
      K.cutEdges();
    };
    if (doc.body)
      start();
    else
      doc.addEventListener('DOMContentLoaded', start);
  }
}

onDocument();

// ---- DOM, escape by default -------------------------------------------------

// Builds an element: K.el('p', {class: 'x', title: t, on: {click: fn}}, 'text',
// child, [more]). Texts always become text nodes, so a crawled title can
// never become markup; attributes are set as values, never parsed.
K.el = function(tag, props, ...children) {
  const doc = window.document;
  const node = doc.createElement(tag);
  for (const [name, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'on') {
      for (const [event, fn] of Object.entries(value)) node.addEventListener(event, fn);
    } else if (name === 'dataset') {
      Object.assign(node.dataset, value);
    } else if (name === 'class') {
      node.className = Array.isArray(value) ? value.filter(Boolean).join(' ') : String(value);
    } else {
      node.setAttribute(name, value === true ? '' : String(value));
    }
  }
  K.append(node, children);
  return node;
};

// Appends texts (as text nodes), nodes and nested lists; skips empty ones.
K.append = function(node, children) {
  const doc = window.document;
  for (const child of [].concat(children)) {
    if (child === undefined || child === null || child === false || child === '') continue;
    if (Array.isArray(child)) {
      K.append(node, child);
    } else if (typeof child === 'object' && child.nodeType) {
      node.appendChild(child);
    } else {
      node.appendChild(doc.createTextNode(String(child)));
    }
  }
  return node;
};

// The kit's own markup builders (K.tag, K.code, K.banner …) escape what
// they are given; this turns their markup into nodes. Its name says at the
// call site that the argument is markup, never a text.
K.fromKitMarkup = function(markup) {
  const holder = window.document.createElement('template');
  holder.innerHTML = markup;
  return holder.content;
};

// Replaces the children of a region by the given nodes and texts.
K.fill = function(node, ...children) {
  if (!node) return node;
  node.replaceChildren();
  return K.append(node, children);
};

// The one neutral state of an answer that is not available yet: what the
// user asked for and the capability it comes with. Not an error: no red.
K.notYetState = function(notYet) {
  const what = notYet && notYet.what ? notYet.what : 'This';
  const comes = notYet && notYet.capability ? notYet.capability : 'a later version';
  return K.el(
      'div', {class: 'kstate knotyet', role: 'status'}, K.el('h3', {}, 'Not Available Yet'),
      K.el('p', {}, `${what} comes with ${comes}.`));
};

window.K = K;
})();
