// home-bar.js: Home's bar over the properties: the box that selects all
// the properties shown, the search (kept as the filter's text a moment
// after the last key), Collapse All or Expand All, the count shown, the
// not-finished mode with Show All, the portfolio filter and the sort of the
// cards. Adds `bar` to `ZeltoHome`.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoHome;
if (!base || typeof base.draw !== 'function') return;
const {viewMode, readFilter, writeFilter, listKey, FOLDED_KEY, NO_FOLDER, SORTS, mode, btn, draw} =
    base;

// Held by home-select.js, reached when called.
const pickBox = K.later('ZeltoHome', 'pickBox');

const SEARCH_WAIT_MS = 150;

function byId(id) { return window.document ? window.document.getElementById(id) : null; }
function sites() { return window.ZeltoSites; }

let searchTimer = null;

function folderOptions(filter) {
  const S = sites();
  const opts = [['', 'All']];
  for (const f of S.orgList()) opts.push([f.id, S.orgPath(f)]);
  opts.push([NO_FOLDER, 'No Portfolio']);
  return opts.map(
      ([value, label]) => K.el('option', {value, selected: filter.folder === value}, label));
}

function bar(list, shown, filter, familiesShown) {
  const parts = [];
  if (viewMode() === 'cards') parts.push(pickBox(familiesShown, '', 'Select all properties shown'));
  const q = K.el('input', {
    type: 'search',
    id: 'hm-q',
    class: 'ktq',
    value: filter.q,
    placeholder: 'Search properties and portfolios',
    'aria-label': 'Search properties and portfolios',
    'aria-keyshortcuts': '/',
    spellcheck: 'false',
  });
  q.addEventListener('input', () => {
    clearTimeout(searchTimer);
    searchTimer = setTimeout(() => {
      writeFilter(Object.assign(readFilter(), {q: q.value}));
      draw();
      const again = byId('hm-q');
      if (again) {
        again.focus();
        again.setSelectionRange(again.value.length, again.value.length);
      }
    }, SEARCH_WAIT_MS);
  });
  q.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && q.value) {
      ev.preventDefault();
      writeFilter(Object.assign(readFilter(), {q: ''}));
      draw();
    }
  });
  parts.push(q);
  const folded = new Set(listKey(FOLDED_KEY));
  const allFolded = familiesShown.length > 0 && familiesShown.every((h) => folded.has(h));
  parts.push(btn(allFolded ? 'Expand All' : 'Collapse All', {
    id: 'hm-foldall',
    on: {
      click: () => {
        const keep = new Set(folded);
        familiesShown.forEach((h) => (allFolded ? keep.delete(h) : keep.add(h)));
        K.set(FOLDED_KEY, [...keep]);
        draw();
      }
    }
  }));
  if (shown.length < list.length)
    parts.push(K.el(
        'span', {class: 'hmcount'},
        `${K.n(shown.length)} / ${K.count(list.length, 'property', 'properties')}`));
  if (mode.notFinished) {
    parts.push(K.tag('Crawls Not Finished', 'warn'));
    parts.push(btn('Show All', {
      id: 'hm-all',
      on: {
        click: () => {
          mode.notFinished = false;
          draw();
        }
      }
    }));
  }
  const folder = K.el('select', {id: 'hm-folder'}, folderOptions(filter));
  folder.addEventListener('change', () => {
    writeFilter(Object.assign(readFilter(), {folder: folder.value}));
    draw();
  });
  parts.push(K.el('label', {class: 'hmsel'}, 'Portfolio ', folder));
  if (viewMode() === 'cards') {
    const sort = K.el(
        'select', {id: 'hm-sort'},
        SORTS.map(
            ([value, label]) => K.el('option', {value, selected: filter.sort === value}, label)));
    sort.addEventListener('change', () => {
      writeFilter(Object.assign(readFilter(), {sort: sort.value}));
      draw();
    });
    parts.push(K.el('label', {class: 'hmsel'}, 'Sort By ', sort));
  }
  return K.el('div', {class: 'hmbar', role: 'search'}, parts);
}

Object.assign(base, {bar});
})();
