// screens.js: the sections of the sidebar that no other script draws.
// Historical Data is `ZeltoHistory`'s (property/history.js), Search
// Console, Analytics and AI Visibility `ZeltoGoogleData`'s
// (property/googledata.js), Compare Crawls `ZeltoCompare`'s
// (tools/compare.js), External Links `ZeltoExternalLinks`'s
// (tools/external.js); Site Structure draws what the open crawl already
// holds; every other one says
// what it will do and asks the engine for its data, showing the engine's
// own not-yet line until that capability lands. Publishes `ZeltoScreens`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Section: [what the screen does, engine word, action, argument kind].
const PLANNED = {
  calendar: [
    'Every scheduled crawl of every property on a calendar, with its next runs.', 'schedule', 'get',
    'none'
  ],
  dashboard: [
    'Blocks of figures and charts of this property, laid out as you choose.', null, null, null,
    'The dashboard list', 'the dashboard view'
  ],
  map: ['The pages of this crawl drawn as a map of their internal links.', 'graph', 'get', 'run'],
  search: [
    'Searches and extraction rules run over the HTML this crawl stored.', 'extract', 'get', 'run'
  ],
  robots: [
    'This site\'s robots.txt, line by line, with a test of any URL against any user agent.',
    'robots', 'get', 'host'
  ],
  migrate: [
    'A staging or new site compared with the live one before a move, URL by URL.', 'sitescompare',
    'get', 'host'
  ],
  external: [
    'The links from this site to other sites, with their status and the pages that carry them.',
    'external', 'get', 'run'
  ],
  linkops: [
    'Pages that could link to each other, from the text of this crawl\'s pages.', 'linkops', 'get',
    'run'
  ],
  backlinks: [
    'Links from other sites to this one, with their rating and referring domains.', 'dataforseo',
    'get', 'host'
  ],
  prompts: [
    'Your own questions run over the pages of this crawl by a local or hosted language model.',
    'aiprompts', 'get', 'none'
  ],
  log: [
    'Bot visits from your server\'s log files, verified by their address ranges.', null, null, null,
    'The server log analysis', 'the log file reader'
  ],
  audit: [
    'One audit of a site from start to end: crawl, checks, data sources and report.', null, null,
    null, 'The Full Audit', 'the audit runner'
  ],
  analysis: [
    'Saved analyses of this property\'s crawls and data, with their drafts.', 'analysis', 'get',
    'host'
  ],
  competitors: [
    'The sites that rank beside this one, with their keywords and links.', 'market', 'get', 'host'
  ],
  plan: ['The fixes of this property put in order, with who does what.', 'plan', 'get', 'host'],
};
// Sections drawn here from data the page holds.
const DRAWN = {
  history: () => window.ZeltoHistory.draw(),
  searchconsole: () => window.ZeltoGoogleData.draw('sc'),
  analytics: () => window.ZeltoGoogleData.draw('ga'),
  aivisibility: () => window.ZeltoGoogleData.draw('ai'),
  compare: (studio) => window.ZeltoCompare && window.ZeltoCompare.draw(studio),
  structure: drawStructure,
  backlinks: (studio) => window.ZeltoBacklinks && window.ZeltoBacklinks.draw(studio),
};
// The AI Prompts tool is its own script's; without it the screen says what
// it will do.
if (window.ZeltoPrompts) DRAWN.prompts = (studio) => window.ZeltoPrompts.draw(studio);
const FOLDERS_SHOWN = 25;
// Sections registered to draw without an open crawl.
const NO_CRAWL = new Set();

function call(name, ...args) { return K.callGlobal(name, ...args); }
function label(key) { return window.ZeltoShell ? window.ZeltoShell.LABEL(key) : key; }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}

// ---- The engine's word on a planned screen --------------------------------------------

const asked = {};

function argOf(kind) {
  const meta = call('crawlMeta') || {};
  if (kind === 'run') return App.run || '';
  if (kind === 'host') return meta.host || '';
  return '';
}

// The engine's answer for a section, asked once per page: {notYet}, {error} or {ready}.
function ask(key) {
  const [, word, action, kind, what, capability] = PLANNED[key];
  if (!word) return Promise.resolve({notYet: {what, capability}});
  const id = `${key}\t${argOf(kind)}`;
  if (asked[id]) return asked[id];
  const engine = window.engine;
  asked[id] = Promise.resolve()
                  .then(() => engine.store(word, action, argOf(kind)))
                  .then((value) => ({ready: true, value}))
                  .catch((e) => {
                    const notYet = engine.notYet(e);
                    return notYet ? {notYet} : {error: K.lastLine(e)};
                  });
  return asked[id];
}

function plannedBody(key, answer) {
  if (!answer) return K.el('p', {class: 'knone'}, 'Asking the engine…');
  if (answer.notYet) {
    const what = String(answer.notYet.what || '');
    return K.notYetState(
        Object.assign({}, answer.notYet, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
  }
  if (answer.error) {
    return K.el(
        'div', {class: 'kstate kerr', role: 'alert'}, K.el('h3', {}, 'The Engine Did Not Answer'),
        K.el('p', {}, answer.error));
  }
  return K.notYetState({what: `The ${label(key)} screen`, capability: 'a later version of Zelto'});
}

function planned(key, body) {
  const [purpose] = PLANNED[key];
  return K.el(
      'div', {class: 'ov', 'data-screen': key}, K.head(label(key), purpose),
      K.el('div', {class: 'scbody'}, body));
}

// The neutral screen of a planned section, filled in when the engine answers.
function notYet(key) {
  if (!PLANNED[key])
    return K.notYetState({what: label(key), capability: 'a later version of Zelto'});
  const box = K.el('div', {class: 'scbody'}, plannedBody(key, null));
  const screen =
      K.el('div', {class: 'ov', 'data-screen': key}, K.head(label(key), PLANNED[key][0]), box);
  ask(key).then((answer) => K.fill(box, plannedBody(key, answer)));
  return screen;
}


// ---- Site Structure ---------------------------------------------------------------------

function folderOf(url) {
  const path = window.ZeltoGrid ? window.ZeltoGrid.pathOf(url) : String(url);
  const m = /^\/([^/?#]+)\//.exec(path);
  return m ? `/${m[1]}/` : '/';
}

function structureRows(pages) {
  const byDepth = new Map();
  const byFolder = new Map();
  const html = window.ZeltoTabs ? window.ZeltoTabs.isHtml200 : () => true;
  for (const p of pages) {
    const depth = p.depth === null || p.depth === undefined ? 'none' : Number(p.depth);
    const d = byDepth.get(depth) || {depth, urls: 0, html: 0};
    d.urls++;
    if (html(p)) d.html++;
    byDepth.set(depth, d);
    const name = folderOf(p.url);
    const f =
        byFolder.get(name) || {folder: name, urls: 0, html: 0, errors: 0, depthSum: 0, depthN: 0};
    f.urls++;
    if (html(p)) f.html++;
    if (/^[45]/.test(String(p.status || ''))) f.errors++;
    if (depth !== 'none') {
      f.depthSum += depth;
      f.depthN++;
    }
    byFolder.set(name, f);
  }
  const folders = [...byFolder.values()].map(
      (f) => Object.assign(
          f, {depth: f.depthN ? Math.round((f.depthSum / f.depthN) * 10) / 10 : null}));
  return {depths: [...byDepth.values()], folders};
}

function drawStructure(studio) {
  const pages = (App.data && App.data.pages) || [];
  const {depths, folders} = structureRows(pages);
  const depthTable = K.table({
    id: 'structure:depth',
    cols: [
      {
        k: 'depth',
        l: 'Crawl Depth',
        h: (r) =>
            (r.depth === 'none' ? 'Not reached by following links' : K.count(r.depth, 'click'))
      },
      {k: 'urls', l: 'URLs', n: true},
      {k: 'html', l: 'HTML Pages', n: true},
    ],
    rows: depths,
    count: 'depth',
    sort: {k: 'depth', dir: 1},
  });
  const folderTable = K.table({
    id: 'structure:folders',
    cols: [
      {
        k: 'folder',
        l: 'First Folder',
        w: 260,
        h: (r) => K.el(
            'button', {
              type: 'button',
              class: 'klink',
              title: `All URLs in ${r.folder}`,
              on: {
                click: () => go('urls', {urlset: 'internal', q: r.folder === '/' ? '' : r.folder})
              }
            },
            r.folder)
      },
      {k: 'urls', l: 'URLs', n: true},
      {k: 'html', l: 'HTML Pages', n: true},
      {k: 'errors', l: 'URLs With 4xx or 5xx', n: true},
      {k: 'depth', l: 'Mean Crawl Depth', n: true},
    ],
    rows: folders,
    count: 'folder',
    sort: {k: 'urls', dir: -1},
  });
  K.fill(
      studio,
      K.el(
          'div', {class: 'ov', 'data-screen': 'structure'},
          K.head(
              'Site Structure',
              `How the ${
                  K.count(
                      pages.length,
                      'URL')} of this crawl sit: clicks from the start page and first folders`),
          K.crawlLine(),
          pages.length ?
              K.el(
                  'div', {class: 'ovgrid'},
                  K.el(
                      'section', {class: 'cbox pcard'}, K.el('h3', {}, 'By Crawl Depth'),
                      depthTable),
                  K.el(
                      'section', {class: 'cbox pcard'}, K.el('h3', {}, 'By First Folder'),
                      folderTable,
                      folders.length > FOLDERS_SHOWN ?
                          K.el('p', {class: 'knone'}, `${K.n(folders.length)} folders in all.`) :
                          null)) :
              K.el('p', {class: 'knone'}, 'No URLs in this crawl.')));
  K.wireTable(studio);
}

// Whether this script draws the section now (the crawl it needs is loaded).
function draws(key) {
  if (DRAWN[key]) return !!App.data || NO_CRAWL.has(key);
  return key === 'calendar' || key === 'audit';
}

// A tool's late answer, or a crawl ending elsewhere, draws its screen again
// while someone types in it: the field keeps the focus and its caret.
function draw(key, studio) {
  if (DRAWN[key] && (App.data || NO_CRAWL.has(key))) {
    K.keepFocus(studio, () => DRAWN[key](studio));
    return;
  }
  K.fill(studio, notYet(key));
}

// A tool script draws its section itself once it has loaded (tools/*.js).
// {crawl: false}: the section draws without an open crawl.
function register(key, fn, options) {
  DRAWN[key] = fn;
  if (options && options.crawl === false) NO_CRAWL.add(key);
}

window.ZeltoScreens = {
  register,
  PLANNED,
  draws,
  draw,
  notYet,
  structureRows,
  folderOf
};
})();
