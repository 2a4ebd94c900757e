// search.js: Custom Search & Extraction (section "search"): the raw HTML a
// crawl stored searched for a text or a regular expression (Contains, Does
// Not Contain), or values extracted from it by XPath, CSS selector or
// regular expression (`source_search`); an extraction saved as a column of
// All URLs (`extract get|put`), which runs again after every crawl of the
// property. Nothing is sent to the site. Publishes `ZeltoSearch`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The engine's own not-yet line, its subject starting the sentence.
function notYetBox(ny) {
  const what = String(ny.what || '');
  return K.notYetState(Object.assign({}, ny, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
}

function goTo(...args) {
  if (window.ZeltoShell) window.ZeltoShell.go(...args);
}

const LAST_KEY = 'zelto-search-last:';
const LAST_MAX = 2000000;
const SHOWN_VALUES = 5;
const MODES = [['contains', 'Contains'], ['absent', 'Does Not Contain'], ['extract', 'Extract']];
const FIVE = [
  ['text', 'Text'], ['inner', 'Inner HTML'], ['html', 'HTML element'], ['attr', 'Attribute'],
  ['count', 'Count']
];
const KINDS = {
  xpath: ['XPath', FIVE],
  css: ['CSS selector', FIVE],
  regex: ['Regex', [['text', 'Match (or its first group)'], ['count', 'Count']]],
};
const EXAMPLES = {
  contains: ['gtag(', 'noindex', 'lorem ipsum'],
  absent: ['application/ld+json', 'rel="canonical"', 'og:image'],
  xpath: ['//h2', "//meta[@name='author']/@content", "//script[@type='application/ld+json']"],
  css: ['h2', '.price', 'meta[property="og:image"]'],
  regex: ['"@type"\\s*:\\s*"([^"]+)"', 'UA-\\d+-\\d+|G-[A-Z0-9]{6,}', '"sku"\\s*:\\s*"([^"]+)"'],
};

const st = {
  mode: 'contains',
  q: '',
  regex: false,
  match: false,
  rq: '',
  result: null,
  busy: false,
  error: '',
  run: null,
  kind: 'xpath',
  out: 'text',
  attr: '',
  col: '',
  saved: null,
  savedRun: null,
  savedBusy: false,
  savedError: '',
  restored: null,
};

function redraw() { K.callGlobal('drawAll'); }
function html200() {
  return ((App.data && App.data.pages) || [])
      .filter((p) => Number(p.status) === 200 && /^text\/html/i.test(String(p.content_type || '')));
}
function kindLabel(k) { return (KINDS[k] || KINDS.xpath)[0]; }
function outsOf(k) { return (KINDS[k] || KINDS.xpath)[1]; }
function label(list, key) { return (list.find(([k]) => k === key) || [key, key])[1]; }
function extracting() { return st.mode === 'extract'; }
function sameAsShown() {
  const r = st.result;
  return !!r && r.mode === st.mode && r.text === st.q;
}

function specOf() {
  const spec = {mode: st.mode, q: st.q, regex: st.regex, case: st.match};
  if (extracting()) Object.assign(spec, {kind: st.kind, expr: st.q, out: st.out, attr: st.attr});
  return spec;
}

// ---- Running ------------------------------------------------------------------------------

async function runSearch() {
  const field = document.getElementById('ss-q');
  if (!st.q.trim()) {
    if (field) field.focus();
    return;
  }
  if (st.busy) return;
  const run = App.run;
  const spec = specOf();
  Object.assign(st, {busy: true, error: '', notYet: null});
  redraw();
  try {
    const answer = await window.engine.sourceSearch(run, spec);
    const result = Object.assign({}, answer, {mode: spec.mode, text: spec.q, spec});
    if (App.run === run) Object.assign(st, {result, run, rq: ''});
    try {
      const text = JSON.stringify(result);
      K.set(LAST_KEY + run, text.length > LAST_MAX ? text.slice(0, LAST_MAX) : text);
    } catch (e) {
      // Keeping the result is a convenience; the screen shows it anyway.
    }
  } catch (e) {
    if (App.run === run)
      Object.assign(st, {error: K.lastLine(e), notYet: window.engine.notYet(e), result: null});
  }
  st.busy = false;
  redraw();
}

function restore() {
  if (st.run === App.run) return;
  Object.assign(
      st, {run: App.run, result: null, error: '', saved: null, savedRun: null, savedError: ''});
  let kept = null;
  try {
    kept = JSON.parse(K.get(LAST_KEY + App.run, '') || 'null');
  } catch (e) {
    kept = null;
  }
  if (kept && Array.isArray(kept.hits) && kept.hits.length) {
    st.result = kept;
    st.mode = kept.mode;
    st.q = kept.text || '';
    if (kept.spec && kept.mode === 'extract') {
      st.kind = kept.spec.kind || 'xpath';
      st.out = kept.spec.out || 'text';
      st.attr = kept.spec.attr || '';
    }
  }
}

// The saved extractions of the crawl, read once per crawl.
async function readSaved() {
  if (st.savedRun === App.run) return;
  const run = App.run;
  st.savedRun = run;
  try {
    const answer = await window.engine.store('extract', 'get', run);
    if (App.run === run) st.saved = (answer && answer.extractors) || [];
  } catch (e) {
    if (App.run === run) Object.assign(st, {saved: [], savedError: K.lastLine(e)});
  }
  if (App.section === 'search') redraw();
}

async function putSaved(list, said) {
  if (st.savedBusy) return;
  const run = App.run;
  Object.assign(st, {savedBusy: true, savedError: ''});
  redraw();
  try {
    const answer = await window.engine.store('extract', 'put', run, list);
    if (App.run === run) {
      st.saved = (answer && answer.extractors) || list;
      if (window.ZeltoExtract) window.ZeltoExtract.set(answer && answer.extractions);
      K.toast(said, 3600);
    }
  } catch (e) {
    st.savedError = K.lastLine(e);
  }
  st.savedBusy = false;
  redraw();
}

// A saved column leaves All URLs once asked, the question opening on Cancel.
async function removeColumn(name) {
  if (!(await window.engine.confirmDestructive(
          `Remove the saved column ${name}? It leaves All URLs and the crawls to come.`, 'Remove')))
    return null;
  return putSaved((st.saved || []).filter((e) => e.name !== name), `Column removed: ${name}`);
}

function saveColumn() {
  const name = st.col.trim();
  if (!name) {
    const f = document.getElementById('ss-col');
    if (f) f.focus();
    return;
  }
  const spec = st.result.spec;
  const list = (st.saved || []).filter((e) => String(e.name).toLowerCase() !== name.toLowerCase());
  list.push({name, kind: spec.kind, expr: spec.expr, out: spec.out, attr: spec.attr || ''});
  st.col = '';
  putSaved(list, `Saved as a column: ${name}`);
}

// ---- Left pane ------------------------------------------------------------------------------

function savedPane() {
  const list = st.saved || [];
  const shown = st.result && st.result.mode === 'extract' && (st.result.hits || []).length;
  const help = list.length ?
      'Saved extractions run again at the end of every crawl of this property.' :
      shown ?
      'Name the column and save it. It runs again at the end of every crawl of this property.' :
      'Run an extraction, then save it as a column of All URLs.';
  return K.el(
      'div', {class: 'kf'}, K.el('label', {}, 'Saved as Columns'),
      shown ?
          K.el(
              'div', {class: 'ssrow'}, K.el('input', {
                type: 'text',
                id: 'ss-col',
                value: st.col,
                placeholder: 'Column name',
                'aria-label': 'Column name'
              }),
              K.el(
                  'button', {type: 'button', class: 'btn', id: 'ss-save', disabled: st.savedBusy},
                  'Save as Column')) :
          null,
      list.length ? K.el(
                        'ul', {class: 'sslist'},
                        list.map(
                            (e) => K.el(
                                'li', {}, K.el('b', {}, e.name), ' ',
                                K.el(
                                    'code', {class: 'kmono'},
                                    `${kindLabel(e.kind)} · ${e.expr}${
                                        e.out === 'attr' ? ` @${e.attr}` :
                                            e.out && e.out !== 'text' ?
                                                           ` · ${label(outsOf(e.kind), e.out)}` :
                                                           ''}`),
                                ' ',
                                K.el(
                                    'button', {
                                      type: 'button',
                                      class: 'klink',
                                      'data-ss-remove': e.name,
                                      'aria-label': `Remove ${e.name}`,
                                      disabled: st.savedBusy
                                    },
                                    'Remove')))) :
                    null,
      list.length ?
          K.el(
              'div', {class: 'kbtns'},
              K.el('button', {type: 'button', class: 'btn', id: 'ss-show'}, 'Show in All URLs'),
              K.el(
                  'button', {type: 'button', class: 'btn', id: 'ss-rerun', disabled: st.savedBusy},
                  st.savedBusy ? 'Running…' : 'Run on This Crawl')) :
          null,
      st.savedError ? K.el('p', {class: 'kbad', role: 'alert'}, st.savedError) : null,
      K.el('p', {class: 'khelp'}, help));
}

function runButton(id) {
  const why = st.q.trim() ? '' :
      extracting()        ? 'Type the expression to extract first' :
                            'Type the text to find first';
  const b = K.run(
      extracting() ? 'Run Extraction' : 'Run Search', st.busy, !st.q.trim(), why, sameAsShown());
  if (id) b.id = id;
  return b;
}

function pane() {
  const fieldLabel = extracting() ? kindLabel(st.kind) : st.regex ? 'Regex' : 'Text';
  const outs = outsOf(st.kind);
  if (!outs.some(([k]) => k === st.out)) st.out = 'text';
  const examples = EXAMPLES[extracting() ? st.kind : st.mode];
  return [
    K.field('Search Type', K.seg(MODES, st.mode, 'data-ss-mode')),
    extracting() ?
        K.field(
            'Extract with',
            K.seg(Object.entries(KINDS).map(([k, [l]]) => [k, l]), st.kind, 'data-ss-kind')) :
        null,
    K.field(
        fieldLabel,
        K.el(
            'textarea', {
              id: 'ss-q',
              rows: 3,
              spellcheck: 'false',
              placeholder: extracting() ? 'Expression to extract' : 'Text to find'
            },
            st.q),
        null, 'ss-q'),
    extracting() ?
        null :
        K.el(
            'div', {class: 'ssrow'},
            K.el(
                'label', {}, K.el('input', {type: 'checkbox', id: 'ss-rx', checked: st.regex}),
                ' Regular Expression'),
            K.el(
                'label', {}, K.el('input', {type: 'checkbox', id: 'ss-case', checked: st.match}),
                ' Match Case')),
    extracting() ?
        K.field(
            'Value to keep',
            K.el(
                'select', {id: 'ss-out'},
                outs.map(([k, l]) => K.el('option', {value: k, selected: k === st.out}, l))),
            null, 'ss-out') :
        null,
    extracting() && st.out === 'attr' ? K.el('input', {
      type: 'text',
      id: 'ss-attr',
      value: st.attr,
      placeholder: 'href',
      'aria-label': 'Attribute'
    }) :
                                        null,
    K.el(
        'div', {class: 'kf'}, K.el('label', {}, 'Examples'),
        K.el('p', {class: 'khelp'}, 'Select one to try it.'),
        K.el(
            'div', {class: 'ssex'},
            examples.map(
                (x) => K.el(
                    'button', {type: 'button', class: 'btn small', 'data-ss-ex': x},
                    K.el('code', {}, x))))),
    extracting() ? savedPane() : null,
    runButton('ss-run'),
  ];
}

// ---- Result ---------------------------------------------------------------------------------

function evidence(r, mode) {
  if (mode === 'absent') return 'Not Found';
  if (mode !== 'extract') return K.n(r.count);
  const values = (r.values || []).slice(0, SHOWN_VALUES);
  const more = Number(r.count) - values.length;
  return values.join(' · ') + (more > 0 ? ` (+${more})` : '');
}

function resultArea() {
  if (st.notYet) return notYetBox(st.notYet);
  if (st.error) {
    return K.error(
        extracting() ? 'Extraction Failed' : 'Search Failed',
        `${K.clause(st.error)}. Check the expression, then run it again.`, runButton());
  }
  if (st.busy) {
    return K.busy(`Reading ${
        K.n(html200().length)} HTML pages stored in this crawl. No request is sent to the site.`);
  }
  const r = st.result;
  if (!r || r.mode !== st.mode) {
    const text = st.mode === 'contains' ?
        'Type the text or regex at the left. Results list each HTML page that contains it.' :
        st.mode === 'absent' ?
        'Type the text or regex at the left. Results list each HTML page that does not contain it.' :
        `Type the ${
            kindLabel(st.kind)} at the left. Results list the values found on each HTML page.`;
    return K.empty(extracting() ? 'No Extraction Yet' : 'No Search Yet', text, runButton());
  }
  const hits = r.hits || [];
  if (!hits.length) {
    return r.mode === 'absent' ?
        K.empty(
            'Every HTML Page Contains This',
            `All ${K.n(r.scanned)} HTML pages with status code 200 in this crawl contain it.`) :
        K.empty('No Matches', 'No HTML page with status code 200 in this crawl matches.');
  }
  const byUrl = App.byUrl || {};
  let rows = hits.map(
      (h) => Object.assign(
          {}, byUrl[h.url] || {url: h.url}, {url: h.url, hits: h.count, ev: evidence(h, r.mode)}));
  const q = st.rq.trim().toLowerCase();
  if (q) rows = rows.filter((x) => `${x.url} ${x.title || ''} ${x.ev}`.toLowerCase().includes(q));
  const cols = [
    {k: 'url', l: 'URL', w: 240, h: (x) => K.urlCell(x.url)},
    {k: 'status', l: 'Status Code', n: true, h: (x) => K.code(x.status)},
    {k: 'title', l: 'Title', w: 280, cls: 'wrap'},
  ];
  if (r.mode === 'extract')
    cols.push({k: 'ev', l: 'Extracted Values', info: 'ssValues', w: 320, cls: 'wrap'});
  if (r.mode === 'contains') cols.push({k: 'hits', l: 'Occurrences', n: true, info: 'ssHits'});
  return K.table({
    id: 'ss-res',
    cols,
    rows,
    file: r.mode === 'extract' ? 'custom-extraction' : 'custom-search',
    sort: {k: 'url', dir: 1},
    bar: [
      K.el('span', {class: 'ktcount'}, `${K.n(r.found)} / ${K.n(r.scanned)} HTML pages`),
      K.el('span', {class: 'knone'}, ` ${label(MODES, r.mode)} · ${r.seconds} s`), K.grow(),
      K.filter('ss-rq', st.rq, 'Filter results')
    ],
    attrs: (x) => ({'data-url': x.url, class: App.sel && App.sel.key === x.url ? 'sel' : null}),
  });
}

// ---- Wiring ---------------------------------------------------------------------------------

function wire(view) {
  view.addEventListener('click', (ev) => {
    const t = ev.target;
    const mode = t.closest('[data-ss-mode]');
    if (mode) {
      st.mode = mode.getAttribute('data-ss-mode');
      return redraw();
    }
    const kind = t.closest('[data-ss-kind]');
    if (kind) {
      st.kind = kind.getAttribute('data-ss-kind');
      return redraw();
    }
    const ex = t.closest('[data-ss-ex]');
    if (ex) {
      st.q = ex.getAttribute('data-ss-ex');
      return redraw();
    }
    if (t.closest('#ss-run, [data-krun]')) return runSearch();
    if (t.closest('#ss-save')) return saveColumn();
    const rm = t.closest('[data-ss-remove]');
    if (rm) return removeColumn(rm.getAttribute('data-ss-remove'));
    if (t.closest('#ss-rerun'))
      return putSaved(st.saved || [], 'Extractions run again on this crawl');
    if (t.closest('#ss-show')) {
      K.set('zelto-urlset', 'extract');
      App.tab = 'extract';
      return goTo('urls', {urlset: 'extract'});
    }
    const row = t.closest('tr[data-url]');
    if (row && !t.closest('a, button, input')) K.callGlobal('inspectUrl', row.dataset.url, false);
  });
  const q = view.querySelector('#ss-q');
  if (q) {
    q.addEventListener('input', () => {
      st.q = q.value;
      const b = view.querySelector('#ss-run');
      if (b) {
        b.disabled = st.busy || !st.q.trim();
        b.title = st.q.trim() ? '' :
            extracting()      ? 'Type the expression to extract first' :
                                'Type the text to find first';
      }
    });
    q.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' && (ev.metaKey || ev.ctrlKey)) {
        ev.preventDefault();
        runSearch();
      }
    });
  }
  const on = (id, fn) => {
    const el = view.querySelector(id);
    if (el)
      el.addEventListener(
          el.type === 'checkbox' || el.tagName === 'SELECT' ? 'change' : 'input', fn);
  };
  on('#ss-rx', (ev) => {
    st.regex = ev.target.checked;
    redraw();
  });
  on('#ss-case', (ev) => {
    st.match = ev.target.checked;
  });
  on('#ss-out', (ev) => {
    st.out = ev.target.value;
    redraw();
  });
  on('#ss-attr', (ev) => {
    st.attr = ev.target.value;
  });
  on('#ss-col', (ev) => {
    st.col = ev.target.value;
  });
  K.wireFilter('ss-rq', (v) => {
    st.rq = v;
  }, redraw);
}

function draw(studio) {
  restore();
  if (extracting()) readSaved();
  const res = resultArea();
  const head = st.result && !st.error && st.result.mode === st.mode ? runButton() : null;
  const view = K.tool(
      'Custom Search & Extraction',
      'Search or extract from the raw HTML stored in this crawl. No request is sent to the site.',
      'wpane', pane(), res, null, head);
  // An answer that lands while a field is typed in (the saved extractions)
  // draws the pane again: the field keeps its focus, text and caret.
  K.keepFocus(studio, () => {
    K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'search'}, view));
    K.wireTable(studio, redraw);
    wire(view);
  }, true);
}

window.ZeltoSearch = {
  draw,
  state: () => st,
  evidence
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('search', draw);
})();
