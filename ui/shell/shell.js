// shell.js: the navigation shell. The sections in the sidebar with their
// icons and counts, going to a section and back, the property switch
// button, and the redraw dispatcher that decides which screen draws the
// current section. Publishes `ZeltoShell` and `ZeltoIcons`, and wraps
// `drawAll`. At start it asks the engine to stop crawls an earlier session
// left running, and says which were stopped.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const BACK_LIMIT = 50;
const FOLD_KEY = 'zelto-nav-fold';
const NEEDS_PROPERTY_TOAST_MS = 4000;
const LEFTOVER_TOAST_MS = 9000;
const COUNTS_WATCH_MS = 300;
// The colour square of a portfolio that has no colour of its own.
const NO_COLOUR = '#6E6F78';
// The Back button's word where it differs from the sidebar's: it goes back
// to one portfolio.
const BACK_LABEL = {
  org: 'Portfolio'
};

// The screens of every property: going to one while a crawl's live screen
// is shown leaves that screen (the crawl runs on, a press of its row away).
const EVERY_PROPERTY = new Set(['home', 'calendar', 'org']);

// [key, label, group, needs an open property]
const SECTIONS = [
  ['home', 'Home', 'top', false],
  ['progress', 'In Progress', 'top', false],
  ['calendar', 'Schedule', 'top', false],
  ['org', 'Portfolios', 'top', false],
  ['property', 'Property', 'property', true],
  ['overview', 'Overview', 'property', true],
  ['dashboard', 'Dashboard', 'property', true],
  ['searchconsole', 'Search Console', 'property', true],
  ['analytics', 'Analytics', 'property', true],
  ['aivisibility', 'AI Visibility', 'property', true],
  ['issues', 'All Flags', 'property', true],
  ['urls', 'All URLs', 'property', true],
  ['history', 'Historical Data', 'property', true],
  ['compare', 'Compare Crawls', 'property', true],
  ['structure', 'Site Structure', 'tools', true],
  ['rendering', 'Rendering', 'tools', true],
  ['map', 'Crawl Map', 'tools', true],
  ['search', 'Custom Search & Extraction', 'tools', true],
  ['robots', 'robots.txt Tester', 'tools', true],
  ['migrate', 'Migration and Staging', 'tools', true],
  ['external', 'External Links', 'tools', true],
  ['linkops', 'Link Opportunities', 'tools', true],
  ['backlinks', 'Backlinks', 'tools', true],
  ['prompts', 'AI Prompts', 'tools', true],
  ['log', 'Server Log', 'tools', true],
  ['indexability', 'Indexability', 'checks', true],
  ['redirects', 'Redirects', 'checks', true],
  ['sitemaps', 'Sitemaps', 'checks', true],
  ['hreflang', 'International', 'checks', true],
  ['local', 'Local SEO', 'checks', true],
  ['links', 'Internal & External Links', 'checks', true],
  ['content', 'Content', 'checks', true],
  ['images', 'Images', 'checks', true],
  ['accessibility', 'Accessibility', 'checks', true],
  ['performance', 'Performance', 'checks', true],
  ['security', 'Security', 'checks', true],
  ['structured', 'Structured Data', 'checks', true],
  ['ai', 'AI Search', 'checks', true],
  ['gsc', 'Search Traffic', 'checks', true],
  ['ux', 'Visitor Behavior', 'checks', true],
  ['audit', 'Full Audit', 'quoril', false],
  ['analysis', 'Analysis', 'quoril', true],
  ['competitors', 'Competitors', 'quoril', true],
  ['plan', 'Action Plan', 'quoril', true],
];
const GROUPS = {
  property: 'This Property',
  checks: 'Categories',
  tools: 'Tools',
  quoril: 'Zelto Quoril'
};
// Sections this window draws; the others show the not-yet state.
const DRAWN = new Set([
  'home', 'overview', 'urls', 'issues', 'property', 'rendering',
  ...SECTIONS.filter((s) => s[2] === 'checks').map((s) => s[0])
]);
const TITLE_ICONS = {
  Crawls: 'history',
  'Stored Crawls': 'history',
  'Historical Data': 'history',
  Competitors: 'competitors',
  Analysis: 'analysis',
  'Action Plan': 'plan',
  Schedules: 'calendar',
  Schedule: 'calendar',
  'Search Console': 'searchconsole',
  Analytics: 'analytics',
  'AI Visibility': 'aivisibility',
  Overview: 'overview',
  Home: 'home',
  'All URLs': 'urls',
  'All Flags': 'issues',
  Properties: 'property',
};

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }

// ---- Icons -----------------------------------------------------------------------

const SVG_NS = 'http://www.w3.org/2000/svg';

function iconNode(key) {
  const nodes = (window.ZELTO_LUCIDE || {})[key];
  if (!nodes || !doc()) return null;
  const svg = doc().createElementNS(SVG_NS, 'svg');
  const attrs = {
    class: 'ni',
    width: '16',
    height: '16',
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': '1.5',
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true'
  };
  for (const [k, v] of Object.entries(attrs)) svg.setAttribute(k, v);
  for (const [tag, a] of nodes) {
    const child = doc().createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(a)) child.setAttribute(k, String(v));
    svg.appendChild(child);
  }
  return svg;
}

const ZeltoIcons = {
  node: iconNode,
  nodeForTitle: (title) => {
    const key = TITLE_ICONS[String(title || '').trim()];
    return key ? iconNode(key) : null;
  },
};

// ---- Sections ----------------------------------------------------------------------

function LABEL(key) {
  const row = SECTIONS.find((s) => s[0] === key);
  return row ? row[1] : 'Overview';
}

// A property is open with a crawl's data, or a crawl running (shown, or
// left for a screen of every property).
function propertyOpen() { return !!(App.data || App.live || (App.browse && App.liveRecord)); }

// The sections whose own screen shows while a crawl runs live; every other
// section shows the live crawl's screen.
const OVER_LIVE = new Set(['progress', 'calendar', 'org']);

function liveShown(section) { return !!App.live && !OVER_LIVE.has(section); }

// The sidebar's item of the screen shown: the live crawl's screen is the
// Overview of the crawl being made (it becomes that Overview when the crawl
// ends), whichever section it shows in.
// The sidebar's item of the screen shown: the live crawl's Overview while
// it stands in, none for All Flags' own lists (Tickets, Alerts), which are
// screens of their own the sidebar does not list.
function currentItem() {
  const section = App.section || 'home';
  if (liveShown(section)) return 'overview';
  return flagTab() ? null : section;
}

const history = [];

// The table whose scroll offset a history entry keeps: the screen's first
// kit table, else the grid.
function scroller() { return (doc() && doc().querySelector('.ttable')) || byId('grid'); }

function snapshot() {
  const grid = scroller();
  return {
    section: App.section,
    issue: App.issue,
    urlset: App.urlset,
    q: App.q,
    filter: App.filter,
    flagShow: App.flagShow,
    flagType: App.flagType,
    tab: flagTab(),
    sel: App.sel,
    dtab: App.dtab,
    run: App.run,
    org: App.org,
    y: grid ? grid.scrollTop : 0,
    studioY: studioScrollers().map((box) => box.scrollTop)
  };
}

// All Flags' own list shown (Tickets, Alerts), or none: a screen of its
// own that Back names and goes back to.
function flagTab() { return App.section === 'issues' && FLAG_TAB_TITLE[App.tab] ? App.tab : ''; }

function push() {
  const now = snapshot();
  const top = history[history.length - 1];
  const same = top && [
    'section', 'issue', 'filter', 'urlset', 'flagShow', 'flagType', 'tab', 'run', 'org'
  ].every((k) => top[k] === now[k]);
  if (same)
    history[history.length - 1] = now;
  else
    history.push(now);
  if (history.length > BACK_LIMIT) history.shift();
}

// The export sheet belongs to the screen it was opened over: a screen
// chosen closes it, so it neither stays over the next screens nor keeps
// the keyboard.
function closeExport() {
  const x = window.ZeltoExport;
  if (x && typeof x.isOpen === 'function' && x.isOpen()) call('panel', null);
}

function goTo(section, options) {
  closeExport();
  const o = options || {};
  const differs = section !== App.section ||
      ['issue', 'filter', 'org', 'run'].some((k) => k in o && o[k] !== App[k]) ||
      (o.tab || '') !== flagTab();
  if (differs) push();
  App.moves += 1;
  App.section = section;
  K.set('zelto-section', section);
  Object.assign(
      App, {
        issue: null,
        sel: null,
        filter: 'all',
        q: '',
        flagShow: null,
        flagType: '',
        limit: 1000,
        org: null,
        tab: 'hints'
      },
      o);
  if (o.urlset) K.set('zelto-urlset', o.urlset);
  if (EVERY_PROPERTY.has(section) && call('browseAway')) return;
  // A crawl's screen chosen after one of every property, with no stored
  // crawl open, is the running crawl's live screen again.
  if (!EVERY_PROPERTY.has(section) && App.browse && !App.run && App.liveRecord) App.browse = false;
  window.drawAll();
}

function back() {
  const entry = history.pop();
  if (!entry) return;
  closeExport();
  Object.assign(App, {
    section: entry.section,
    issue: entry.issue,
    sel: entry.sel,
    filter: entry.filter || 'all',
    q: entry.q,
    urlset: entry.urlset,
    flagShow: entry.flagShow,
    flagType: entry.flagType || '',
    dtab: entry.dtab,
    org: entry.org,
    tab: entry.tab || 'hints',
    limit: 1000
  });
  K.set('zelto-section', entry.section);
  if (entry.run && entry.run !== App.run && !App.lives.length) {
    call('loadCrawl', entry.run);
    return;
  }
  if (EVERY_PROPERTY.has(entry.section) && call('browseAway')) return;
  window.drawAll();
  const table = scroller();
  if (table) table.scrollTop = entry.y || 0;
  studioScrollers().forEach((box, i) => {
    box.scrollTop = (entry.studioY || [])[i] || 0;
  });
}

// ---- The sidebar --------------------------------------------------------------------

function folded() {
  const f = K.getJson(FOLD_KEY, {});
  return f && typeof f === 'object' ? f : {};
}

// A category row's title: one whole sentence per plural form of its two
// counts, each translated as it stands.
function fixReviewTitle(fix, rev) {
  if (fix === 1) {
    return rev === 1 ? `${K.n(fix)} Must fix check, ${K.n(rev)} Review check` :
                       `${K.n(fix)} Must fix check, ${K.n(rev)} Review checks`;
  }
  return rev === 1 ? `${K.n(fix)} Must fix checks, ${K.n(rev)} Review check` :
                     `${K.n(fix)} Must fix checks, ${K.n(rev)} Review checks`;
}

// All Flags' title: its checks with flags and the crawl's flags.
function flaggedTitle(checks, flags) {
  if (checks === 1) {
    return flags === 1 ? `${K.n(checks)} check with flags, ${K.n(flags)} flag in all` :
                         `${K.n(checks)} check with flags, ${K.n(flags)} flags in all`;
  }
  return flags === 1 ? `${K.n(checks)} checks with flags, ${K.n(flags)} flag in all` :
                       `${K.n(checks)} checks with flags, ${K.n(flags)} flags in all`;
}

// A category's count: its Must Fix and Review checks, or Not Run when
// nothing in it could run.
function categoryCount(key) {
  const shell = window.ZeltoShell;
  if (!App.data || App.live || !shell || typeof shell.topicStats !== 'function') return null;
  const s = shell.topicStats()[key];
  if (!s) return null;
  const n = s.fix + s.rev;
  if (n) {
    return {text: K.n(n), title: fixReviewTitle(s.fix, s.rev), tone: s.fix ? 'bad' : 'warn'};
  }
  if (s.cant && !s.ran)
    return {
      text: 'Not Run',
      title: `Not run on this crawl: ${K.count(s.cant, 'check')}`,
      tone: 'muted'
    };
  return null;
}

// The counts of the screens of a crawl are the open crawl's: a live crawl
// shown over it (of another site, or a new crawl of this one) has none yet.
function sectionCount(key) {
  const row = SECTIONS.find((s) => s[0] === key);
  if (row && row[2] === 'checks') return categoryCount(key);
  if ((key === 'urls' || key === 'issues') && App.live) return null;
  if (key === 'urls' && App.data) {
    const n = (App.data.pages || []).length;
    return {text: K.n(n), title: K.count(n, 'URL')};
  }
  if (key === 'issues' && App.data && window.checksRan && window.checksRan(App.data)) {
    const flagged = (App.issues || []).filter((c) => c.count > 0);
    if (!flagged.length) return null;
    // The flags, as the Overview's Flags figure counts them; the checks
    // that have them are in its title.
    const flags = Number((App.data.summary || {}).flags) || (App.data.findings || []).length;
    return {
      text: K.n(flags),
      title: flaggedTitle(flagged.length, flags),
      tone: flagged.some((c) => c.type === 'Fix') ? 'bad' : 'warn'
    };
  }
  if (key === 'progress' && App.lives.length) {
    return {
      text: K.n(App.lives.length),
      title: `${K.count(App.lives.length, 'task')} running now`,
      spin: true
    };
  }
  const waiting = key === 'progress' && Array.isArray(App.queue) ? App.queue.length : 0;
  if (waiting) {
    return {
      text: K.n(waiting),
      title: K.count(waiting, 'crawl waiting in the queue', 'crawls waiting in the queue')
    };
  }
  if (key === 'calendar') return scheduleCount();
  if (key === 'audit' && auditRunning())
    return {text: '', title: 'An audit is running', spin: true};
  return null;
}

function scheduleTotal() {
  const calendar = window.ZeltoCalendar;
  return calendar && typeof calendar.count === 'function' ? Number(calendar.count()) || 0 : 0;
}

function auditRunning() {
  const audit = window.ZeltoAudit;
  return !!(audit && typeof audit.running === 'function' && audit.running());
}

// The Schedule row's count: the schedules of every property.
function scheduleCount() {
  const n = scheduleTotal();
  if (!n) return null;
  return {
    text: K.n(n),
    title: K.count(n, 'schedule on all properties', 'schedules on all properties')
  };
}

function navRow(key, label, needs) {
  const blocked = needs && !propertyOpen();
  const count = sectionCount(key);
  let disabled = null;
  if (key === 'compare') {
    const meta = call('crawlMeta');
    const site = meta && (App.sites || []).find((s) => s.host === meta.host);
    if (!site || (site.crawls || []).length < 2) disabled = 'Needs two crawls of this property';
  }
  const current = currentItem() === key;
  return K.el(
      'button', {
        type: 'button',
        class: current ? 'on' : null,
        'data-section': key,
        disabled: !!disabled && !blocked,
        title: blocked ? 'Choose a property to open this screen' : disabled,
        'aria-current': current ? 'page' : null,
        on: {
          click: (ev) => {
            if (blocked) {
              // The switcher opens; this click must not close it again.
              ev.stopPropagation();
              App.wantSec = key;
              const sw = byId('sw');
              if (sw) sw.click();
              K.toast('Choose a property first.', NEEDS_PROPERTY_TOAST_MS);
              return;
            }
            if (key === 'org')
              goTo('org', {org: '*'});
            else
              goTo(key);
            // The sidebar was drawn anew under the press: the chosen
            // screen's heading takes the keyboard, not the page's body.
            focusShown();
          }
        }
      },
      iconNode(key) || iconNode('other'), K.el('span', {class: 'nl'}, label),
      count ? K.el(
                  'span', {class: ['nc', count.tone, count.spin ? 'spin' : ''], title: count.title},
                  count.text) :
              '');
}

function drawNav() {
  const nav = byId('nav');
  if (!nav) return;
  const scroll = nav.scrollTop;
  const fold = folded();
  const rows = [];
  for (const [key, label, group, needs] of SECTIONS.filter((s) => s[2] === 'top')) {
    if (key === 'home' && K.get('zelto-nav-home', 'on') === 'off') continue;
    rows.push(navRow(key, label, needs));
  }
  for (const [group, title] of Object.entries(GROUPS)) {
    const open = !fold[group];
    rows.push(K.el(
        'button', {
          type: 'button',
          class: 'ngroup',
          'aria-expanded': String(open),
          on: {
            click: () => {
              const f = folded();
              if (f[group])
                delete f[group];
              else
                f[group] = true;
              K.set(FOLD_KEY, f);
              drawNav();
            }
          }
        },
        K.el('span', {class: 'nl'}, title), K.chevron(open ? 'down' : 'right')));
    if (!open) continue;
    if (group === 'property' && !propertyOpen()) {
      rows.push(K.el(
          'button', {
            type: 'button',
            class: 'nhint',
            on: {
              click: () => {
                goTo('home');
                focusShown();
              }
            }
          },
          K.el('b', {}, 'No Property Open'),
          K.el('span', {}, 'Choose a property to use the screens below.')));
    }
    for (const [key, label, , needs] of SECTIONS.filter((s) => s[2] === group))
      rows.push(navRow(key, label, needs));
  }
  K.fill(nav, rows);
  if (window.ZeltoQueue && window.ZeltoQueue.sidebar) window.ZeltoQueue.sidebar(nav);
  nav.scrollTop = scroll;
  drawSwitch();
}

// The property switch button: the host shown (the live crawl's, else the
// open crawl's), under it the path of the portfolio that holds it, the
// portfolio's colour square and the host's favicon.
function drawSwitch() {
  const host = App.live ? call('liveName', App.live) : (call('crawlMeta') || {}).host || '';
  const sites = window.ZeltoSites || {};
  const f = host && typeof sites.orgOf === 'function' ? sites.orgOf(host) : null;
  const el = byId('sw-host');
  if (el) el.textContent = host ? K.siteAddress(host) : 'Choose a Property';
  const path = byId('sw-prop');
  if (path) {
    const name = f && typeof sites.orgPath === 'function' ? sites.orgPath(f) : (f && f.name) || '';
    path.textContent = !host ? '' : f ? name : 'No Portfolio';
  }
  const square = byId('sw-sq');
  if (square) {
    const colour = f && typeof sites.orgColor === 'function' ? sites.orgColor(f) : f && f.color;
    square.style.background = f ? colour || NO_COLOUR : 'transparent';
  }
  const icon = byId('sw-fav');
  if (icon) K.fill(icon, host && typeof sites.favicon === 'function' ? sites.favicon(host) : '');
}

// ---- The dispatcher --------------------------------------------------------------

// Which region shows: the studio (screens) or the technical work area.
function place(studioShown) {
  const studio = byId('studio');
  const work = doc().querySelector('main.content .work');
  const tabs = byId('tabs');
  if (studio) studio.hidden = !studioShown;
  if (work) work.hidden = studioShown;
  if (tabs) tabs.hidden = studioShown;
}

function notYetScreen(key) {
  const screens = window.ZeltoScreens;
  if (screens) return screens.notYet(key);
  return K.notYetState({what: LABEL(key), capability: 'a later version of Zelto'});
}

const baseDraw = window.drawAll;

// A global section (the top group), or no crawl loaded and none live: the
// toolbar has no crawl to ask about or export, so the body is marked
// `scope-global` and its Ask box and Export hide.
function markScope(section) {
  const global = SECTIONS.some(([key, , group]) => key === section && group === 'top');
  doc().body.classList.toggle('scope-global', global || (!App.data && !App.live));
}

// All Flags' tabs that are a list of their own, titled by it.
const FLAG_TAB_TITLE = {
  tickets: 'Tickets',
  alerts: 'Alerts'
};

// The toolbar's title: while a crawl runs live (its screen shows in every
// section but the global ones), its host and its state; else the section.
function drawTitle(section) {
  const vt = byId('vt');
  if (!vt) return;
  const r = App.live;
  const views = window.ZeltoViews;
  const live = liveShown(section);
  vt.classList.toggle('vlivet', live);
  if (live) {
    K.fill(vt, [
      K.el('span', {class: 'vthost'}, window.siteKey(r.url)), ' ',
      views ? views.liveStateTag(r) : null
    ]);
    return;
  }
  vt.textContent =
      section === 'issues' && FLAG_TAB_TITLE[App.tab] ? FLAG_TAB_TITLE[App.tab] : LABEL(section);
}

// What names the screen shown: its section (the live crawl's screen, which
// stands in for most), the crawl, the check, portfolio, tab and view open.
function screenName() {
  const section = App.section || 'home';
  const live = liveShown(section) ? App.live : null;
  return JSON.stringify([
    live ? 'live' : section, live ? live.url : App.run || '', App.issue || '', App.org || '',
    flagTab(), App.view || ''
  ]);
}

// The scrolling boxes of the studio: the studio itself and the columns of
// a screen drawn in columns.
function studioScrollers() {
  const studio = byId('studio');
  return studio ? [studio, ...studio.querySelectorAll('.scol')] : [];
}

// A screen chosen opens at its top, its heading (which takes the keyboard)
// in view, never at the scroll of the screen before (Property scrolled to
// its end, then the Overview would open 700 px down at "By Category"); a
// redraw of the same screen keeps the place the user scrolled to, and Back
// gives a screen the place the user left it at. The link or button a
// person was on keeps the keyboard where the same one is drawn again
// (K.keepPlace).
let drawnScreen = null;
function dispatch() {
  if (!doc()) return;
  const name = screenName();
  const main = doc().querySelector('main.content');
  if (main && K.keepPlace)
    K.keepPlace(main, drawScreen);
  else
    drawScreen();
  if (name === drawnScreen) return;
  drawnScreen = name;
  for (const box of studioScrollers()) box.scrollTop = 0;
}

function drawScreen() {
  const section = App.section || 'home';
  drawTitle(section);
  if (window.ZeltoAskParts) window.ZeltoAskParts.forgetSaid();
  drawBack();
  markScope(section);
  if (window.ZeltoTitleLine) window.ZeltoTitleLine.draw(section);
  drawNav();
  const studio = byId('studio');
  if (section === 'home' && !App.live) {
    place(true);
    const home = window.ZeltoHome;
    if (home && typeof home.draw === 'function') {
      home.draw();
      return;
    }
    K.fill(studio, window.ZeltoSites ? window.ZeltoSites.homeTable() : '');
    call('drawStatus');
    call('setButtons');
    return;
  }
  const property = window.ZeltoProperty;
  if (section === 'property' && !App.live && propertyOpen() && property &&
      typeof property.draw === 'function') {
    place(true);
    property.draw();
    return;
  }
  if (section === 'progress' && window.ZeltoProgress) {
    place(true);
    window.ZeltoProgress.draw(studio);
    call('drawStatus');
    call('setButtons');
    return;
  }
  if ((section === 'overview' || App.live) && typeof window.drawViews === 'function' &&
      window.drawViews()) {
    place(true);
    call('drawStatus');
    call('setButtons');
    return;
  }
  const screens = window.ZeltoScreens;
  if (!DRAWN.has(section) && screens && screens.draws(section) && !App.live) {
    place(true);
    screens.draw(section, studio);
    call('drawStatus');
    call('setButtons');
    return;
  }
  if (!DRAWN.has(section) && propertyOpen()) {
    place(true);
    K.fill(studio, notYetScreen(section));
    call('drawStatus');
    call('setButtons');
    return;
  }
  place(false);
  baseDraw();
}

// ---- Leftover crawls -----------------------------------------------------------------

async function stopLeftovers() {
  let answer;
  try {
    answer = await window.engine.store('leftovers', 'stop');
  } catch (e) {
    return;
  }
  const stopped = (answer && Array.isArray(answer.stopped)) ? answer.stopped : [];
  if (!stopped.length) return;
  const hosts =
      [...new Set(stopped.map((s) => K.siteAddress(String(s.host).replace(/^www\./, ''))))];
  const host = hosts[0];
  const name = hosts.join(', ');
  // A crawl an earlier version ran was cut off by the update; any other
  // ended with the app or the command that ran it.
  const updated = stopped.every((s) => s.earlier_version === true);
  K.toast(
      updated ?
          (stopped.length === 1 ?
               `A crawl of ${
                   host} was still running on the previous version of Zelto and was stopped. Resume continues it from where it stopped.` :
               `${K.n(stopped.length)} crawls (${
                   name}) were still running on the previous version of Zelto and were stopped. Resume continues them from where they stopped.`) :
          (stopped.length === 1 ?
               `A crawl of ${
                   host} did not reach its end: the app or the command running it ended while it ran. Resume continues it from where it stopped.` :
               `${K.n(stopped.length)} crawls (${
                   name}) did not reach their end: the app or the command running them ended while they ran. Resume continues them from where they stopped.`),
      LEFTOVER_TOAST_MS);
  call('loadSites');
}

// The counts the sidebar shows change without a redraw of the page (a
// task ends, a crawl joins the queue, the schedules are read, an audit
// starts): the section list is drawn again when one of them changed.
let counted = null;
function watchCounts() {
  const now = JSON.stringify([
    (App.lives || []).length, Array.isArray(App.queue) ? App.queue.length : 0, scheduleTotal(),
    auditRunning()
  ]);
  if (now === counted) return;
  const first = counted === null;
  counted = now;
  if (!first) drawNav();
}

function wire() {
  const back = byId('b-back');
  if (back) back.addEventListener('click', back_);
  window.addEventListener('keydown', onBackKey);
  setInterval(watchCounts, COUNTS_WATCH_MS);
  const brand = doc().querySelector('.brand');
  if (brand) {
    brand.addEventListener('click', () => {
      goTo('home');
      focusShown();
    });
  }
  stopLeftovers();
}
function back_() {
  back();
  focusShown();
}

// The screen gone to has the keyboard (its heading), so the next Tab goes
// on in it rather than from the top of the sidebar.
function focusShown() {
  if (K.focusPage) K.focusPage();
}

// The Back button names where it goes: the home icon for Home, else "‹",
// then "The Check" when a check was open there, else that screen's label.
function drawBack() {
  const button = byId('b-back');
  if (!button) return;
  const top = history[history.length - 1];
  button.hidden = !top;
  button.disabled = !top;
  if (!top) return;
  const name = FLAG_TAB_TITLE[top.tab] || BACK_LABEL[top.section] || LABEL(top.section);
  const home = top.section === 'home' && !top.issue;
  const title = top.issue ? `Back to the check in ${name} (⌘[)` : `Back to ${name} (⌘[)`;
  button.setAttribute('title', title);
  button.setAttribute('aria-label', title);
  K.fill(button, [
    home ? K.el('span', {class: 'tohome'}, iconNode('home')) :
           K.el('span', {class: 'bglyph', 'aria-hidden': 'true'}, '‹'),
    home ? '' : K.el('span', {class: 'blabel'}, top.issue ? 'The Check' : name)
  ]);
}

// Ctrl+[ (⌘[ on a Mac) goes back, unless the focus is where [ is typed.
function onBackKey(ev) {
  if (!(ev.metaKey || ev.ctrlKey) || ev.shiftKey || ev.altKey) return;
  if (ev.key !== '[') return;
  const t = ev.target;
  if (t && t.closest && t.closest('input, textarea, select, [contenteditable="true"]')) return;
  ev.preventDefault();
  back();
  focusShown();
}

window.drawAll = dispatch;
window.drawNav = drawNav;
window.ZeltoShell = {
  go: goTo,
  back,
  nav: drawNav,
  place,
  LABEL,
  drawTitle,
  SECTIONS
};
window.ZeltoIcons = ZeltoIcons;

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
