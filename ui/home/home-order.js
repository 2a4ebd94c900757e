// home-order.js: putting Home's cards in the user's own order: the grip on
// a card, the drag (the studio scrolled near its edges, the card moved
// across the columns or rows it passes), and the order kept with Sort By
// set to My Order. Adds `dragGrip` to `ZeltoHome`.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoHome;
if (!base || typeof base.draw !== 'function') return;
const {readFilter, writeFilter} = base;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function sites() { return window.ZeltoSites; }
function bare(host) { return K.siteKey(host); }

const DRAG_EDGE_PX = 60;
const DRAG_SCROLL_PX = 18;
const ORDER_TOAST_MS = 4000;

function columnsOf(list) {
  const cols = window.getComputedStyle(list).gridTemplateColumns || '';
  return cols.split(' ').filter(Boolean).length;
}

function dragGrip(host) {
  // The glyph is kept from the translator, never the tip beside it.
  const grip = K.el(
      'span', {class: 'hmgrip', title: 'Drag to put in your order', 'aria-hidden': 'true'},
      K.el('span', {translate: 'no'}, '⠿'));
  grip.addEventListener('pointerdown', (ev) => startDrag(ev, grip));
  return grip;
}

function startDrag(ev, grip) {
  if (ev.button !== 0) return;
  const card = grip.closest('.hmfam');
  const list = card && card.parentElement;
  const studio = byId('studio');
  if (!card || !list || !studio) return;
  ev.preventDefault();
  grip.setPointerCapture(ev.pointerId);
  card.classList.add('hmdrag');
  doc().body.classList.add('hmdragging');
  const wide = columnsOf(list) > 1;
  let moved = false;
  const move = (e) => {
    const box = studio.getBoundingClientRect();
    if (e.clientY - box.top < DRAG_EDGE_PX) studio.scrollTop -= DRAG_SCROLL_PX;
    if (box.bottom - e.clientY < DRAG_EDGE_PX) studio.scrollTop += DRAG_SCROLL_PX;
    const over = [...list.children].find((el) => {
      if (el === card || !el.classList.contains('hmfam')) return false;
      const r = el.getBoundingClientRect();
      return e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top &&
          e.clientY <= r.bottom;
    });
    if (!over) return;
    const r = over.getBoundingClientRect();
    const after = wide ? e.clientX > r.left + r.width / 2 : e.clientY > r.top + r.height / 2;
    const target = after ? over.nextSibling : over;
    if (target === card || (target && target.previousSibling === card && !after) ||
        (after && over.nextSibling === card))
      return;
    list.insertBefore(card, target);
    moved = true;
  };
  // Moving the card in the page drops the grip's pointer capture, so the
  // drag listens on the document.
  const up = () => {
    doc().removeEventListener('pointermove', move);
    doc().removeEventListener('pointerup', up);
    doc().removeEventListener('pointercancel', up);
    card.classList.remove('hmdrag');
    doc().body.classList.remove('hmdragging');
    if (moved) keepOrder();
    // Home was drawn again while the card moved (a late answer): now it is.
    if (window.App && window.App.homeHeld) {
      window.App.homeHeld = false;
      if (window.App.section === 'home') base.draw();
    }
  };
  doc().addEventListener('pointermove', move);
  doc().addEventListener('pointerup', up);
  doc().addEventListener('pointercancel', up);
}

// The cards on the screen in order, then the stored order's other hosts.
function keepOrder() {
  const S = sites();
  const shown =
      [...doc().querySelectorAll('#studio .hmfam')].map((el) => el.getAttribute('data-host'));
  const rest = (S.projects().order || []).map(bare).filter((h) => !shown.includes(h));
  const order = [...shown, ...rest];
  writeFilter(Object.assign(readFilter(), {sort: 'mine'}));
  K.toast('Your order is kept. Sort By, My Order shows it.', ORDER_TOAST_MS);
  Promise.resolve(S.saveOrder(order)).catch(() => {});
}

Object.assign(base, {dragGrip});
})();
