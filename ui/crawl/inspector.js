// inspector.js: the pane beside (or below) the grid that shows the selected
// row: a page of the crawl in its tabs (facts, links both ways, flags,
// headers, stored source, images, structured data, the search-result
// preview), or a check.
//
// Everything is built as DOM nodes (K.el) or through the kit's escaping
// builders: a crawled title, anchor or header is always a text. The stored
// HTML of the Images and Structured Data tabs is read with DOMParser into an
// inert document that never joins the live page, so nothing in it loads or
// runs.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Held by inspector-tabs.js, reached when called.
const twoColumns = window.K.later('ZeltoInspector', 'twoColumns');
const detailsTab = window.K.later('ZeltoInspector', 'detailsTab');
const searchTab = window.K.later('ZeltoInspector', 'searchTab');
const findingsTab = window.K.later('ZeltoInspector', 'findingsTab');
const serpTab = window.K.later('ZeltoInspector', 'serpTab');
const linksTab = window.K.later('ZeltoInspector', 'linksTab');
const headersTab = window.K.later('ZeltoInspector', 'headersTab');
const sourceTab = window.K.later('ZeltoInspector', 'sourceTab');
const imagesTab = window.K.later('ZeltoInspector', 'imagesTab');
const schemaTab = window.K.later('ZeltoInspector', 'schemaTab');

// ---- Tables of the pane ------------------------------------------------------

const TABS = [
  ['details', 'Details'],
  ['search', 'Search and Visits'],
  ['inlinks', 'Inlinks'],
  ['outlinks', 'Outlinks'],
  ['findings', 'Flags'],
  ['headers', 'HTTP Headers'],
  ['source', 'Source'],
  ['images', 'Images'],
  ['schema', 'Structured Data'],
  ['serp', 'SERP Snippet'],
];
const NOT_HTML_HIDES = new Set(['outlinks', 'source', 'images', 'schema', 'serp']);
const OUTSIDE_TABS = ['details', 'inlinks'];
const BUSY_TEXTS = {
  headers: 'Reading the HTTP headers stored for this URL…',
  source: 'Reading the HTML stored for this URL…',
  images: 'Reading the stored HTML for the images of this URL…',
  schema: 'Reading the stored HTML for the structured data of this URL…',
};
// [shortest, longest] lengths of the search-result preview without a warning.
const SERP_LIMITS = {
  title: [30, 60],
  description: [70, 155]
};
const CACHE_LIMIT = 50;
const MARK_CAP = 2000;
const SLUG_MAX = 60;
const DOCK_KEY = 'zelto-inspector-dock';
const TYPE_LEADS = /^(?:(?:the|a|an)\s+)?/i;
const NESTED_CUE = /^(?:(?:the|a|an)\s+)?([A-Za-z][\w-]*)\s+(?:lacks|could add|name)\b/;
const WHOLE_PAGE = 'Whole Page';

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function engine() { return window.engine; }

// ---- The page answers: the last 50 asked, an error kept as {error} ------------

const pages = new Map();

function pageAnswer(run, url) {
  const key = `${run}\n${url}`;
  if (pages.has(key)) {
    const kept = pages.get(key);
    pages.delete(key);
    pages.set(key, kept);
    return kept;
  }
  const asked = Promise.resolve()
                    .then(() => engine().page(run, url))
                    .catch((e) => ({error: K.lastLine(e), notYet: engine().notYet(e)}));
  pages.set(key, asked);
  while (pages.size > CACHE_LIMIT) pages.delete(pages.keys().next().value);
  return asked;
}

function clearPages() { pages.clear(); }
function cachedPages() { return pages.size; }

// ---- What the tabs derive --------------------------------------------------------

function rowOf(url) {
  const byUrl = App.byUrl || {};
  return (typeof byUrl.get === 'function' ? byUrl.get(url) : byUrl[url]) || null;
}

function isHtmlRow(row) { return !row.content_type || /html/i.test(String(row.content_type)); }

function hasVisitData(data) {
  const own = window.ZeltoInspector && window.ZeltoInspector.hasData;
  if (own) return own(data);
  const rows = (data && data.pages) || [];
  return rows.some(
      (p) => p.impressions !== undefined && p.impressions !== null ||
          p.visits !== undefined && p.visits !== null);
}

// The tabs a URL shows: all for an HTML page of the crawl, fewer for other
// files, Details and Inlinks for a URL the crawl did not fetch.
function tabsFor(row, data) {
  if (!row) return OUTSIDE_TABS.slice();
  const html = isHtmlRow(row);
  return TABS.map(([key]) => key)
      .filter(
          (key) => (html || !NOT_HTML_HIDES.has(key)) && (key !== 'search' || hasVisitData(data)));
}

// The URL in the header: host, path and query in the full URL form, for
// another host and for the home page; else path and query. A copy of a
// page that adds a query is never headed as its bare page.
function headerUrl(url, crawlSite, form) {
  let u;
  try {
    u = new URL(url);
  } catch (e) {
    return String(url);
  }
  if (form === 'full' || K.siteKey(url) !== crawlSite || u.pathname === '/')
    return u.host + u.pathname + u.search;
  return u.pathname + u.search;
}

function serpTag(kind, text) {
  const n = text === undefined || text === null ? 0 : String(text).length;
  const [low, high] = SERP_LIMITS[kind];
  const label = kind === 'title' ? 'Title' : 'Description';
  return {text: `${label}: ${K.count(n, 'character')}`, warn: n < low || n > high};
}

function linkRows(links, pageUrl) {
  const home = K.siteKey(pageUrl);
  return (links || []).map((l, i) => ({
                             i,
                             url: l.url,
                             status: l.status === undefined ? null : l.status,
                             type: K.siteKey(l.url) === home ? 'Internal' : 'External',
                             el: l.el || '',
                             pos: l.pos || '',
                             path: l.path || '',
                             follow: /nofollow/i.test(String(l.rel || '')) ? 'Nofollow' : 'Follow',
                             text: l.anchor || l.alt || '',
                           }));
}

function linkNote(rows, total, inward) {
  const urls = new Set(rows.map((r) => r.url)).size;
  let note;
  if (inward) {
    note = `${K.count(total, 'inlink')} from ${K.count(urls, 'URL')}`;
  } else {
    const internal = rows.filter((r) => r.type === 'Internal').length;
    note = `${K.count(total, 'outlink')} to ${K.count(urls, 'URL')} (${K.n(internal)} internal, ${
        K.n(rows.length - internal)} external)`;
  }
  if (rows.length < total) note += `. Showing the first ${K.n(rows.length)}.`;
  return note;
}

// The starts of every case-insensitive match of `q` in `text`, at most `cap`.
function findMarks(text, q, cap) {
  const limit = cap || MARK_CAP;
  const at = [];
  const needle = String(q || '').toLowerCase();
  if (!needle) return {at, more: false};
  const hay = String(text || '').toLowerCase();
  for (let i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + needle.length)) {
    if (at.length === limit) return {at, more: true};
    at.push(i);
  }
  return {at, more: false};
}

function findCounter(current, found) {
  if (!found.at.length) return 'No Matches';
  return `${K.n(current + 1)} / ${K.n(found.at.length)}${found.more ? '+' : ''}`;
}

// The file-name part of an export: the page's short URL without its scheme.
function pageSlug(url) {
  const s = String(url || '')
                .replace(/^[a-z][a-z0-9+.-]*:\/\//i, '')
                .replace(/[^A-Za-z0-9]+/g, '-')
                .replace(/^-+|-+$/g, '')
                .slice(0, SLUG_MAX)
                .replace(/-+$/, '');
  return s || 'home';
}

// When the page was fetched: its "date" header, the stored fetch time, the
// crawl's start, else this crawl.
function fetchTime(headers, fetchedAt, crawlStart) {
  const date = (headers || []).find((h) => String(h[0]).toLowerCase() === 'date');
  const parsed = date ? Date.parse(date[1]) : NaN;
  if (!Number.isNaN(parsed)) return K.dt(parsed / 1000);
  if (Number(fetchedAt) > 0) return K.dt(Number(fetchedAt));
  if (crawlStart) return `in the crawl of ${K.dt(crawlStart)}`;
  return 'in this crawl';
}

// ---- Structured data from an inert document --------------------------------------

function typeName(value) {
  const parts = String(value).split(/[/#:]/);
  return parts[parts.length - 1] || String(value);
}

function typesOfJson(value, out) {
  const list = Array.isArray(value) ? value : [value];
  for (const item of list) {
    if (!item || typeof item !== 'object') continue;
    const t = item['@type'];
    for (const one of [].concat(t === undefined ? [] : t)) {
      if (typeof one === 'string' && one) out.push(typeName(one));
    }
    if (item['@graph'] !== undefined) typesOfJson(item['@graph'], out);
  }
  return out;
}

// One JSON-LD block: its text without comment markers, parsed, its types.
function jsonLdBlock(text) {
  const clean = String(text || '').trim().replace(/^<!--/, '').replace(/-->$/, '').trim();
  try {
    const value = JSON.parse(clean);
    return {text: clean, value, valid: true, types: typesOfJson(value, [])};
  } catch (e) {
    return {text: clean, value: null, valid: false, types: []};
  }
}

function parseHtml(html) {
  if (typeof html !== 'string' || !html || typeof window.DOMParser !== 'function') return null;
  try {
    return new window.DOMParser().parseFromString(html, 'text/html');
  } catch (e) {
    return null;
  }
}

function addType(types, name, format) {
  if (!types.has(name)) types.set(name, {name, formats: new Set(), errors: [], warnings: []});
  types.get(name).formats.add(format);
  return types.get(name);
}

function structuredData(inert) {
  const blocks = [...inert.querySelectorAll('script[type]')]
                     .filter((s) => /^application\/ld\+json$/i.test(s.getAttribute('type').trim()))
                     .map((s) => jsonLdBlock(s.textContent));
  const types = new Map();
  for (const b of blocks)
    for (const t of b.types) addType(types, t, 'JSON-LD');
  for (const el of inert.querySelectorAll('[itemscope][itemtype]:not([itemprop])')) {
    for (const t of el.getAttribute('itemtype').split(/\s+/).filter(Boolean))
      addType(types, typeName(t), 'Microdata');
  }
  for (const el of inert.querySelectorAll('[typeof]')) {
    if (el.parentElement && el.parentElement.closest('[typeof]')) continue;
    for (const t of el.getAttribute('typeof').split(/\s+/).filter(Boolean))
      addType(types, typeName(t), 'RDFa');
  }
  return {blocks, types};
}

// Sends each part of the structured data flags to the type it names.
function assignFlags(types, findings) {
  for (const f of findings) {
    for (const part of String(f.evidence || '').split('; ').filter(Boolean)) {
      const rest = part.replace(TYPE_LEADS, '');
      let type = [...types.values()].find((t) => rest.startsWith(t.name));
      if (!type) {
        const m = NESTED_CUE.exec(part);
        type = m ? addType(types, m[1], 'Nested') : addType(types, WHOLE_PAGE, 'Nested');
      }
      (f.severity === 'fail' ? type.errors : type.warnings).push({check: f.check_id, text: part});
    }
  }
  return types;
}

function imageRows(inert, pageUrl) {
  return [...inert.querySelectorAll('img')].map((img, i) => {
    const raw = img.getAttribute('src') || '';
    let src = raw;
    try {
      src = new URL(raw, pageUrl).href;
    } catch (e) {
      // an address that does not resolve stays as written
    }
    const last = src.replace(/[?#].*$/, '').split('/').pop() || '';
    let file = last;
    try {
      file = decodeURIComponent(last);
    } catch (e) {
      // a name that does not decode stays as written
    }
    const crawled = rowOf(src);
    const w = img.getAttribute('width');
    const h = img.getAttribute('height');
    return {
      i,
      src,
      file,
      status: crawled ? crawled.status : null,
      size: crawled ? crawled.size : null,
      alt: img.hasAttribute('alt') ? img.getAttribute('alt') : null,
      dims: w && h ? `${w} × ${h}` : 'Not Set',
      loading: img.getAttribute('loading') || 'Not Set',
    };
  });
}

// ---- Selection -----------------------------------------------------------------

function resetGrid() {
  App.dgrid = {preset: 'all', q: '', src: App.dgrid ? App.dgrid.src : 'raw', find: ''};
}

function inspectUrl(url, push) {
  if (push !== false && App.sel) App.dstack.push({sel: App.sel, tab: App.dtab});
  App.sel = {kind: 'url', key: url, row: rowOf(url) || { url }};
  resetGrid();
  if (doc()) {
    doc().querySelectorAll('#grid tr.sel').forEach((tr) => tr.classList.remove('sel'));
    const tr = [...doc().querySelectorAll('#grid tr[data-url]')].find((t) => t.dataset.url === url);
    if (tr) {
      tr.classList.add('sel');
      if (tr.scrollIntoView) tr.scrollIntoView({block: 'nearest'});
    }
  }
  drawDetail();
}

function inspectCheck(id, push) {
  if (push !== false && App.sel) App.dstack.push({sel: App.sel, tab: App.dtab});
  const row = (App.issues || []).find((c) => c.check_id === id) ||
      ((App.data && App.data.checks) || []).find((c) => c.check_id === id) || {check_id: id};
  App.sel = {kind: 'check', key: id, row};
  resetGrid();
  drawDetail();
}

function closeDetail() {
  App.sel = null;
  App.dstack = [];
  if (doc()) doc().querySelectorAll('#grid tr.sel').forEach((tr) => tr.classList.remove('sel'));
  drawDetail();
}

function back() {
  const prev = App.dstack.pop();
  if (!prev) return;
  App.sel = prev.sel;
  App.dtab = prev.tab;
  resetGrid();
  drawDetail();
}

// The tab chosen keeps the focus where it had it, over the pane drawn again.
function setTab(key) {
  const held = doc() && doc().activeElement && doc().activeElement.matches &&
      doc().activeElement.matches('[data-dtab]');
  App.dtab = key;
  resetGrid();
  drawDetail();
  if (held && typeof K.focusAgain === 'function')
    K.focusAgain(() => doc().querySelector(`[data-dtab="${CSS.escape(key)}"]`));
}

// ---- Dock ------------------------------------------------------------------------------

function dockSide() { return K.get(DOCK_KEY, 'right') === 'bottom' ? 'bottom' : 'right'; }

function applyDock() {
  if (doc()) doc().documentElement.setAttribute('data-dock', dockSide());
}

function toggleDock() {
  K.set(DOCK_KEY, dockSide() === 'right' ? 'bottom' : 'right');
  applyDock();
  drawDetail();
}

// ---- Header and tabs ------------------------------------------------------------------

function button(label, click, props) {
  return K.el(
      'button', Object.assign({type: 'button', class: 'btn', on: {click}}, props || {}), label);
}

function crawlSite() {
  return K.siteKey((App.data && (App.data.start || App.data.site)) || K.origin());
}

function headerTitle(sel) {
  if (sel.kind !== 'url') {
    const named = KINDS[sel.kind] && KINDS[sel.kind].name;
    return K.el('b', {class: 'dname'}, named || sel.row.title || sel.key);
  }
  const row = sel.row || {};
  const status =
      row.status !== undefined && row.status !== null && rowOf(sel.key) ? K.code(row.status) : '';
  return [
    K.el('b', {class: 'durl', title: sel.key}, headerUrl(sel.key, crawlSite(), K.urlForm())),
    ' ',
    status,
    button(
        'Copy URL',
        async () => {
          await K.copy(sel.key);
          K.toast(`Copied: ${sel.key}`);
        }),
    button('Open in Browser', () => engine().openUrl(sel.key)),
  ];
}

function drawHeader(sel, tabs) {
  const other = dockSide() === 'right' ? 'bottom' : 'right';
  const head = K.el(
      'div', {class: 'dhead'},
      App.dstack.length ?
          button(
              '‹', back,
              {title: 'Back to the previous URL', 'aria-label': 'Back to the previous URL'}) :
          '',
      headerTitle(sel), K.el('span', {class: 'dgap'}),
      button(
          other === 'bottom' ? '⬓' : '◨', toggleDock,
          {title: `Dock at the ${other}`, 'aria-label': `Dock at the ${other}`}),
      button('×', closeDetail, {title: 'Close (Esc)', 'aria-label': 'Close (Esc)'}));
  if (!tabs.length) return head;
  const row = K.el('div', {class: 'dtabrow', role: 'tablist', 'aria-label': 'Inspector'});
  for (const key of tabs) {
    const label = TABS.find((t) => t[0] === key)[1];
    const count = tabCount(key, sel);
    K.append(
        row,
        K.el(
            'button', {
              type: 'button',
              role: 'tab',
              class: ['dtab', key === App.dtab ? 'on' : ''],
              'aria-selected': String(key === App.dtab),
              dataset: {dtab: key},
              on: {click: () => setTab(key)},
            },
            label, count === null ? '' : K.el('span', {class: 'dcount'}, ` ${K.n(count)}`)));
  }
  return [head, row];
}

// A URL's flags, each under the check it counts as (an alias's under its
// primary, as All Flags lists them).
function pageFindings(url) {
  const data = App.data || {};
  const guessed = new Set((data.checks || []).filter((c) => c.guess).map((c) => c.check_id));
  const key = window.ZeltoApp.countedKey(data);
  return ((App.findingsByUrl || {})[url] || [])
      .map((f) => Object.assign({guess: guessed.has(f.check_id)}, f, {check_id: key(f.check_id)}));
}

function tabCount(key, sel) {
  const row = rowOf(sel.key);
  if (key === 'findings') return pageFindings(sel.key).length;
  if (key === 'inlinks' && row && row.inlinks !== undefined) return Number(row.inlinks) || 0;
  if (key === 'outlinks' && row && row.outlinks !== undefined) return Number(row.outlinks) || 0;
  return null;
}

// ---- The inspector's table -----------------------------------------------------------

// spec {kind, rows, cols, unit: [one, many], note, none, presets: [[key, label, test]], open}
function dtable(element, spec) {
  const g = App.dgrid;
  const presets = spec.presets || [];
  const test = (presets.find((p) => p[0] === g.preset) || [null, null, () => true])[2];
  const q = String(g.q || '').toLowerCase();
  const keys = (spec.csvCols || spec.cols).map((c) => c.k);
  const rows = spec.rows.filter(
      (r) => test(r) &&
          (!q ||
           keys.some(
               (k) => String(r[k] === null || r[k] === undefined ? '' : r[k])
                          .toLowerCase()
                          .includes(q))));
  const [one, many] = spec.unit;
  if (!spec.rows.length) {
    K.fill(element, K.el('p', {class: 'knone dnone'}, spec.none));
    return;
  }
  const note = rows.length === spec.rows.length ?
      (spec.note || K.count(rows.length, one, many)) :
      `${K.n(rows.length)} / ${K.count(spec.rows.length, one, many)}`;
  const bar = K.el('div', {class: 'dbar'});
  if (presets.length) {
    const select = K.el(
        'select', {
          'aria-label': 'Show',
          on: {
            change: () => {
              g.preset = select.value;
              dtable(element, spec);
            }
          }
        },
        presets.map(
            ([key, label]) => K.el('option', {value: key, selected: key === g.preset}, label)));
    K.append(bar, select);
  }
  const search = K.el('input', {
    type: 'search',
    id: `dq-${spec.kind}`,
    placeholder: 'Search',
    'aria-label': `Search the ${many}`,
    value: g.q
  });
  search.addEventListener('input', () => {
    g.q = search.value;
    dtable(element, spec);
    const again = element.querySelector('input[type="search"]');
    if (again) {
      again.focus();
      again.setSelectionRange(again.value.length, again.value.length);
    }
  });
  K.append(bar, [search, K.el('span', {class: 'dnote'}, note)]);
  const id = `insp:${spec.kind}`;
  const table = K.table({
    id,
    cols: spec.cols,
    csvCols: spec.csvCols,
    rows,
    file: `${many.replace(/\s+/g, '-')}-${pageSlug(K.short(App.sel.key))}`,
    bar: ' ',
    attrs: (r) => ({'data-i': r.i, tabindex: spec.open ? 0 : undefined}),
  });
  K.fill(element, bar, K.el('div', {class: `dkind-${spec.kind}`}, table));
  K.wireTable(element, () => dtable(element, spec));
  if (!spec.open) return;
  element.querySelector('tbody').addEventListener('click', (ev) => {
    const tr = ev.target.closest('tr[data-i]');
    if (!tr || ev.target.closest('a,button')) return;
    const row = spec.rows.find((r) => String(r.i) === tr.getAttribute('data-i'));
    if (row) spec.open(row);
  });
}

// ---- Other selections ---------------------------------------------------------------------

function checkRows(c) {
  const judged = Number(c.judged !== undefined ? c.judged : c.pages_judged) || 0;
  const count = Number(c.count !== undefined ? c.count : c.findings) || 0;
  const urls = c.state === 'not_run' ? 'Not Run' :
      c.state === 'not_applicable' || c.state === 'na' ?
                                       'Not Applicable' :
                                       `${K.n(count)} / ${K.count(judged, 'URL')} flagged`;
  const lib = K.checkUrl(c.check_id);
  return twoColumns([
    ['ID', c.check_id],
    ['Check', [c.title || c.check_id, ' ', K.checkLink(c.check_id, {inline: true})]],
    ['Flagged When', c.acceptance],
    ['What This Usually Means', c.means || null],
    [
      'What You Could Do',
      [c.fix ? K.el('p', {}, c.fix) : null, K.el('p', {class: 'knone'}, K.REVIEW || '')]
    ],
    [
      'Source',
      c.source ?
          (/^https?:\/\//i.test(c.source) ? K.el('a', {href: c.source}, c.source) : c.source) :
          'None Recorded'
    ],
    ['Check Library', lib ? K.el('a', {href: lib}, lib) : 'No Page in the Library'],
    ['URLs', urls],
    ['Read From', c.why || c.needs],
  ]);
}

// The URLs a check flags, each once with its first finding's evidence; a
// row opens the URL, and Back returns to the check.
function flaggedTable(element, c) {
  const byUrl = new Map();
  for (const f of (App.byCheck || {})[c.check_id] || []) {
    if (!byUrl.has(f.url))
      byUrl.set(f.url, {url: f.url, evidence: f.evidence || '', more: 0});
    else
      byUrl.get(f.url).more++;
  }
  const rows = [...byUrl.values()].map((r, i) => Object.assign(r, {
    i,
    evidence: r.more ? `${r.evidence} (+${K.n(r.more)} more)` : r.evidence,
  }));
  dtable(element, {
    kind: 'check-urls',
    rows,
    cols: [
      {k: 'url', l: 'URL', h: (r) => K.short(r.url)},
      {
        k: 'evidence',
        l: 'Evidence',
        h: (r) => (window.ZeltoEvidence ? window.ZeltoEvidence.link(r.evidence, r.url) : r.evidence)
      },
    ],
    unit: ['flagged URL', 'flagged URLs'],
    none: 'No URLs flagged by this check',
    open: (r) => inspectUrl(r.url, true),
  });
}

// ---- Drawing
// -------------------------------------------------------------------------------------

function busy(text) { return K.busy(text); }

function busyText(key, sel) {
  if (BUSY_TEXTS[key]) return BUSY_TEXTS[key];
  const row = rowOf(sel.key);
  const n = row && row[key] !== undefined ? Number(row[key]) : null;
  const unit = key === 'inlinks' ? 'inlink' : 'outlink';
  if (n !== null) return `Reading ${K.count(n, unit)} stored for this URL…`;
  return key === 'inlinks' ? 'Reading the inlinks stored for this URL…' :
                             'Reading the outlinks stored for this URL…';
}

const STORED = {
  inlinks: (s, p, e) => linksTab(s, p, e, true),
  outlinks: (s, p, e) => linksTab(s, p, e, false),
  headers: headersTab,
  source: sourceTab,
  images: imagesTab,
  schema: schemaTab
};
const PLAIN = {
  details: detailsTab,
  search: searchTab,
  serp: serpTab
};

// A tab drawn again (the window redrawn while it shows) keeps what it shows
// until the page is read, then the field typed in keeps the focus and text.
async function drawStored(sel, key, view, again) {
  if (!again) K.fill(view, busy(busyText(key, sel)));
  const page = await pageAnswer(App.run, sel.key);
  if (App.sel !== sel || App.dtab !== key) return;
  if (page.notYet) {
    K.fill(view, K.notYetState(page.notYet));
    return;
  }
  if (page.error) {
    K.fill(
        view,
        K.el(
            'div', {class: 'kstate kerr', role: 'alert'}, K.el('h3', {}, 'Reading This URL Failed'),
            K.el('p', {}, page.error)));
    return;
  }
  K.keepFocus(view, () => STORED[key](sel, page, view), true);
  view.dataset.drawn = storedMark(sel, key);
}

function storedMark(sel, key) { return `${App.run}\n${sel.key}\n${key}`; }

function drawUrl(sel, tabsEl, view, drawn) {
  const tabs = tabsFor(rowOf(sel.key), App.data);
  if (!tabs.includes(App.dtab)) App.dtab = 'details';
  K.fill(tabsEl, drawHeader(sel, tabs));
  if (App.dtab === 'findings')
    findingsTab(sel, view);
  else if (PLAIN[App.dtab])
    K.fill(view, PLAIN[App.dtab](sel));
  else
    drawStored(sel, App.dtab, view, drawn === storedMark(sel, App.dtab));
}

function drawDetail() {
  const detail = byId('detail');
  if (!detail) return;
  const tabsEl = byId('dtabs');
  const view = byId('dview');
  const sel = App.sel;
  const drawn = view ? view.dataset.drawn : '';
  if (view) delete view.dataset.drawn;
  const work = detail.closest('.work');
  if (work) work.classList.toggle('nosel', !sel);
  detail.hidden = !sel;
  if (!sel) {
    K.fill(tabsEl);
    K.fill(view);
    return;
  }
  if (sel.kind === 'url') {
    drawUrl(sel, tabsEl, view, drawn);
  } else if (sel.kind === 'check') {
    K.fill(tabsEl, drawHeader(sel, []));
    const switches = window.ZeltoSwitches;
    const sw = switches && !sel.row.guess ? switches.button(sel.row) : null;
    const verify = window.ZeltoVerify && !sel.row.guess ? window.ZeltoVerify.button(sel.row) : null;
    const flagged = K.el('div', {class: 'dflagged'});
    K.fill(
        view, sw || verify ? K.el('div', {class: 'dbar'}, verify, ' ', sw) : '', checkRows(sel.row),
        flagged);
    flaggedTable(flagged, sel.row);
    if (sw) switches.wire(sel.row);
  } else if (KINDS[sel.kind]) {
    K.fill(tabsEl, drawHeader(sel, []));
    K.fill(view, KINDS[sel.kind].draw(sel.row, {twoColumns}));
  } else {
    K.fill(tabsEl, drawHeader(sel, []));
    K.fill(view, K.notYetState({what: 'This row', capability: 'a later version of Zelto'}));
  }
}

// ---- Wiring
// ------------------------------------------------------------------------------------------

function onGridClick(ev) {
  if (ev.target.closest('a,button,input,select,.kgrip')) return;
  const tr = ev.target.closest('tr[data-url],tr[data-check],li[data-check]');
  if (!tr) return;
  // A row of All Flags' table opens its check's page there.
  const flags = window.ZeltoFlagTable;
  if (tr.dataset.check && flags && tr.closest(`[data-ktable="${flags.ID}"]`)) {
    flags.openCheck(tr);
    return;
  }
  App.dstack = [];
  if (tr.dataset.url)
    inspectUrl(tr.dataset.url, false);
  else
    inspectCheck(tr.dataset.check, false);
}

// Links to web addresses inside the pane open with the system.
function onDetailClick(ev) {
  const a = ev.target.closest('a[href]');
  if (!a || ev.defaultPrevented) return;
  const href = a.getAttribute('href');
  if (!/^https?:\/\//i.test(href)) return;
  ev.preventDefault();
  engine().openUrl(href);
}

function wire() {
  applyDock();
  const grid = byId('grid');
  if (grid) grid.addEventListener('click', onGridClick);
  const detail = byId('detail');
  if (detail) detail.addEventListener('click', onDetailClick);
  doc().addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && App.sel && !doc().querySelector('dialog[open],.kdlg')) closeDetail();
  });
}

// Other selections' drawers by kind ({name, draw(row, helpers)}), added by
// the scripts whose tables hold those rows.
const KINDS = {};

App.dstack = App.dstack || [];
App.dgrid = App.dgrid || {preset: 'all', q: '', src: 'raw', find: ''};

Object.assign(window, {inspectUrl, drawDetail, closeDetail, drawHeader, dtable});
window.ZeltoInspector = {
  KINDS,
  pageAnswer,
  clearPages,
  cachedPages,
  tabsFor,
  headerUrl,
  serpTag,
  linkRows,
  linkNote,
  findMarks,
  findCounter,
  pageSlug,
  fetchTime,
  jsonLdBlock,
  structuredData,
  assignFlags,
  imageRows,
  parseHtml,
  inspectCheck,
  rowOf,
  isHtmlRow,
  setTab,
  button,
  pageFindings,
  CACHE_LIMIT,
  MARK_CAP,
  WHOLE_PAGE,
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
