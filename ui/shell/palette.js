// palette.js: the command palette of the toolbar's "Ask or find…" box
// (`ask`, list `palette`). As the user types it finds sections, technical
// tabs, layouts, sheets, the Crawl menu's actions, Help entries, sites,
// checks and pages of the open crawl; the arrow keys move, Enter chooses,
// Escape closes. Command-/ (Control-/ off the Mac) focuses the box from
// anywhere. Every command comes from what the window already has (the
// navigation's sections, the Crawl menu, the Help menu, Settings sections):
// the sources below read them, and each item runs that part's own handler.
// The last choices are kept under "zelto-palette-recent".
// Publishes `ZeltoPalette`.
(function() {
'use strict';

const K = window.K;

const RECENT_KEY = 'zelto-palette-recent';
const LAYOUT_KEY = 'zelto-tech-layout';
const RECENT_MAX = 6;
const SHOWN_MAX = 8;
const PAGES_MAX = 3;
const PAGE_QUERY_MIN = 3;
const PICK_WORDS_MAX = 4;
const BLUR_CLOSE_MS = 120;

const HINT = 'Type a check, a page, a view or a site, or ask the crawl in plain words';
const FIND_HINT = 'Type a check, a page, a view or a site';
const ASK_FOOT = 'Enter with nothing picked asks the crawl:';
// The box offers asking in plain words only where the question box is
// there to answer; without it the box finds, and says nothing of asking.
const FIND_ONLY = {
  placeholder: 'Find…',
  'aria-label': 'Find a check, a page, a view or a site'
};

function asks() { return typeof window.ZeltoAsk === 'function'; }

// The technical tabs (all but the checks list), with the section and the
// URL column set each opens.
const TECH_TABS = [
  ['hints', 'Flags', 'issues', null],
  ['internal', 'All URLs', 'urls', 'internal'],
  ['codes', 'Status Codes', 'urls', 'codes'],
  ['titles', 'Page Titles', 'urls', 'titles'],
  ['desc', 'Meta Description', 'urls', 'desc'],
  ['h1', 'H1', 'urls', 'h1'],
  ['canon', 'Canonicals', 'urls', 'canon'],
  ['dir', 'Directives', 'urls', 'dir'],
  ['bots', 'AI Bots', 'ai', null],
  ['logs', 'Logs', 'log', null],
  ['tickets', 'Tickets', 'issues', null],
  ['alerts', 'Alerts', 'issues', null],
  ['issues', 'Checks', 'issues', null],
  ['compare', 'Compare Crawls', 'compare', null],
];
const LAYOUTS = [['hints', 'Flags'], ['table', 'Table'], ['split', 'Split']];

function doc() { return window.document; }
function byId(id) { return doc().getElementById(id); }
function app() { return window.App || {}; }
function shell() { return window.ZeltoShell || null; }
function propertyOpen() { return !!(app().data || app().live); }
function crawlOpen() { return !!app().data; }
function item(id, kind, text, second, run) { return {id, kind, text, second: second || '', run}; }

// ---- Sources: one per part of the window the palette reaches -------------------

// A section through its own row in the sidebar, else through the shell.
function goSection(key, options) {
  const row = doc().querySelector(`#nav [data-section="${key}"]`);
  if (row && !row.disabled && !options) {
    row.click();
    return;
  }
  if (shell()) shell().go(key, options);
}

function viewItems() {
  const s = shell();
  if (!s || !Array.isArray(s.SECTIONS)) return [];
  return s.SECTIONS
      .filter(
          ([key, , , needs]) => (!needs || propertyOpen()) &&
              (key !== 'dashboard' || typeof window.drawDash === 'function'))
      .map(([key, label]) => item(`view:${key}`, 'View', label, '', () => goSection(key)));
}

// The options a technical tab opens with: its URL tab, or All Flags' own tab.
function techOptions(key, section, urlset) {
  if (urlset) return {urlset};
  if (section === 'issues' && key !== 'hints') return {tab: key, checksOpen: null};
  return undefined;
}

function techItems() {
  if (!propertyOpen()) return [];
  return TECH_TABS.map(
      ([key, label, section, urlset]) => item(
          `tech:${key}`, 'Technical', label, '',
          () => goSection(section, techOptions(key, section, urlset))));
}

function pressLayout(value) {
  const seg = byId('lay');
  if (!seg || seg.hidden) return;
  const b = seg.querySelector(`[data-lay="${value}"],[data-layout="${value}"],[data-k="${value}"]`);
  if (b) b.click();
}

function layoutItems() {
  if (!propertyOpen()) return [];
  return LAYOUTS.map(
      ([value, word]) => item(`layout:${value}`, 'Layout', `Technical, ${word} layout`, '', () => {
        K.set(LAYOUT_KEY, value);
        const section = app().section;
        if (section !== 'issues' && section !== 'urls') goSection('issues');
        pressLayout(value);
      }));
}

function settings(section) {
  const s = window.ZeltoSettings;
  if (s && typeof s.open === 'function') s.open(section ? {section} : undefined);
}

function openItems() {
  const list = [
    item('open:settings', 'Open', 'Settings', '', () => settings()),
    item('open:connections', 'Open', 'Connections', '', () => settings('Connections')),
    item('open:design', 'Open', 'Design and colors', '', () => window.ZeltoDesign.open()),
  ];
  const sections = (window.ZeltoSettings && window.ZeltoSettings.SECTIONS) || [];
  for (const name of sections.filter((n) => n !== 'Connections'))
    list.push(item(`settings:${name}`, 'Open', `Settings, ${name}`, '', () => settings(name)));
  return list;
}

// The Crawl menu's actions that can run now.
function actionMenuItems() {
  const z = window.ZeltoApp;
  if (!z || typeof z.actionItems !== 'function') return [];
  return z.actionItems()
      .filter(([label, , action,
                disabled]) => label !== 'note' && typeof action === 'function' && !disabled)
      .map(
          ([label, line, action]) =>
              item(`crawl:${label.replace(/ \(.*$/, '')}`, 'Crawl', label, line, action));
}

// The Help menu's entries that show.
function helpItems() {
  const h = window.ZeltoHelp;
  if (!h || typeof h.act !== 'function') return [];
  return [...doc().querySelectorAll('#helpmenu [data-help]')].filter((b) => !b.hidden).map((b) => {
    const key = b.getAttribute('data-help');
    const text = b.textContent.replace(/↗/g, '').trim();
    return item(`help:${key}`, 'Help', text, '', () => h.act(key));
  });
}

function newestLabel(site, crawl) {
  const label = crawl.label || K.crawlDate(Object.assign({host: site.host}, crawl)) || crawl.run;
  return String(label).replace(/^Zelto /, '');
}

function siteItems() {
  return (app().sites || []).filter((s) => (s.crawls || []).length).map((site) => {
    const newest = site.crawls[0];
    return item(`site:${site.host}`, 'Site', site.host, newestLabel(site, newest), () => {
      const picker = byId('crawl');
      picker.value = newest.run;
      picker.dispatchEvent(new window.Event('change', {bubbles: true}));
    });
  });
}

function openCheck(id) {
  goSection('issues', {issue: id});
  const inspector = window.ZeltoInspector;
  if (inspector && typeof inspector.inspectCheck === 'function') inspector.inspectCheck(id, false);
  const row = [...doc().querySelectorAll('#grid [data-check]')].find((r) => r.dataset.check === id);
  if (row) {
    row.classList.add('sel');
    if (row.scrollIntoView) row.scrollIntoView({block: 'nearest'});
  }
}

function checkItems() {
  if (!crawlOpen()) return [];
  return (app().issues || [])
      .map(
          (c) => item(
              `check:${c.check_id}`, 'Check', c.title || c.check_id, c.check_id,
              () => openCheck(c.check_id)));
}

function pathOf(url) {
  try {
    return new URL(url).pathname || '/';
  } catch (e) {
    return String(url || '') || '/';
  }
}

function openPage(url) {
  goSection('urls', {urlset: 'internal', q: url});
  const q = byId('q');
  if (q) q.value = url;
}

function pageItem(page) {
  return item(
      `page:${page.url}`, 'Page', pathOf(page.url), page.status == null ? '' : String(page.status),
      () => openPage(page.url));
}

function pageItems(query) {
  if (!crawlOpen() || query.length < PAGE_QUERY_MIN) return [];
  const found = [];
  for (const p of app().data.pages || []) {
    if (String(p.url || '').toLowerCase().includes(query)) found.push(pageItem(p));
    if (found.length === PAGES_MAX) break;
  }
  return found;
}

// Every source, in the order the list shows them.
const SOURCES = [
  viewItems,
  techItems,
  layoutItems,
  openItems,
  actionMenuItems,
  helpItems,
  siteItems,
  checkItems,
];

function allItems() {
  const list = [];
  for (const source of SOURCES) {
    try {
      list.push(...source());
    } catch (e) {
      // A part that cannot list its commands leaves them out.
    }
  }
  return list;
}

// ---- Searching ----------------------------------------------------------------

function recentIds() {
  const kept = K.getJson(RECENT_KEY, []);
  return Array.isArray(kept) ? kept.filter((id) => typeof id === 'string') : [];
}

function remember(id) {
  K.set(RECENT_KEY, [id, ...recentIds().filter((x) => x !== id)].slice(0, RECENT_MAX));
}

function recentItems() {
  const items = allItems();
  const pages = crawlOpen() ? app().data.pages || [] : [];
  const found = [];
  for (const id of recentIds()) {
    let hit = items.find((i) => i.id === id);
    if (!hit && id.startsWith('page:')) {
      const page = pages.find((p) => p.url === id.slice(5));
      hit = page ? pageItem(page) : null;
    }
    if (hit) found.push(hit);
  }
  return found.slice(0, RECENT_MAX);
}

// The items for a query, as the list shows them.
function search(raw) {
  const query = String(raw || '').trim().toLowerCase();
  if (!query) return {query, recent: true, items: recentItems()};
  const words = query.split(/\s+/);
  const kept = allItems().filter((i) => {
    const hay = `${i.text} ${i.second} ${i.kind}`.toLowerCase();
    return words.every((w) => hay.includes(w));
  });
  const rank = (i) =>
      (i.text.toLowerCase().startsWith(query) ? 0 : 2) + (i.kind === 'Check' ? 1 : 0);
  const ordered = kept.map((i, n) => [i, n]).sort((a, b) => rank(a[0]) - rank(b[0]) || a[1] - b[1]);
  return {
    query,
    recent: false,
    items: [...ordered.slice(0, SHOWN_MAX).map(([i]) => i), ...pageItems(query)]
  };
}

// ---- The list ---------------------------------------------------------------------

const S = {
  items: [],
  at: 0,
  open: false,
  blurTimer: null
};

function box() { return byId('ask'); }
function list() { return byId('palette'); }
function options() { return byId('pal-opts'); }

function optionNode(it, n) {
  return K.el(
      'div', {
        id: `pal-${n}`,
        class: ['palitem', n === S.at ? 'on' : ''],
        role: 'option',
        'aria-selected': String(n === S.at),
        'data-n': String(n),
        on: {
          // The box keeps its focus, so a slow click is not lost to the
          // list closing on blur.
          mousedown: (e) => e.preventDefault(),
          click: () => choose(n),
          mousemove: () => highlight(n),
        },
      },
      K.el('span', {class: 'palkind'}, it.kind), K.el('span', {class: 'paltext'}, it.text),
      it.second ? K.el('span', {class: 'palsecond'}, it.second) : '');
}

function draw() {
  const el = list();
  const input = box();
  if (!el || !input) return;
  const found = search(input.value);
  S.items = found.items;
  S.at = 0;
  let head = '';
  if (found.recent && S.items.length)
    head = 'Recent';
  else if (found.recent)
    head = asks() ? HINT : FIND_HINT;
  // The words and the question typed apart: the words are translated, the
  // question is the person's own.
  const foot = !found.recent && crawlOpen() && asks() ?
      [ASK_FOOT, ' ', K.el('span', {translate: 'no'}, `"${input.value.trim()}"`)] :
      '';
  const opts = options() || K.el('div', {id: 'pal-opts', role: 'listbox', 'aria-label': 'Found'});
  K.fill(opts, S.items.map((it, n) => optionNode(it, n)));
  K.fill(
      el, head ? K.el('div', {class: 'palhead'}, head) : '', opts,
      foot ? K.el('div', {class: 'palfoot'}, foot) : '');
  show(true);
  mark();
}

function mark() {
  const input = box();
  const opts = options();
  if (!opts) return;
  for (const node of opts.children) {
    const on = Number(node.dataset.n) === S.at;
    node.classList.toggle('on', on);
    node.setAttribute('aria-selected', String(on));
    if (on && node.scrollIntoView) node.scrollIntoView({block: 'nearest'});
  }
  if (S.open && S.items.length)
    input.setAttribute('aria-activedescendant', `pal-${S.at}`);
  else
    input.removeAttribute('aria-activedescendant');
}

function highlight(n) {
  if (n === S.at) return;
  S.at = n;
  mark();
}

function show(open) {
  const el = list();
  const input = box();
  S.open = !!open;
  if (el) el.hidden = !open;
  if (input) {
    input.setAttribute('aria-expanded', String(!!open));
    if (!open) input.removeAttribute('aria-activedescendant');
  }
}

function move(by) {
  if (!S.items.length) return;
  S.at = (S.at + by + S.items.length) % S.items.length;
  mark();
}

function choose(n) {
  const it = S.items[n];
  if (!it) return;
  remember(it.id);
  show(false);
  const input = box();
  input.value = '';
  input.blur();
  // Focus goes on in the screen the item showed, not from the top of the
  // sidebar (a dialog the item opened takes it itself).
  const onPage = () => window.requestAnimationFrame(() => K.focusPage());
  try {
    const done = it.run();
    if (done && typeof done.then === 'function')
      done.then(onPage, () => {});
    else
      onPage();
  } catch (e) {
    // A target that is missing leaves the window as it was; the list has closed.
  }
}

function onKey(ev) {
  if (ev.target !== box()) return;
  const input = box();
  if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
    ev.preventDefault();
    if (!S.open)
      draw();
    else
      move(ev.key === 'ArrowDown' ? 1 : -1);
    return;
  }
  if (ev.key === 'Escape') {
    ev.preventDefault();
    ev.stopPropagation();
    if (S.open)
      show(false);
    else
      input.blur();
    return;
  }
  if (ev.key !== 'Enter' || ev.isComposing) return;
  const words = input.value.trim().split(/\s+/).filter(Boolean).length;
  if (S.open && S.items.length && words <= PICK_WORDS_MAX) {
    ev.preventDefault();
    ev.stopPropagation();
    choose(S.at);
    return;
  }
  // The box's own handler asks the crawl in plain words.
  show(false);
}

function onShortcut(ev) {
  if (ev.key !== '/' || !(ev.metaKey || ev.ctrlKey) || ev.shiftKey || ev.altKey) return;
  ev.preventDefault();
  open();
}

function open() {
  const input = box();
  if (!input) return;
  clearTimeout(S.blurTimer);
  input.focus();
  input.select();
  draw();
}

function close() {
  clearTimeout(S.blurTimer);
  show(false);
}

function wire() {
  const input = box();
  const el = list();
  if (!input || !el) return;
  const kbd = byId('ask-kbd');
  if (kbd) kbd.textContent = (window.ZeltoOS || 'mac') === 'mac' ? '⌘/' : 'Ctrl /';
  if (!asks()) {
    for (const [name, value] of Object.entries(FIND_ONLY)) input.setAttribute(name, value);
    // The hidden copy of the hint that sizes the field says the same.
    const sizer = byId('ask-sizer');
    if (sizer) sizer.textContent = FIND_ONLY.placeholder;
  }
  // Listens before the box's own handlers, which then see only what the
  // palette leaves them.
  input.closest('.askbar').addEventListener('keydown', onKey, true);
  input.addEventListener('input', draw);
  input.addEventListener('focus', () => {
    clearTimeout(S.blurTimer);
    if (!input.value.trim()) draw();
  });
  input.addEventListener('blur', () => {
    clearTimeout(S.blurTimer);
    S.blurTimer = setTimeout(() => show(false), BLUR_CLOSE_MS);
  });
  doc().addEventListener('keydown', onShortcut);
}

window.ZeltoPalette = {
  open,
  close,
  search,
  SOURCES: SOURCES.map((f) => f.name)
};

if (doc().readyState === 'loading')
  doc().addEventListener('DOMContentLoaded', wire);
else
  wire();
})();
