// actions.js: the Crawl menu of the open crawl (re-crawl, resume, the
// checks run again, re-fetches of failed, 5xx and 4xx URLs, export, share,
// delete) and the frame's buttons of panels drawn by later scripts (import,
// export, install, share links), each with the neutral not-yet state while
// its script is missing. Adds `actionItems`, `drawActionsMenu`, `refetch`,
// `refetchTitle`, `notYetPanel`, `openImport`, `openExport`, `wireMenu` and `wirePanels`
// to `ZeltoApp` (app.js publishes some on `window`).
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoApp;
if (!base || !window.App) return;
const App = window.App;
const {crawlMeta, loadSites, siteKey} = window;

// Held by grids.js, reached when called.
const redraw = K.later('ZeltoApp', 'redraw');

// Held by jobs.js, reached when called.
const run = K.later('ZeltoApp', 'run');
const recheckCrawl = K.later('ZeltoApp', 'recheckCrawl');
const panel = K.later('ZeltoApp', 'panel');

// Held by new-crawl.js, reached when called.
const newCrawl = K.later('ZeltoApp', 'newCrawl');

// The least room a menu keeps from the window's edge, in pixels.
const MENU_MARGIN = 8;
// The least height the menu keeps in a very low window, in pixels.
const MENU_LOWEST = 160;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return K.callGlobal(name, ...args); }
function lastLine(error) { return K.lastLine(error); }

// ---- Actions on the open crawl ----------------------------------------------------

function refetchCount(which) {
  const pages = (App.data && App.data.pages) || [];
  const test = {
    failed: (p) => !Number(p.status),
    '5xx': (p) => Number(p.status) >= 500,
    '4xx': (p) => Number(p.status) >= 400 && Number(p.status) < 500,
  }[which];
  return pages.filter(test).length;
}

// The URL selected in a table of the open crawl, or null.
function selectedUrl() {
  const sel = App.sel;
  return sel && sel.kind === 'url' && typeof sel.key === 'string' ? sel.key : null;
}

// A URL's path and query, as the menu names the selected URL.
function pathOf(url) {
  const m = /^[a-z][a-z0-9+.-]*:\/\/[^/?#]*([^#]*)/i.exec(String(url));
  return m ? m[1] || '/' : String(url);
}

// Whether the crawl queue would start another crawl now (no queue: yes).
function queueSlotFree() {
  const queue = window.ZeltoQueue;
  return !queue || typeof queue.slotFree !== 'function' || queue.slotFree();
}

// The Crawl menu's re-fetches: [which URLs, the label with their count
// (a whole text, translated with its number), the line with some, with none].
const REFETCH_ITEMS = [
  [
    'failed', (n) => `Re-Fetch Failed URLs (${K.n(n)})`,
    'No response: timeouts, DNS and connection errors', 'No failed URLs in this crawl'
  ],
  ['5xx', (n) => `Re-Fetch 5xx URLs (${K.n(n)})`, 'Server errors', 'No 5xx URLs in this crawl'],
  [
    '4xx', (n) => `Re-Fetch 4xx URLs (${K.n(n)})`, 'Client errors (404, 410…)',
    'No 4xx URLs in this crawl'
  ],
];

// The title of a re-fetch, one whole sentence for each kind of URLs and
// each number, so that each is translated with its number and host.
const REFETCH_TITLES = {
  failed: (n, host) => n === 1 ? `Re-fetching 1 failed URL of ${host}` :
                                 `Re-fetching ${K.n(n)} failed URLs of ${host}`,
  '5xx': (n, host) =>
      n === 1 ? `Re-fetching 1 5xx URL of ${host}` : `Re-fetching ${K.n(n)} 5xx URLs of ${host}`,
  '4xx': (n, host) =>
      n === 1 ? `Re-fetching 1 4xx URL of ${host}` : `Re-fetching ${K.n(n)} 4xx URLs of ${host}`,
  list: (n, host) =>
      n === 1 ? `Re-fetching 1 URL of ${host}` : `Re-fetching ${K.n(n)} URLs of ${host}`,
};

function refetchTitle(which, n, host) {
  return (REFETCH_TITLES[which] || REFETCH_TITLES.list)(n, K.siteAddress(host || ''));
}

function refetch(which, urls) {
  const meta = crawlMeta() || {};
  const n = urls ? urls.length : refetchCount(which);
  return run(
      'refetch', refetchTitle(which, n, meta.host),
      (onLine) => window.engine.refetch(App.run, which, urls || [], onLine));
}

async function deleteCrawl() {
  const meta = crawlMeta();
  if (!meta) return;
  const ok = await window.engine.confirmDestructive(
      `Move the crawl of ${K.crawlDate(meta)} to the Trash? Put Back in the Trash restores it.`,
      'Delete');
  if (!ok) return;
  try {
    const answer = await window.engine.store('crawldelete', 'delete', meta.run);
    if (!answer || answer.ok !== true) {
      K.toast((answer && answer.error) || 'The crawl could not be moved to the Trash.', 6000);
      return;
    }
  } catch (e) {
    const notYet = window.engine.notYet(e);
    K.toast(notYet ? notYet.text : lastLine(e), 6000);
    return;
  }
  K.toast('The crawl is in the Trash.', 5000);
  App.run = null;
  App.data = null;
  await loadSites();
  redraw();
}

// The menu's items: [label, line, action, disabled, dangerous].
function actionItems() {
  const meta = crawlMeta();
  // While a crawl runs with no free slot, a new crawl waits in the queue.
  const queued = (App.lives || []).length > 0 && !queueSlotFree();
  // What waits for a crawl's end: everything of this crawl while its own
  // site crawls, and what starts a crawl while no slot is free. A crawl of
  // another property, with a slot left, holds nothing here.
  const siteCrawls = !!meta && !!call('liveOf', meta.start || meta.host);
  const whileCrawling = siteCrawls ? 'Available when the crawl running now ends' : null;
  const startWaits = siteCrawls || queued;
  const whileNoSlot = startWaits ? 'Available when the crawl running now ends' : null;
  const items = [
    [
      queued ? 'New Crawl (Added to the Queue)…' : 'New Crawl…',
      'Full site, sample, folders or URL list', newCrawl, false
    ],
    [
      'Import a Crawl…',
      'From Screaming Frog, Sitebulb, Ahrefs, Semrush, Lumar and other crawlers, or any CSV',
      openImport, false
    ],
  ];
  if (!meta) return items;
  items.push([
    'Export…', 'The PDF report, the workbook, the pages as Markdown and more', openExport, !App.data
  ]);
  if (window.ZeltoShare) {
    items.push([
      'Share as a Zelto File…', 'One file another computer with Zelto installs',
      () => window.ZeltoShare.open({runs: [meta.run]}), false
    ]);
  }
  if (meta.kind === 'import') {
    items.push(['note', 'An imported crawl cannot be re-crawled. Use New Crawl.']);
    return items;
  }
  if (K.resumable(meta)) {
    const left = Number(meta.left) || 0;
    items.push([
      K.pastLimit(meta) ? 'Continue Past the Limit…' : 'Resume This Crawl',
      whileNoSlot ||
          (left ? `${K.count(left, 'URL')} left in its queue, then the checks run again` :
                  K.resumeSay(meta).replace(/^\S+\s/, '')),
      () => call('resumeCrawl', meta.run, {focus: true}), startWaits
    ]);
  }
  if (K.sampleRest(meta)) {
    items.push([
      'Crawl the Rest',
      whileNoSlot ||
          `${
              K.count(
                  Number(meta.left) || 0, 'URL')} this sample left out, then the checks run again`,
      () => call('crawlRest', meta.run), startWaits
    ]);
  }
  const host = K.siteAddress(siteKey(meta.start || meta.host));
  items.push([
    `Re-Crawl ${host}…`,
    queued ? 'Added to the queue: it starts when the crawl running now ends' :
             'A new crawl from the start, with the property\'s crawl settings',
    () => newCrawl(meta.start || `https://${meta.host}/`), false
  ]);
  items.push([
    'Run the Checks Again', 'On the URLs this crawl fetched: nothing is fetched again',
    () => recheckCrawl(meta.run), App.busy || siteCrawls
  ]);
  if (window.ZeltoDecisions) {
    items.push([
      'Written Decisions…',
      'Markets, robots.txt, AI crawlers, priority pages: what the checks judge',
      () => window.ZeltoDecisions.open(meta.run), false
    ]);
  }
  for (const [which, label, some, none] of REFETCH_ITEMS) {
    const n = refetchCount(which);
    items.push([
      label(n), whileCrawling || (n ? some : none), () => refetch(which),
      siteCrawls || !n || App.busy
    ]);
  }
  const selected = selectedUrl();
  items.push([
    `Re-Fetch Selected URL (${K.n(selected ? 1 : 0)})`,
    whileCrawling || (selected ? pathOf(selected) : 'Select a URL in a table first'),
    () => refetch('list', [selected]), siteCrawls || !selected || App.busy
  ]);
  items.push(['note', 'Re-fetched URLs are updated in this crawl, then all checks run again.']);
  items.push([
    'Delete This Crawl…', whileCrawling || 'To the Trash, where Put Back brings it back',
    deleteCrawl, siteCrawls, true
  ]);
  return items;
}

function drawActionsMenu() {
  const menu = byId('rcmenu');
  if (!menu) return;
  K.fill(menu, actionItems().map(([label, line, action, disabled, danger]) => {
    if (label === 'note') return K.el('p', {class: 'knone'}, line);
    return K.el(
        'button', {
          type: 'button',
          role: 'menuitem',
          class: danger ? 'bad' : null,
          disabled: !!disabled,
          on: {
            click: () => {
              menu.hidden = true;
              action();
            }
          }
        },
        K.el('span', {}, label), K.el('small', {}, line));
  }));
}

// The menu ends at its button's right edge; where that would begin it
// past the window's left edge (a narrow window puts the button near it),
// it begins at the button's left edge instead.
// It ends above the window's bottom edge too: a window too low for all its
// items (the schedule's are added a moment after it opens) scrolls them
// inside it, the keyboard's item scrolled into view.
function keepInside(menu) {
  menu.style.left = '';
  menu.style.right = '';
  const z = parseFloat(window.getComputedStyle(window.document.body).zoom) || 1;
  const box = menu.getBoundingClientRect();
  const room = Math.floor((window.innerHeight - MENU_MARGIN - box.top) / z);
  menu.style.maxHeight = `${Math.max(MENU_LOWEST, room)}px`;
  if (box.left >= MENU_MARGIN) return;
  menu.style.left = '0';
  menu.style.right = 'auto';
}

// The Crawl menu takes the focus as it opens (on its first item, so the
// arrows move in it), gives it back to its button as it closes, and its
// button's tip stays away while it is open, where it would cover the first
// item.
function wireMenu() {
  const menuButton = byId('b-recrawl');
  const menu = byId('rcmenu');
  const tip = menuButton.getAttribute('title') || '';
  menuButton.setAttribute('aria-haspopup', 'menu');
  menuButton.setAttribute('aria-expanded', 'false');
  const close = () => {
    menu.hidden = true;
  };
  // However it closes (an item, a click elsewhere, a key), the button says
  // so and has its tip again.
  new window
      .MutationObserver(() => {
        menuButton.setAttribute('aria-expanded', String(!menu.hidden));
        if (menu.hidden) {
          menuButton.setAttribute('title', tip);
          // Opened again with the mouse, it rings no item until the arrows
          // move.
          menu.classList.remove('kkeys');
        } else {
          menuButton.removeAttribute('title');
        }
      })
      .observe(menu, {attributes: true, attributeFilter: ['hidden']});
  // An item chosen gives the focus to the button before it acts, so that a
  // dialog it opens gives the focus back there.
  menu.addEventListener('click', (ev) => {
    if (ev.target.closest('[role="menuitem"]')) menuButton.focus({preventScroll: true});
  }, true);
  menuButton.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (menu.hidden) drawActionsMenu();
    menu.hidden = !menu.hidden;
    if (menu.hidden) return;
    keepInside(menu);
    const first = menu.querySelector('[role="menuitem"]:not([disabled])');
    if (first) first.focus({preventScroll: true});
  });
  menu.addEventListener('keydown', K.menuKeys(menu, menuButton, close));
  doc().addEventListener('click', (ev) => {
    if (!menu.hidden && !menu.contains(ev.target)) close();
  });
}

// ---- Panels of parts still to come --------------------------------------------------

// The neutral not-yet state in the central panel, with a way to close it.
function notYetPanel(what, capability) {
  panel(K.el(
      'div', {class: 'knotyetpanel'}, K.notYetState({what, capability}),
      K.el('button', {type: 'button', class: 'btn', id: 'p-cancel'}, 'Close')));
}

// Share Progress (b-share) is wired by its own script, follow.js.
const LATER_PANELS = {};

// The panels whose scripts come after this one: the import panel and the
// export sheet, reached when pressed.
function openImport() {
  const imp = window.ZeltoImport;
  if (imp && typeof imp.open === 'function') return imp.open();
  return notYetPanel('Importing a crawl', 'crawl import');
}

function openExport() {
  if (typeof window.exportPanel === 'function') return window.exportPanel();
  return notYetPanel('Exporting a crawl', 'the export module');
}

// The install dialog of Zelto files; the switcher's popover goes first.
function openInstall() {
  const pop = byId('swpop');
  if (pop) pop.hidden = true;
  if (window.ZeltoShare) return window.ZeltoShare.install();
  return notYetPanel('Installing a Zelto file', 'share files');
}

// The share link dialog, for the host of the open crawl (without "www.").
function openLinks() {
  const links = window.ZeltoLinks;
  if (!links || typeof links.open !== 'function')
    return notYetPanel('A shared link', 'encrypted share links');
  const pop = byId('swpop');
  if (pop) pop.hidden = true;
  // The open crawl's site, as its key or its start address, with its port.
  const host = K.siteAddress((App.data && App.data.site) || '');
  if (host) return links.open({hosts: [host]});
  // No crawl open (Home): every property is offered, none ticked, so that
  // nothing is shared that was not chosen.
  const hosts = (App.sites || []).map((s) => K.siteAddress(s.host)).filter(Boolean);
  return links.open(hosts.length ? {hosts, ticked: false} : {});
}

const OWN_PANELS = {
  'b-install': openInstall,
  'b-import': openImport,
  'b-export': openExport,
  'b-publish': openLinks,
};

function wirePanels() {
  for (const [id, [what, capability]] of Object.entries(LATER_PANELS)) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => notYetPanel(what, capability));
  }
  for (const [id, open] of Object.entries(OWN_PANELS)) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => open());
  }
}

Object.assign(base, {
  actionItems,
  drawActionsMenu,
  refetch,
  refetchTitle,
  notYetPanel,
  openImport,
  openExport,
  wireMenu,
  wirePanels
});
})();
