// builders.js: the kit's small builders (chevrons, tags, code pills, info
// marks, states, busy and empty blocks, banners, fields, buttons, sheet
// heads, fold buttons) and the heads, tool bars, cards and strips of the
// screens. Adds to `K`.
(function() {
'use strict';

const K = window.K;
const esc = K.esc;
const attrs = K.attrs;

// ---- Small builders ----------------------------------------------------

const CHEVRONS = {
  right: 'M3.5 1.5 7 5l-3.5 3.5',
  left: 'M6.5 1.5 3 5l3.5 3.5',
  down: 'M1.5 3.5 5 7l3.5-3.5',
  up: 'M1.5 6.5 5 3l3.5 3.5',
};

// The chevron pointing `dir` as a node.
function chevron(dir) {
  return K.svg(
      'svg', {class: 'kchev', width: 10, height: 10, viewBox: '0 0 10 10', 'aria-hidden': 'true'},
      K.svg('path', {
        d: CHEVRONS[dir] || CHEVRONS.right,
        fill: 'none',
        stroke: 'currentColor',
        'stroke-width': '1.6',
        'stroke-linecap': 'round',
        'stroke-linejoin': 'round',
      }));
}
K.chevronNode = chevron;

K.chevron = function(dir) {
  return (
      '<svg class="kchev" width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">' +
      `<path d="${
          CHEVRONS[dir] || CHEVRONS.right}" fill="none" stroke="currentColor" stroke-width="1.6"` +
      ' stroke-linecap="round" stroke-linejoin="round"/></svg>');
};

K.tag = (text, tone) => K.el('span', {class: ['ktag', tone]}, text);

K.codeClass = function(status) {
  const s = String(status === undefined || status === null ? '' : status).trim();
  if (s === '429') return 'kc429';
  if (s.length === 3 && /^[1-5]/.test(s) && /^[1-5](\d\d|xx)$/i.test(s)) return 'kc' + s[0];
  return 'kcx';
};

K.code = function(status) {
  const s = status === undefined || status === null ? '' : String(status).trim();
  return K.el('span', {class: ['kcode', s ? K.codeClass(s) : 'kcx']}, s || '–');
};

// A tip's title and the label of its "i" mark, or null for an unknown tip.
function tipLabel(key) {
  const tips = window.ZeltoInfo;
  const tip = tips && key && (tips[key] || (tips.get && tips.get(key)));
  if (!tip) return null;
  const title = Array.isArray(tip) ? tip[0] || '' :
      typeof tip === 'string'      ? tip :
                                     tip.title || tip.t || '';
  return `About${title ? ' ' + title : ''}`;
}

// The "i" mark of a tip as a node (a span inside another control), or null.
K.infoNode = function(key, asSpan) {
  const label = tipLabel(key);
  if (!label) return null;
  return asSpan ?
      K.el(
          'span',
          {class: 'kinfo', role: 'button', tabindex: '0', 'data-info': key, 'aria-label': label},
          'i') :
      K.el('button', {type: 'button', class: 'kinfo', 'data-info': key, 'aria-label': label}, 'i');
};

K.info = function(key, asSpan) {
  const tips = window.ZeltoInfo;
  const tip = tips && key && (tips[key] || (tips.get && tips.get(key)));
  if (!tip) return '';
  const title = Array.isArray(tip) ? tip[0] || '' :
      typeof tip === 'string'      ? tip :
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
  return K.el(
      'div', {class: 'kstate kbusy', role: 'status'},
      K.el('span', {class: 'kspin', 'aria-hidden': 'true'}), K.el('p', {}, t),
      K.el('p', {class: 'kel', 'data-kel': t}, elapsedText(Date.now() - busySince.get(t))));
};

K.banner = function(tone, title, text, actions, line) {
  return (
      `<div class="kbanner${tone ? ' ' + esc(tone) : ''}${line ? ' line' : ''}" role="status">` +
      `<div class="kbanner-t"><b>${esc(title)}</b>${
          text ? ` <span>${esc(text)}</span>` : ''}</div>` +
      (actions ? `<div class="kbanner-a">${actions}</div>` : '') + '</div>');
};

K.none = (text) => K.el('span', {class: 'knone'}, text);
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
  return K.el(
      'div', {class: 'ksheethead'},
      back ? K.el(
                 'button', {type: 'button', class: 'btn kback', 'data-back': true}, chevron('left'),
                 ` ${back}`) :
             null,
      K.el(
          'div', {class: 'ksheett'}, K.el('h2', {}, title),
          purpose ? K.el('p', {}, purpose) : null),
      K.el(
          'button', {type: 'button', class: 'btn', id: closeId || null, 'data-x': !closeId},
          'Close'));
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

// ---- Card folding -------------------------------------------------------------

// A fold button folds or opens its card and keeps the choice; it acts
// before any other handler.
function onFoldClick(ev) {
  const fold = ev.target.closest && ev.target.closest('[data-fold-card]');
  if (!fold) return;
  ev.preventDefault();
  ev.stopPropagation();
  const id = fold.getAttribute('data-fold-card');
  const card = fold.closest('.pcard');
  const folded = card ? !card.classList.contains('folded') : K.get('zelto-card-' + id, '1') !== '0';
  if (card) card.classList.toggle('folded', folded);
  K.set('zelto-card-' + id, folded ? '0' : '1');
  fold.setAttribute('aria-expanded', String(!folded));
  fold.replaceChildren(chevron(folded ? 'right' : 'down'));
}

if (window.document && window.document.addEventListener)
  window.document.addEventListener('click', onFoldClick, true);
})();
