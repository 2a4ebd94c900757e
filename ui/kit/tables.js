// tables.js: the kit's tables (sort, paging, grouping, nesting and
// resizing), the wiring of drawn regions, and the right-edge fade of wide
// tables. Adds to `K`.
(function() {
'use strict';

const K = window.K;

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
    // Depth first: a row, then its children in sort order, each with its own.
    const walk = (r) => [r, ...(children.get(r[o.key]) || []).flatMap(walk)];
    rows = roots.flatMap(walk);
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

// A cell: what the column's `h` draws (nodes or texts), else its value.
function cellContent(col, row, val) {
  if (typeof col.h === 'function') return col.h(row);
  const v = val(row, col.k);
  if (col.n && typeof v === 'number') return K.n(v);
  return v === undefined || v === null ? '' : String(v);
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
  return K.el(
      'div', {class: 'kpager', 'data-kpager': id}, K.el('span', {}, 'Show'),
      K.PER.map(
          (n) =>
              K.el('button', {type: 'button', 'data-kper': n, class: n === per ? 'on' : null}, n)),
      K.el(
          'button',
          {type: 'button', 'data-kpage': '-1', 'aria-label': 'Previous Page', disabled: page <= 0},
          K.chevron('left')),
      K.el('span', {class: 'kpg'}, `${from}-${to} / ${K.n(total)} · Page ${page + 1} / ${pages}`),
      K.el(
          'button', {
            type: 'button',
            'data-kpage': '1',
            'aria-label': 'Next Page',
            disabled: page >= pages - 1
          },
          K.chevron('right')));
};

function cssWidth(w) {
  return typeof w === 'number' || /^\d+(\.\d+)?$/.test(String(w || '')) ? `${w}px` : w;
}

function headCell(o, c, i, sort, widths) {
  const sorted = sort.k === c.k;
  const aria = sorted ? (sort.dir === 1 ? 'ascending' : 'descending') : 'none';
  const width = cssWidth(widths ? Number(widths[c.k]) || Number(c.w) || 120 : c.w);
  const label = c.nosort ? K.el('span', {}, c.l) :
                           K.el(
                               'button', {type: 'button', class: 'kth', 'data-ksort': c.k}, c.l,
                               K.chevron(sorted && sort.dir === 1 ? 'up' : 'down'));
  return K.el(
      'th', {
        'data-k': c.k,
        class: [c.n ? 'n' : '', sorted ? 'sorted' : '', c.cls || ''].join(' ').trim(),
        'aria-sort': aria,
        style: width ? `width:${width}` : null,
        title: c.tip || null,
      },
      label, K.info(c.info),
      i < o.cols.length - 1 ?
          K.el('span', {class: 'kgrip', title: 'Drag to resize, double-click to fit'}) :
          null);
}

// Columns that hold what the crawl found (page texts, addresses, headers):
// the translator leaves their cells as they are, so a page title that reads
// like an interface text ("About Us") is never rewritten.
const DATA_KEYS = new Set([
  'url',         'title',        'description',    'h1',
  'h2',          'content_type', 'canonical',      'robots',
  'redirect_to', 'sec_headers',  'evidence',       'segment',
  'g_query',     'g_queries',    'g_canonical',    'lk_anchor',
  'im_alt',      'og_title',     'og_description', 'meta_robots',
  'nearest',     'before',       'after',          'ev'
]);

function bodyRow(o, item, val) {
  if (item.group) {
    return K.el(
        'tr', {class: 'ktgroup', 'data-group': item.group.id},
        K.el(
            'td', {colspan: o.cols.length, class: 'ktgh'},
            item.group.head ? item.group.head(item.n) :
                              `${item.group.label || item.group.id} ${K.n(item.n)}`));
  }
  const r = item.row;
  return K.el('tr', o.attrs ? o.attrs(r) : {}, o.cols.map((c) => {
    const t = typeof c.title === 'function' ? c.title(r) : '';
    const cls = [c.n ? 'n' : '', c.cls || ''].join(' ').trim();
    return K.el(
        'td', {class: cls || null, title: t || null, translate: DATA_KEYS.has(c.k) ? 'no' : null},
        cellContent(c, r, val));
  }));
}

// A table whose rows open by the keyboard (`o.rowKeys`) is one Tab stop:
// its selected row, else its first, takes the focus; the arrows move on
// from there.
function reachable(o, trs) {
  if (!o.rowKeys) return trs;
  const rows = trs.filter((tr) => !tr.classList.contains('ktgroup'));
  const stop = rows.find((tr) => tr.classList.contains('sel')) || rows[0];
  for (const tr of rows) tr.setAttribute('tabindex', tr === stop ? '0' : '-1');
  return trs;
}

// The keys on a focused row of a table whose rows open by the keyboard
// (`rowKeys`), the rows `selector` picks: Enter or Space opens it with
// `open(tr)`; Up and Down move the table's one Tab stop to the row before
// or after it, Home and End to the first and last. True when the key was
// the row's.
const ROW_STEPS = {
  ArrowDown: 1,
  ArrowUp: -1,
  Home: -Infinity,
  End: Infinity
};
K.rowKey = function(ev, selector, open) {
  const tr = ev.target;
  if (!tr.matches || !tr.matches(selector) || ev.altKey || ev.ctrlKey || ev.metaKey) return false;
  if (ev.key === 'Enter' || ev.key === ' ') {
    ev.preventDefault();
    open(tr);
    return true;
  }
  const step = ROW_STEPS[ev.key];
  if (step === undefined) return false;
  ev.preventDefault();
  const rows = [...tr.parentNode.querySelectorAll(selector)];
  const to = rows[Math.max(0, Math.min(rows.length - 1, rows.indexOf(tr) + step))];
  for (const row of rows) row.setAttribute('tabindex', row === to ? '0' : '-1');
  to.focus();
  return true;
};

function tableBar(o, rows, counted) {
  if (!(o.count || o.file || o.bar)) return null;
  return K.el(
      'div', {class: 'ktbar'},
      o.count ? K.el('span', {class: 'ktcount'}, unitPhrase(o, counted)) : null, o.bar,
      o.file && rows.length ?
          K.el('button', {type: 'button', class: 'btn ktcsv', 'data-kcsv': true}, 'Export CSV') :
          null);
}

K.table = function(o) {
  const {rows, sort, val, counted} = K.orderRows(o);
  K.TABLES[o.id] = {o, rows, val};
  const list = displayList(o, rows);
  const per = K.perOf(o.id);
  let shown = list;
  let pager = null;
  if (list.length > 10) {
    const pages = Math.max(1, Math.ceil(list.length / per));
    const page = Math.min(pageOf[o.id] || 0, pages - 1);
    pageOf[o.id] = page;
    shown = list.slice(page * per, (page + 1) * per);
    pager = K.pager(o.id, list.length);
  }
  const kept = K.getJson('zelto-kcol:' + o.id, null);
  const widths = !!kept && typeof kept === 'object' && Object.keys(kept).length > 0 ? kept : null;
  const total =
      widths ? o.cols.reduce((n, c) => n + (Number(widths[c.k]) || Number(c.w) || 120), 0) : 0;
  const plural = Array.isArray(o.count) ? o.count[1] || o.count[0] + 's' :
      o.count                           ? o.count + 's' :
                                          'rows';
  const body = shown.length ?
      reachable(o, shown.map((item) => bodyRow(o, item, val))) :
      K.el(
          'tr', {class: 'kempty'},
          K.el('td', {colspan: o.cols.length}, o.none ? o.none : `No ${plural} match`));
  return K.el(
      'div', {class: ['ktblwrap', o.cls], 'data-ktable': o.id}, tableBar(o, rows, counted),
      K.el(
          'div', {class: 'ktscroll'},
          K.el(
              'table',
              {class: 'ktbl', style: widths ? `table-layout:fixed;width:${total}px` : null},
              K.el(
                  'thead', {},
                  K.el('tr', {}, o.cols.map((c, i) => headCell(o, c, i, sort, widths)))),
              K.el('tbody', {}, body))),
      pager);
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
  const cols = (t.o.csvCols || t.o.cols).filter((c) => c.l && !c.nocsv);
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
  const fresh = K.table(t.o);
  wrap.replaceChildren(...fresh.childNodes);
  wireGrips(wrap, id, null);
}

// Back to a table's first page: a new sort or search reads from its top.
K.firstPage = function(id) {
  pageOf[id] = 0;
};

// Every table drawn in `root` back to its first page (a search or a filter
// that changes their rows).
K.firstPages = function(root) {
  if (!root) return;
  root.querySelectorAll('[data-ktable]').forEach((w) => K.firstPage(w.getAttribute('data-ktable')));
};

// A pager's button as drawn now: the one pressed, or the other way when
// the page reached is the last (or the first) and that one is disabled.
function pagerButton(id, btn) {
  const doc = window.document;
  const pager = doc.querySelector(`[data-kpager="${CSS.escape(id)}"]`);
  if (!pager) return null;
  if (btn.hasAttribute('data-kper'))
    return pager.querySelector(`[data-kper="${CSS.escape(btn.getAttribute('data-kper'))}"]`);
  const step = btn.getAttribute('data-kpage');
  const same = pager.querySelector(`[data-kpage="${step}"]`);
  return same && !same.disabled ? same : pager.querySelector(`[data-kpage="${- Number(step)}"]`);
}

function pageClick(id, btn, redraw) {
  const held = window.document.activeElement === btn;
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
  // The keyboard stays on the pager, not on the screen it was drawn in, and
  // the pager in view under the table's rows.
  if (!held || typeof K.focusAgain !== 'function') return;
  K.focusAgain(() => pagerButton(id, btn));
  keepShown(() => pagerButton(id, btn));
}

// How long a pager pressed is kept in view while the screen around it
// settles, in milliseconds.
const SHOWN_MS = 1000;

// Shows what `find` answers whole now, and again as the box that scrolls it
// changes size for a moment after (the status bar below, drawn anew, can
// take a second line and push the pager out of view).
function keepShown(find) {
  const box = showWhole(find());
  if (!box || typeof window.ResizeObserver !== 'function') return;
  const sizes = new window.ResizeObserver(() => showWhole(find()));
  sizes.observe(box);
  setTimeout(() => sizes.disconnect(), SHOWN_MS);
}

// The nearest box that scrolls around `el`, or null.
function scrollerOf(el) {
  for (let box = el.parentElement; box; box = box.parentElement) {
    if (/auto|scroll/.test(window.getComputedStyle(box).overflowY)) return box;
  }
  return null;
}

// Scrolls the box that scrolls `el` just enough to show it whole; the box.
function showWhole(el) {
  const box = el && scrollerOf(el);
  if (!box) return null;
  const r = el.getBoundingClientRect();
  const b = box.getBoundingClientRect();
  if (r.bottom > b.bottom)
    box.scrollTop += r.bottom - b.bottom;
  else if (r.top < b.top)
    box.scrollTop -= b.top - r.top;
  return box;
}

// A table's header button that sorts by `key`, as drawn now.
function sortButton(id, key) {
  return window.document.querySelector(
      `[data-ktable="${CSS.escape(id)}"] [data-ksort="${CSS.escape(key)}"]`);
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
        const key = sortBtn.getAttribute('data-ksort');
        const held = window.document.activeElement === sortBtn;
        K.set('zelto-sort:' + id, K.nextSort(t.o, key));
        K.firstPage(id);
        if (redraw)
          redraw();
        else
          redrawAlone(id);
        if (held && typeof K.focusAgain === 'function') K.focusAgain(() => sortButton(id, key));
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
  if (cutQueued || !window.document) return;
  cutQueued = true;
  K.nextFrame(() => {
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
})();
