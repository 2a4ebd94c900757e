// urltabs.js: the technical view's tab strip and its URL tabs. Each URL
// tab is a column set of All URLs over its base rows (all pages, or the
// HTML pages with status 200), with its own filters: the URL filters on
// All URLs, the status classes on Status Codes, the checks of its field on
// the HTML tabs and the directives on Directives. Publishes `ZeltoTabs`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// [key, label, section the tab opens]; the Checks list is All Flags' own.
const TABS = [
  ['hints', 'Flags', 'issues'],
  ['internal', 'All URLs', 'urls'],
  ['codes', 'Status Codes', 'urls'],
  ['titles', 'Page Titles', 'urls'],
  ['desc', 'Meta Description', 'urls'],
  ['h1', 'H1', 'urls'],
  ['canon', 'Canonicals', 'urls'],
  ['dir', 'Directives', 'urls'],
  ['bots', 'AI Bots', 'ai'],
  ['logs', 'Logs', 'log'],
  ['tickets', 'Tickets', 'issues'],
  ['alerts', 'Alerts', 'issues'],
  ['compare', 'Compare Crawls', 'compare'],
];
const BUTTONS = 8;

const HTML_UNIT = ['HTML Page', 'HTML Pages'];
// The URL tabs: columns, base rows ('all' or 'html200'), unit, extra filters.
const URL_TABS = {
  internal: {
    cols: [
      'url', 'status', 'chg', 'indexability', 'title', 'content_type', 'size', 'ms', 'depth',
      'inlinks'
    ],
    base: 'all',
    unit: 'URL',
    extra: []
  },
  codes: {
    cols: ['url', 'status', 'redirect_to', 'content_type', 'inlinks'],
    base: 'all',
    unit: 'URL',
    extra: [
      ['2', 'Success (2xx)'], ['3', 'Redirection (3xx)'], ['4', 'Client Error (4xx)'],
      ['5', 'Server Error (5xx)'], ['err', '4xx and 5xx']
    ]
  },
  titles: {
    cols: ['url', 'title', 'title_len', 'status'],
    base: 'html200',
    unit: HTML_UNIT,
    checks: ['ON-036', 'ON-027', 'DU-006', 'ON-037', 'ON-038', 'ON-029']
  },
  desc: {
    cols: ['url', 'description', 'description_len'],
    base: 'html200',
    unit: HTML_UNIT,
    checks: ['ON-018', 'ON-017', 'ON-025', 'ON-019', 'ON-020', 'ON-021']
  },
  h1: {
    cols: ['url', 'h1', 'h1_len'],
    base: 'html200',
    unit: HTML_UNIT,
    checks: ['ON-004', 'ON-003', 'ON-024', 'ON-001', 'ON-002', 'ON-010']
  },
  canon: {
    cols: ['url', 'canonical', 'status'],
    base: 'html200',
    unit: HTML_UNIT,
    checks: ['IN-009', 'IN-010', 'IN-016', 'IN-019', 'IN-021', 'IN-018', 'IN-012']
  },
  dir: {
    cols: ['url', 'robots', 'status'],
    base: 'html200',
    unit: HTML_UNIT,
    extra: [['noindex', 'Noindex'], ['nofollow', 'Nofollow']]
  },
};

// Content kinds in filter order: [label, test of the lower-case type].
const KINDS = [
  ['HTML', (t) => t === 'text/html'],
  ['Images', (t) => t.startsWith('image/')],
  ['JavaScript', (t) => t.includes('javascript')],
  ['CSS', (t) => t.includes('css')],
  ['PDF', (t) => t.includes('pdf')],
  ['Other', (t) => !!t],
  ['No response', (t) => !t],
];

// The change names of a compared crawl and their words.
const CHANGES = {
  status: 'status',
  redirect_target: 'redirect target',
  title: 'title',
  canonical: 'canonical',
  canonical_away: 'canonical points away',
  noindex_gained: 'became noindex',
  noindex_lost: 'no longer noindex',
  h1: 'H1',
  size: 'size',
};

// Cells: [key, label, numeric, width, text of an empty cell].
const COLS = [
  ['url', 'URL', false, 360],
  ['status', 'Status Code', true, 0, 'No response'],
  ['chg', 'Changed', false, 160, 'Not changed vs. previous crawl'],
  [
    'indexability', 'Indexability', false, 0,
    'Not a page: indexability is judged for HTML pages and PDFs'
  ],
  ['title', 'Title', false, 260, 'No title'],
  ['title_len', 'Title Length', true, 0, 'No title'],
  ['description', 'Meta Description', false, 300, 'No meta description'],
  ['description_len', 'Description Length', true, 0, 'No meta description'],
  ['h1', 'H1', false, 260, 'No H1 on this URL'],
  ['h1_len', 'H1 Length', true, 0, 'No H1 on this URL'],
  ['content_type', 'Content Type'],
  ['size', 'Size', true, 0, 'No body in the response'],
  ['ms', 'Response Time', true, 0, 'Not recorded for this URL'],
  ['depth', 'Crawl Depth', true, 0, 'Not reached by following links'],
  ['inlinks', 'Internal Inlinks', true, 0, 'Not counted: the import holds no links to this URL'],
  ['canonical', 'Canonical', false, 300, 'No canonical on this URL'],
  ['robots', 'Meta Robots', false, 0, 'No meta robots on this URL'],
  ['redirect_to', 'Redirects To', false, 300],
  ['evidence', 'Evidence', false, 360],
];
const SIZE_KB = 1024;
const SIZE_ONE_DECIMAL = 10240;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }

function isHtml(p) { return /^text\/html/i.test(String(p.content_type || '')); }
function isHtml200(p) { return Number(p.status) === 200 && isHtml(p); }
function family(p) {
  const s = Number(p.status);
  return s >= 100 && s < 600 ? String(Math.floor(s / 100)) : '';
}
// The kind of a content type value, worked out once a value.
const kindOfType = K.perValue((value) => {
  const type = String(value || '').split(';')[0].trim().toLowerCase();
  return KINDS.find(([, test]) => test(type))[0];
});
function kindOf(p) { return kindOfType(p.content_type); }
function changesOf(p) {
  return p.chg && p.chg !== 'new' ? String(p.chg).split(';').filter(Boolean) : [];
}
function robotsHas(p, word) {
  if (word === 'noindex') return K.pageNoindex(p);
  return word === 'nofollow' ? K.pageNofollow(p) : K.robotsHas(p.robots, word);
}

// The check's title less its parenthesised parts.
function checkLabel(check) {
  return String(check.title || check.check_id)
      .replace(/\s*\([^)]*\)/g, '')
      .replace(/\s+/g, ' ')
      .trim();
}

// The group title a page row belongs to, when the families are loaded.
function groupOf(p) {
  const f = window.ZeltoFamilies;
  return f ? f.famOfUrl(p) : (p.group || '');
}

// The test of a filter key over a page row, or null for an unknown key.
function testOf(key) {
  const k = String(key);
  if (k === 'all') return () => true;
  if (k === 'html200') return isHtml200;
  if (k.startsWith('t:')) return (p) => kindOf(p) === k.slice(2);
  if (k === 'idx') return (p) => p.indexability === 'Indexable';
  if (k === 'nidx') return (p) => p.indexability === 'Non-Indexable';
  if (/^[2-5]$/.test(k)) return (p) => family(p) === k;
  if (k === 'err') return (p) => family(p) === '4' || family(p) === '5';
  if (k === 'html') return isHtml;
  if (k === 'other') return (p) => !isHtml(p);
  if (k === 'chg') return (p) => changesOf(p).length > 0;
  if (k === 'new') return (p) => p.chg === 'new';
  if (k.startsWith('chg:')) return (p) => changesOf(p).includes(k.slice(4));
  if (k === 'noindex' || k === 'nofollow') return (p) => robotsHas(p, k);
  if (k.startsWith('g:')) return (p) => groupOf(p) === k.slice(2);
  if (k.startsWith('rn:')) return (p) => p.render_need === k.slice(3);
  return null;
}

// The URL filters of All URLs: the content kinds only when some page is one.
function urlFilters(pages) {
  const kinds = new Set();
  for (const p of pages) kinds.add(kindOf(p));
  return [
    ['html200', 'HTML Pages (Status Code 200)'],
    ...KINDS.filter(([label]) => kinds.has(label))
        .map(([label]) => [`t:${label}`, label === 'HTML' ? 'HTML (Any Status Code)' : label]),
    ['idx', 'Indexable'],
    ['nidx', 'Non-Indexable'],
    ['2', 'Success (2xx)'],
    ['3', 'Redirection (3xx)'],
    ['4', 'Client Error (4xx)'],
    ['5', 'Server Error (5xx)'],
    ['err', '4xx and 5xx'],
  ];
}

function shapeOf(tab) { return URL_TABS[tab] || URL_TABS.internal; }
function tabOf(key) { return URL_TABS[key] ? key : 'internal'; }

// The filter list of a URL tab: [key, label].
function filtersOf(tab, data) {
  const d = data || App.data || {};
  const pages = d.pages || [];
  const shape = shapeOf(tab);
  const list = [['all', 'All']];
  if (tab === 'internal') list.push(...urlFilters(pages));
  list.push(...(shape.extra || []));
  if (String(App.filter || '').startsWith('g:'))
    list.push([App.filter, `Page group ${App.filter.slice(2)}`]);
  const compared = d.changes && d.changes.compared_with;
  if (compared && tab === 'internal') {
    list.push(['chg', 'Changed vs. Previous Crawl'], ['new', 'New vs. Previous Crawl']);
    const names = new Set(pages.flatMap(changesOf));
    for (const [name, word] of Object.entries(CHANGES))
      if (names.has(name)) list.push([`chg:${name}`, `Changed vs. previous crawl: ${word}`]);
  }
  const checks = new Map((d.checks || []).map((c) => [c.check_id, c]));
  for (const id of shape.checks || [])
    if (checks.has(id)) list.push([`c:${id}`, checkLabel(checks.get(id))]);
  // Keys that other screens open with (rendering kinds) stay reachable.
  if (String(App.filter || '').startsWith('rn:') && !list.some(([k]) => k === App.filter))
    list.push([App.filter, `Rendering: ${App.filter.slice(3)}`]);
  return list;
}

// The pages a check flagged, each once with its evidence joined.
function flaggedRows(id, data) {
  const byUrl = new Map();
  for (const f of (data.findings || []).filter((x) => x.check_id === id)) {
    const row = byUrl.get(f.url) || Object.assign({}, (App.byUrl || {})[f.url] || {url: f.url});
    row.evidence = [row.evidence, f.evidence].filter(Boolean).join('; ');
    byUrl.set(f.url, row);
  }
  return [...byUrl.values()];
}

function searched(rows, q) {
  const text = String(q || '').trim().toLowerCase();
  if (!text) return rows;
  const has = (v) => String(v || '').toLowerCase().includes(text);
  return rows.filter(
      (p) => has(p.url) || has(p.title) || has(p.description) || has(p.h1) || has(p.evidence));
}

// The rows of a URL tab under a filter key and a search text.
function rowsOf(tab, filter, q, data) {
  const d = data || App.data || {};
  const key = String(filter || 'all');
  if (key.startsWith('c:')) return searched(flaggedRows(key.slice(2), d), q);
  const shape = shapeOf(tab);
  const base = (d.pages || []).filter(shape.base === 'html200' ? isHtml200 : () => true);
  const test = testOf(key) || (() => true);
  return searched(base.filter(test), q);
}

// The number the count line counts against: the tab's base rows, or the
// pages a check judged.
function totalOf(tab, filter, data) {
  const d = data || App.data || {};
  const key = String(filter || 'all');
  if (key.startsWith('c:')) {
    const check = (d.checks || []).find((c) => c.check_id === key.slice(2));
    return check && Number(check.pages_judged) ? Number(check.pages_judged) : 0;
  }
  return rowsOf(tab, 'all', '', d).length;
}

// The count line: {n HTML pages}, {n units} or {shown} / {total units}.
function countLine(tab, filter, shown, total, plain) {
  const key = String(filter || 'all');
  const unit = key.startsWith('c:') ? 'URL' : shapeOf(tab).unit;
  const [one, many] = Array.isArray(unit) ? unit : [unit, undefined];
  if (key === 'html200' && plain) return K.count(shown, 'HTML page');
  if (shown === total) return K.count(total, one, many);
  return `${K.n(shown)} / ${K.count(total, one, many)}`;
}

// ---- Cells ---------------------------------------------------------------------------

function sizeText(n) {
  if (n < SIZE_KB) return `${n} B`;
  const kb = n / SIZE_KB;
  return n < SIZE_ONE_DECIMAL ? `${kb.toFixed(1)} KB` : `${Math.round(kb)} KB`;
}

function emptyCell(text) { return K.el('span', {class: 'knone', title: text}, '–'); }

function changeCell(p) {
  if (p.chg === 'new') return K.el('b', {}, 'New URL');
  const words = changesOf(p).map((n) => CHANGES[n] || n);
  return K.el('b', {}, words.join(', '));
}

// The rendering column's tags: value → [label, tone].
const RENDER_TAGS = {
  server: ['Server-Rendered', 'ok'],
  javascript: ['Needs JavaScript', 'warn'],
  partial: ['Hydrated', 'ok'],
};
function renderLabel(p) { return (RENDER_TAGS[p.render_need] || [p.render_need])[0]; }
// Empty texts of catalogue columns a tab does not list itself.
const EMPTY_OF = {
  render_need: 'Not read from this response'
};

const DRAW = {
  // The URL as the URL form shows it, its full address as its title.
  url: (p) => K.el('span', {title: p.url}, K.short(p.url)),
  render_need: (p) => K.el(
      'span', {class: ['ktag', (RENDER_TAGS[p.render_need] || [])[1]], title: p.render_why || null},
      renderLabel(p)),
  size: (p) => K.el('span', {title: `${K.n(p.size)} bytes`}, sizeText(Number(p.size))),
  chg: changeCell,
  indexability: (p) => K.tag(p.indexability, p.indexability === 'Indexable' ? 'ok' : 'warn'),
  canonical: (p) => (p.canonical === p.url ? 'self' : p.canonical),
  status: (p) => (window.K.code ? K.code(p.status) : String(p.status)),
  evidence: (p) => window.ZeltoEvidence.link(p.evidence, p.url),
};

function isBlank(v) { return v === undefined || v === null || v === ''; }

// A column of the kit's table for a key of the tab.
function colOf(key) {
  const row = COLS.find((c) => c[0] === key);
  const grid = window.ZeltoGrid;
  // A column of the catalogue (the tools' and connected data's) brings its
  // label, tooltip, empty cell's text and look.
  const own = (!row && grid && grid.COL[key]) || {};
  const [k, l, n, w, empty] = row || [key, own.l || key, own.n, 0, own.e || EMPTY_OF[key]];
  const col = {k, l, n: !!n};
  if (w) col.w = w;
  if (own.tip) col.tip = own.tip;
  const draw = DRAW[k] || (own.show && ((p) => own.show(p[k], p)));
  if (k === 'render_need') {
    col.v = (p) => (isBlank(p.render_need) ? '' : renderLabel(p));
    col.csv = col.v;
  }
  col.h = (p) => {
    if (isBlank(p[k]))
      return emptyCell((own.eOf && own.eOf(p)) || empty || 'No value for this row');
    const shown = draw ? draw(p) : col.n && typeof p[k] === 'number' ? K.n(p[k]) : String(p[k]);
    return borrowedCell(shown, K.borrowedFrom(p, k));
  };
  return col;
}

const borrowedCell = K.borrowedCell;

// The CSV columns naming the address whose stored row a row's figures of
// each source are (a copy's bare address, else the row's own), one for
// each source among the grid's columns: [key prefix test, member, label].
const FIGURES_OF = [
  [(k) => k.startsWith('cl_'), 'cl_of', 'Clarity Figures Of'],
  [(k) => k.startsWith('ga_'), 'ga_of', 'Analytics Figures Of'],
  [(k) => k === 'g_query' || k === 'g_queries', 'g_q_of', 'Top Searches Of'],
];
function figuresOfCols(keys) {
  return FIGURES_OF.filter(([of]) => keys.some(of))
      .map(([of, member, l]) => ({
             k: member,
             l,
             csv: (p) => keys.some((k) => of(k) && !isBlank(p[k])) ? p[member] || p.url : '',
           }));
}

// The columns of a tab: its own, and the evidence under a check filter.
function colsOf(tab, filter) {
  const keys = shapeOf(tab).cols.slice();
  if (String(filter || '').startsWith('c:')) keys.push('evidence');
  return keys;
}

// ---- Tickets and alerts ----------------------------------------------------------------

function severityTag(sev) {
  const fix = sev === 'fail' || sev === 'Fix';
  return K.tag(fix ? 'Must Fix' : 'Review', fix ? 'bad' : 'warn');
}

function checkTitle(id) {
  const check = (App.issues || []).find((c) => c.check_id === id) ||
      ((App.data || {}).checks || []).find((c) => c.check_id === id);
  return check ? checkLabel(check) : '';
}

// A row's attributes: its key for the inspector, marked when selected.
function rowAttrs(kind) {
  return (r) => ({
           [`data-${kind}`]: r.key,
           class: App.sel && App.sel.kind === kind && App.sel.key === r.key ? 'sel' : undefined
         });
}

function ticketRows(data) {
  return (data.tickets || []).map((t) => Object.assign({}, t, {
    tk_title: checkTitle(t.check_id) || t.summary || t.check_id,
    family: window.ZeltoFamilies ? window.ZeltoFamilies.fam(t.template, 0) : t.template,
  }));
}

// A ticket's state as the window words it: "Open" as a state (not the
// verb of a button), and a closed ticket as the dashboard names it.
const TICKET_STATES = {
  open: 'Open',
  closed: 'Resolved'
};
function stateWord(r) {
  const word = TICKET_STATES[r.state];
  return word ? K.el('span', {'data-i18n': 'state'}, word) : String(r.state || '');
}

function emptyState(title, text) {
  return K.el('div', {class: 'kstate'}, K.el('h3', {}, title), K.el('p', {}, text));
}

// The columns and the bar Jira adds while it is connected (jira-send.js).
function jiraParts(rows) {
  const jira = window.ZeltoJiraSend;
  const cols = jira ? jira.columns() : {first: [], last: []};
  return {first: cols.first, last: cols.last, bar: jira ? jira.tableBar(rows) : null};
}

function ticketsTable(data) {
  const rows = ticketRows(data);
  if (!rows.length)
    return emptyState('No Tickets Yet', 'Tickets are made from the flags after the checks run.');
  const jira = jiraParts(rows);
  return K.table({
    id: 'issues:tickets',
    cols: [
      ...jira.first,
      {k: 'state', l: 'State', h: stateWord},
      {k: 'severity', l: 'Severity', h: (r) => severityTag(r.severity)},
      {k: 'check_id', l: 'ID'},
      {k: 'tk_title', l: 'Check', w: 300},
      {k: 'family', l: 'Page Group', w: 200},
      {k: 'urls', l: 'URLs', n: true},
      ...jira.last,
    ],
    rows,
    count: 'ticket',
    bar: jira.bar,
    rowKeys: true,
    attrs: rowAttrs('ticket'),
  });
}

function alertRows(data) {
  return (data.alerts || []).map((a, i) => Object.assign({key: String(i)}, a));
}

function alertsTable(data) {
  const rows = alertRows(data);
  if (!rows.length) {
    return emptyState(
        'No Alerts Yet', 'Alerts appear when a Monitoring crawl differs from the previous crawl.');
  }
  return K.table({
    id: 'issues:alerts',
    cols: [
      {k: 'severity', l: 'Severity', h: (r) => severityTag(r.severity)},
      {k: 'rule', l: 'Rule'},
      {k: 'url', l: 'URL', w: 300},
      {k: 'before', l: 'Before', w: 200},
      {k: 'after', l: 'After', w: 200},
      {
        k: 'evidence',
        l: 'Evidence',
        w: 300,
        h: (r) => window.ZeltoEvidence.link(r.evidence, r.url)
      },
    ],
    rows,
    count: 'alert',
    rowKeys: true,
    attrs: rowAttrs('alert'),
  });
}

const ITEM_ROWS = 'tr[data-ticket],tr[data-alert]';

// Opens a ticket or alert row in the inspector.
function openItem(tr) {
  if (!App.data) return;
  const kind = tr.dataset.ticket !== undefined ? 'ticket' : 'alert';
  const key = kind === 'ticket' ? tr.dataset.ticket : tr.dataset.alert;
  const rows = kind === 'ticket' ? ticketRows(App.data) : alertRows(App.data);
  const row = rows.find((r) => String(r.key) === key);
  if (!row) return;
  App.dstack = [];
  App.sel = {kind, key, row};
  for (const el of doc().querySelectorAll('#grid tr.sel')) el.classList.remove('sel');
  tr.classList.add('sel');
  K.callGlobal('drawDetail');
}

// A click on a ticket or alert row selects it for the inspector.
function onGridClick(ev) {
  if (ev.target.closest('a,button,input,select,.kgrip')) return;
  const tr = ev.target.closest(ITEM_ROWS);
  if (tr) openItem(tr);
}

// A focused ticket or alert row: Enter or Space opens it, the arrows,
// Home and End move among the rows (K.rowKey).
function onGridKey(ev) { K.rowKey(ev, ITEM_ROWS, openItem); }

// A ticket file's sections: "*Heading:* text" blocks; a block without a
// heading belongs to the one before it, and the closing "_..._" is a note.
const SECTION = /^\*([^*\n]+):\*[ \t]?([\s\S]*)$/;
const NOTE = /^_([\s\S]*)_$/;

function ticketSections(text) {
  const out = [];
  for (const block of String(text).split(/\n\n/)) {
    const head = SECTION.exec(block);
    const note = NOTE.exec(block.trim());
    if (head)
      out.push({heading: head[1], body: head[2]});
    else if (note)
      out.push({note: note[1]});
    else if (out.length && !out[out.length - 1].note)
      out[out.length - 1].body += `\n\n${block}`;
    else
      out.push({body: block});
  }
  return out.filter((s) => String(s.body === undefined ? s.note : s.body).trim());
}

// The evidence lines ("- URL: what was found") as a list; a line that does
// not open with "- " goes on with the item before it.
function evidenceList(body) {
  const items = [];
  for (const line of body.split('\n')) {
    if (line.startsWith('- ') || !items.length)
      items.push(line.replace(/^- /, ''));
    else
      items[items.length - 1] += `\n${line}`;
  }
  return K.el('ul', {class: 'tkurls'}, items.filter((i) => i.trim()).map((i) => {
    const cut = i.indexOf(': ');
    return cut < 0 ? K.el('li', {}, i) :
                     K.el(
                         'li', {}, K.el('span', {class: 'tkurl'}, i.slice(0, cut)), ': ',
                         K.el('span', {class: 'dpre'}, i.slice(cut + 2)));
  }));
}

// A ticket file's section headings as the window names them, the file's
// heading matched whatever its letter case (each label a text of its own,
// so the window's language words it); a heading not listed is shown as the
// file has it.
const SECTION_LABELS = [
  'The Rule', 'What This Usually Means', 'What You Could Do', 'Affected URLs', 'Done When',
  'How to Check', 'Owner', 'Source', 'Crawled', 'Real Visitors (Microsoft Clarity)',
  'Search Visitors (Google Analytics 4)'
];
const EVIDENCE_HEAD = /^Evidence \((\d+) of (\d+)\)$/;

function sectionLabel(heading) {
  const m = EVIDENCE_HEAD.exec(heading);
  if (m) return `Evidence (${K.n(Number(m[1]))} of ${K.n(Number(m[2]))})`;
  const lower = heading.toLowerCase();
  return SECTION_LABELS.find((l) => l.toLowerCase() === lower) || heading;
}

// The file's crawl date as the window writes a day: the engine writes it
// in English ("January 3, 2027"; "2026-12-30" in older files). A date not
// read either way is shown as the file has it.
const FILE_DAY = /^([A-Z][a-z]+) (\d{1,2}), (\d{4})$/;
const FILE_ISO_DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTH_NAMES = [
  'January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
  'November', 'December'
];

function crawlDay(text) {
  const long = FILE_DAY.exec(text);
  const iso = FILE_ISO_DAY.exec(text);
  let day = null;
  if (long && MONTH_NAMES.includes(long[1]))
    day = new Date(Number(long[3]), MONTH_NAMES.indexOf(long[1]), Number(long[2]));
  else if (iso)
    day = new Date(Number(iso[1]), Number(iso[2]) - 1, Number(iso[3]));
  return day && !isNaN(day.getTime()) ? K.fmtDate(day, {long: true, year: true}) : text;
}

// The lines the engine writes the same in every ticket file, in the
// window's own words: the pane is read in the window's language, whatever
// language the files are written in. A line not listed shows as the file has it.
const FILE_LINES = [
  [/^The check reports no flag on these URLs\.$/, () => 'The check reports no flag on these URLs.'],
  [/^See the rule\.$/, () => 'See the rule.'],
  [
    /^Re-run the check (\S+) on the next crawl of (.+); the ticket closes itself when 0 URLs of the (.+) template are affected\.$/,
    (m) => `Re-run the check ${m[1]} on the next crawl of ${
        m[2]}; the ticket closes itself when 0 URLs of the ${m[3]} template are affected.`
  ],
  [
    /^(\d+), full list attached \((.+)\)$/,
    (m) => `${K.n(Number(m[1]))}, full list attached (${m[2]})`
  ],
  [
    /^without page rendering, from the HTML the server sent \(D57\)$/,
    () => 'Without page rendering, from the HTML the server sent.'
  ],
  [
    /^Automated analysis by Zelto SEO Platform, crawl of (.+)\. Suggestions to review before applying: Zelto sees the pages, not the business behind them\.$/,
    (m) => {
      const date = crawlDay(m[1]);
      return `Automated analysis by Zelto SEO Platform, crawl of ${
          date}. Suggestions to review before applying: Zelto sees the pages, not the business behind them.`;
    }
  ],
  [
    /^Automated analysis by Zelto SEO Platform\.$/,
    () => 'Automated analysis by Zelto SEO Platform.'
  ],
];

function ownWords(line) {
  for (const [re, say] of FILE_LINES) {
    const m = re.exec(line);
    if (m) return say(m);
  }
  return line;
}

// A section's text with each line a text of its own: the rule's section is
// the check's title, then its rule, each translated as the check's texts.
function bodyLines(body) {
  return String(body).split('\n').flatMap(
      (line, i) => (i ? ['\n', ownWords(line)] : [ownWords(line)]));
}

// The ticket's summary in the window's words: its check's title (a check
// text, translated as one), the page group by the name its row gives it
// (an address pattern is the crawl's, never translated) and the URLs it
// counts.
function summaryLine(t) {
  const title = checkTitle(t.check_id);
  if (!title || !t.template) return String(t.summary || '');
  const group = window.ZeltoFamilies ? window.ZeltoFamilies.fam(t.template, 0) : t.template;
  return [
    `[${t.check_id}] `, K.el('span', {}, title), ' · ',
    K.el('span', group.startsWith('/') ? {translate: 'no'} : {}, group), ' · ',
    K.count(Number(t.urls) || 0, 'URL')
  ];
}

function sectionView(s) {
  if (s.note !== undefined) return K.el('p', {class: 'tknote'}, ownWords(s.note));
  const body = s.heading && s.heading.startsWith('Evidence') ?
      evidenceList(s.body) :
      K.el('p', {class: 'dpre'}, bodyLines(s.body));
  return K.el(
      'section', {class: 'tksec'}, s.heading ? K.el('h4', {}, sectionLabel(s.heading)) : '', body);
}

// The inspector's view of a ticket: its check and the sections of its file
// (the rule, what it means, the evidence, "Done when", "How to check").
function ticketView(t) {
  const jira = window.ZeltoJiraSend ? window.ZeltoJiraSend.paneBar(t) : null;
  const head = [
    jira, K.el('p', {}, K.el('b', {}, t.check_id), ' ', K.checkLink(t.check_id, {inline: true}))
  ];
  if (typeof t.description !== 'string' || !t.description.trim()) {
    return [
      ...head,
      K.el(
          'p', {class: 'tkmissing'},
          'The ticket file of this ticket is missing from the crawl\'s folder, so only its summary shows.'),
      K.el('pre', {class: 'dpre'}, String(t.summary || t.tk_title || '')),
    ];
  }
  return [...head, K.el('p', {class: 'tksum'}, summaryLine(t))].concat(
      ticketSections(t.description).map(sectionView));
}

function alertView(a, {twoColumns}) {
  return twoColumns([
    ['Rule', a.rule],
    ['Severity', severityTag(a.severity)],
    ['URL', a.url],
    ['Before', a.before],
    ['After', a.after],
    ['Evidence', a.evidence],
    ['Date', Number(a.ts) ? K.dtz(Number(a.ts)) : a.ts],
  ]);
}

function registerKinds() {
  const inspector = window.ZeltoInspector;
  if (!inspector || !inspector.KINDS) return;
  inspector.KINDS.ticket = {name: 'Ticket', draw: ticketView};
  inspector.KINDS.alert = {name: 'Alert', draw: alertView};
}

// ---- The tab strip -----------------------------------------------------------------------

// The tab shown now: a URL tab on All URLs, else All Flags' own tab.
function currentTab() {
  if (App.section === 'urls') return tabOf(App.urlset || K.get('zelto-urlset', 'internal'));
  if (App.section === 'issues') return ['tickets', 'alerts'].includes(App.tab) ? App.tab : 'hints';
  return '';
}

function choose(key) {
  const row = TABS.find((t) => t[0] === key);
  const shell = window.ZeltoShell;
  if (!row || !shell) return;
  const [, , section] = row;
  const options = {filter: 'all', issue: null, sel: null, tab: key};
  if (section === 'urls') options.urlset = key;
  shell.go(section, options);
}

// Left and Right move the focus along the strip's tabs, Home and End to its ends.
function tabKey(ev) {
  const tabs = [...ev.currentTarget.parentNode.querySelectorAll('[role="tab"]')];
  const at = tabs.indexOf(ev.currentTarget);
  const to = {ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1}[ev.key];
  if (to === undefined) return;
  ev.preventDefault();
  tabs[(to + tabs.length) % tabs.length].focus();
}

function tabButton([key, label], on, focusable) {
  return K.el(
      'button', {
        type: 'button',
        role: 'tab',
        class: ['ttab', on ? 'on' : ''],
        'aria-selected': String(on),
        tabindex: focusable ? '0' : '-1',
        'data-tab': key,
        on: {click: () => choose(key), keydown: tabKey}
      },
      label);
}

// The More button: the tabs past the strip's buttons in a menu, which the
// arrows walk without choosing (a list would open each tab it passed), and
// the chosen one's name on the button.
function moreChoice(rest, current) {
  const shown = rest.find(([key]) => key === current);
  return K.el(
      'button', {
        type: 'button',
        class: ['tabmore', shown ? 'on' : ''],
        'aria-label': 'More tabs',
        'aria-haspopup': 'menu',
        on: {
          click: (ev) =>
              K.menu(ev.currentTarget, null, rest.map(([key, l]) => ({l, fn: () => choose(key)})))
        }
      },
      shown ? shown[1] : 'More', K.chevron('down'));
}

// Draws the strip over the grid on All URLs and All Flags; hides it elsewhere.
function drawTabs() {
  const strip = byId('tabs');
  if (!strip) return;
  const current = currentTab();
  const show = !!current && !!App.data && !App.live;
  strip.hidden = !show;
  // The filter bar serves the URL tabs and the flags list only.
  const bar = byId('filterbar');
  if (bar)
    bar.hidden = !!App.data && !App.live &&
        (!['internal', ...Object.keys(URL_TABS), 'hints'].includes(current) ||
         App.section === 'issues' && App.tab === 'issues' ||
         // A check open on All Flags has its own search over its page.
         App.section === 'issues' && !!App.issue && current === 'hints');
  if (!show) {
    K.fill(strip);
    return;
  }
  const first = TABS.slice(0, BUTTONS);
  K.fill(
      strip,
      K.el(
          'div', {class: 'ttabs', role: 'tablist', 'aria-label': 'Technical tabs'},
          first.map(
              (t, i) => tabButton(
                  t, t[0] === current,
                  t[0] === current || (i === 0 && !first.some((f) => f[0] === current))))),
      moreChoice(TABS.slice(BUTTONS), current));
}

function wire() {
  registerKinds();
  const grid = byId('grid');
  if (grid) {
    grid.addEventListener('click', onGridClick);
    grid.addEventListener('keydown', onGridKey);
  }
}

window.ZeltoTabs = {
  TABS,
  URL_TABS,
  CHANGES,
  KINDS,
  kindOf,
  testOf,
  filtersOf,
  rowsOf,
  totalOf,
  countLine,
  colsOf,
  colOf,
  borrowedCell,
  figuresOfCols,
  checkLabel,
  currentTab,
  drawTabs,
  ticketsTable,
  alertsTable,
  ticketRows,
  alertRows,
  severityTag,
  isHtml200,
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
