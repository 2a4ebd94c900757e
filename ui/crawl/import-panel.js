// import-panel.js: the Import a Crawl sheet in the central panel: another
// crawler's export read by the engine's import preview (`import-preview`),
// its columns matched to the page fields, then imported as a crawl of its
// site by the busy job "import". Publishes `ZeltoImport`.
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);
const en = () => window.engine;

const TABLE_TYPES = ['csv', 'tsv', 'txt', 'xlsx'];
// Key: name, where its export is, the extensions it is read from; `mapped`
// for the tools read through a column mapping.
const TOOLS = [
  [
    'screamingfrog', 'Screaming Frog',
    'The Internal tab with the All filter, exported as CSV (internal_all.csv).', ['csv', 'xlsx']
  ],
  ['sitebulb', 'Sitebulb', 'URL export, CSV (urlresource.csv).', ['csv']],
  ['siteone', 'SiteOne Crawler', 'JSON results.', ['json']],
  ['ahrefs', 'Ahrefs Site Audit', 'Page Explorer, exported as CSV.', TABLE_TYPES, true],
  ['beamusup', 'Beam Us Up', 'The crawl results, exported as CSV.', TABLE_TYPES, true],
  ['botify', 'Botify', 'URL Explorer, exported as CSV.', TABLE_TYPES, true],
  ['contentking', 'Conductor Website Monitoring', 'Pages, exported as CSV.', TABLE_TYPES, true],
  ['greenflare', 'Greenflare', 'The crawl, exported as CSV.', TABLE_TYPES, true],
  ['jetoctopus', 'JetOctopus', 'Data Table of the crawl, exported as CSV.', TABLE_TYPES, true],
  ['lumar', 'Lumar', 'All Pages report, exported as CSV.', TABLE_TYPES, true],
  ['moz', 'Moz Pro Site Crawl', 'All Crawled Pages, exported as CSV.', TABLE_TYPES, true],
  ['netpeak', 'Netpeak Spider', 'All Results, exported as CSV or Excel.', TABLE_TYPES, true],
  ['oncrawl', 'Oncrawl', 'Data Explorer, exported as CSV.', TABLE_TYPES, true],
  [
    'seranking', 'SE Ranking Website Audit', 'Crawled Pages, exported as CSV or Excel.',
    TABLE_TYPES, true
  ],
  ['semrush', 'Semrush Site Audit', 'Crawled Pages, exported as CSV.', TABLE_TYPES, true],
  ['macroscope', 'SEO Macroscope', 'The Overview, exported as CSV.', TABLE_TYPES, true],
  ['visualseo', 'Visual SEO Studio', 'Crawl View, exported as CSV or Excel.', TABLE_TYPES, true],
  ['websiteauditor', 'WebSite Auditor', 'All Resources, exported as CSV.', TABLE_TYPES, true],
  ['xenu', 'Xenu\'s Link Sleuth', 'The report as tab-separated text.', TABLE_TYPES, true],
  [
    'csv', 'Any Other Tool', 'CSV, TSV or Excel with a URL column and a status code column.',
    TABLE_TYPES, true
  ],
].map(([key, name, hint, ext, mapped]) => ({key, name, hint, ext, mapped: !!mapped}));

// The page fields a column can fill, in the order the choices show.
const FIELDS = [
  ['url', 'URL'],
  ['status', 'Status Code'],
  ['ctype', 'Content Type'],
  ['title', 'Title'],
  ['description', 'Meta Description'],
  ['h1', 'H1'],
  ['canonical', 'Canonical'],
  ['robots', 'Meta Robots'],
  ['indexability', 'Indexability'],
  ['inlinks', 'Inlinks'],
  ['depth', 'Crawl Depth'],
  ['size', 'Size'],
  ['redirect_to', 'Redirect Target'],
];
const FIRST_CELLS = 6;
const CELL_CHARS = 40;

// The sheet's choices while it is open.
const I = {
  tool: 'csv',
  file: '',
  inlinks: '',
  date: '',
  grade: true,
  header: null,
  map: {},
  toolName: '',
  preview: null,
  previewError: '',
  reading: false,
  asked: 0
};

function toolOf(key) { return TOOLS.find((t) => t.key === key) || TOOLS[TOOLS.length - 1]; }

// The mapping sent with a preview and with the import: the user's column
// choices, whether the first row is a header, and the preset.
function mapping() {
  const t = toolOf(I.tool);
  if (t.key !== 'csv') return Object.assign({_header: true}, I.map, {_preset: t.key});
  return Object.assign(I.header !== null ? {_header: I.header} : {}, I.map);
}

// Why Import cannot run yet, or '' when it can.
function blocked() {
  const t = toolOf(I.tool);
  if (!I.file) return 'Choose the export file first';
  if (!t.mapped) return '';
  if (I.reading) return 'Reading the export…';
  if (I.previewError) return 'Choose a file Zelto can read';
  if (I.preview && I.preview.header === null && I.header === null)
    return 'Say whether the first row contains headers first';
  return '';
}

function matched(field) {
  const p = I.preview || {};
  if (field in I.map) return I.map[field];
  return (p.match || {})[field] || '';
}

// What stops the import once pressed: a sentence, or ''.
function refusal() {
  const t = toolOf(I.tool);
  if (!I.file) return 'Choose the export file.';
  if (!t.mapped) return '';
  if (!matched('url')) return 'Choose the column that holds the URLs';
  if (!matched('status'))
    return 'Choose the column with the status codes: without them every URL would read as failed';
  return '';
}

// ---- Drawing ------------------------------------------------------------------

function guideLink() {
  const up = window.ZeltoUpdate;
  const links = up && typeof up.links === 'function' ? up.links() : {};
  if (!links.help) return null;
  const t = toolOf(I.tool);
  const url =
      `${String(links.help).replace(/\/$/, '')}/import#${t.key === 'csv' ? 'other' : t.key}`;
  return el(
      'button',
      {type: 'button', class: 'klink', on: {click: () => en().openUrl(url).catch(() => {})}},
      'The import guide');
}

function line(label, control, help, forId) {
  return el(
      'div', {class: 'ifield'},
      el(forId ? 'label' : 'span', {class: 'ilabel', 'for': forId || null}, label),
      el('div', {class: 'ictl'}, control, help ? el('p', {class: 'khelp'}, help) : null));
}

// The sheet's first choice, where the focus goes when it opens.
function toolSelect() {
  return el(
      'select', {id: 'i-tool', autofocus: true},
      TOOLS.map((t) => el('option', {value: t.key, selected: t.key === I.tool}, t.name)));
}

function fileControl() {
  return [
    el('span', {class: 'ipath', id: 'i-file-name', title: I.file || null},
       I.file ? I.file.split('/').pop() : 'No file chosen'),
    ' ',
    K.btn(
        I.file ? 'Change…' : 'Choose…',
        {id: 'i-file', 'data-ido': 'file', 'aria-label': 'Choose the export file'})
  ];
}

function firstRow(p) {
  const cells =
      (p.first || []).map((c) => String(c || '').trim()).filter(Boolean).slice(0, FIRST_CELLS);
  return cells.map((c) => (c.length > CELL_CHARS ? `${c.slice(0, CELL_CHARS)}…` : c)).join(' · ');
}

function headerQuestion(p) {
  return el(
      'div', {class: 'iask', role: 'group', 'aria-label': 'Does the first row contain headers?'},
      el('p', {}, el('b', {}, 'Does the first row contain headers?')),
      el('p', {class: 'khelp'}, 'First row: ', firstRow(p)),
      K.btn('Yes, Header Row', {'data-ido': 'header-yes'}), ' ',
      K.btn('No, Data Row', {'data-ido': 'header-no'}));
}

function columnChoice([field, label], headers) {
  const now = matched(field);
  return el(
      'label', {class: 'icol'}, el('span', {}, label),
      el('select', {id: `i-col-${field}`, 'data-ifield': field},
         el('option', {value: '', selected: !now}, 'None'),
         headers.map((h) => el('option', {value: h, selected: h === now}, h))));
}

function previewBlock() {
  const t = toolOf(I.tool);
  if (!t.mapped || !I.file) return null;
  if (I.previewError) return el('p', {class: 'xbad', role: 'alert'}, I.previewError);
  const p = I.preview;
  if (!p) return K.busy('Reading the export…');
  if (p.header === null && I.header === null) return headerQuestion(p);
  const urls = Number(p.urls) || 0;
  return el(
      'div', {class: 'iprev'},
      p.tool ? el('p', {}, el('b', {}, `Export recognized: ${p.tool}`)) : null,
      p.note ? el('p', {class: 'khelp'}, p.note) : null,
      el('p', {id: 'i-count'},
         urls ? `${K.count(urls, 'URL')} of ${p.site ? K.siteAddress(p.site) : 'the site'} in ${
                    K.count(p.rows, 'row')}` :
                'No URL found: choose the column that holds them'),
      el('div', {class: 'icols'}, FIELDS.map((f) => columnChoice(f, p.headers || []))),
      t.key === 'csv' ? line(
                            'Source Tool Name', el('input', {
                              type: 'text',
                              id: 'i-toolname',
                              value: I.toolName,
                              placeholder: 'The crawler that made the file'
                            }),
                            null, 'i-toolname') :
                        null);
}

function body() {
  const t = toolOf(I.tool);
  const why = blocked();
  return [
    el('p', {class: 'khelp'},
       'A crawl made by another tool, read from its own export. Stored without HTML. ',
       guideLink()),
    el('p', {}, el('span', {}, 'A Zelto file from another computer?'), ' ',
       K.btn('Install a Zelto File…', {'data-ido': 'install'})),
    line('Source Tool', toolSelect(), t.hint, 'i-tool'),
    line('Export File', fileControl()),
    previewBlock(),
    t.key === 'screamingfrog' ? line(
                                    'All Inlinks CSV',
                                    [
                                      el('span', {class: 'ipath'},
                                         I.inlinks ? I.inlinks.split('/').pop() : 'No file chosen'),
                                      ' ', K.btn(I.inlinks ? 'Change…' : 'Choose…', {
                                        id: 'i-inlinks',
                                        'data-ido': 'inlinks',
                                        'aria-label': 'Choose the All Inlinks CSV'
                                      })
                                    ],
                                    'Optional. Without it, the link checks are not run.') :
                                null,
    line(
        'Export Date', el('input', {type: 'date', id: 'i-date', value: I.date}),
        [
          'Used when the export has no date. ',
          I.date ? `Chosen: ${I.date}` : 'No date chosen: the export\'s own date is used'
        ],
        'i-date'),
    line(
        'Verify Against the Live Site', el('button', {
          type: 'button',
          class: 'tg',
          role: 'switch',
          id: 'i-grade',
          'aria-checked': String(I.grade),
          'aria-label': 'Verify Against the Live Site'
        }),
        'Re-fetches a sample of 50 URLs at 2 URL/s.'),
    el('div', {class: 'ifoot'}, el('span', {class: 'khelp', id: 'i-why', role: 'status'}, why),
       el('span', {class: 'xbad', id: 'i-said', role: 'alert'}),
       K.btn('Import', {id: 'i-go', disabled: !!why, 'data-ido': 'go'}, true)),
  ];
}

// Draws the sheet; a choice changed (a tool, a date, an answer read) draws
// it again with the focus kept on the control that had it.
function draw() {
  const back = window.App && window.App.importBack;
  const sheet =
      el('div', {class: 'isheet', role: 'region', 'aria-label': 'Import a Crawl'},
         K.sheetHead(back ? back.label : '', 'Import a Crawl', null, 'p-cancel'), body());
  K.keepFocus(window.document.getElementById('panel'), () => {
    window.panel(sheet);
    wire(sheet);
  });
}

// ---- Preview and import ----------------------------------------------------------

async function askPreview() {
  const t = toolOf(I.tool);
  if (!t.mapped || !I.file) return;
  const ask = ++I.asked;
  I.previewError = '';
  I.reading = true;
  holdImport();
  try {
    const p = await en().importPreview(I.file, mapping());
    if (ask !== I.asked) return;
    I.preview = p;
    // A file of a known tool read as "Any Other Tool" switches to that tool.
    const known = p && (p.reader || p.preset);
    if (I.tool === 'csv' && known && TOOLS.some((x) => x.key === known)) I.tool = known;
  } catch (e) {
    if (ask !== I.asked) return;
    I.preview = null;
    I.previewError = K.lastLine(e) || 'This file could not be read.';
  }
  I.reading = false;
  draw();
}

// While a preview is out, Import waits for it, and says so.
function holdImport() {
  const go = window.document.getElementById('i-go');
  const why = window.document.getElementById('i-why');
  if (go) go.disabled = true;
  if (why) why.textContent = blocked();
}

async function pick(title, extensions) {
  try {
    return await en().pickFile(title, extensions);
  } catch (e) {
    return null;
  }
}

async function chooseFile() {
  const file = await pick('The export file', toolOf(I.tool).ext);
  if (!file) return;
  Object.assign(I, {file, preview: null, previewError: '', header: null, map: {}});
  draw();
  askPreview();
}

async function chooseInlinks() {
  const file = await pick('All Inlinks CSV', ['csv']);
  if (!file) return;
  I.inlinks = file;
  draw();
}

function start() {
  const said = window.document.getElementById('i-said');
  const no = refusal();
  if (no) {
    if (said) said.textContent = no;
    return;
  }
  const t = toolOf(I.tool);
  const S = window.ZeltoSettings;
  const options = {
    tool: t.key,
    file: I.file,
    inlinks: t.key === 'screamingfrog' ? I.inlinks : '',
    exportDate: I.date,
    grade: I.grade,
    syncJira: !!(S && typeof S.jiraAuto === 'function' && S.jiraAuto()),
  };
  if (t.mapped)
    options.map = Object.assign(mapping(), {url: matched('url'), status: matched('status')});
  if (t.key === 'csv' && I.toolName.trim()) options.toolName = I.toolName.trim();
  if (window.App) window.App.importBack = null;
  window.run(
      'import', `Importing the ${t.name} export`, (onLine) => en().importCrawl(options, onLine));
}

const ACTIONS = {
  file: chooseFile,
  inlinks: chooseInlinks,
  go: start,
  install: () => {
    const b = window.document.getElementById('b-install');
    if (b) b.click();
  },
  'header-yes': () => {
    I.header = true;
    I.preview = null;
    draw();
    askPreview();
  },
  'header-no': () => {
    I.header = false;
    I.preview = null;
    draw();
    askPreview();
  },
};

function wire(sheet) {
  sheet.addEventListener('keydown', (ev) => {
    const E = window.ZeltoExport;
    if (E) E.closeOnEscape(ev);
  });
  sheet.addEventListener('click', (ev) => {
    const b = ev.target.closest('[data-ido]');
    if (b && !b.disabled && ACTIONS[b.getAttribute('data-ido')])
      ACTIONS[b.getAttribute('data-ido')]();
    if (ev.target.closest('#i-grade')) {
      I.grade = !I.grade;
      ev.target.closest('#i-grade').setAttribute('aria-checked', String(I.grade));
    }
  });
  const back = sheet.querySelector('[data-back]');
  if (back) {
    back.addEventListener('click', () => {
      const to = window.App && window.App.importBack;
      window.panel(null);
      if (window.App) window.App.importBack = null;
      if (to && typeof to.go === 'function') to.go();
    });
  }
  const tool = sheet.querySelector('#i-tool');
  tool.addEventListener('change', () => {
    Object.assign(I, {tool: tool.value, preview: null, previewError: '', map: {}, header: null});
    draw();
    askPreview();
  });
  sheet.querySelectorAll('[data-ifield]').forEach((s) => {
    s.addEventListener('change', () => {
      I.map[s.getAttribute('data-ifield')] = s.value || null;
      askPreview();
    });
  });
  const date = sheet.querySelector('#i-date');
  date.addEventListener('change', () => {
    I.date = date.value;
    draw();
  });
  const name = sheet.querySelector('#i-toolname');
  if (name) name.addEventListener('input', () => (I.toolName = name.value));
}

// Opens the sheet; the choices of an earlier opening stay.
function open() { draw(); }

window.ZeltoImport = {
  open,
  TOOLS,
  FIELDS,
  mapping,
  blocked,
  refusal,
  state: I
};
})();
