// inspector-tabs.js: the inspector's tabs for one URL: its details (with
// the length marks of the checks), findings, the search result preview,
// links, headers, the source with find, images and structured data (the
// Search and Visits tab and the connected rows of Details are
// inspector-data.js). Adds the tab drawers (`detailsTab`,
// `findingsTab`, `serpTab`, `linksTab`, `headersTab`, `sourceTab`,
// `imagesTab`, `schemaTab`) and `twoColumns` to `ZeltoInspector`, drawing
// with the page answers, rows and header pieces `ZeltoInspector` publishes.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const base = window.ZeltoInspector;
if (!base) return;
const {
  MARK_CAP,
  WHOLE_PAGE,
  rowOf,
  isHtmlRow,
  serpTag,
  linkRows,
  linkNote,
  findMarks,
  findCounter,
  fetchTime,
  parseHtml,
  structuredData,
  assignFlags,
  imageRows,
  inspectCheck,
  setTab,
  button,
  pageFindings
} = base;
const {inspectUrl, dtable} = window;

function engine() { return window.engine; }
function tag(text, tone, title) { return K.el('span', {class: ['ktag', tone], title}, text); }

// The checks whose findings mark a length in the Details tab.
const LENGTH_CHECKS = {
  title: ['ON-037', 'ON-038'],
  description: ['ON-019', 'ON-020'],
  h1: ['ON-001', 'ON-002'],
};
const SOURCE_CAP = 400000;
const FIND_WAIT_MS = 150;
const STRUCTURED_STATES = new Set(['found', 'clean', 'partial']);
// ---- Tabs of a URL ------------------------------------------------------------------------

function lengthCell(sel, field, text) {
  const ids = LENGTH_CHECKS[field];
  const flagged = pageFindings(sel.key).filter((f) => ids.includes(f.check_id));
  const tone = flagged.some((f) => f.severity === 'fail') ? 'bad' : flagged.length ? 'warn' : '';
  const title = flagged.length ?
      `Flagged by ${[...new Set(flagged.map((f) => f.check_id))].join(', ')}` :
      undefined;
  return [text, ' ', tag(K.count(String(text).length, 'character'), tone, title)];
}

function openLink(url) {
  return K.el(
      'a', {
        href: url,
        on: {
          click: (ev) => {
            ev.preventDefault();
            if (rowOf(url))
              inspectUrl(url);
            else
              engine().openUrl(url);
          }
        }
      },
      url);
}

function tabLink(text, key) {
  return K.el(
      'a', {
        href: '#',
        on: {
          click: (ev) => {
            ev.preventDefault();
            setTab(key);
          }
        }
      },
      text);
}

function twoColumns(rows) {
  return K.el(
      'table', {class: 'dkv'},
      K.el(
          'tbody', {},
          rows.filter((r) => r && r[1] !== undefined && r[1] !== null && r[1] !== '')
              .map(
                  ([label, value, tip]) => K.el(
                      'tr', {}, K.el('th', {scope: 'row', title: tip}, label),
                      K.el('td', {}, value)))));
}

function indexabilityCell(row) {
  if (!row.indexability) return null;
  return [
    tag(row.indexability, row.indexability === 'Indexable' ? 'ok' : 'warn'),
    row.indexability_status ? ` ${row.indexability_status}` : ''
  ];
}

function detailsTab(sel) {
  const row = rowOf(sel.key);
  if (!row) {
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'Not in This Crawl'),
        K.el('p', {}, 'This crawl did not fetch this URL.'),
        button('Open in Browser', () => engine().openUrl(sel.key)));
  }
  const has = (v) => v !== undefined && v !== null && v !== '';
  const depth = has(row.depth) ? K.count(Number(row.depth), 'click') : null;
  return twoColumns([
    ['URL', K.el('a', {href: row.url}, row.url)],
    ['Status Code', row.status ? K.code(row.status) : 'No Response'],
    ['Indexability', indexabilityCell(row)],
    ['Content Type', row.content_type],
    ['Size', has(row.size) ? K.count(Number(row.size), 'byte') : null],
    ['Response Time', has(row.ms) && Number(row.ms) > 0 ? `${K.n(Number(row.ms))} ms` : null],
    ['Crawl Depth', depth],
    ['Redirects To', row.redirect_to ? openLink(row.redirect_to) : null],
    ['Title', has(row.title) ? lengthCell(sel, 'title', row.title) : null],
    [
      'Meta Description',
      has(row.description) ? lengthCell(sel, 'description', row.description) : null
    ],
    ['H1', has(row.h1) ? lengthCell(sel, 'h1', row.h1) : null],
    [
      'Canonical',
      row.canonical ? (row.canonical === row.url ? 'Self' : openLink(row.canonical)) : null
    ],
    ['Meta Robots', row.robots],
    ['Internal Inlinks', has(row.inlinks) ? tabLink(K.n(Number(row.inlinks)), 'inlinks') : null],
    ['Loaded By', K.loadedBy(row)],
    [
      'Outlinks',
      has(row.outlinks) && isHtmlRow(row) ? tabLink(K.n(Number(row.outlinks)), 'outlinks') : null
    ],
    ['Flags', tabLink(K.n(pageFindings(sel.key).length), 'findings')],
    ...(base.dataRows ? base.dataRows(row, sel.key) : []),
  ]);
}

function checkTitle(id) {
  const c = ((App.data && App.data.checks) || []).find((x) => x.check_id === id);
  return (c && c.title) || id;
}

function findingsTab(sel, element) {
  const rows = pageFindings(sel.key)
                   .sort(
                       (a, b) => (a.guess - b.guess) ||
                           ((a.severity === 'fail' ? 0 : 1) - (b.severity === 'fail' ? 0 : 1)))
                   .map((f, i) => ({
                          i,
                          severity: f.severity === 'fail' ? 'Must Fix' : 'Review',
                          check: checkTitle(f.check_id),
                          evidence: f.evidence || '',
                          id: f.check_id,
                          guess: f.guess
                        }));
  const severity = {
    k: 'severity',
    l: 'Severity',
    h: (r) => K.tag(r.severity, r.severity === 'Must Fix' ? 'bad' : 'warn')
  };
  const evidence = {
    k: 'evidence',
    l: 'Evidence',
    h: (r) => window.ZeltoEvidence.link(r.evidence, sel.key)
  };
  // The pane is narrow: the check's ID stands under its title, so the
  // evidence keeps the width its addresses need; the CSV has both columns.
  const check = {
    k: 'check',
    l: 'Check',
    h: (r) =>
        [r.check, ' ', K.checkLink(r.id, {inline: true}), K.el('small', {class: 'dckid'}, r.id)]
  };
  dtable(element, {
    kind: 'findings',
    rows,
    cols: [severity, check, evidence],
    csvCols: [severity, {k: 'check', l: 'Check'}, evidence, {k: 'id', l: 'Check ID'}],
    unit: ['flag', 'flags'],
    none: 'No flags on this URL',
    presets: [
      ['all', 'All', () => true], ['fix', 'Must Fix', (r) => r.severity === 'Must Fix' && !r.guess],
      ['rev', 'Review', (r) => r.severity !== 'Must Fix']
    ],
    open: (r) => inspectCheck(r.id),
  });
}

function serpTab(sel) {
  const row = rowOf(sel.key) || {};
  const t = serpTag('title', row.title);
  const d = serpTag('description', row.description);
  return K.el(
      'div', {class: 'dserp'}, K.el('p', {class: 'dserp-u'}, sel.key),
      K.el('p', {class: 'dserp-t'}, row.title || 'No title'),
      K.el('p', {class: 'dserp-d'}, row.description || 'No meta description'),
      K.el('p', {}, tag(t.text, t.warn ? 'warn' : 'ok'), ' ', tag(d.text, d.warn ? 'warn' : 'ok')));
}

function linksTab(sel, page, element, inward) {
  const rows = linkRows(inward ? page.inlinks : page.outlinks, sel.key);
  const total = Number(inward ? page.inlinks_total : page.outlinks_total) || rows.length;
  const notRead = 'Not read from the stored HTML';
  const cell = (k) => (r) => (r[k] ? [r[k]] : K.none(notRead));
  dtable(element, {
    kind: inward ? 'inlinks' : 'outlinks',
    rows,
    cols: [
      {k: 'url', l: inward ? 'From' : 'To', h: (r) => K.el('span', {title: r.url}, K.short(r.url))},
      {
        k: 'text',
        l: 'Anchor or Alt',
        h: (r) => (r.text ? [r.text] : K.none('No anchor text and no alt text'))
      },
      {k: 'pos', l: 'Link Position', h: cell('pos')},
      {k: 'el', l: 'Element', h: cell('el')},
      {k: 'type', l: 'Type'},
      {k: 'follow', l: 'Follow'},
      {k: 'status', l: 'Status Code', n: true},
    ],
    unit: inward ? ['inlink', 'inlinks'] : ['outlink', 'outlinks'],
    note: linkNote(rows, total, inward),
    none: inward ? 'No inlinks to this URL' : 'No outlinks on this URL',
    presets: [
      ['all', 'All', () => true],
      ['int', 'Internal', (r) => r.type === 'Internal'],
      ['ext', 'External', (r) => r.type === 'External'],
      ['follow', 'Follow', (r) => r.follow === 'Follow'],
      ['nofollow', 'Nofollow', (r) => r.follow === 'Nofollow'],
    ],
    open: (r) => inspectUrl(r.url),
  });
}

function headersText(headers) { return headers.map(([n, v]) => `${n}: ${v}`).join('\n'); }

function headersTab(sel, page, element) {
  const headers = Array.isArray(page.headers) ? page.headers : [];
  if (!headers.length) {
    K.fill(
        element,
        K.el(
            'div', {class: 'kstate'}, K.el('h3', {}, 'No HTTP Headers Stored'),
            K.el('p', {}, 'An import or an older crawl keeps none for this URL.')));
    return;
  }
  const when = fetchTime(headers, page.fetched_at, App.data && App.data.started_at);
  const note = K.el(
      'p', {class: 'dnote'},
      `${K.count(headers.length, 'response header')} as the server sent them, fetched ${when}`, ' ',
      button('Copy', async () => {
        await K.copy(headersText(headers));
        K.toast(`Copied ${K.count(headers.length, 'HTTP header')}`);
      }));
  const body = K.el('div');
  K.fill(element, note, body);
  dtable(body, {
    kind: 'headers',
    rows: headers.map(([name, value], i) => ({i, name, value})),
    cols: [{k: 'name', l: 'Name'}, {k: 'value', l: 'Value'}],
    unit: ['header', 'headers'],
    none: '',
  });
}

function sourceKind(page) {
  const want = App.dgrid.src;
  if (want === 'rendered' && page.rendered) return 'rendered';
  if (page.source) return 'raw';
  return 'rendered';
}

function renderedNote(page) {
  if (page.rendered) return 'Rendered HTML: stored';
  const data = App.data || {};
  if (!(data.rendering && data.rendering.on)) return 'Rendered HTML: rendering off for this crawl';
  const failed = pageFindings(App.sel.key).some((f) => f.check_id === 'PE-083');
  return `Rendered HTML: not stored${failed ? ', rendering failed' : ''}`;
}

function drawMarks(pre, text, found, current) {
  const parts = [];
  let from = 0;
  const len = App.dgrid.find.length;
  found.at.forEach((at, i) => {
    parts.push(
        text.slice(from, at),
        K.el('mark', {class: i === current ? 'on' : undefined}, text.slice(at, at + len)));
    from = at + len;
  });
  parts.push(text.slice(from));
  K.fill(pre, parts);
  const on = pre.querySelector('mark.on');
  if (on && on.scrollIntoView) on.scrollIntoView({block: 'center'});
}

function sourceTab(sel, page, element) {
  if (!page.source && !page.rendered) {
    K.fill(
        element,
        K.el(
            'div', {class: 'kstate'}, K.el('h3', {}, 'No Source Stored'),
            K.el('p', {}, 'An import keeps no HTML, and only HTML responses are stored.')));
    return;
  }
  const kind = sourceKind(page);
  const full = String(kind === 'rendered' ? page.rendered : page.source);
  const text = full.slice(0, SOURCE_CAP);
  const raw = page.source ?
      `Raw HTML as fetched ${
          fetchTime(page.headers, page.fetched_at, App.data && App.data.started_at)}` :
      'Raw HTML: not stored';
  const bar = K.el('div', {class: 'dbar'});
  if (page.source && page.rendered) {
    const pick = (k) => button(k === 'raw' ? 'Raw HTML' : 'Rendered HTML', () => {
      App.dgrid.src = k;
      sourceTab(sel, page, element);
    }, {'aria-pressed': String(kind === k)});
    K.append(bar, K.el('span', {class: 'seg'}, pick('raw'), pick('rendered')));
  }
  const find = K.el('input', {
    type: 'search',
    id: 'd-srcfind',
    placeholder: 'Find in the source',
    'aria-label': 'Find in the source',
    value: App.dgrid.find
  });
  const counter = K.el('span', {class: 'dfindn', 'aria-live': 'polite'});
  const pre = K.el('pre', {class: 'dsrc'}, text);
  let found = {at: [], more: false};
  let current = 0;
  const show = () => {
    found = findMarks(text, App.dgrid.find, MARK_CAP);
    current = 0;
    if (App.dgrid.find)
      drawMarks(pre, text, found, current);
    else
      K.fill(pre, text);
    counter.textContent = App.dgrid.find ? findCounter(current, found) : '';
  };
  const step = (by) => {
    if (!found.at.length) return;
    current = (current + by + found.at.length) % found.at.length;
    drawMarks(pre, text, found, current);
    counter.textContent = findCounter(current, found);
  };
  let timer = null;
  find.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      App.dgrid.find = find.value;
      show();
    }, FIND_WAIT_MS);
  });
  find.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter') return;
    ev.preventDefault();
    step(ev.shiftKey ? -1 : 1);
  });
  K.append(bar, [
    find, counter,
    button('↑', () => step(-1), {title: 'Previous match', 'aria-label': 'Previous match'}),
    button('↓', () => step(1), {title: 'Next match', 'aria-label': 'Next match'}),
    button(
        'Copy',
        async () => {
          await K.copy(full);
          K.toast(`Copied ${K.count(full.length, 'character')}`);
        }),
    K.el('span', {class: 'dnote'}, K.count(full.length, 'character'))
  ]);
  const notes = [K.el('p', {class: 'dnote'}, `${raw} · ${renderedNote(page)}`)];
  if (full.length > SOURCE_CAP)
    notes.push(K.el(
        'p', {class: 'dnote'},
        `Showing the first ${K.n(SOURCE_CAP)} characters. Copy takes them all.`));
  K.fill(element, notes, bar, pre);
  if (App.dgrid.find) show();
}

function storedDocument(page) { return parseHtml(page.rendered || page.source); }

function noHtml() {
  return K.el(
      'div', {class: 'kstate'}, K.el('h3', {}, 'No HTML Stored'),
      K.el('p', {}, 'This view reads the HTML the crawl stored for this URL.'));
}

const DECORATIVE_TIP = 'An empty alt marks the image as decorative, so screen readers skip it.';

function imagesTab(sel, page, element) {
  const inert = storedDocument(page);
  if (!inert) {
    K.fill(element, noHtml());
    return;
  }
  const altCell = (r) =>
      (r.alt === null ? K.tag('Missing', 'bad') :
           r.alt === '' ?
                        K.el('span', {class: 'ktag', title: DECORATIVE_TIP}, 'Empty (Decorative)') :
                        [r.alt]);
  dtable(element, {
    kind: 'images',
    rows: imageRows(inert, sel.key),
    cols: [
      {k: 'file', l: 'Image', h: (r) => K.el('span', {title: r.src}, r.file || r.src)},
      {k: 'alt', l: 'Alt Text', h: altCell},
      {k: 'dims', l: 'Width × Height'},
      {k: 'loading', l: 'Loading'},
      {k: 'status', l: 'Status Code', n: true},
      {k: 'size', l: 'Size', n: true},
    ],
    unit: ['image', 'images'],
    none: 'No images on this URL',
    presets: [
      ['all', 'All', () => true],
      ['missing', 'Missing Alt Text', (r) => r.alt === null],
      ['empty', 'Empty Alt Text (Decorative)', (r) => r.alt === ''],
    ],
    open: (r) => {
      if (/^https?:\/\//i.test(r.src)) inspectUrl(r.src);
    },
  });
}

function structuredChecks() {
  return ((App.data && App.data.checks) || []).filter((c) => /^RI-/.test(c.check_id));
}

function typeBox(t, checked) {
  const verdict = t.errors.length || t.warnings.length ?
      [
        t.errors.length ? tag(K.count(t.errors.length, 'Error'), 'bad') : '', ' ',
        t.warnings.length ? tag(K.count(t.warnings.length, 'Warning'), 'warn') : ''
      ] :
      checked ? tag('Valid', 'ok') :
                tag('Not Checked', '', 'The Structured Data checks did not run on this crawl');
  const items = [...t.errors, ...t.warnings].map(
      (e) => K.el(
          'li', {},
          K.el(
              'a', {
                href: '#',
                on: {
                  click: (ev) => {
                    ev.preventDefault();
                    inspectCheck(e.check);
                  }
                }
              },
              e.check),
          ` ${e.text}`));
  return K.el(
      'div', {class: 'dtype'},
      K.el(
          'h4', {}, t.name === WHOLE_PAGE ? 'Flags That Name No @type' : t.name, ' ',
          K.el('span', {class: 'knone'}, [...t.formats].join(', ')), ' ', verdict),
      items.length ? K.el('ul', {}, items) : '');
}

function rawJsonLd(blocks) {
  const fold = K.el('details', {class: 'dfold'}, K.el('summary', {}, 'Raw JSON-LD'));
  K.append(fold, button('Copy', async () => {
             await K.copy(blocks.map((b) => b.text).join('\n\n'));
             K.toast(`Copied ${K.count(blocks.length, 'JSON-LD block')}`);
           }));
  for (const b of blocks) {
    K.append(fold, [
      K.el(
          'p', {}, b.types.join(', ') || 'No @type',
          b.valid ? '' : [' ', tag('Not Valid JSON', 'bad')]),
      K.el('pre', {class: 'dsrc'}, b.valid ? JSON.stringify(b.value, null, 2) : b.text)
    ]);
  }
  return fold;
}

function schemaTab(sel, page, element) {
  const inert = storedDocument(page);
  if (!inert) {
    K.fill(element, noHtml());
    return;
  }
  const {blocks, types} = structuredData(inert);
  if (!blocks.length && !types.size) {
    K.fill(
        element,
        K.el(
            'div', {class: 'kstate'}, K.el('h3', {}, 'No Structured Data on This URL'),
            K.el('p', {}, 'No JSON-LD, microdata or RDFa in the HTML this crawl stored.')));
    return;
  }
  const flags = pageFindings(sel.key).filter((f) => /^RI-/.test(f.check_id) && !f.guess);
  assignFlags(types, flags);
  const checked = structuredChecks().some((c) => STRUCTURED_STATES.has(c.state));
  const shown = [...types.values()].filter(
      (t) => t.name !== WHOLE_PAGE || t.errors.length || t.warnings.length);
  const note = shown.length ?
      `${K.count(shown.length, 'type')} · ${K.count(blocks.length, 'JSON-LD block')}${
          checked ? '. Verdicts from the Structured Data flags of this crawl.' :
                    '. The Structured Data checks did not run on this crawl.'}` :
      'No @type in the JSON-LD: see the raw JSON-LD.';
  K.fill(
      element, K.el('p', {class: 'dnote'}, note), shown.map((t) => typeBox(t, checked)),
      blocks.length ? rawJsonLd(blocks) : '');
}

Object.assign(base, {
  twoColumns,
  detailsTab,
  findingsTab,
  serpTab,
  linksTab,
  headersTab,
  sourceTab,
  imagesTab,
  schemaTab
});
})();
