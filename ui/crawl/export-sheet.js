// export-sheet.js: the export sheet of the open crawl, in the central
// panel: where the exports go (Save To) and one row per export, each with
// its own output line. The rows are export-rows.js's. Publishes
// `ZeltoExport` (open, the output helpers the rows and the client pack
// share, the numbers of a crawl) and `window.exportPanel`.
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);

// The plain download folder: the one place when the engine lists none.
const DOWNLOADS = {
  id: 'downloads',
  name: 'Downloads',
  path: ''
};
const FOLDER_NAME = '"Zelto exports"';
const PICK = 'pick';
const SERVER = 'server';
const SETUP = 'setup';
const STOPPED_STATES = ['stopped', 'interrupted', 'limit'];

// The sheet of this opening: the crawl, the answers read at opening, the
// rows' answers (by row) and the way back.
const X = {
  back: null,
  meta: null,
  list: null,
  listNotYet: null,
  google: null,
  route: ''
};

const app = () => window.App || {};
const en = () => window.engine;

// ---- Output helpers (shared with the client pack and the import panel) ---

function upper(text) {
  const t = String(text || '');
  return t.charAt(0).toUpperCase() + t.slice(1);
}

// The engine's not-yet answer as one calm line: no red, no failure.
function notYetLine(notYet) {
  return el(
      'span', {class: 'xnotyet'}, el('b', {}, 'Not Available Yet'), ' ',
      `${upper(notYet.what)} comes with ${notYet.capability}.`);
}

// A failure's last line in the error style, or the not-yet line.
function failure(e) {
  const notYet = en().notYet(e);
  return notYet ? notYetLine(notYet) : el('span', {class: 'xbad'}, K.lastLine(e));
}

function openFile(path) {
  const e = en();
  return e.openPath(path).catch(() => e.reveal(path).catch(() => {}));
}

// A file's name as a link that opens it (revealing it when it cannot).
function fileLink(path, name) {
  return el(
      'button', {type: 'button', class: 'klink', title: path, on: {click: () => openFile(path)}},
      name || String(path).split('/').pop());
}

function revealLink(path) {
  return el(
      'button', {
        type: 'button',
        class: 'klink',
        title: path,
        on: {click: () => en().reveal(path).catch(() => {})}
      },
      'Show in Finder');
}

// A saved file ({path, name}) as its name, revealed when followed.
function revealNamed(file) {
  return el(
      'button', {
        type: 'button',
        class: 'klink',
        title: file.path,
        on: {click: () => en().reveal(file.path).catch(() => {})}
      },
      file.name || String(file.path).split('/').pop());
}

function webLink(url, name) {
  return url ? el('button', {
    type: 'button',
    class: 'klink',
    title: url,
    on: {click: () => en().openUrl(url).catch(() => {})}
  },
                  name || url) :
               el('span', {}, name);
}

// A count as the rows' numbers show it: the whole text in bold, one text
// ("{1} tickets"), so that the translator words the number with its noun.
function figure(text) { return el('b', {}, text); }

// Puts `content` in an output line and says it politely.
function say(out, ...content) {
  if (out) K.fill(out, ...content);
}

// "In Google Drive (account), folder Zelto exports: a, b" or "Sent: a, b"
// for an answer sent away; null for one saved on this computer.
function sentAway(answer) {
  const a = answer || {};
  if (a.to === 'gdrive') {
    const files = a.drive || a.files || [];
    return [
      `In Google Drive${a.account ? ` (${a.account})` : ''}, folder Zelto exports: `,
      joined(files.map((f) => webLink(f.url, f.name)))
    ];
  }
  if (a.to === SERVER) {
    const sent = a.sent || (a.files || []).map((f) => f.remote || f.name);
    return `Sent: ${sent.join(', ')}`;
  }
  return null;
}

function joined(nodes) {
  const out = [];
  nodes.forEach((n, i) => out.push(i ? ', ' : '', n));
  return out;
}

// ---- The crawl's numbers -----------------------------------------------------

function isHtml200(p) {
  return Number(p.status) === 200 && /html/i.test(String(p.content_type || ''));
}

// The HTML pages a sitemap holds: status 200, no noindex, self-canonical,
// and for a chosen depth, a known depth not above it.
function sitemapPages(pages, maxDepth) {
  return (pages || [])
      .filter((p) => {
        if (!isHtml200(p) || K.pageNoindex(p)) return false;
        if (p.canonical && p.canonical !== p.url) return false;
        if (!maxDepth) return true;
        const d = p.depth;
        return d !== undefined && d !== null && d !== '' && Number(d) <= maxDepth;
      })
      .length;
}

// The crawl's counts (its summary, one definition for every surface) where
// the engine gave them, else counted from the window's own lists.
function summaryCount(data, key, fallback) {
  const n = Number((data.summary || {})[key]);
  return data.summary && Number.isFinite(n) ? n : fallback;
}

// The AI Review flags (the AI reader's guesses) of the open crawl, which
// its counts hold apart and the workbook and the crawl tables write
// besides: {aiChecks, aiFlags}.
function guessCounts(A) {
  const byCheck = A.byCheck || {};
  const flagsOf = (i) => (byCheck[i.check_id] || []).length;
  const guessed = (A.issues || []).filter((i) => i.guess && flagsOf(i) > 0);
  return {aiChecks: guessed.length, aiFlags: guessed.reduce((s, i) => s + flagsOf(i), 0)};
}

// The flags of a file as the crawl counts them, and the AI Review flags it
// holds besides, named apart: ["156 checks with flags, 434 flags", ", plus
// 4 AI Review flags"]. Every line and row that counts a file's flags says
// them so.
function flagWords(checks, flags, aiFlags) {
  const counted = `${K.count(checks, 'check')} with flags, ${K.count(flags, 'flag')}`;
  return aiFlags > 0 ? [counted, besides(aiFlags)] : [counted];
}

// ", plus 4 AI Review flags", or nothing without them.
function besides(aiFlags) {
  return aiFlags > 0 ? `, plus ${K.count(aiFlags, 'AI Review flag')}` : '';
}

function numbers() {
  const A = app();
  const data = A.data || {};
  const issues = (A.issues || []).filter((i) => Number(i.count) > 0);
  const tickets = data.tickets || [];
  const mustFix = summaryCount(data, 'must_fix', issues.filter((i) => i.type === 'Fix').length);
  return {
    checks: mustFix + summaryCount(data, 'review', issues.filter((i) => i.type !== 'Fix').length),
    mustFix,
    flags: summaryCount(data, 'flags', issues.reduce((s, i) => s + (Number(i.count) || 0), 0)),
    urls: (data.pages || []).length,
    flagged: Object.keys(A.findingsByUrl || {}).length,
    html: summaryCount(data, 'html_pages', (data.pages || []).filter(isHtml200).length),
    tickets: tickets.length,
    open: tickets.filter((t) => t.state === 'open').length,
    ...guessCounts(A),
  };
}

// ---- Destinations --------------------------------------------------------------

function places() {
  const list =
      X.list && Array.isArray(X.list.places) && X.list.places.length ? X.list.places : [DOWNLOADS];
  return list;
}

function server() { return (X.list && X.list.server) || {}; }

function home(path) { return String(path).replace(/^\/Users\/[^/]+/, '~'); }

// The remembered destination: this page's choice, else the site's route.
function remembered() { return app().saveTo || X.route || ''; }

function serverName(s) {
  const folder = String(s.folder || '').replace(/^\//, '');
  return `Server: ${s.protocol}://${s.host}${folder ? `/${folder}` : ''}`;
}

function saveToOptions() {
  const list = places();
  const opts = list.map((p, i) => [i === 0 ? '' : p.path, p.name]);
  const mine = remembered();
  const isFolder = mine && mine !== SERVER && !mine.startsWith('gdrive:');
  if (isFolder && !list.some((p) => p.path === mine)) opts.push([mine, home(mine)]);
  opts.push([PICK, 'Another Folder…']);
  const s = server();
  if (s.connected) opts.push([SERVER, serverName(s)]);
  if (!X.listNotYet)
    opts.push([SETUP, s.connected ? 'Change the Server…' : 'A Server (SFTP, FTPS, FTP)…']);
  return opts;
}

function chosenTo() {
  const mine = remembered();
  return saveToOptions().some(([v]) => v === mine && v !== PICK && v !== SETUP) ? mine : '';
}

// Where the exports go, in a sentence; empty for this computer's folders.
function placeNote(to) {
  if (to === SERVER) {
    return `${
        server().plain ? 'FTP is unencrypted: the files and the password cross the network ' +
                'as they are. ' :
                         ''}Every export goes to the server's ${FOLDER_NAME} folder.`;
  }
  const place = places().find((p, i) => (i === 0 ? '' : p.path) === to) || places()[0];
  if (!place || place.id === DOWNLOADS.id) return '';
  if (place.api) {
    return `Every export is uploaded to the folder ${FOLDER_NAME} in the Google Drive of ${
        String(place.path).replace(/^gdrive:/, '')}.`;
  }
  if (!to && place.path === '') return '';
  return `Every export goes to its folder ${FOLDER_NAME}; the ${
      String(place.name).split(' (')[0]} app on this computer uploads it.`;
}

function isDrive(to) { return String(to || '').startsWith('gdrive:'); }

// ---- The sheet -------------------------------------------------------------------

// The crawl's site as the toolbar names it.
function hostOf(meta) { return K.siteAddress(meta.host || meta.start || ''); }

function head() {
  const meta = X.meta;
  const title = `Export ${hostOf(meta)} · ${K.crawlDate(meta)}`;
  return K.sheetHead(X.back ? X.back.label : '', title, null, 'p-cancel');
}

function show(...body) {
  window.panel(
      el('div',
         {class: 'xsheet', role: 'region', 'aria-label': 'Export', on: {keydown: closeOnEscape}},
         head(), body));
  const back = window.document.querySelector('#panel .xsheet [data-back]');
  if (back) {
    back.addEventListener('click', () => {
      const go = X.back && X.back.go;
      window.panel(null);
      if (typeof go === 'function') go();
    });
  }
}

// Escape inside a sheet closes it (a dialog above it closes first).
function closeOnEscape(ev) {
  if (ev.key === 'Escape' && !window.document.querySelector('.kdlg')) window.panel(null);
}

function saveToField() {
  const to = chosenTo();
  const note = placeNote(to);
  return el(
      'div', {class: 'xto'}, el('label', {'for': 'x-to'}, 'Save To', ' ', K.info('xSaveTo', true)),
      // The sheet's first choice: where the files go, so the sheet opens
      // with the focus at its top.
      el('select', {id: 'x-to', autofocus: true},
         saveToOptions().map(([v, name]) => el('option', {value: v, selected: v === to}, name))),
      el('p', {class: 'khelp', id: 'x-note', hidden: !note}, note),
      X.listNotYet ? el('p', {class: 'khelp'},
                        'Synced drives, Google Drive and servers: ', notYetLine(X.listNotYet)) :
                     null);
}

function partBanner() {
  if (!STOPPED_STATES.includes(X.meta.state)) return null;
  return K.banner(
      'warn', K.crawlSay(X.meta) || K.crawlState(X.meta),
      'Every report and file below covers part of the site: the URLs fetched.');
}

function draw() {
  const R = window.ZeltoExportRows;
  show(
      saveToField(), partBanner(), el('h3', {class: 'xh'}, 'Reports and Files'),
      R ? R.rows() : K.notYetState({what: 'The export rows', capability: 'a later version'}));
  wireSaveTo();
  if (R) R.wire(window.document.querySelector('#panel .xsheet'));
}

async function pickFolder(select) {
  let folder = null;
  try {
    folder = await en().pickFolder('Save the exports in');
  } catch (e) {
    folder = null;
  }
  if (!folder) {
    select.value = chosenTo();
    return;
  }
  app().saveTo = folder;
  open();
}

function wireSaveTo() {
  const select = window.document.getElementById('x-to');
  if (!select) return;
  select.addEventListener('change', () => {
    const v = select.value;
    if (v === PICK) return void pickFolder(select);
    if (v === SETUP) return void setupServer(select);
    app().saveTo = v;
    const note = window.document.getElementById('x-note');
    if (note) {
      note.textContent = placeNote(v);
      note.hidden = !note.textContent;
    }
    const R = window.ZeltoExportRows;
    if (R && typeof R.destinationChanged === 'function') R.destinationChanged();
  });
}

// The server form lives with the connections; without it, its not-yet line.
function setupServer(select) {
  const C = window.ZeltoConnections;
  select.value = chosenTo();
  if (C && typeof C.serverForm === 'function') {
    C.serverForm({
      title: 'Export Server',
      saved: (ok) => {
        app().saveTo = ok ? SERVER : '';
        open();
      }
    });
    return;
  }
  const note = window.document.getElementById('x-note');
  if (note) {
    K.fill(note, notYetLine({what: 'the export server', capability: 'the export module'}));
    note.hidden = false;
  }
}

async function readList() {
  X.list = null;
  X.listNotYet = null;
  try {
    X.list = await en().exportList();
    return null;
  } catch (e) {
    X.listNotYet = en().notYet(e);
    return X.listNotYet ? null : e;
  }
}

async function readGoogle() {
  X.google = {connected: false, account: ''};
  try {
    const st = await en().connections('status');
    const g = (st && st.google) || {};
    X.google = {connected: !!g.connected, account: g.email || (g.accounts || [])[0] || ''};
  } catch (e) {
    X.google.notYet = en().notYet(e);
  }
}

async function readRoute(host) {
  X.route = '';
  try {
    const r = await en().store('exportroute', 'get', host);
    X.route = (r && r.path) || '';
  } catch (e) {
    X.route = '';
  }
}

// Opens the sheet for the open crawl. `back` {label, go} sets the way
// back, one without `go` clears it, none keeps the last.
async function open(back) {
  if (back && typeof back === 'object') X.back = typeof back.go === 'function' ? back : null;
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  if (!meta) return;
  X.meta = meta;
  app().exports = {};
  show(K.busy('Reading export destinations…'));
  const failed = await readList();
  if (app().run !== meta.run) return;
  if (failed || (X.list && !(X.list.places || []).length)) {
    show(K.error(
        'Reading Export Destinations Failed',
        (X.list && X.list.error) || (failed ? K.lastLine(failed) : '') ||
            'The engine returned no response. Close this sheet and try again.'));
    return;
  }
  await Promise.all([readGoogle(), readRoute(hostOf(meta))]);
  if (app().run !== meta.run) return;
  draw();
}

function isOpen() { return !!window.document.querySelector('#panel:not([hidden]) .xsheet'); }

window.ZeltoExport = {
  open,
  isOpen,
  hostOf,
  numbers,
  flagWords,
  besides,
  sitemapPages,
  isHtml200,
  placeNote,
  // What the rows read of this opening.
  state: X,
  places,
  chosenTo,
  isDrive,
  // Output helpers.
  notYetLine,
  failure,
  fileLink,
  revealLink,
  revealNamed,
  webLink,
  figure,
  say,
  sentAway,
  joined,
  openFile,
  home,
  closeOnEscape,
};
window.exportPanel = open;
})();
