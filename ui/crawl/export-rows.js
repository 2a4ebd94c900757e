// export-rows.js: the rows of the export sheet (export-sheet.js): the
// client pack, the branded PDF, the All Flags workbook, the crawl's tables
// as CSV, the HTML pages as Markdown, the XML sitemap and the task
// trackers. Each row sends its own request; its output line says what the
// engine made, its failure or its not-yet answer. Publishes
// `ZeltoExportRows`.
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);
const X = () => window.ZeltoExport;
const en = () => window.engine;
const app = () => window.App || {};

const CSV_FORMATS = [
  {
    id: 'all',
    label: 'Standard',
    text:
        'Every table of the crawl: URLs with every column, flags, tickets, Inlinks, redirects, resources and XML Sitemaps, one file each.',
    doc: 'sheets'
  },
  {
    id: 'excel',
    label: 'Excel (UTF-8 With BOM)',
    text: 'URLs, flags and tickets, one file each.',
    doc: 'excel'
  },
  {
    id: 'looker',
    label: 'Looker Studio',
    text:
        'URLs, flags and tickets as data sources, one file each, with no line breaks inside cells.',
    doc: 'looker'
  },
];
const DEPTHS = [[0, 'Any Depth'], [3, 'Up to Depth 3'], [5, 'Up to Depth 5']];
const TASKS_OPEN_KEY = 'zelto-x-tasks-open';
const CLIENT_KEY = 'zelto-report-client:';
const SITE_KEY = 'zelto-report:';

// The row being drawn's choices, kept while the sheet is open.
const R = {
  format: 'all',
  depth: 0,
  lastmod: false,
  filter: ''
};

function host() { return X().hostOf(X().state.meta); }
function run() { return X().state.meta.run; }
function to() { return X().chosenTo(); }
function out(id) { return window.document.getElementById(`x-out-${id}`); }

// One row: name, description, buttons, output line, settings, numbers.
function row(o) {
  return el(
      'div', {class: 'xrow', 'data-x': o.id},
      el('div', {class: 'xrow-t'}, el('h4', {}, o.name),
         el('p', {class: 'xdesc', id: o.descId || null}, o.text),
         o.numbers ? el('p', {class: 'xnums'}, o.numbers) : null, o.settings || null,
         o.help ? helpLink(o.help, o.helpId) : null),
      el('div', {class: 'xrow-a'}, o.buttons),
      el('p', {class: 'xout', id: `x-out-${o.id}`, 'aria-live': 'polite'}, o.said || null));
}

function helpLink(doc, id) {
  return el(
      'button', {type: 'button', class: 'klink', 'data-xhelp': doc, id: id || null},
      'How to Import');
}

function btn(label, action, primary, extra) {
  return K.btn(label, Object.assign({'data-xdo': action}, extra || {}), primary);
}

function field(label, control) {
  return el('label', {class: 'xfield'}, el('span', {}, label), control);
}

// ---- The rows --------------------------------------------------------------------

function packRow(n) {
  if (!n.tickets) return null;
  return row({
    id: 'pack',
    name: 'Client Pack (ZIP)',
    text:
        'Choose what goes in one ZIP file: the PDF, the workbook (detailed or brief), the tickets with all their URLs, the Jira and Linear files, every flagged URL.',
    buttons: btn('Choose…', 'pack'),
    numbers: [
      X().figure(K.count(n.tickets, 'ticket')), ' · ', X().figure(K.count(n.flagged, 'flagged URL'))
    ]
  });
}

function clientText() {
  const kept = K.getJson(CLIENT_KEY + host(), '');
  return typeof kept === 'string' && kept ? kept : host();
}

function brandNote(brand) {
  return el(
      'p', {class: 'khelp'}, brand.agency ? `Branded as ${brand.agency}. ` : 'No branding yet. ',
      el('button', {type: 'button', class: 'klink', 'data-xdo': 'brand'},
         'Settings › Branded Report'));
}

function pdfRow(n) {
  const ex = window.ZeltoExtras;
  const brand = ex && ex.brandOf ? ex.brandOf(host()) : {};
  return row({
    id: 'pdf',
    name: 'Branded Report (PDF)',
    text:
        'Summary, flags by category, the top checks with example URLs, changes vs. previous crawl, and the crawl configuration.',
    buttons: btn('Export PDF', 'pdf', true),
    numbers: [
      X().figure(`${K.count(n.checks, 'check')} with flags (${K.n(n.mustFix)} Must Fix)`), ' · ',
      X().figure(K.count(n.flags, 'flag')), ' · ', X().figure(K.count(n.urls, 'URL'))
    ],
    settings: el(
        'div', {class: 'xset'},
        field('Prepared For', el('input', {type: 'text', id: 'x-for', value: clientText()})),
        field(
            'Prepared By',
            el('input',
               {type: 'text', id: 'x-by', value: brand.by || '', placeholder: 'A name, or empty'})),
        field(
            'Notes (Optional)',
            el('textarea',
               {id: 'x-notes', rows: 2, placeholder: 'Priorities, context, next steps'})),
        brandNote(brand))
  });
}

function driveButton() {
  const g = X().state.google || {};
  if (g.notYet) return null;
  if (!g.connected) return null;
  return btn('Export to Google Drive', 'drive', false, {id: 'x-drive', title: driveTitle()});
}

function driveTitle() {
  const g = X().state.google || {};
  const t = to();
  const account = X().isDrive(t) ? t.replace(/^gdrive:/, '') : g.account;
  return `Converts the workbook to Google Sheets in ${account || 'your Google account'}`;
}

function driveNote() {
  const g = X().state.google || {};
  if (g.notYet) return el('p', {class: 'khelp'}, 'Google Drive: ', X().notYetLine(g.notYet));
  if (g.connected) return null;
  return el(
      'p', {class: 'khelp'}, 'Export to Google Drive requires a Google account. ',
      el('button', {type: 'button', class: 'klink', 'data-xdo': 'connect'}, 'Connect…'));
}

function xlsxRow(n) {
  return row({
    id: 'xlsx',
    name: 'All Flags Workbook (Excel)',
    text:
        'One Summary sheet of every flag, linked to a sheet of URLs per flag. Opens in Excel, Numbers and Google Sheets.',
    buttons: [driveButton(), ' ', btn('Export Workbook', 'xlsx')],
    numbers: flagFigures(n),
    settings: driveNote()
  });
}

// A file's flags in a row's numbers: the counted ones in bold, then the AI
// Review flags it holds besides, as its line says them once it is made.
function flagFigures(n) {
  const [counted, more] = X().flagWords(n.checks, n.flags, n.aiFlags);
  return [X().figure(counted), more || null];
}

function formatOf(id) { return CSV_FORMATS.find((f) => f.id === id) || CSV_FORMATS[0]; }

function csvRow(n) {
  const f = formatOf(R.format);
  return row({
    id: 'csv',
    name: 'Crawl Tables (CSV)',
    text: f.text,
    descId: 'x-csv-desc',
    buttons: btn('Export CSV', 'csv'),
    numbers: [
      X().figure(K.count(n.urls, 'URL')), ' · ', X().figure(K.count(n.flags, 'flag')),
      X().besides(n.aiFlags) || null, ' · ', X().figure(K.count(n.tickets, 'ticket'))
    ],
    settings:
        el('div', {class: 'xset'},
           field(
               'Format',
               el('select', {id: 'x-csv-format'},
                  CSV_FORMATS.map(
                      (o) => el('option', {value: o.id, selected: o.id === f.id}, o.label))))),
    help: docOf(f.doc) ? f.doc : null,
    helpId: 'x-csv-help'
  });
}

function markdownRow(n) {
  return row({
    id: 'md',
    name: 'HTML Pages (Markdown)',
    text:
        'Every HTML page as a Markdown file: headings, text, lists, tables, links and images, without menus, footers and filters. One file per page, with an index. Read from the HTML this crawl stored.',
    buttons: btn('Export Markdown', 'md'),
    numbers: X().figure(`${K.count(n.html, 'HTML page')}, one Markdown file each`)
  });
}

function sitemapNumbers(n) {
  const pages = (app().data || {}).pages || [];
  return [
    X().figure(`${K.count(X().sitemapPages(pages, R.depth), 'URL')} in the sitemap`), ', ',
    X().figure(`of ${K.count(n.html, 'HTML page')} with status code 200`)
  ];
}

function sitemapRow(n) {
  return row({
    id: 'sitemap',
    name: 'XML Sitemap',
    text:
        'The indexable HTML pages of this crawl: status code 200, no noindex, self-canonical. 50,000 URLs per file, with a sitemap index above that.',
    buttons: btn('Export Sitemap', 'sitemap'),
    numbers: el('span', {id: 'x-sm-nums'}, sitemapNumbers(n)),
    settings:
        el('div', {class: 'xset'},
           field(
               'Crawl Depth',
               el('select', {id: 'x-sm-depth'},
                  DEPTHS.map(([v, l]) => el('option', {value: v, selected: v === R.depth}, l)))),
           el('label', {class: 'xcheck'},
              el('input', {type: 'checkbox', id: 'x-sm-lastmod', checked: R.lastmod}),
              ' Add lastmod (from the Last-Modified response header, where the server sends one)'))
  });
}

function trackers() {
  const list = X().state.list;
  return ((list && list.dests) || []).filter((d) => d.group === 'tasks' && d.csv);
}

function taskGroup(n) {
  const open = K.getJson(TASKS_OPEN_KEY, false) === true;
  const notYet = X().state.listNotYet;
  const list = trackers();
  const counts = notYet ? [] : [
    ' ', X().figure(K.count(list.length, 'tracker')), ' · ',
    X().figure(K.count(n.open, 'open ticket'))
  ];
  return el(
      'div', {class: 'xtasks'},
      el('div', {class: 'xtasks-h'},
         el('button', {
           type: 'button',
           class: 'btn xfold',
           'data-xdo': 'tasks',
           'aria-expanded': String(open)
         },
            K.chevron(open ? 'down' : 'right'), ' Task Trackers'),
         el('span', {class: 'xnums'}, counts),
         open && !notYet ? el('input', {
           type: 'search',
           id: 'x-task-q',
           value: R.filter,
           placeholder: 'Filter',
           'aria-label': 'Filter task trackers'
         }) :
                           null),
      open ? el('div', {class: 'xtasks-b'},
                notYet ? el('p', {class: 'xout'}, X().notYetLine(notYet)) : list.map(trackerRow)) :
             null);
}

function trackerRow(d) {
  const hidden = R.filter && !String(d.name).toLowerCase().includes(R.filter.toLowerCase());
  const node = row({
    id: `t-${d.id}`,
    name: d.name,
    text: d.what || '',
    buttons: K.btn('Export CSV', {'data-xdo': 'tracker', 'data-dest': d.id}),
    help: d.doc ? d.id : null
  });
  node.hidden = !!hidden;
  node.setAttribute('data-tracker', String(d.name).toLowerCase());
  return node;
}

function rows() {
  const n = X().numbers();
  return el(
      'div', {class: 'xrows'}, packRow(n), pdfRow(n), xlsxRow(n), csvRow(n), markdownRow(n),
      sitemapRow(n), taskGroup(n));
}

// ---- Actions ----------------------------------------------------------------------

// Runs one export: the button off, the busy text, the answer's line; the
// button comes back in every case.
async function exporting(button, id, busyText, make, line) {
  const o = out(id);
  if (button) button.disabled = true;
  X().say(o, el('span', {class: 'kspin', 'aria-hidden': 'true'}), ' ', busyText);
  try {
    const answer = await make();
    app().exports = Object.assign(app().exports || {}, {[id]: answer});
    X().say(o, X().sentAway(answer) || line(answer));
  } catch (e) {
    X().say(o, X().failure(e));
  } finally {
    if (button) button.disabled = false;
  }
}

function busyFor(local) {
  const t = to();
  if (t === 'server') return 'Sending to the server…';
  return local;
}

function exportPdf(button) {
  const h = host();
  const client = (valueOf('x-for') || '').trim() || h;
  const by = (valueOf('x-by') || '').trim();
  const notes = (valueOf('x-notes') || '').trim();
  K.set(CLIENT_KEY + h, JSON.stringify(client));
  const own = K.getJson(SITE_KEY + h, {});
  K.set(SITE_KEY + h, Object.assign(own && typeof own === 'object' ? own : {}, {by}));
  const ex = window.ZeltoExtras;
  const brand = ex && ex.brandOf ? ex.brandOf(h) : {};
  return exporting(
      button, 'pdf', 'Generating the PDF in Chrome…',
      () => en().store(
          'report', 'make', run(), Object.assign({}, brand, {by, client, notes, to: to()})),
      (a) =>
          ['Saved: ', X().fileLink(a.path, a.name), ` (${K.count(a.pages, 'PDF page')}). `,
           X().revealLink(a.path)]);
}

// The workbook's flags as the crawl counts them, and the AI reader's
// guesses it holds besides, named apart: "156 checks with flags, 434
// flags, plus 4 AI Review flags".
function workbookCounts(a) {
  const guessRows = Number(a.guess_rows) || 0;
  return X().flagWords(
      Number(a.flags) - (Number(a.guesses) || 0), Number(a.rows) - guessRows, guessRows);
}

// What the crawl tables' flags file holds, as the workbook's line says it:
// "In the flags file: 156 checks with flags, 434 flags, plus 4 AI Review
// flags."
function flagsFileWords() {
  const n = X().numbers();
  return ['In the flags file: ', ...X().flagWords(n.checks, n.flags, n.aiFlags), '.'];
}

function workbookLine(a) {
  if (!Number(a.flags)) return 'No flags to export on this crawl.';
  return [
    ...workbookCounts(a), a.compared_with ? ', compared with the previous crawl' : '', '. ',
    X().fileLink(a.file), '. ', X().revealLink(a.file)
  ];
}

function exportWorkbook(button) {
  return exporting(
      button, 'xlsx', busyFor('Writing the workbook…'),
      () => en().store('xlsx', 'make', run(), {to: to()}), workbookLine);
}

function exportDrive(button) {
  const t = to();
  return exporting(
      button, 'xlsx', 'Writing the workbook and sending it to Google Drive…',
      () => en().store('xlsx', 'drive', run(), {to: X().isDrive(t) ? t : ''}),
      (a) =>
          [`In Google Drive${a.account ? ` (${a.account})` : ''}, folder Zelto exports: `,
           X().webLink(a.url, a.name), ' (', ...workbookCounts(a), ')',
           a.links_fixed === false ?
               '. Links between sheets are not available in Google Sheets. Use the sheet tabs.' :
               '']);
}

function savedFiles(a) {
  const files = a.files || [];
  return X().joined(files.map((f) => [X().revealNamed(f), ` (${K.count(f.rows, 'row')})`]));
}

function filesLine(a) { return ['Saved: ', savedFiles(a), a.note ? `. ${a.note}` : '']; }

// The crawl tables in one of the other formats, saved: the files, what the
// flags file holds, the engine's note.
function tablesLine(a) {
  return ['Saved: ', savedFiles(a), '. ', ...flagsFileWords(), a.note ? ` ${a.note}` : ''];
}

function exportCsv(button) {
  const f = formatOf(R.format);
  if (f.id === 'all') {
    return exporting(
        button, 'csv', busyFor('Writing the tables…'),
        () => en().store('exportall', 'make', run(), {to: to()}), (a) => {
          const files = a.files || [];
          const rowsIn = files.reduce((s, x) => s + (Number(x.rows) || 0), 0);
          return [
            `${K.count(files.length, 'file')}, ${K.count(rowsIn, 'row')}. `, ...flagsFileWords(),
            a.folder ? [' ', X().revealLink(a.folder)] : ''
          ];
        });
  }
  return exporting(
      button, 'csv', busyFor('Writing the tables…'), () => en().exportCrawl(run(), f.id, to()),
      tablesLine);
}

function exportMarkdown(button) {
  return exporting(
      button, 'md', busyFor('Writing a Markdown file per HTML page…'),
      () => en().store('exportall', 'make', run(), {to: to(), format: 'markdown'}),
      (a) =>
          [`${K.count(a.pages, 'HTML page')} as Markdown`,
           Number(a.skipped) ? `, ${K.count(a.skipped, 'HTML page')} with no stored HTML left out` :
                               '',
           '. Folder: ', X().fileLink(a.folder), '. ', X().revealLink(a.folder)]);
}

function exportSitemap(button) {
  return exporting(
      button, 'sitemap', 'Writing the sitemap…',
      () =>
          en().store('sitemap', 'make', run(), {max_depth: R.depth, lastmod: R.lastmod, to: to()}),
      (a) => {
        const left = Object.entries(a.left_out || {}).filter(([, c]) => Number(c) > 0);
        return [
          K.count(a.urls, 'URL'),
          left.length ? ` (left out: ${left.map(([why, c]) => `${K.n(c)} ${why}`).join(', ')})` :
                        '',
          ': ', X().joined((a.files || []).map((f) => X().revealNamed(f)))
        ];
      });
}

function exportTracker(button) {
  const dest = button.getAttribute('data-dest');
  const t = to();
  const busy = t === 'server' ? 'Sending to the server…' :
      X().isDrive(t)          ? 'Uploading to Google Drive…' :
                                'Saving…';
  return exporting(button, `t-${dest}`, busy, () => en().exportCrawl(run(), dest, t), (a) => {
    const files = a.files || [];
    if (files.some((f) => f.remote)) {
      return [
        'Sent: ', files.map((f) => `${f.remote} (${K.count(f.rows, 'row')})`).join(', '),
        a.note ? `. ${a.note}` : ''
      ];
    }
    return filesLine(a);
  });
}

function valueOf(id) {
  const n = window.document.getElementById(id);
  return n ? n.value : '';
}

function openBrand() {
  const S = window.ZeltoSettings;
  window.panel(null);
  if (S && typeof S.open === 'function') S.open({section: 'Branded Report', host: host()});
}

function openConnections() {
  const S = window.ZeltoSettings;
  window.panel(null);
  const back = {label: 'Export', go: () => X().open()};
  if (S && typeof S.open === 'function') S.open({section: 'Connections', focus: 'google', back});
}

function openPack() {
  const P = window.ZeltoPack;
  if (P && typeof P.open === 'function') P.open(X().state.meta.host, run());
}

function toggleTasks() {
  K.set(TASKS_OPEN_KEY, JSON.stringify(!(K.getJson(TASKS_OPEN_KEY, false) === true)));
  const group = window.document.querySelector('#panel .xtasks');
  if (group) group.replaceWith(taskGroup(X().numbers()));
  wireTaskFilter();
}

const ACTIONS = {
  pack: openPack,
  pdf: exportPdf,
  xlsx: exportWorkbook,
  drive: exportDrive,
  csv: exportCsv,
  md: exportMarkdown,
  sitemap: exportSitemap,
  tracker: exportTracker,
  brand: openBrand,
  connect: openConnections,
  tasks: toggleTasks,
};

// The help page of a destination, when the engine lists one.
function docOf(id) {
  const list = X().state.list;
  const dest = ((list && list.dests) || []).find((d) => d.id === id);
  return dest && dest.doc ? dest.doc : '';
}

function openHelp(id) {
  const doc = docOf(id);
  if (doc) en().openUrl(doc).catch(() => {});
}

function wireTaskFilter() {
  const q = window.document.getElementById('x-task-q');
  if (!q) return;
  q.addEventListener('input', () => {
    R.filter = q.value;
    window.document.querySelectorAll('#panel [data-tracker]').forEach((r) => {
      r.hidden = !!R.filter && !r.getAttribute('data-tracker').includes(R.filter.toLowerCase());
    });
  });
}

function wireSettings(root) {
  const format = root.querySelector('#x-csv-format');
  if (format) {
    format.addEventListener('change', () => {
      R.format = format.value;
      const f = formatOf(R.format);
      const desc = root.querySelector('#x-csv-desc');
      if (desc) desc.textContent = f.text;
      const help = root.querySelector('#x-csv-help');
      if (help) {
        help.setAttribute('data-xhelp', f.doc);
        help.hidden = !docOf(f.doc);
      }
    });
  }
  const depth = root.querySelector('#x-sm-depth');
  if (depth) {
    depth.addEventListener('change', () => {
      R.depth = Number(depth.value) || 0;
      const nums = root.querySelector('#x-sm-nums');
      if (nums) K.fill(nums, sitemapNumbers(X().numbers()));
    });
  }
  const lastmod = root.querySelector('#x-sm-lastmod');
  if (lastmod) lastmod.addEventListener('change', () => (R.lastmod = lastmod.checked));
}

function wire(root) {
  if (!root) return;
  root.addEventListener('click', (ev) => {
    const b = ev.target.closest('[data-xdo]');
    if (b && root.contains(b) && ACTIONS[b.getAttribute('data-xdo')]) {
      ACTIONS[b.getAttribute('data-xdo')](b);
      return;
    }
    const h = ev.target.closest('[data-xhelp]');
    if (h) openHelp(h.getAttribute('data-xhelp'));
  });
  wireSettings(root);
  wireTaskFilter();
}

// The Drive button's title follows the Save To choice.
function destinationChanged() {
  const b = window.document.getElementById('x-drive');
  if (b) b.title = driveTitle();
}

window.ZeltoExportRows = {
  rows,
  wire,
  destinationChanged,
  workbookLine,
  CSV_FORMATS
};
})();
