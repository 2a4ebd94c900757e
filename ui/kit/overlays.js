// overlays.js: the kit's toasts, dialogs, menus and the sheet grip. Adds
// to `K`.
(function() {
'use strict';

const K = window.K;

// ---- Toasts ----------------------------------------------------------------

const BAD_TOAST = /fail|could not|couldn't|error|not saved|refused/i;

let toastTimer = null;

K.toast = function(text, ms, action, tone) {
  const doc = window.document;
  const el = doc && doc.getElementById('toast');
  if (!el) return;
  const t = tone || (BAD_TOAST.test(String(text)) ? 'bad' : '');
  const badge = t === 'bad' ? '!' : t === 'ok' ? '✓' : '';
  el.className = `toast on${t ? ' ' + t : ''}`;
  K.fill(
      el, badge ? K.el('span', {class: 'kbadge'}, badge) : null,
      K.el('span', {class: 'ktoast-t'}, text === undefined || text === null ? '' : String(text)),
      action ? K.el('button', {type: 'button', class: 'btn ktoast-a'}, action.label) : null);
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

// A dialog: {title, body, actions, wide, onclose}; body and actions are
// nodes or texts.
K.dialog = function(opts) {
  const o = opts || {};
  const doc = window.document;
  const id = `kdlg-t${++dialogCount}`;
  const el = doc.createElement('div');
  el.className = 'kdlg';
  K.append(
      el,
      K.el(
          'div', {
            class: ['kdlg-box', o.wide && 'wide'],
            role: 'dialog',
            'aria-modal': 'true',
            'aria-labelledby': id
          },
          K.el('h2', {id}, o.title), K.el('div', {class: 'kdlg-b'}, o.body),
          o.actions ? K.el('div', {class: 'kdlg-f'}, o.actions) : null));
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

// The keys that move within a menu, each to the item it picks among the
// enabled ones, from the index of the focused one (-1 when none).
const MENU_MOVES = {
  ArrowDown: (at, n) => (at + 1) % n,
  ArrowUp: (at, n) => (at <= 0 ? n - 1 : at - 1),
  Home: () => 0,
  End: (at, n) => n - 1,
};

// The element that opened the menu shown, given the focus back as it closes.
let menuAnchor = null;
// The class of a menu whose items the keyboard has moved among: its focused
// item shows the ring however the menu was opened (a click opens it with
// the first item focused and no ring, and the web view keeps drawing none
// for the items the arrows then focus).
const KEYS_USED = 'kkeys';

// Moves the focus to the item `move` picks among `list`, ringed and in
// view inside a menu that scrolls.
function moveIn(menu, list, move) {
  menu.classList.add(KEYS_USED);
  const to = list[move(list.indexOf(window.document.activeElement), list.length)];
  to.focus({preventScroll: true});
  if (to.scrollIntoView) to.scrollIntoView({block: 'nearest'});
}

function closeMenu() {
  if (menuEl) {
    menuEl.hidden = true;
    menuEl.classList.remove(KEYS_USED);
  }
  if (menuOff) menuOff();
  menuOff = null;
}
K.closeMenu = closeMenu;

function isTab(ev) { return ev.key === 'Tab' || ev.code === 'Tab'; }

// The anchor takes the focus back where the focus was in the menu (or
// nowhere), so that Tab goes on from it and a dialog an item opens gives
// the focus back to it when it closes.
function focusAnchor() {
  const a = window.document.activeElement;
  const lost = !a || a === window.document.body || (menuEl && menuEl.contains(a));
  if (lost && menuAnchor && menuAnchor.isConnected && typeof menuAnchor.focus === 'function')
    menuAnchor.focus({preventScroll: true});
}

function menuButtons() {
  return menuEl ? [...menuEl.querySelectorAll('button[data-i]:not([disabled])')] : [];
}

// Arrows, Home and End move within the open menu (never scroll the page),
// Escape closes it, Tab closes it and goes on from its anchor.
function onMenuKey(ev) {
  if (ev.key === 'Escape') {
    ev.preventDefault();
    ev.stopPropagation();
    focusAnchor();
    closeMenu();
    return;
  }
  if (isTab(ev)) {
    focusAnchor();
    closeMenu();
    return;
  }
  const move = MENU_MOVES[ev.key];
  if (!move) return;
  const list = menuButtons();
  ev.preventDefault();
  ev.stopPropagation();
  if (list.length) moveIn(menuEl, list, move);
}

// The keys of a menu the page keeps in place (the toolbar's Crawl menu),
// as K.menu's: the arrows, Home and End move among its enabled items,
// Escape closes it and Tab closes it and goes on from its button, which
// has the focus back either way. `close` hides it.
K.menuKeys = function(menu, button, close) {
  return (ev) => {
    if (menu.hidden) return;
    if (ev.key === 'Escape' || isTab(ev)) {
      if (ev.key === 'Escape') {
        ev.preventDefault();
        ev.stopPropagation();
      }
      button.focus({preventScroll: true});
      menu.classList.remove(KEYS_USED);
      close();
      return;
    }
    const move = MENU_MOVES[ev.key];
    if (!move) return;
    ev.preventDefault();
    ev.stopPropagation();
    const list = [...menu.querySelectorAll('[role="menuitem"]:not([disabled])')];
    if (list.length) moveIn(menu, list, move);
  };
};

function menuItem(item, i) {
  return K.el(
      'button', {
        type: 'button',
        role: 'menuitem',
        'data-i': i,
        class: item.danger ? 'kdanger' : null,
        disabled: Boolean(item.off),
      },
      K.el('span', {}, item.l), item.off || item.d ? K.el('small', {}, item.off || item.d) : null);
}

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
  K.fill(
      menuEl, heading ? K.el('div', {class: 'kmenu-h'}, heading) : null,
      list.map((item, i) => item === 'sep' ? K.el('hr') : menuItem(item, i)));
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
  const vw = K.viewWidth() / z;
  const vh = window.innerHeight / z;
  const left = Math.max(8, Math.min(right - w, vw - 8 - w));
  top = Math.max(8, Math.min(top, vh - 8 - h));
  menuEl.style.left = `${left}px`;
  menuEl.style.top = `${top}px`;
  menuAnchor = anchor || null;
  menuEl.querySelectorAll('button[data-i]').forEach((b) => b.addEventListener('click', () => {
    const item = list[Number(b.getAttribute('data-i'))];
    focusAnchor();
    closeMenu();
    if (item && typeof item.fn === 'function') item.fn();
  }));
  function onDown(ev) {
    if (menuEl.contains(ev.target) || (anchor && anchor.contains && anchor.contains(ev.target)))
      return;
    closeMenu();
  }
  // Keys pressed in the menu, or on its anchor while it is open.
  function onKey(ev) {
    const a = doc.activeElement;
    const ours = menuEl.contains(a) || a === anchor || !a || a === doc.body;
    if (ours)
      onMenuKey(ev);
    else if (ev.key === 'Escape')
      closeMenu();
  }
  doc.addEventListener('keydown', onKey, true);
  const timer = setTimeout(() => doc.addEventListener('mousedown', onDown, true), 0);
  menuOff = () => {
    clearTimeout(timer);
    doc.removeEventListener('mousedown', onDown, true);
    doc.removeEventListener('keydown', onKey, true);
  };
  const first = menuButtons()[0];
  if (first) first.focus({preventScroll: true});
  return menuEl;
};
// ---- Focus over a redraw -----------------------------------------------------

// Where a redraw leaves the focus when it took the focused element away:
// nowhere, or on the screen's heading, where the page puts it then.
function focusDropped(a) {
  if (!a || a === window.document.body || !a.isConnected) return true;
  return a.getAttribute('tabindex') === '-1' && !!a.closest('main.content') &&
      (a.matches('h1, h2') || a.matches('main.content'));
}

// A redraw that replaced the focused control (a sorted column's header, an
// inspector tab) gives the focus to its new copy, which `find` answers: at
// once, and again once a redraw drawn a frame later has landed. The focus
// moved on meanwhile by the person stays where it went.
K.focusAgain = function(find) {
  function put() {
    const el = find();
    const a = window.document.activeElement;
    if (el && el !== a && el.isConnected && focusDropped(a)) el.focus({preventScroll: true});
  }
  put();
  if (typeof window.requestAnimationFrame === 'function') window.requestAnimationFrame(put);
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
})();
