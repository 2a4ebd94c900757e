// files.js: the property view's Files card: every file made from the
// property's crawls (client packs, reports, workbooks, sheets, exports,
// share files) with where it went, and its actions (open, reveal, copy the
// path or link, open the crawl). Publishes `ZeltoFiles`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const KINDS = {
  pack: 'Client Pack',
  pdf: 'PDF Report',
  workbook: 'Workbook',
  markdown: 'Markdown',
  all: 'Every Export',
  zelto: 'Zelto File',
  sheet: 'Google Sheet',
};
const NONE =
    'No file made from these crawls yet. The Client Pack, the PDF, the workbook, each export and each Zelto file come here once made, with where they went.';

function eng() { return window.engine; }

function kindOf(kind) {
  const k = String(kind || '');
  if (KINDS[k]) return KINDS[k];
  if (k.startsWith('export:')) {
    const name =
        k.slice(7).replace(/[-_]/g, ' ').replace(/(^|[\s])(\S)/g, (m, a, b) => a + b.toUpperCase());
    return 'Export: ' + name;
  }
  return 'File';
}

function sizeText(bytes) {
  const b = Number(bytes) || 0;
  if (!b) return '';
  if (b >= 1e9) return `${(b / 1e9).toFixed(1)} GB`;
  if (b >= 1e6) return `${Math.round(b / 1e6)} MB`;
  return `${Math.max(1, Math.round(b / 1e3))} KB`;
}

function pathText(path) {
  let p = String(path || '')
              .replace(/^\/(Users|home)\/[^/]+/, '~')
              .replace(/^[A-Za-z]:\\Users\\[^\\]+/, '~');
  const sep = p.includes('\\') && !p.includes('/') ? '\\' : '/';
  const folder = p.slice(0, Math.max(0, p.lastIndexOf(sep))) || p;
  if (folder.length <= 44) return folder;
  return '…/' + folder.split(sep).filter(Boolean).slice(-2).join('/');
}

function whereOf(f) {
  const gone = f.gone ? [K.tag('Moved or Deleted', 'warn'), ' '] : [];
  if (f.where === 'gdrive')
    return [gone, f.remote || `Google Drive${f.account ? ` (${f.account})` : ''}`];
  if (f.where === 'server') return [gone, f.remote || 'Export Server'];
  const folder = String(f.path || '').replace(/[\\/][^\\/]*$/, '');
  return [gone, el('span', {title: folder}, pathText(f.path))];
}

function actions(f) {
  const mac = window.ZeltoOS === 'mac';
  const out = [];
  if (f.where === 'here' && !f.gone) {
    out.push({
      l: f.folder ? 'Open the Folder' : 'Open',
      fn: () => eng().openPath(f.path).catch(() => eng().reveal(f.path))
    });
    out.push({l: mac ? 'Show in Finder' : 'Show in Folder', fn: () => eng().reveal(f.path)});
    out.push({l: 'Copy the Path', fn: () => copy(f.path)});
  }
  if (f.where === 'gdrive' && f.url) {
    out.push({l: 'Open in Google Drive', fn: () => eng().openUrl(f.url)});
    out.push({l: 'Copy the Link', fn: () => copy(f.url)});
  }
  if (f.where === 'server' && f.remote) out.push({l: 'Copy Where It Is', fn: () => copy(f.remote)});
  out.push({
    l: 'Open the Crawl',
    fn: () => typeof window.loadCrawl === 'function' && window.loadCrawl(f.run)
  });
  return out;
}

function copy(text) {
  K.copy(text);
  K.toast('Copied', 2000);
}

// The property's crawls as the window knows them, newest first.
function crawlsOf(host) {
  const key = K.siteKey ? K.siteKey(host || '') : String(host || '');
  const site = ((window.App && window.App.sites) ||
                []).find((s) => (K.siteKey ? K.siteKey(s.host) : s.host) === key);
  return ((site && site.crawls) || [])
      .slice()
      .sort((a, b) => Number(b.started_at) - Number(a.started_at));
}

// A file the engine could not tie to a crawl is tied to the window's crawl
// whose run its name holds, else to the newest one started before it was
// made.
function tied(f, crawls) {
  if (f.run && f.crawl) return f;
  const name = String(f.name || '');
  const c = crawls.find((x) => x.run && name.includes(x.run)) ||
      crawls.find((x) => Number(x.started_at) > 0 && Number(x.started_at) <= Number(f.at));
  if (!c) return f;
  return Object.assign(
      {}, f, {run: f.run || c.run, crawl: c.label || c.run, started_at: c.started_at});
}

// The crawl's date and time, and its label when it is a name of its own
// (the default label is the host and the same date).
function crawlCell(f) {
  if (!f.run) return '';
  const label = String(f.crawl || '');
  return [
    el('div', {}, K.dt(f.started_at)),
    label && !/^Crawl of /.test(label) ? el('div', {class: 'knone'}, label) : null
  ];
}

function list(answer) {
  const files = (answer && answer.files) || [];
  if (!files.length) return el('p', {class: 'knone'}, NONE);
  const crawls = crawlsOf(answer.host || last.host);
  const rows = files.map((f, i) => Object.assign({i}, tied(f, crawls)));
  last.rows = rows;
  return K.table({
    id: 'pc-files-t',
    cls: 'pcfl',
    cols: [
      {
        k: 'name',
        l: 'File',
        info: 'flFile',
        h: (f) => [el('b', {}, f.name), el('div', {class: 'knone'}, kindOf(f.kind))]
      },
      {k: 'where', l: 'Where', info: 'flWhere', h: whereOf},
      {k: 'crawl', l: 'Crawl', info: 'flCrawl', h: crawlCell},
      {k: 'at', l: 'Made', info: 'flMade', n: true, h: (f) => K.dt(f.at)},
      {k: 'bytes', l: 'Size', info: 'flSize', n: true, h: (f) => sizeText(f.bytes)},
      {
        k: 'act',
        l: '',
        h: (f) => {
          const acts = actions(f);
          const first = acts[0] && acts[0].l !== 'Open the Crawl' ? acts[0] : null;
          return [
            first ? K.btn(first.l, {'data-fl-first': f.i}) : null, K.moreBtn(`fl-${f.i}`, f.name)
          ];
        }
      },
    ],
    rows,
    sort: {k: 'at', dir: -1},
  });
}

let last = {host: '', node: null, rows: []};

// One listener a card body; it reads the rows drawn last.
function wire(node) {
  if (node.dataset.flWired) return;
  node.dataset.flWired = '1';
  node.addEventListener('click', (ev) => {
    const files = last.rows;
    const first = ev.target.closest('[data-fl-first]');
    if (first) return actions(files[Number(first.getAttribute('data-fl-first'))])[0].fn();
    const more = ev.target.closest('[data-kmenu^="fl-"]');
    if (more) {
      const f = files[Number(more.getAttribute('data-kmenu').slice(3))];
      K.menu(more, f.name, actions(f), ev);
    }
  });
  // A right click on a row opens the same menu.
  node.addEventListener('contextmenu', (ev) => {
    const row = ev.target.closest('tbody tr');
    const more = row && row.querySelector('[data-kmenu^="fl-"]');
    if (!more) return;
    ev.preventDefault();
    const f = last.rows[Number(more.getAttribute('data-kmenu').slice(3))];
    K.menu(more, f.name, actions(f), ev);
  });
}

// The card of the property `host` (else the one the answer names), which
// a later refill lists again.
function card(answer, host) {
  last.host = host || (answer && answer.host) || last.host;
  const body =
      el('div', {class: 'pcard-fl'},
         answer ? list(answer) :
                  el('p', {class: 'knone'}, 'Reading the files made from these crawls…'));
  const c = K.card('pc-files', 'Files', null, null, 'prFiles', null, null, body);
  c.classList.add('ppwide');
  last.node = body;
  if (answer) wire(body);
  return c;
}

async function fill(host) {
  const node = last.node;
  if (!node) return;
  last.host = host || last.host;
  try {
    const a = await eng().store('files', 'get', last.host);
    K.fill(node, list(a));
    wire(node);
  } catch (e) {
    const notYet = eng().notYet(e);
    // The window's own sentence, then the engine's reason as it gave it.
    K.fill(
        node,
        notYet ?
            K.notYetState(notYet) :
            el('p', {class: 'cn-line bad'},
               'Zelto could not list the files of this property. Try again; if it fails again, the reason is below.',
               el('br'), el('small', {translate: 'no'}, K.lastLine(e))));
  }
  K.wire(node);
}

window.ZeltoFiles = {
  card,
  fill,
  refill: () => fill(last.host),
  kindOf,
  sizeText,
  pathText
};
})();
