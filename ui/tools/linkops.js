// linkops.js: Link Opportunities (section "linkops"): internal links worth
// adding, found by the engine (`linkops get`) in the HTML the crawl stored:
// places in a page's main text that mention another page's topic without
// linking to it. The last answer is kept per crawl; chosen rows go to the
// site's Action Plan. Publishes `ZeltoLinkOps`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const LAST_KEY = 'zelto-linkops-last:';
const LAST_MAX_CHARS = 2000000;
const ADDED_TOAST_MS = 8000;
const FAILED_TOAST_MS = 6000;
const FROM_GSC = /search console|gsc|google/i;
const FIND = 'Find Link Opportunities';

const st = {
  run: null,
  answer: null,
  busy: false,
  error: '',
  q: '',
  sel: new Set()
};

function redraw() {
  if (App.section === 'linkops') K.callGlobal('drawAll');
}
function keyOf(r) { return `${r.source}|${r.target}|${r.phrase}`; }
function fromGsc(answer) { return FROM_GSC.test(String((answer && answer.by) || '')); }
function html200() {
  const pages = (App.data && App.data.pages) || [];
  return pages
      .filter((p) => Number(p.status) === 200 && /^text\/html/i.test(String(p.content_type || '')))
      .length;
}
function pagesPhrase() { return K.count(html200(), 'HTML page'); }

// The stored answer of a run, when it parses and has rows.
function restore(run) {
  const text = K.get(LAST_KEY + run, '');
  if (!text) return null;
  try {
    const answer = JSON.parse(text);
    return answer && Array.isArray(answer.rows) ? answer : null;
  } catch (e) {
    return null;
  }
}

function keep(run, answer) {
  try {
    K.set(LAST_KEY + run, JSON.stringify(answer).slice(0, LAST_MAX_CHARS));
  } catch (e) {
    // A full storage keeps the answer on screen only.
  }
}

async function find() {
  if (st.busy || !App.run) return;
  const run = App.run;
  Object.assign(st, {busy: true, error: '', sel: new Set()});
  redraw();
  try {
    const answer = await window.engine.store('linkops', 'get', run, {});
    keep(run, answer);
    if (App.run === run) {
      st.answer = answer;
      st.q = '';
    }
  } catch (e) {
    if (App.run === run) st.error = K.lastLine(e);
  }
  if (App.run === run) st.busy = false;
  redraw();
}

// The Action Plan's to-do items of the chosen rows, one a row.
function planItems(rows) {
  return rows.map((r) => ({
                    title: `Add internal link to ${K.short(r.target)}`,
                    why: `From ${K.short(r.source)}, anchor text "${r.phrase}"`
                  }));
}

// The items go to the Action Plan of the open crawl's host, the key the
// Action Plan itself reads its plan by.
function addToPlan(rows) {
  const Q = window.ZeltoQuoril;
  const items = planItems(rows);
  const failed = (e) =>
      K.toast(`Adding to the Action Plan failed: ${K.lastLine(e)}`, FAILED_TOAST_MS);
  Promise.resolve()
      .then(() => {
        const host = Q.hostNow();
        if (!host) throw new Error('No crawl is open, so there is no site to add the items to.');
        return Q.addItems(host, items);
      })
      .then(() => {
        st.sel = new Set();
        K.toast(`${K.count(items.length, 'item')} added to the Action Plan`, ADDED_TOAST_MS, {
          label: 'Open Action Plan',
          fn: () => window.ZeltoShell && window.ZeltoShell.go('plan')
        });
        redraw();
      })
      .catch(failed);
}

function connectGsc() {
  const C = window.ZeltoConnections;
  if (C && typeof C.open === 'function') {
    C.open({
      label: 'Link Opportunities',
      focus: 'google',
      back: {label: 'Link Opportunities', go: () => window.ZeltoShell.go('linkops')}
    });
    return;
  }
  const S = window.ZeltoSettings;
  if (S && typeof S.open === 'function') S.open({section: 'Connections', focus: 'google'});
}

// ---- Drawing ----------------------------------------------------------------------------

function pane() {
  const a = st.answer;
  const topics = a ?
      [K.el(
          'dl', {class: 'kdl'}, K.el('dt', {}, 'Source'),
          K.el('dd', {}, fromGsc(a) ? 'Google Search Console queries' : 'H1 of each HTML page'),
          K.el('dt', {}, 'Topics', K.info('tlTopics')), K.el('dd', {}, K.n(a.phrases || 0)),
          K.el('dt', {}, 'Target URLs', K.info('tlTargets')),
          K.el('dd', {}, K.n(a.targets || 0)))] :
      [
        K.el(
            'p', {class: 'khelp'},
            'From the queries each URL gets clicks for in Google Search Console, or its H1 when Google Search Console is not connected.')
      ];
  return [
    K.el('h3', {}, 'How It Works'),
    K.el(
        'p', {class: 'khelp'},
        'HTML pages whose main text mentions another HTML page\'s topic without linking to it. Navigation, header, footer and existing links are left out.'),
    K.el('h3', {}, 'Topics', K.info('tlTopics')),
    ...topics,
    K.el('h3', {}, 'Order'),
    K.el(
        'p', {class: 'khelp'},
        'Target URLs by Google Search Console clicks, then fewest internal inlinks; under each, source URLs by Link Score',
        K.info('linkscore')),
  ];
}

function findButton(primary) {
  const again = !!st.answer && !st.busy && !st.error;
  const b = K.run(FIND, st.busy, false, null, again);
  b.setAttribute('data-lo-find', '1');
  if (!primary) b.className = 'btn';
  return b;
}

function distinct(rows, key) { return new Set(rows.map((r) => r[key])).size; }

function resultTable(a) {
  const rows = a.rows.filter((r) => {
    if (!st.q) return true;
    const q = st.q.toLowerCase();
    return [r.target, r.source, r.phrase].some((v) => String(v || '').toLowerCase().includes(q));
  });
  const chosen = st.sel.size;
  const bar = [
    K.el('input', {
      id: 'lo-q',
      type: 'search',
      class: 'kin',
      placeholder: 'Filter by URL or anchor text',
      'aria-label': 'Filter by target, source or anchor text',
      value: st.q
    }),
    chosen ? K.btn(`Add ${K.n(chosen)} to Action Plan`, {id: 'lo-plan'}, true) :
             K.el('span', {class: 'knone'}, 'Select rows to add them to the Action Plan'),
  ];
  const order = new Map(a.rows.map((r, i) => [keyOf(r), i]));
  return [
    (window.ZeltoExtras && window.ZeltoExtras.tiles ? window.ZeltoExtras.tiles : K.strip)([
      {v: a.rows.length, l: 'Links to Add', info: 'tlLinks'},
      {v: distinct(a.rows, 'target'), l: 'Target URLs', info: 'tlTargets'},
      {v: distinct(a.rows, 'source'), l: 'Source URLs', info: 'tlSource'},
      {v: a.phrases || 0, l: 'Topics Looked For', info: 'tlTopics'},
    ]),
    K.table({
      id: 'lo-res',
      cols: [
        {
          k: 'pick',
          l: '',
          nosort: true,
          w: 36,
          h: (r) => K.el('input', {
            type: 'checkbox',
            'data-lo-pick': keyOf(r),
            checked: st.sel.has(keyOf(r)),
            'aria-label': 'Select this link'
          }),
        },
        {k: 'target', l: 'Target URL', w: 260, info: 'tlTarget', h: (r) => K.urlCell(r.target)},
        {
          k: 'phrase',
          l: 'Anchor Text',
          w: 180,
          info: 'tlAnchor',
          h: (r) => K.el('b', {}, r.phrase)
        },
        {k: 'source', l: 'Source URL', w: 260, info: 'tlSource', h: (r) => K.urlCell(r.source)},
        {
          k: 'context',
          l: 'Context',
          w: 360,
          info: 'tlContext',
          h: (r) => K.el('div', {class: 'loctx'}, r.context)
        },
        {
          k: 'target_inlinks',
          l: 'Internal Inlinks',
          n: true,
          info: 'tlInlinks',
          h: (r) => Number(r.target_inlinks) <= 1 ?
              K.el('span', {class: 'ktag warn'}, K.n(Number(r.target_inlinks) || 0)) :
              K.n(Number(r.target_inlinks) || 0)
        },
      ],
      rows: rows.map((r) => Object.assign({order: order.get(keyOf(r))}, r)),
      count: ['link to add', 'links to add'],
      file: 'link-opportunities',
      sort: {k: 'order', dir: 1},
      bar,
      attrs: (r) => ({class: App.sel && [r.target, r.source].includes(App.sel.key) ? 'sel' : null}),
    }),
  ];
}

function result() {
  const a = st.answer;
  if (st.busy)
    return K.busy(`Reading ${pagesPhrase()} stored in this crawl. No request is sent to the site.`);
  if (st.error)
    return K.error(
        'Link Opportunities Failed',
        `${K.clause(st.error)}. Try again; if it fails again, re-crawl this property.`,
        findButton(true));
  if (!a)
    return K.empty(
        'No Link Opportunities Yet',
        'Find Link Opportunities reads the HTML stored in this crawl. No request is sent to the site.',
        findButton(true));
  if (!a.rows.length) {
    const gsc = fromGsc(a);
    return K.empty(
        'No Link Opportunities',
        `Zelto looked for ${K.count(a.phrases || 0, 'topic')} (${
            gsc ? 'Google Search Console queries' :
                  'the H1 of each HTML page'}) in the main text of ${
            pagesPhrase()}: each one is already linked where it appears, or appears on no other page. ${
            gsc ?
                'Run again after the next crawl.' :
                'Google Search Console queries give more topics than H1s: connect it, then run again.'}`,
        gsc ? null : K.btn('Connect Google Search Console…', {id: 'lo-gsc'}));
  }
  return resultTable(a);
}

function draw(into) {
  const studio = into || window.document.getElementById('studio');
  if (!studio) return;
  if (st.run !== App.run) {
    Object.assign(st, {run: App.run, answer: restore(App.run), error: '', q: '', sel: new Set()});
    st.busy = false;
  }
  const view = K.tool(
      'Link Opportunities',
      'Suggested internal links, from the text of the HTML pages in this crawl.', 'wpane', pane(),
      result(), null, st.answer ? findButton(false) : null);
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'linkops'}, view));
  wire(studio);
}

function wire(studio) {
  K.wireTable(studio, redraw);
  K.wireUrls(studio);
  K.wire(studio);
  studio.querySelectorAll('[data-lo-find]').forEach((b) => b.addEventListener('click', find));
  const gsc = studio.querySelector('#lo-gsc');
  if (gsc) gsc.addEventListener('click', connectGsc);
  studio.querySelectorAll('[data-lo-pick]').forEach((box) => {
    box.addEventListener('click', (ev) => ev.stopPropagation());
    box.addEventListener('change', () => {
      const key = box.getAttribute('data-lo-pick');
      if (box.checked)
        st.sel.add(key);
      else
        st.sel.delete(key);
      redraw();
    });
  });
  const plan = studio.querySelector('#lo-plan');
  if (plan)
    plan.addEventListener('click', () => {
      const t = K.TABLES['lo-res'];
      const rows = (t ? t.rows : []).filter((r) => st.sel.has(keyOf(r)));
      addToPlan(rows);
    });
  K.wireFilter('lo-q', (v) => (st.q = v), redraw);
}

window.ZeltoLinkOps = {
  draw,
  restore,
  keep,
  keyOf,
  planItems,
  state: () => st
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('linkops', draw);
})();
