// live-side.js: the parts of the live crawl screen around its feed: the
// tabs of the crawls running at once, the box of changes found against the
// previous crawl, and the right column with the live map of the crawl, the
// response times and a short reading list. Each box folds, its state kept
// under "zelto-rbox-{key}". Publishes `ZeltoLiveSide`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const BOX_KEY = 'zelto-rbox-';
const MAP_ROWS = 300;
const SPEED_ROWS = 60;
const NEWEST = 6;
const CHANGES_SHOWN = 6;
const FRESH_MS = 10000;
const RINGS = [58, 100, 136];
const SITEMAP_RING = 160;
const WARN_MS = 800;
const BAD_MS = 1800;
const SIZE_JUMP = 50;
const SPARK_W = 320;
const SPARK_H = 64;

const CODES = [
  ['c2', '2xx', 'ok'], ['c3', '3xx', 'warn'], ['c4', '4xx', 'bad'], ['c5', '5xx', 'bad'],
  ['cx', 'No Response', 'muted']
];
const CODE_KEYS = {
  c4: '4xx: the server says the URL is missing or refused (404, 410, 403).',
  c5: '5xx: the server failed to answer (500, 503).',
  cx: 'No Response: the request timed out or the connection failed.',
};
const RULE_ORDER = [
  'status', 'noindex_gained', 'canonical_away', 'redirect_target', 'noindex_lost', 'title', 'h1',
  'canonical', 'size'
];
const TONE_RANK = {
  bad: 0,
  warn: 1,
  ok: 2,
  neutral: 3
};
const READING = [
  [
    'https://status.search.google.com/', 'Google Search Status Dashboard',
    'Ranking updates and incidents, from Google'
  ],
  [
    'https://developers.google.com/search/updates/ranking', 'Google Search Ranking Updates',
    'The list of confirmed ranking updates, with their dates'
  ],
];

function word(rule) { return (window.CHGW || {})[rule] || rule; }

// ---- Foldable boxes ---------------------------------------------------------------------

function isOpen(key) { return K.get(BOX_KEY + key, '1') !== '0'; }
// The boxes other scripts draw on the live screen read their state here.
window.rbOpen = isOpen;

function rbox(key, title, sub, body) {
  const open = isOpen(key);
  return K.el(
      'section', {class: ['rbox', open ? '' : 'folded'], 'data-rbox': key},
      K.el(
          'button', {
            type: 'button',
            class: 'rbox-h',
            'aria-expanded': String(open),
            on: {
              click: () => {
                K.set(BOX_KEY + key, isOpen(key) ? '0' : '1');
                refresh(true);
              }
            }
          },
          K.el('b', {}, title), sub ? K.el('span', {class: 'knone'}, sub) : null,
          K.chevron(open ? 'down' : 'right')),
      open ? K.el('div', {class: 'rbox-b'}, body) : null);
}

// ---- The map -------------------------------------------------------------------------------

function codeOf(status) {
  const s = Number(status);
  return s >= 200 && s < 600 ? `c${Math.floor(s / 100)}` : 'cx';
}

// The place of a URL: a 32-bit hash (times 33 plus each character), mixed.
function hashOf(url) {
  let h = 5381;
  for (const ch of String(url)) h = (Math.imul(h, 33) + ch.charCodeAt(0)) >>> 0;
  h ^= h >>> 16;
  h = Math.imul(h, 0x85ebca6b) >>> 0;
  h ^= h >>> 13;
  h = Math.imul(h, 0xc2b2ae35) >>> 0;
  h ^= h >>> 16;
  return h >>> 0;
}

function placeOf(row) {
  const h = hashOf(row.url);
  const angle = ((h % 3600) / 10) * (Math.PI / 180);
  const shift = h >>> 12;
  const ring = row.sm ? SITEMAP_RING + (shift % 9) - 4 :
                        RINGS[Math.min(Number(row.depth), 3) - 1] + (shift % 25) - 12;
  return {x: Math.cos(angle) * ring, y: Math.sin(angle) * ring};
}

// A label on its pill, as wide as its 9 px text (about 5.2 px a letter,
// in the language shown).
function ringLabel(y, text) {
  const shown = (window.ZeltoLang && window.ZeltoLang.tr(text)) || text;
  const width = Math.max(64, Math.ceil(shown.length * 5.2) + 16);
  return [
    K.svg('rect', {x: -width / 2, y: y - 9, width, height: 14, rx: 7, class: 'lmpill'}),
    K.svg('text', {x: 0, y: y + 2, 'text-anchor': 'middle', class: 'lmtext'}, text)
  ];
}

function mapDrawing(rows) {
  const sitemap = rows.some((r) => r.sm);
  const size = sitemap ? 172 : 150;
  const dots = rows.filter((r) => Number(r.depth) > 0 || r.sm);
  const newest = new Set(dots.slice(-NEWEST));
  const bad = (r) => ['c4', 'c5'].includes(codeOf(r.status));
  const ordered = [...dots.filter((r) => !bad(r)), ...dots.filter(bad)];
  const parts = RINGS.map((r) => K.svg('circle', {r, class: 'lmring'}));
  if (sitemap) parts.push(K.svg('circle', {r: SITEMAP_RING, class: 'lmring lmsm'}));
  for (const row of ordered) {
    const {x, y} = placeOf(row);
    if (row.chg && row.chg !== 'new')
      parts.push(K.svg('circle', {cx: x.toFixed(1), cy: y.toFixed(1), r: 9, class: 'lmglow'}));
    const r = newest.has(row) ? 4.2 : bad(row) ? 3.6 : 2.6;
    parts.push(K.svg(
        'circle', {
          cx: x.toFixed(1),
          cy: y.toFixed(1),
          r,
          class: ['lmdot', codeOf(row.status), newest.has(row) ? 'lmnew' : '']
        },
        K.svg('title', {}, row.url)));
  }
  parts.push(K.svg('circle', {r: 11, class: 'lmstart'}));
  parts.push(
      ringLabel(-RINGS[0] - 4, '1 click'), ringLabel(-RINGS[1] - 4, '2 clicks'),
      ringLabel(-RINGS[2] - 4, '3+ clicks'), ringLabel(26, 'Start URL'));
  if (sitemap) parts.push(ringLabel(-SITEMAP_RING - 4, 'XML Sitemap only'));
  return K.svg(
      'svg', {
        class: 'lmap',
        viewBox: `${- size} ${- size} ${size * 2} ${size * 2}`,
        role: 'img',
        'aria-label': `Live map of ${K.count(dots.length, 'URL')} by clicks from the start URL`
      },
      parts);
}

function legend(rows, r) {
  const counts = {};
  for (const row of rows) counts[codeOf(row.status)] = (counts[codeOf(row.status)] || 0) + 1;
  const chips = CODES.filter(([k]) => counts[k] || k === 'c2' || k === 'c3')
                    .map(
                        ([k, label, tone]) => K.el(
                            'button', {
                              type: 'button',
                              class: ['lmchip', tone],
                              title: 'List these URLs in Crawled URLs',
                              on: {click: () => showFeed(k)}
                            },
                            K.el('span', {class: ['kdot', tone]}), ` ${label} `,
                            K.el('b', {}, K.n(counts[k] || 0))));
  if (r.cmp) {
    chips.push(K.el(
        'span', {class: 'lmchip'}, K.el('span', {class: 'kdot lmchg'}), ' Changed ',
        K.el('b', {}, K.n(r.changed || 0))));
  }
  const keys = Object.entries(CODE_KEYS).filter(([k]) => counts[k]).map(([, text]) => text);
  return [
    K.el('div', {class: 'lmlegend'}, chips),
    keys.length ?
        K.el('p', {class: 'knone'}, [...keys, 'Select a code to list its URLs.'].join(' ')) :
        null
  ];
}

// The feed's type filter set to a code group, its box opened and shown.
function showFeed(type) {
  const views = window.ZeltoViews;
  if (views && views.feed) {
    views.feed.type = type;
    views.feed.pg = 0;
    views.feed.anchor = null;
  }
  K.set(BOX_KEY + 'feed', '1');
  K.callGlobal('drawAll');
  const box = window.document.querySelector('#studio .feedbox, #studio [data-rbox="feed"]');
  if (box && box.scrollIntoView) box.scrollIntoView({behavior: 'smooth', block: 'start'});
}

function mapBox(r) {
  const rows = (r.rows || []).slice(-MAP_ROWS);
  if (!rows.length) {
    return rbox(
        'map', 'Live Crawl Map', '',
        [mapDrawing([]), K.el('p', {class: 'knone'}, 'Available after the first response.')]);
  }
  const all = rows.length === (r.rows || []).length;
  // Each a whole text, so that each is translated.
  const sub = all ? `Latest ${K.n(rows.length)} URLs since this window opened` :
                    `Latest ${K.n(rows.length)} URLs`;
  // Two sentences, each a text of its own, so that each is translated.
  const dots = all ? 'The dots are the URLs fetched since this window opened.' :
                     `The dots are the latest ${K.n(rows.length)} URLs fetched.`;
  const rings =
      'The center is the start URL; each ring is one more click. URL Breakdown counts every URL of the crawl.';
  return rbox(
      'map', 'Live Crawl Map', sub,
      [mapDrawing(rows), legend(rows, r), K.el('p', {class: 'knone'}, dots, ' ', rings)]);
}

// ---- Response times -------------------------------------------------------------------------

function median(values) {
  const s = values.slice().sort((a, b) => a - b);
  if (!s.length) return null;
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : Math.round((s[mid - 1] + s[mid]) / 2);
}

// Times are whole milliseconds: a median of 0 is a server answering in
// under one, as a site on this computer does.
function medianText(mid, codes) {
  if (mid < 1) return '< 1 ms';
  return codes ? codes.ms(mid) : `${K.n(mid)} ms`;
}

function sparkline(values) {
  const top = Math.max(1, ...values);
  const step = SPARK_W / (values.length - 1);
  const y = (v) => (SPARK_H - (v / top) * SPARK_H).toFixed(1);
  const points = values.map((v, i) => `${(i * step).toFixed(1)},${y(v)}`);
  const parts = [
    K.svg(
        'polygon',
        {points: `0,${SPARK_H} ${points.join(' ')} ${SPARK_W},${SPARK_H}`, class: 'spfill'}),
    K.svg('polyline', {points: points.join(' '), class: 'spline'}),
  ];
  for (const [limit, tone] of [[WARN_MS, 'warn'], [BAD_MS, 'bad']]) {
    if (limit < top)
      parts.push(K.svg(
          'line', {x1: 0, x2: SPARK_W, y1: y(limit), y2: y(limit), class: ['spguide', tone]}));
  }
  // The scale stands at the chart's left, top and bottom of the time axis.
  return K.el(
      'div', {class: 'spark'},
      K.el('div', {class: 'spaxis'}, K.el('span', {}, `${K.n(top)} ms`), K.el('span', {}, '0 ms')),
      K.svg(
          'svg', {
            viewBox: `0 0 ${SPARK_W} ${SPARK_H}`,
            preserveAspectRatio: 'none',
            role: 'img',
            'aria-label': `Response times of the latest ${values.length} URLs, up to ${K.n(top)} ms`
          },
          parts));
}

function speedBox(r) {
  const values = (r.rows || [])
                     .filter((x) => Number.isFinite(Number(x.ms)) && x.ms !== null)
                     .slice(-SPEED_ROWS)
                     .map((x) => Number(x.ms));
  if (values.length < 2) {
    const say = r.paused ? 'Paused' :
        r.stopping       ? 'Stopping' :
                           'Available after the first response';
    return rbox('speed', 'Response Time', '', K.el('p', {class: 'knone'}, say));
  }
  const mid = median(values);
  const codes = window.ZeltoCodes;
  const count = (test) => values.filter(test).length;
  return rbox('speed', 'Response Time', `Latest ${values.length} URLs`, [
    K.el('p', {class: 'spmid'}, K.el('b', {}, medianText(mid, codes)), ' median'),
    sparkline(values),
    K.el(
        'p', {class: 'knone'},
        `800 ms or less: ${K.n(count((v) => v <= WARN_MS))} · ` +
            `Over 800 ms: ${K.n(count((v) => v > WARN_MS && v <= BAD_MS))} · ` +
            `Over 1,800 ms: ${K.n(count((v) => v > BAD_MS))}`),
    K.el('p', {class: 'knone'}, String(K.callGlobal('speedSay', r) || '')),
  ]);
}

function readingBox() {
  return rbox('wait', 'While You Wait', '', [
    K.el('p', {}, 'The crawl runs on its own. Some reading, if you want it:'),
    K.el(
        'ul', {class: 'rdlist'},
        READING.map(
            ([url, title, text]) => K.el(
                'li', {}, K.el('a', {href: url, 'data-ourl': url}, title),
                K.el('span', {class: 'knone'}, ` ${text}`)))),
  ]);
}

// The right column, a studio column of its own that scrolls by itself.
function right(r) {
  return K.el('div', {class: 'lvside scol sright'}, mapBox(r), speedBox(r), readingBox());
}

// ---- Changes since the last crawl ---------------------------------------------------------

function changeTone(d) {
  if (d.rule === 'status') {
    const after = Number(d.after);
    if (!after || after >= 400) return 'bad';
    if (Number(d.before) >= 400) return 'ok';
    return 'warn';
  }
  if (d.rule === 'noindex_gained' || d.rule === 'canonical_away') return 'bad';
  if (d.rule === 'size') return 'neutral';
  return 'warn';
}

function valueOf(rule, v) {
  if (v === undefined || v === null || v === '') return K.none('None');
  if (rule === 'status' && K.code) return K.code(v);
  if (rule === 'size' && /^\d+$/.test(String(v))) return `${K.n(Number(v))} B`;
  return K.el('span', {title: String(v)}, String(v));
}

function sizeJump(d) {
  const before = Number(d.before);
  const after = Number(d.after);
  if (d.rule !== 'size' || !before || !Number.isFinite(after)) return null;
  const pct = Math.round(((after - before) / before) * 100);
  return K.el(
      'span', {class: Math.abs(pct) >= SIZE_JUMP ? 'warn' : 'knone'},
      ` ${pct > 0 ? '+' : ''}${pct}%`);
}

function changeRow(d, now) {
  return K.el(
      'li', {class: ['chgrow', now - (d.at || 0) < FRESH_MS ? 'fresh' : '']},
      K.el('span', {class: ['kdot', changeTone(d)]}), ' ',
      K.el('span', {class: 'chgurl', title: d.url}, K.short(d.url)), ' ',
      K.el('span', {class: 'knone'}, word(d.rule)), ' ', K.el('s', {}, valueOf(d.rule, d.before)),
      ' → ', K.el('b', {}, valueOf(d.rule, d.after)), sizeJump(d));
}

function chipTone(rule, diffs) {
  if (rule === 'size') return '';
  if (rule === 'noindex_gained' || rule === 'canonical_away') return 'bad';
  if (rule === 'status') return diffs.some((d) => changeTone(d) === 'bad') ? 'bad' : 'warn';
  return 'warn';
}

function changeBox(r) {
  const diffs = r.diffs || [];
  if (!diffs.length) return null;
  const urls = new Set(diffs.map((d) => d.url)).size;
  const sub = `${K.count(r.changed || urls, 'URL')} changed` +
      (r.added ? ` · ${K.count(r.added, 'new URL')}` : '');
  const counts = {};
  for (const d of diffs) counts[d.rule] = (counts[d.rule] || 0) + 1;
  const rules = [
    ...RULE_ORDER.filter((k) => counts[k]),
    ...Object.keys(counts).filter((k) => !RULE_ORDER.includes(k))
  ];
  const chips = rules.map(
      (rule) => K.el(
          'button', {
            type: 'button',
            class: ['chgchip', chipTone(rule, diffs.filter((d) => d.rule === rule))],
            'aria-pressed': String(r.chgK === rule),
            title: r.chgK === rule ? 'Show all the changes' : 'Show only these changes',
            on: {
              click: () => {
                r.chgK = r.chgK === rule ? null : rule;
                refresh(true);
              }
            }
          },
          `${word(rule)} `, K.el('b', {}, K.n(counts[rule]))));
  if (r.chgK) {
    chips.push(K.el(
        'button', {
          type: 'button',
          class: 'chgchip',
          on: {
            click: () => {
              r.chgK = null;
              refresh(true);
            }
          }
        },
        'Show All'));
  }
  const now = Date.now();
  const shown =
      diffs.filter((d) => !r.chgK || d.rule === r.chgK)
          .map((d, i) => ({d, i}))
          .sort((a, b) => TONE_RANK[changeTone(a.d)] - TONE_RANK[changeTone(b.d)] || b.i - a.i)
          .map((x) => x.d);
  const more = shown.length - CHANGES_SHOWN;
  return rbox('chg', 'Changes Since the Last Crawl', sub, [
    K.el('div', {class: 'chgchips'}, chips),
    K.el('ul', {class: 'chglist'}, shown.slice(0, CHANGES_SHOWN).map((d) => changeRow(d, now))),
    more > 0 ? K.el(
                   'p', {class: 'knone'},
                   `+${K.n(more)} more: Compare Crawls lists them all when the crawl ends.`) :
               null,
  ]);
}

// ---- Crawls running at once --------------------------------------------------------------

function crawlTabs() {
  const lives = App.lives || [];
  if (lives.length < 2) return null;
  const views = window.ZeltoViews;
  const tabs = lives.map((r) => {
    const on = r === App.live;
    const expected = Number(r.found) || Number(r.fetched) + Number(r.queued || 0);
    return K.el(
        'button', {
          type: 'button',
          role: 'tab',
          class: ['lvtab', on ? 'on' : ''],
          'aria-selected': String(on),
          title: on ? 'On screen now' : 'Open the Crawl',
          'data-lvtab': r.run || '',
          on: {click: () => on || K.callGlobal('focusLive', r, true)}
        },
        K.el('b', {}, String(K.callGlobal('liveName', r) || '')), ' ',
        K.el('span', {'data-lvfig': ''}, `${K.n(r.fetched || 0)} / ${K.n(expected || 0)}`), ' ',
        views && views.liveStateTag ? views.liveStateTag(r) : null);
  });
  return K.el(
      'div', {class: 'lvtabs'},
      K.el('span', {class: 'lvtabs-l'}, `${K.n(lives.length)} Crawls Running`),
      K.el('div', {role: 'tablist', 'aria-label': 'Crawls Running'}, tabs),
      K.el(
          'button', {
            type: 'button',
            class: 'btn',
            on: {click: () => window.ZeltoShell && window.ZeltoShell.go('progress')}
          },
          'In Progress'));
}

// ---- Refresh in place --------------------------------------------------------------------

let lastChg = '';

// Redraws the change box, the crawl tabs and the right column of the live screen.
function refresh(force) {
  const r = App.live;
  const doc = window.document;
  const screen = doc && doc.querySelector('#studio .livescreen');
  if (!r || !screen) return;
  const side = screen.querySelector('.lvside');
  // Its boxes change in place, so the column keeps where it was scrolled to
  // and the control a person has focused keeps the keyboard.
  if (side) K.morph(side, [...right(r).childNodes]);
  const cards = screen.querySelector('.vl-cards');
  if (cards) {
    const box = changeBox(r);
    const text = box ? box.textContent + (isOpen('chg') ? '1' : '0') + (r.chgK || '') : '';
    if (force || text !== lastChg) {
      K.morph(cards, box);
      lastChg = text;
    }
  }
  const tabs = screen.querySelector('.lvtabs');
  const fresh = crawlTabs();
  if (tabs && fresh)
    K.morphInto(tabs, fresh);
  else if (tabs)
    tabs.remove();
  else if (fresh)
    screen.querySelector('.lvmain').prepend(fresh);
}

window.ZeltoLiveSide = {
  right,
  changeBox,
  crawlTabs,
  refresh,
  rbox,
  hashOf,
  placeOf,
  changeTone,
  median
};
})();
