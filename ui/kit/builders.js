// builders.js: the kit's small builders (chevrons, tags, code pills, info
// marks, states, busy and empty blocks, banners, fields, buttons, sheet
// heads, fold buttons) and the heads, tool bars, cards and strips of the
// screens. Adds to `K`.
(function() {
'use strict';

const K = window.K;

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
K.chevron = chevron;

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
  // "More about", not "About": the translator takes the longer template's
  // words first, so no "{name} Import" takes the tip's title apart.
  return title ? `More about ${title}` : 'More about this';
}

// The "i" mark of a tip (a span inside another control), or null.
K.info = function(key, asSpan) {
  const label = tipLabel(key);
  if (!label) return null;
  return asSpan ?
      K.el(
          'span',
          {class: 'kinfo', role: 'button', tabindex: '0', 'data-info': key, 'aria-label': label},
          'i') :
      K.el('button', {type: 'button', class: 'kinfo', 'data-info': key, 'aria-label': label}, 'i');
};

K.watchSlot = (title) => K.el('span', {class: 'kwatch', 'data-watch-for': title});

function stateBlock(cls, title, text, action, role) {
  return K.el(
      'div', {class: 'kstate' + cls, role: role || null}, title ? K.el('h3', {}, title) : null,
      text ? K.el('p', {}, text) : null, action);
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
  return K.el(
      'div', {class: ['kbanner', tone, line && 'line'], role: 'status'},
      K.el(
          'div', {class: 'kbanner-t'}, K.el('b', {}, title),
          text ? [' ', K.el('span', {}, text)] : null),
      actions ? K.el('div', {class: 'kbanner-a'}, actions) : null);
};

K.none = (text) => K.el('span', {class: 'knone'}, text);
K.dash = (text) => K.el('span', {class: 'kdash', title: text || 'Not known'}, '–');

K.field = function(label, control, help, forId) {
  return K.el('div', {class: 'kf kfield'}, K.el('label', {for: forId || null
  }, label), control, help ? K.el('p', {class: 'khelp'}, help) : null);
};

K.bar = (count, extra) =>
    K.el('div', {class: 'ktbar'}, K.el('span', {class: 'ktcount'}, count), extra);
K.grow = () => K.el('span', {class: 'kgrow'});

K.filter = function(id, value, placeholder) {
  const p = placeholder || 'Filter';
  return K.el('input', {
    type: 'search',
    class: 'tq ktq',
    id,
    value: value === undefined || value === null ? '' : value,
    placeholder: p,
    'aria-label': p,
    spellcheck: 'false'
  });
};

K.back = (label, id) => K.el(
    'button', {type: 'button', class: 'btn kback', id: id || null}, chevron('left'),
    ` ${label || 'Back'}`);

K.run = function(label, busy, disabled, why, again) {
  const text = busy ? 'Running…' : again ? 'Run Again' : label;
  return K.el(
      'button', {
        type: 'button',
        class: 'btn go',
        'data-krun': true,
        disabled: busy || disabled,
        title: why || null
      },
      text);
};

K.seg = function(options, currentKey, attrName) {
  const name = attrName || 'data-k';
  return K.el(
      'div', {class: 'seg ssmode', role: 'group'},
      options.map(
          ([key, label]) => K.el(
              'button', {
                type: 'button',
                [name]: key,
                class: key === currentKey ? 'on' : null,
                'aria-pressed': String(key === currentKey)
              },
              label)));
};

K.chip = (label, number, on, attributes, cls) => K.el(
    'button', Object.assign({type: 'button', class: ['mgc', on && 'on', cls]}, attributes),
    `${label} `, K.el('b', {}, K.n(number)));

K.btn = (label, attributes, primary) => K.el(
    'button', Object.assign({type: 'button', class: ['btn', primary && 'go']}, attributes), label);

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

K.moreBtn = (key, name) => K.el(
    'button', {
      type: 'button',
      class: 'kmore',
      'data-kmenu': key,
      'aria-haspopup': 'menu',
      title: `More for ${name}`,
      'aria-label': `More for ${name}`
    },
    '⋯');

K.path = (parts) =>
    K.el('a', {href: '#', class: 'klink kpath', 'data-path': parts.join('|')}, parts.join(' › '));

K.foldBtn = function(cardId) {
  const folded = K.get('zelto-card-' + cardId, '1') === '0';
  return K.el(
      'button', {
        type: 'button',
        class: 'kfold',
        'data-fold-card': cardId,
        'aria-expanded': String(!folded),
        'aria-label': 'Fold the card'
      },
      chevron(folded ? 'right' : 'down'));
};

K.soon = () => K.el('span', {class: 'ksoon'}, 'Soon');
K.soonLine = (title, text, info) => K.el(
    'p', {class: 'ksoonline'}, K.soon(), ' ', K.el('b', {}, title), ' ', K.info(info), ` ${text}`);

K.reviewLine = () => K.el('p', {class: 'kreview'}, K.el('i', {}, K.REVIEW));
// ---- Heads, tools, cards, strips --------------------------------------

function iconFor(title, icon) {
  if (icon === false) return null;
  const icons = window.ZeltoIcons;
  if (!icons || typeof icons.nodeForTitle !== 'function') return null;
  return icons.nodeForTitle(icon || title);
}

K.head = function(title, purpose, actions, before, icon, after) {
  return K.el(
      'div', {class: 'khead'},
      K.el(
          'div', {class: 'khead-t'},
          K.el(
              'h1', {}, before !== undefined && before !== null ? before : iconFor(title, icon),
              title, after, K.watchSlot(title)),
          purpose ? K.el('p', {}, purpose) : null),
      actions ? K.el('div', {class: 'khead-a'}, actions) : null);
};

// The crawl status of the open crawl on one line, with its small actions;
// null without crawl data, while a crawl is live, or without the views.
K.crawlLine = function() {
  const App = window.App;
  const status = window.crawlStatus;
  if (!App || !App.data || App.live || typeof status !== 'function') return null;
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const st = status(App.data, meta);
  if (!st) return null;
  const acts = typeof window.crawlActions === 'function' ? window.crawlActions(st, true) : null;
  return K.el('div', {class: 'kcrawlline'}, K.banner(st.tone, st.title, st.line, acts, true));
};

K.tool = function(title, purpose, cls, pane, res, top, actions) {
  return K.el(
      'div', {class: ['ktool', cls]}, K.head(title, purpose, actions), K.crawlLine(), top,
      K.el(
          'div', {class: 'ktool-b'}, K.el('div', {class: 'kpane'}, pane),
          K.el('div', {class: 'kres'}, res)));
};

K.card = function(id, title, logo, icon, info, link, why, body, actions) {
  const folded = id && K.get('zelto-card-' + id, '1') === '0';
  const favicon = logo && window.ZeltoSites && typeof window.ZeltoSites.favicon === 'function' ?
      window.ZeltoSites.favicon(logo) :
      null;
  return K.el(
      'section', {class: ['cbox pcard', folded && 'folded'], 'data-card': id || null},
      K.el(
          'div', {class: 'pcard-h'}, K.el('h3', {}, favicon || iconFor(title, icon), title),
          K.info(info), K.watchSlot(title),
          link ? K.el(
                     'button', {type: 'button', class: 'klink', 'data-go': link.go}, link.label,
                     ' ›') :
                 null,
          id ? K.foldBtn(id) : null),
      why ? K.el('p', {class: 'knone'}, why) : null, K.el('div', {class: 'pcard-b'}, body),
      actions ? K.el('div', {class: 'pcard-a'}, actions) : null);
};

// A figure that opens something is a button; its info mark, itself a
// control, then sits beside the button in a wrapper, never inside it.
// A figure's `node` is drawn as its value instead of `v`. A figure opens a
// place through `go` (the shell's navigation), or acts on its own screen
// through the attributes `act` names, which that screen's wiring answers.
const LONG_VALUE = 10;

function stripTile(it) {
  const big = it.node !== undefined ? it.node : typeof it.v === 'number' ? K.n(it.v) : it.v;
  const mark = it.info ? K.info(it.info, true) : null;
  const press = !!(it.go || it.act);
  const tile = K.el(
      press ? 'button' : 'div',
      Object.assign(
          {
            // A sentence in place of a figure is set smaller, to fit its tile.
            class: [
              'k', press && 'kgo', it.tone,
              typeof big === 'string' && big.length > LONG_VALUE && 'klong'
            ],
            type: press ? 'button' : null,
            'data-go': it.go || null,
            title: it.title || null
          },
          it.act || {}),
      K.el('b', {}, big), K.el('span', {}, it.l, press ? null : mark),
      it.sub ? K.el('span', {class: 'ksub'}, it.sub) : null);
  return press && mark ? K.el('div', {class: 'kgo-w'}, tile, mark) : tile;
}

K.strip = (items) => K.el('div', {class: 'kstrip'}, items.map(stripTile));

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
