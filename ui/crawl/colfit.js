// colfit.js: column widths that fit their content. Every table drawn by the
// kit's table maker is sized once after it enters the page: a stored width
// (dragged, or fitted on a double click) stands; any other column gets the
// width its header and its first 80 cells need, up to its column's cap; the
// free width of the grid's box is then shared out, or an overflow taken
// from the text columns. A double click on a header's grip fits that
// column over all its rows, past its cap, and stores the width. Adds to
// `ZeltoGrid`: `fitTable` (table element, options), `fitColumn` (header
// cell), `fitOf` (needs, cap, on request), `share` (columns, free width).
(function() {
'use strict';

const K = window.K;

// The widest a column is fitted, unless fitted on request.
const CAPS = {
  url: 560,
  title: 340,
  description: 420,
  h1: 300,
  evidence: 420,
  canonical: 300,
  redirect_to: 300,
  robots: 200,
  content_type: 150,
  lk_anchor: 260,
  fl_check: 300,
  im_alt: 260,
  ck_title: 460,
  sec_headers: 420,
};
const DETAIL_CAPS = {
  url: 170,
  lk_anchor: 130,
  fl_check: 190,
  evidence: 240,
  im_alt: 170
};
const OTHER_CAP = 280;
// Columns of running text: they give up width when the grid overflows.
const TEXT_COLS = new Set([
  'title', 'ck_title', 'fl_check', 'check', 'evidence', 'description', 'h1', 'h2', 'canonical',
  'redirect_to', 'lk_anchor', 'im_alt', 'sec_headers', 'robots', 'meta_robots', 'og_title',
  'og_description'
]);
const WRAP_COLS = new Set(['ck_title', 'fl_check']);
const HEAD_PAD = 34;
const CHEVRON = 14;
const INFO = 24;
const CELL_PAD = 26;
const BADGE = 18;
const MIN_W = 56;
const EMPTY_GRID_W = 90;
const SHRINK_FLOOR = 200;
// The narrowest the URL column is made to let a wide grid fit its box.
const URL_FLOOR = 320;
// In the side pane, whose cells wrap, a text column gives up more.
const PANE_FLOOR = 96;
const SAMPLE_ROWS = 80;
const DRAG_MIN = 48;

function doc() { return window.document || null; }

// ---- Measuring

let canvas = null;
function textWidth(text, style) {
  if (!canvas) canvas = doc().createElement('canvas');
  const ctx = canvas.getContext('2d');
  if (!ctx) return String(text).length * 7;
  ctx.font = style ?
      `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}` :
      '13px sans-serif';
  const shown =
      style && style.textTransform === 'uppercase' ? String(text).toUpperCase() : String(text);
  const spacing = style ? parseFloat(style.letterSpacing) || 0 : 0;
  return ctx.measureText(shown).width + spacing * shown.length;
}

function labelOf(th) {
  const el = th.querySelector('.kth, span:first-child');
  const clone = (el || th).cloneNode(true);
  clone.querySelectorAll('.kchev, .kinfo, svg').forEach((n) => n.remove());
  return clone.textContent.trim();
}

// What a header needs: its whole text, and its widest word when it wraps.
function headNeed(th) {
  const style = window.getComputedStyle(th);
  const text = labelOf(th);
  const extra = HEAD_PAD + (th.querySelector('.kchev') ? CHEVRON : 0) +
      (th.querySelector('.kinfo, [data-info]') ? INFO : 0);
  const words = text.split(/\s+/).filter(Boolean);
  const widest = Math.max(0, ...words.map((w) => textWidth(w, style)));
  return {full: textWidth(text, style) + extra, word: widest + extra, words: words.length};
}

function cellNeed(td, key) {
  const style = window.getComputedStyle(td);
  let w = textWidth(td.textContent.trim(), style) + CELL_PAD;
  if (td.querySelector('.ktag, .kcode, code')) w += BADGE;
  if (key !== 'url' && !TEXT_COLS.has(key)) {
    const inner = td.firstElementChild;
    if (inner) w = Math.max(w, inner.getBoundingClientRect().width + CELL_PAD);
  }
  return w;
}

// The fitted width from a header's need and the content's: the header wraps
// to its widest word when both fit inside its whole text.
function fitOf(head, content, cap, onRequest) {
  let need = head.full;
  if (head.words > 1 && content < head.full && head.word < head.full) need = head.word;
  let w = Math.max(MIN_W, need, content);
  if (!onRequest) w = Math.min(w, Math.max(cap, MIN_W, need));
  return Math.ceil(w);
}

function capOf(key, inDetail) {
  if (inDetail && key in DETAIL_CAPS) return DETAIL_CAPS[key];
  return CAPS[key] || OTHER_CAP;
}

function columnCells(table, index, all) {
  const rows = [...table.querySelectorAll('tbody tr')].filter(
      (tr) => !tr.classList.contains('kempty') && !tr.classList.contains('ktgroup'));
  return (all ? rows : rows.slice(0, SAMPLE_ROWS)).map((tr) => tr.children[index]).filter(Boolean);
}

function measure(table, th, index, onRequest) {
  const key = th.getAttribute('data-k') || '';
  const head = headNeed(th);
  const cells = columnCells(table, index, onRequest);
  const content = Math.max(0, ...cells.map((td) => cellNeed(td, key)));
  const inDetail = !!table.closest('#detail');
  return {
    key,
    head,
    rows: cells.length,
    content,
    fit: fitOf(head, content, capOf(key, inDetail), onRequest),
    full: fitOf(head, content, 0, true),
  };
}

// ---- Sharing the free width

// `cols`: {w, full, stored, key, head}; the free width shared out when
// positive (to the columns that would like more, the URL first, then in
// proportion to their widths), or taken back from the text columns when
// negative. Returns the new widths.
function share(cols, free, floor = SHRINK_FLOOR) {
  const w = cols.map((c) => c.w);
  const open = cols.map((c, i) => [c, i]).filter(([c]) => !c.stored);
  if (free > 0) {
    let left = free;
    const wanting = open.filter(([c]) => c.full > c.w)
                        .sort((a, b) => (b[0].key === 'url') - (a[0].key === 'url') || a[1] - b[1]);
    for (const [c, i] of wanting) {
      if (left <= 0) break;
      const more = Math.min(left, c.full - w[i]);
      w[i] += more;
      left -= more;
    }
    const base = open.reduce((s, [, i]) => s + w[i], 0);
    if (left > 0 && base > 0) {
      for (const [, i] of open) w[i] += (left * w[i]) / base;
    }
  } else if (free < 0) {
    // The text columns give first; the URL column, whose cell shows the whole
    // address as its tooltip, gives what is still over, down to its floor.
    const left = -free - takeFrom(w, open.filter(([c]) => TEXT_COLS.has(c.key)), floor, -free);
    if (left > 0) takeFrom(w, open.filter(([c]) => c.key === 'url'), URL_FLOOR, left);
  }
  return w.map((x) => Math.floor(x));
}

// Takes up to `want` pixels from the columns, each down to the larger of
// the floor and its header, in proportion to what each can give; returns
// what it took.
function takeFrom(w, cols, floor, want) {
  const room = cols.map(([c, i]) => [i, Math.max(0, w[i] - Math.max(floor, c.head))]);
  const total = room.reduce((s, [, r]) => s + r, 0);
  if (total <= 0) return 0;
  const take = Math.min(total, want);
  for (const [i, r] of room) w[i] -= (take * r) / total;
  return take;
}

// ---- Sizing a table

function storedWidths(id) {
  const w = K.getJson('zelto-kcol:' + id, null);
  return w && typeof w === 'object' ? w : {};
}

function fitTable(table) {
  const wrap = table.closest('[data-ktable]');
  if (!wrap) return;
  const id = wrap.getAttribute('data-ktable');
  const ths = [...table.querySelectorAll('thead th')];
  if (!ths.length) return;
  const stored = storedWidths(id);
  const hasRows = columnCells(table, 0, false).length > 0;
  const cols = ths.map((th, i) => {
    const key = th.getAttribute('data-k') || labelOf(th).slice(0, 40);
    const own = Number(stored[key]);
    if (own > 0) return {key, w: own, full: own, stored: true, head: 0};
    const m = measure(table, th, i, false);
    const w = hasRows ? m.fit : Math.max(EMPTY_GRID_W, Math.ceil(m.head.full));
    return {
      key,
      w,
      full: hasRows ? m.full : w,
      stored: false,
      head: m.head.full,
      content: m.content
    };
  });
  const box = table.closest('.ktscroll') || wrap;
  watchBox(box);
  const free = (box.clientWidth || 0) - cols.reduce((s, c) => s + c.w, 0);
  const floor = table.closest('#detail') ? PANE_FLOOR : SHRINK_FLOOR;
  const widths = box.clientWidth ? share(cols, free, floor) : cols.map((c) => c.w);
  ths.forEach((th, i) => (th.style.width = `${widths[i]}px`));
  const sum = widths.reduce((s, x) => s + x, 0);
  table.style.tableLayout = 'fixed';
  table.style.width = `max(100%, ${sum}px)`;
  cols.forEach((c, i) => {
    if (c.stored || !WRAP_COLS.has(c.key) || !(c.content > widths[i])) return;
    table.querySelectorAll(`tbody tr > :nth-child(${i + 1})`)
        .forEach((td) => td.classList.add('kwrap'));
  });
  table.setAttribute('data-fitted', '1');
  table.setAttribute('data-fit-box', String(box.clientWidth || 0));
}

// A box that changes width after its table was fitted (the window laid out
// or resized, the side pane opened) has its table fitted again, so the
// widths shared out or taken back are those of the box as it is now.
const REFIT_SLACK = 8;
const boxes = typeof window.ResizeObserver === 'function' ?
    new window.ResizeObserver(() => schedule()) :
    null;
function watchBox(box) {
  if (!boxes || box.__kfitWatch) return;
  box.__kfitWatch = true;
  boxes.observe(box);
}

function unfitMoved(d) {
  d.querySelectorAll(
       '#grid [data-ktable] table[data-fitted], #detail [data-ktable] table[data-fitted]')
      .forEach((t) => {
        const box = t.closest('.ktscroll') || t.closest('[data-ktable]');
        const was = Number(t.getAttribute('data-fit-box')) || 0;
        if (box && box.clientWidth && Math.abs(box.clientWidth - was) > REFIT_SLACK)
          t.removeAttribute('data-fitted');
      });
}

// A double click on a grip: the column fitted over all its rows, past its
// cap, and its width stored.
function fitColumn(th) {
  const table = th.closest('table');
  const wrap = th.closest('[data-ktable]');
  if (!table || !wrap) return 0;
  const ths = [...table.querySelectorAll('thead th')];
  const index = ths.indexOf(th);
  const m = measure(table, th, index, true);
  const id = wrap.getAttribute('data-ktable');
  const widths = {};
  ths.forEach(
      (h) => (widths[h.getAttribute('data-k')] = Math.max(DRAG_MIN, Math.round(h.offsetWidth))));
  widths[m.key] = m.fit;
  K.set('zelto-kcol:' + id, widths);
  ths.forEach((h) => (h.style.width = `${widths[h.getAttribute('data-k')]}px`));
  table.style.tableLayout = 'fixed';
  table.style.width = `${Object.values(widths).reduce((s, x) => s + x, 0)}px`;
  return m.fit;
}

// ---- Watching the page

let scheduled = false;

function sizeAll() {
  scheduled = false;
  const d = doc();
  if (!d) return;
  unfitMoved(d);
  d.querySelectorAll(
       '#grid [data-ktable] table:not([data-fitted]), #detail [data-ktable] table:not([data-fitted])')
      .forEach((t) => {
        try {
          fitTable(t);
        } catch (e) {
          // A table that cannot be measured keeps the browser's widths.
        }
      });
  // A grid still wider than its box fades at its right edge: say so now
  // that its columns have their widths.
  if (typeof K.cutEdges === 'function') K.cutEdges();
}

function schedule() {
  if (scheduled) return;
  scheduled = true;
  K.nextFrame(sizeAll);
}

function onDoubleClick(ev) {
  const grip = ev.target && ev.target.closest && ev.target.closest('[data-ktable] th .kgrip');
  if (!grip) return;
  ev.stopPropagation();
  ev.preventDefault();
  fitColumn(grip.closest('th'));
}

function start() {
  const d = doc();
  if (!d || typeof window.MutationObserver !== 'function') return;
  const watch = new window.MutationObserver(schedule);
  watch.observe(d.body, {childList: true, subtree: true});
  // Before the kit's own grip handler, which forgets the widths.
  d.addEventListener('dblclick', onDoubleClick, true);
  d.addEventListener('mousedown', (ev) => {
    if (ev.button === 0 && ev.target.closest && ev.target.closest('[data-ktable] th .kgrip'))
      d.body.classList.add('colsizing');
  }, true);
  d.addEventListener('mouseup', () => d.body.classList.remove('colsizing'), true);
  schedule();
}

if (window.ZeltoGrid) Object.assign(window.ZeltoGrid, {fitTable, fitColumn, fitOf, share, CAPS});

const d = doc();
if (d && d.addEventListener && d.querySelector) {
  if (d.readyState === 'loading')
    d.addEventListener('DOMContentLoaded', start);
  else
    start();
}
})();
