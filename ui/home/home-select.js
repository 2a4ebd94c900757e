// home-select.js: the selection of Home's properties, or of the competitors
// of one property: ticking and unticking (a selection of the other kind is
// cleared, with a note), the boxes on the cards and the bar, the selection
// bar with Clear Selection and Delete Selected, and hosts that are gone
// dropped from it. Adds `isPicked`, `pickBox`, `dropGone`, `selectionBar`
// and `deletePicked` to `ZeltoHome`; the selection itself is Home's
// `picked`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoHome;
if (!base || typeof base.draw !== 'function') return;
const {picked, btn, draw} = base;

function sites() { return window.ZeltoSites; }
function bare(host) { return K.siteKey(host); }

const SELECTION_TOAST_MS = 4000;

function isPicked(host) { return picked.hosts.has(bare(host)); }

// Ticks or unticks hosts of one kind: properties (of '') or the
// competitors of one property. Ticking the other kind clears the other.
function pickHosts(hosts, of, on) {
  if (on && picked.hosts.size && picked.of !== of) {
    picked.hosts.clear();
    K.toast(
        'A selection holds properties, or the competitors of one property: the earlier one is cleared.',
        SELECTION_TOAST_MS);
  }
  if (on) picked.of = of;
  for (const h of hosts) {
    if (on)
      picked.hosts.add(bare(h));
    else
      picked.hosts.delete(bare(h));
  }
  if (!picked.hosts.size) picked.of = '';
  draw();
}

function dropGone() {
  const known = new Set((App.sites || []).map((s) => bare(s.host)));
  for (const h of [...picked.hosts])
    if (!known.has(h)) picked.hosts.delete(h);
  if (!picked.hosts.size) picked.of = '';
}

function pickBox(hosts, of, label) {
  const list = hosts.map(bare);
  const n = picked.of === of ? list.filter((h) => picked.hosts.has(h)).length : 0;
  const box = K.el('input', {
    type: 'checkbox',
    class: 'hmpick',
    'aria-label': label,
    title: label,
    checked: list.length > 0 && n === list.length,
  });
  box.indeterminate = n > 0 && n < list.length;
  box.addEventListener('click', (ev) => ev.stopPropagation());
  box.addEventListener('change', () => pickHosts(list, of, box.checked));
  return box;
}

function selectionBar() {
  if (!picked.hosts.size) return null;
  const n = picked.hosts.size;
  const text = picked.of ?
      (n === 1 ? `${K.n(n)} competitor of ${picked.of} selected` :
                 `${K.n(n)} competitors of ${picked.of} selected`) :
      (n === 1 ? `${K.n(n)} property selected` : `${K.n(n)} properties selected`);
  return K.el(
      'div', {class: 'hmselbar', role: 'region', 'aria-label': 'Selection'}, K.el('b', {}, text),
      btn('Clear Selection', {
        on: {
          click: () => {
            picked.hosts.clear();
            picked.of = '';
            draw();
          }
        }
      }),
      btn(`Delete Selected (${K.n(n)})…`, {class: ['btn', 'kdanger'], on: {click: deletePicked}}));
}

// Hands the selection to the delete of properties; it clears afterwards.
function deletePicked() {
  sites().deleteProperties([...picked.hosts], {of: picked.of}, () => {
    picked.hosts.clear();
    picked.of = '';
    draw();
  });
}

Object.assign(base, {isPicked, pickBox, dropGone, selectionBar, deletePicked});
})();
