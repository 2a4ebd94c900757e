// cols-keys.js: the grids' document-wide handlers: the search box, the
// Columns and Filter buttons, the row menu (copy a URL or a row, open it,
// its inlinks or outlinks), marked rows (Command or Shift click), arrow
// keys and Command-C. Adds nothing to `ZeltoGrid`: it listens from the
// start, over the grids and popovers `ZeltoGrid` publishes.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoGrid;
if (!base) return;
const {redraw, clear, filterPop, columnsPop, popShown} = base;
const closePop = base.close;
const registered = base.registered;

const SEARCH_DELAY_MS = 120;

// ---- Document handlers ------------------------------------------------------------------

let searchTimer = null;

function gridOf(el) {
  const gbar = el.closest('.gbar[data-grid]');
  return gbar ? gbar.getAttribute('data-grid') : null;
}

function onClick(ev) {
  const t = ev.target;
  if (!t || !t.closest) return;
  const f = t.closest('[data-gfilter]');
  const c = t.closest('[data-gcols]');
  if (f || c) {
    const id = gridOf(f || c);
    if (!id) return;
    const kind = f ? 'filter' : 'cols';
    if (popShown(id, kind)) {
      closePop();
      return;
    }
    if (f)
      filterPop(id, f);
    else
      columnsPop(id, c);
    return;
  }
  const cl = t.closest('[data-gclear]');
  if (cl) clear(cl.getAttribute('data-gclear'));
}

// A search reads from the top: the tables beside the grid's bar go back
// to their first page.
function firstPages(field) {
  const bar = field.closest('.gbar');
  K.firstPages(bar && bar.parentElement);
}

function onInput(ev) {
  const t = ev.target;
  if (!t || !t.matches || !t.matches('[data-gq]')) return;
  const id = gridOf(t);
  const reg = registered(id);
  if (!reg || typeof reg.setQ !== 'function') return;
  clearTimeout(searchTimer);
  searchTimer = setTimeout(() => {
    const caret = t.selectionStart;
    reg.setQ(t.value);
    firstPages(t);
    redraw(id);
    const next = window.document.querySelector(`.gbar[data-grid="${CSS.escape(id)}"] [data-gq]`);
    if (next && next !== t) {
      next.focus();
      try {
        next.setSelectionRange(caret, caret);
      } catch (e) {
        // A search field always has a caret; nothing to keep otherwise.
      }
    }
  }, SEARCH_DELAY_MS);
}

function onChange(ev) {
  const t = ev.target;
  if (!t || !t.matches || !t.matches('[data-gview]')) return;
  const reg = registered(gridOf(t));
  if (reg && typeof reg.setView === 'function') {
    reg.setView(t.value);
    redraw(reg.id);
  }
}

// ---- The row menu

function rowText(t, row) {
  return t.o.cols
      .map((c) => {
        const v = t.val(row, c.k);
        return v === undefined || v === null || typeof v === 'object' ? '' : String(v);
      })
      .join('\t');
}

function openDetail(url, tab) {
  const app = window.App || {};
  app.dtab = tab;
  if (typeof window.inspectUrl === 'function') window.inspectUrl(url);
}

// A right click on a grid row with a web address: copy, open, its links.
function onContextMenu(ev) {
  const tr = ev.target && ev.target.closest && ev.target.closest('[data-ktable] tr[data-url]');
  if (!tr) return;
  const url = tr.getAttribute('data-url');
  if (!/^https?:/i.test(url)) return;
  const id = tr.closest('[data-ktable]').getAttribute('data-ktable');
  const t = K.TABLES[id];
  ev.preventDefault();
  const app = window.App || {};
  const isPage = !!(app.byUrl && app.byUrl[url]);
  const row = t ? t.rows.find((r) => r.url === url) : null;
  const marked = markedUrls();
  const several = marked.length > 1 && marked.includes(url);
  K.menu(
      tr, null,
      [
        {
          l: 'Copy URL',
          fn: async () => {
            await K.copy(url);
            K.toast(`Copied: ${url}`);
          }
        },
        several ? {
          l: `Copy ${K.n(marked.length)} URLs`,
          fn: async () => {
            await K.copy(marked.join('\n'));
            K.toast(`Copied ${K.count(marked.length, 'URL')}`);
          }
        } :
                  null,
        {l: 'Open in Browser', fn: () => window.engine && window.engine.openUrl(url)},
        {
          l: 'View Inlinks',
          off: isPage ? '' : 'Not a page of this crawl',
          fn: () => openDetail(url, 'inlinks')
        },
        {
          l: 'View Outlinks',
          off: isPage ? '' : 'Not a page of this crawl',
          fn: () => openDetail(url, 'outlinks')
        },
        row ? {
          l: 'Copy Row',
          fn: async () => {
            await K.copy(rowText(t, row));
            K.toast('Copied the row');
          }
        } :
              null,
      ],
      ev);
}

// ---- Selection and keys

function busyKeys() {
  const doc = window.document;
  const el = doc.activeElement;
  if (el && el.closest && el.closest('input, select, textarea, [contenteditable="true"]'))
    return true;
  return !!doc.querySelector('.kdlg, dialog[open], #nm.on, #gpop:not([hidden])');
}

function urlRows(table) { return [...table.querySelectorAll('tbody tr[data-url]')]; }

function clearMarks() {
  window.document.querySelectorAll('#grid tr.msel').forEach((tr) => tr.classList.remove('msel'));
}

// A click with Command (Control) toggles a row's mark; with Shift it marks
// the rows from the selected one to this one. Neither opens the row.
function onMarkClick(ev) {
  const tr =
      ev.target && ev.target.closest && ev.target.closest('#grid [data-ktable] tr[data-url]');
  if (!tr) return;
  if (!(ev.metaKey || ev.ctrlKey || ev.shiftKey)) {
    clearMarks();
    return;
  }
  ev.preventDefault();
  ev.stopPropagation();
  if (ev.metaKey || ev.ctrlKey) {
    tr.classList.toggle('msel');
    return;
  }
  const rows = urlRows(tr.closest('table'));
  const from = rows.findIndex((r) => r.classList.contains('sel'));
  clearMarks();
  const to = rows.indexOf(tr);
  const [a, b] = from < 0 ? [to, to] : [Math.min(from, to), Math.max(from, to)];
  rows.slice(a, b + 1).forEach((r) => r.classList.add('msel'));
}

function currentTable() {
  const doc = window.document;
  const sel = doc.querySelector('#grid [data-ktable] tr.sel');
  if (sel) return sel.closest('table');
  const urls = doc.querySelector('#grid [data-ktable^="urls:"] table');
  return urls || doc.querySelector('#grid [data-ktable] table');
}

function moveRow(ev, step) {
  const table = currentTable();
  if (!table) return;
  const rows = urlRows(table);
  if (!rows.length) return;
  const at = rows.findIndex((r) => r.classList.contains('sel'));
  const next = rows[at < 0 ? 0 : Math.max(0, Math.min(rows.length - 1, at + step))];
  ev.preventDefault();
  if (ev.shiftKey) {
    if (at >= 0) rows[at].classList.add('msel');
    next.classList.add('msel');
  } else {
    clearMarks();
  }
  if (typeof window.inspectUrl === 'function')
    window.inspectUrl(next.getAttribute('data-url'), false);
  if (next.scrollIntoView) next.scrollIntoView({block: 'nearest'});
}

// The distinct addresses of the marked rows and the open row, in page order.
function markedUrls() {
  const rows = window.document.querySelectorAll('#grid tr.msel[data-url], #grid tr.sel[data-url]');
  return [...new Set([...rows].map((tr) => tr.getAttribute('data-url')))];
}

async function copyMarked(ev) {
  const sel = window.getSelection ? String(window.getSelection()) : '';
  if (sel) return;
  const unique = markedUrls();
  if (!unique.length) return;
  ev.preventDefault();
  await K.copy(unique.join('\n'));
  K.toast(unique.length === 1 ? `Copied: ${unique[0]}` : `Copied ${K.count(unique.length, 'URL')}`);
}

function onKeys(ev) {
  if (busyKeys()) return;
  if (ev.key === 'ArrowDown') return moveRow(ev, 1);
  if (ev.key === 'ArrowUp') return moveRow(ev, -1);
  if ((ev.metaKey || ev.ctrlKey) && (ev.key === 'c' || ev.key === 'C')) return copyMarked(ev);
  return undefined;
}

function onDocument() {
  const doc = window.document;
  if (!doc || !doc.addEventListener) return;
  doc.addEventListener('click', onClick);
  doc.addEventListener('input', onInput);
  doc.addEventListener('change', onChange);
  doc.addEventListener('contextmenu', onContextMenu);
  doc.addEventListener('click', onMarkClick, true);
  doc.addEventListener('keydown', onKeys);
  doc.addEventListener('mousedown', (ev) => {
    if (!popShown()) return;
    if (ev.target.closest && ev.target.closest('[data-gfilter],[data-gcols]')) return;
    closePop();
  });
  doc.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && popShown()) {
      ev.stopPropagation();
      closePop();
    }
  }, true);
}

onDocument();
})();
