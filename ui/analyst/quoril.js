// quoril.js: the analyst screens of the open crawl's property: Analysis
// (the reports kept for it: drafts the audit wrote, reports the user added,
// reading, editing and review), the Action Plan (its fixes, kept across
// crawls, drafted from a crawl's flags) and Competitors (the listed sites
// side by side over their stored comparable crawls, `sitescompare get`).
// Publishes `ZeltoQuoril`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const SAVE_MS = 400;
const KINDS = {
  md: 'Markdown',
  markdown: 'Markdown',
  txt: 'Text',
  pdf: 'PDF',
  docx: 'Word',
  html: 'HTML'
};
const FILE_KINDS = ['md', 'markdown', 'txt', 'pdf', 'docx', 'html'];
const cache = {
  analyses: {},
  plans: {},
  compare: {}
};
const view = {
  open: '',
  editing: false,
  filter: 'all'
};
let saveTimer = null;

function bare(host) { return String(host || '').toLowerCase().replace(/^www\./, ''); }
function hostNow() {
  const m = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return m ? bare(m.host) : '';
}
function lastLine(e) {
  const n = window.engine.notYet(e);
  return n ? n.text : K.lastLine(e);
}
function store(word, action, arg, input) {
  return window.engine.store(word, action, arg || '', input);
}
function studio() { return window.document.getElementById('studio'); }
function redraw() {
  if (['analysis', 'plan', 'competitors'].includes(App.section)) draw(App.section);
}
function isDraft(a) { return /^(Draft|Zelto, draft)/.test(String(a.by || '')); }

function forget() {
  cache.analyses = {};
  cache.plans = {};
  cache.compare = {};
}

// ---- Reading --------------------------------------------------------------------

function analysesOf(host) {
  if (!cache.analyses[host]) {
    cache.analyses[host] =
        store('analysis', 'get', host)
            .then((a) => ({list: a.analyses || []}))
            .catch((e) => ({error: lastLine(e), notYet: window.engine.notYet(e)}));
  }
  return cache.analyses[host];
}

async function planFor(host, refresh) {
  if (!cache.plans[host] || refresh) {
    cache.plans[host] = store('plan', 'get', host).then((p) => ({items: p.items || []}));
  }
  const p = await cache.plans[host];
  // A later untouched item of the same title as an earlier one goes.
  const seen = new Set();
  const items = [];
  let dropped = false;
  for (const it of p.items) {
    const t = normTitle(it.title);
    const untouched = !it.owner && !it.note && !it.done && (it.status || 'todo') === 'todo';
    if (seen.has(t) && untouched) {
      dropped = true;
      continue;
    }
    seen.add(t);
    items.push(it);
  }
  if (dropped) {
    p.items = items;
    store('plan', 'put', host, {items, cleared: !items.length}).catch(() => null);
  }
  return p;
}

function normTitle(t) {
  return String(t || '')
      .replace(/^resolve:\s*/i, '')
      .replace(/\s*\([^)]*\)\s*$/, '')
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, ' ')
      .trim();
}

function draftItems(existing, issues, max) {
  const A = window.ZeltoAudit;
  return A && A.draftItems ? A.draftItems(existing, issues, max) : [];
}

async function addItems(host, items) {
  const p = await planFor(host);
  p.items = p.items.concat(items.map(
      (it) => Object.assign({status: 'todo', done: false, owner: '', note: '', check: ''}, it)));
  await store('plan', 'put', host, {items: p.items, cleared: !p.items.length});
  return p;
}

function savePlan(host, p) {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    store('plan', 'put', host, {items: p.items, cleared: !p.items.length})
        .catch((e) => K.toast(`The Action Plan was not saved: ${lastLine(e)}`, 8000));
  }, SAVE_MS);
}

// ---- Markdown ---------------------------------------------------------------------

function inline(text) {
  const out = [];
  const re = /\*\*([^*]+)\*\*|`([^`]+)`|\[([^\]]+)\]\((https?:[^)\s]+)\)|[*_]([^*_]+)[*_]/g;
  let at = 0;
  let m;
  while ((m = re.exec(text))) {
    out.push(text.slice(at, m.index));
    if (m[1])
      out.push(K.el('strong', {}, m[1]));
    else if (m[2])
      out.push(K.el('code', {}, m[2]));
    else if (m[3])
      out.push(K.el('a', {href: m[4], 'data-ourl': m[4]}, m[3]));
    else
      out.push(K.el('em', {}, m[5]));
    at = re.lastIndex;
  }
  out.push(text.slice(at));
  return out;
}

function markdown(text, title) {
  const lines = String(text || '').split('\n');
  const blocks = [];
  let para = [];
  let list = null;
  let table = null;
  const flush = () => {
    if (para.length) blocks.push(K.el('p', {}, inline(para.join(' '))));
    para = [];
    if (list) blocks.push(list);
    list = null;
    if (table) blocks.push(K.el('table', {class: 'ktable'}, table));
    table = null;
  };
  let first = true;
  for (const raw of lines) {
    const line = raw.trimEnd();
    if (first && line.trim()) {
      first = false;
      if (/^#\s/.test(line) && line.replace(/^#\s+/, '') === title) continue;
    }
    let m;
    if (!line.trim()) {
      flush();
    } else if ((m = /^(#{1,4})\s+(.*)$/.exec(line))) {
      flush();
      const level = Math.min(6, m[1].length + 1);
      const text = m[2].replace(/\s*\((to Write|to Verify)\)$/, '');
      const tag = /\((to Write|to Verify)\)$/.exec(m[2]);
      blocks.push(K.el(
          `h${level}`, {id: `md-${blocks.length}`}, text,
          tag ? K.el('span', {class: 'ktag warn'}, tag[1].replace('to ', 'To ')) : null));
    } else if (/^(-{3,}|\*{3,})$/.test(line.trim())) {
      flush();
      blocks.push(K.el('hr'));
    } else if (/^\|.*\|$/.test(line.trim())) {
      if (/^\|[\s|:-]+\|$/.test(line.trim())) continue;
      const cells = line.trim().slice(1, -1).split('|').map((c) => c.trim());
      if (!table)
        table = [
          K.el(
              'thead', {}, K.el('tr', {}, cells.map((c) => K.el('th', {scope: 'col'}, inline(c))))),
          K.el('tbody')
        ];
      else
        table[1].appendChild(K.el('tr', {}, cells.map((c) => K.el('td', {}, inline(c)))));
    } else if (/^>\s?/.test(line)) {
      flush();
      blocks.push(K.el('blockquote', {}, inline(line.replace(/^>\s?/, ''))));
    } else if ((m = /^(?:[-*]|(\d+)[.)])\s+(.*)$/.exec(line))) {
      if (!list) {
        if (para.length) blocks.push(K.el('p', {}, inline(para.join(' '))));
        para = [];
        list = K.el(m[1] ? 'ol' : 'ul');
      }
      list.appendChild(K.el('li', {}, inline(m[2])));
    } else {
      if (list) {
        blocks.push(list);
        list = null;
      }
      para.push(line.trim());
    }
  }
  flush();
  return blocks;
}

// ---- Analysis --------------------------------------------------------------------

function titleOf(a) {
  const m = /^Draft Analysis of (.+) \((.+)\)$/.exec(String(a.title || ''));
  if (m && a.added) return `Draft Analysis of ${m[1]} (${K.day ? K.day(a.added) : m[2]})`;
  return a.title || 'Untitled';
}

function kindText(a) { return KINDS[a.kind] || (a.kind ? String(a.kind).toUpperCase() : 'FILE'); }

async function drawAnalysis(host) {
  const box = studio();
  const head = (purpose, actions) => K.head(
      'Analysis', purpose, actions, undefined, undefined, K.info ? K.info('analysis', true) : null);
  K.fill(
      box,
      K.el(
          'div', {class: 'ov', 'data-screen': 'analysis'},
          head(`Reading the reports kept for ${host} on this computer.`)));
  const got = await analysesOf(host);
  if (App.section !== 'analysis') return;
  if (got.notYet) {
    K.fill(
        box,
        K.el(
            'div', {class: 'ov', 'data-screen': 'analysis'}, head('Reports on this property.'),
            K.notYetState(got.notYet)));
    return;
  }
  if (got.error) {
    K.fill(
        box,
        K.el(
            'div', {class: 'ov', 'data-screen': 'analysis'}, head('Reports on this property.'),
            K.el(
                'div', {class: 'kstate kerr', role: 'alert'}, K.el('h3', {}, 'Analysis Failed'),
                K.el('p', {}, `${got.error}. Try again.`),
                K.btn('Run Again', {'data-qagain': true}))));
    wireAnalysis(box, host, []);
    return;
  }
  const list = got.list;
  const allDrafts = list.length && list.every(isDraft);
  const actions = [
    K.btn('Add Report…', {'data-qadd': true}),
    K.btn(
        'Write Analysis', {
          'data-qwrite': true,
          title: `On this computer: the full audit of ${
              host} writes the analysis from its latest crawl`
        },
        !list.length)
  ];
  const body = [];
  if (!list.length) {
    body.push(K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Analysis Yet'),
        K.el(
            'p', {},
            'Write it on this computer: the full audit drafts it from the latest crawl, with the numbers filled in and the assessment sections left for you. Nothing leaves this computer.'),
        K.btn('Write Analysis', {'data-qwrite': true}, true)));
  } else {
    const open = list.find((a) => a.id === view.open) || list[0];
    view.open = open.id;
    const side = K.el(
        'nav', {class: 'qside', 'aria-label': 'Reports'}, K.el('h3', {}, 'Reports'),
        list.map(
            (a) => K.el(
                'button',
                {type: 'button', class: ['qrep', a.id === open.id && 'on'], 'data-qopen': a.id},
                K.el('b', {}, titleOf(a)),
                isDraft(a) ? K.el('span', {class: 'ktag warn'}, 'Draft') : null,
                K.el('small', {}, `${K.day ? K.day(a.added) : ''} · ${kindText(a)}`))));
    const bar = K.el(
        'div', {class: 'qbar'}, K.el('h2', {}, titleOf(open)),
        K.el(
            'p', {class: 'knone'},
            [
              open.by, K.day ? K.day(open.added) : '',
              open.edited && open.edited !== open.added ? `edited ${K.day(open.edited)}` : ''
            ].filter(Boolean)
                .join(' · ')),
        isDraft(open) ? K.btn('Mark as Reviewed', {
          'data-qreviewed': open.id,
          title: 'An analyst has read this draft: it no longer reads Draft'
        }) :
                        null,
        open.text !== undefined ? K.btn('Edit', {'data-qedit': open.id}) :
                                  K.btn('Open File', {'data-qfile': open.id}),
        K.btn('Delete…', {'data-qdel': open.id}));
    let reading;
    if (view.editing && open.text !== undefined) {
      reading = K.el(
          'div', {class: 'qedit'}, K.el('label', {'for': 'q-title'}, 'Title'),
          K.el('input', {id: 'q-title', value: open.title || ''}),
          K.el('label', {'for': 'q-text'}, 'Report in Markdown'),
          K.el('textarea', {id: 'q-text', rows: '24'}, open.text),
          K.el(
              'div', {class: 'schact'}, K.btn('Cancel', {'data-qcancel': true}),
              K.btn('Save', {'data-qsave': open.id}, true)));
    } else if (open.text !== undefined) {
      reading = K.el('article', {class: 'qread'}, markdown(open.text, open.title));
    } else {
      reading = K.el(
          'div', {class: 'kstate'}, K.el('h3', {}, `${kindText(open)} File`),
          K.el('p', {}, 'This report opens in this computer\'s own viewer.'),
          K.btn('Open File', {'data-qfile': open.id}, true));
    }
    body.push(K.el('div', {class: 'qcols'}, side, K.el('section', {class: 'qmain'}, bar, reading)));
  }
  K.fill(
      box,
      K.el(
          'div', {class: 'ov', 'data-screen': 'analysis'},
          head(
              `Reports on this property.${
                  allDrafts ? ' A draft has numbers from the crawl and no analyst review.' : ''}`,
              actions),
          body));
  wireAnalysis(box, host, list);
}

function wireAnalysis(box, host, list) {
  const on = (sel, fn) => {
    for (const el of box.querySelectorAll(sel)) el.addEventListener('click', () => fn(el));
  };
  const find = (id) => list.find((a) => a.id === id);
  const again = () => {
    delete cache.analyses[host];
    redraw();
  };
  on('[data-qagain]', again);
  on('[data-qopen]', (el) => {
    view.open = el.dataset.qopen;
    view.editing = false;
    redraw();
  });
  on('[data-qwrite]', () => {
    if ((App.lives || []).length)
      return K.toast('A crawl is running: write the analysis when it ends', 6000);
    const A = window.ZeltoAudit;
    if (A) A.start(host, 'full', {});
  });
  on('[data-qadd]', async () => {
    const file = await window.engine.pickFile('Add Report', FILE_KINDS).catch(() => null);
    if (!file) return;
    try {
      await store('analysis', 'add', host, {
        file,
        title: String(file).split('/').pop().replace(/\.[^.]+$/, ''),
        run: App.run || '',
        by: ''
      });
      K.toast('Report added');
      again();
    } catch (e) {
      K.toast(`Add report failed: ${lastLine(e)}`, 6000);
    }
  });
  on('[data-qedit]', () => {
    view.editing = true;
    redraw();
  });
  on('[data-qcancel]', () => {
    view.editing = false;
    redraw();
  });
  on('[data-qsave]', async (el) => {
    try {
      await store('analysis', 'update', host, {
        id: el.dataset.qsave,
        text: box.querySelector('#q-text').value,
        title: box.querySelector('#q-title').value
      });
      view.editing = false;
      K.toast('Report saved');
      again();
    } catch (e) {
      K.toast(`Save failed: ${lastLine(e)}`, 6000);
    }
  });
  on('[data-qreviewed]', async (el) => {
    try {
      await store('analysis', 'update', host, {id: el.dataset.qreviewed, by: ''});
      K.toast('Report marked as reviewed');
      again();
    } catch (e) {
      K.toast(`Save failed: ${lastLine(e)}`, 6000);
    }
  });
  on('[data-qfile]', (el) => {
    const a = find(el.dataset.qfile);
    if (a && a.path) window.engine.openPath(a.path).catch((e) => K.toast(lastLine(e), 6000));
  });
  on('[data-qdel]', async (el) => {
    const a = find(el.dataset.qdel);
    if (!a) return;
    if (!(await window.engine.confirm(
            `Delete the report ${
                titleOf(a)}? The file is removed from Zelto; your own copy stays where it was.`,
            'Delete')))
      return;
    try {
      await store('analysis', 'delete', host, {id: a.id});
      again();
    } catch (e) {
      K.toast(lastLine(e), 6000);
    }
  });
}

// ---- Action Plan -------------------------------------------------------------------

function statusText(it) {
  return it.done ? 'Done' : it.status === 'doing' ? 'In Progress' : 'To Do';
}

async function drawPlan(host) {
  const box = studio();
  const head = (purpose, actions) => K.head(
      'Action Plan', purpose, actions, undefined, undefined,
      K.info ? K.info('actionplan', true) : null);
  K.fill(
      box,
      K.el(
          'div', {class: 'ov', 'data-screen': 'plan'},
          head(`Reading the Action Plan of ${host} kept on this computer.`)));
  let p;
  try {
    p = await planFor(host);
  } catch (e) {
    delete cache.plans[host];
    const n = window.engine.notYet(e);
    K.fill(
        box,
        K.el(
            'div', {class: 'ov', 'data-screen': 'plan'},
            head('Prioritized fixes for this property, kept across crawls.'),
            n ? K.notYetState(n) :
                K.el(
                    'div', {class: 'kstate kerr', role: 'alert'},
                    K.el('h3', {}, 'Action Plan Failed'),
                    K.el('p', {}, `${lastLine(e)}. Nothing was changed. Try again.`),
                    K.btn('Run Again', {'data-pagain': true}))));
    for (const b of box.querySelectorAll('[data-pagain]')) b.addEventListener('click', redraw);
    return;
  }
  if (App.section !== 'plan') return;
  const issues = App.issues || [];
  const candidates = draftItems(p.items, issues, 12);
  const allLeft = draftItems(p.items, issues, 100000).length;
  const notRun = K.notRun && window.crawlMeta ? K.notRun(window.crawlMeta() || {}) : '';
  const label = !p.items.length ?
      'Draft From This Crawl…' :
      !candidates.length ?
      'Add Flagged Checks' :
      allLeft > candidates.length ?
      `Add the Next ${candidates.length} of ${allLeft} Flagged Checks…` :
      `Add ${candidates.length} Flagged ${candidates.length === 1 ? 'Check' : 'Checks'}…`;
  const why = notRun ||
      (issues.some((i) => Number(i.count) > 0) ?
           'Every check with flags in this crawl is already in the plan' :
           'No check has flags in this crawl');
  const draftBtn = K.btn(
      label, {
        'data-pdraft': true,
        disabled: !candidates.length || !!notRun,
        title: !candidates.length || notRun ? why : null
      },
      !p.items.length);
  const actions = [
    draftBtn, K.btn('Add Item…', {'data-padd': true}),
    p.items.length ? K.btn('Copy as Markdown', {'data-pcopy': true}) : null
  ];
  const body = [];
  if (!p.items.length) {
    body.push(K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Items Yet'),
        K.el(
            'p', {},
            notRun ? `${notRun}. The plan drafts from a crawl whose checks ran.` :
                     'Draft the plan from this crawl, or add the first item yourself.')));
  } else {
    const must = p.items.filter((it) => /Must Fix$/.test(String(it.why || ''))).length;
    const doing = p.items.filter((it) => !it.done && it.status === 'doing').length;
    const done = p.items.filter((it) => it.done).length;
    body.push(K.strip([
      {l: 'Items', v: p.items.length},
      {l: 'Must Fix Items', v: must, tone: must ? 'bad' : null},
      {l: 'In Progress', v: doing},
      {l: 'Done', v: `${done} / ${p.items.length}`, tone: done === p.items.length ? 'ok' : null},
    ]));
    body.push(K.table({
      id: 'pl-items',
      cols: [
        {k: 'n', l: '#', n: true},
        {k: 'title', l: 'Action', h: (it) => it.title || 'Untitled'},
        {
          k: 'sev',
          l: 'Severity',
          h: (it) => /Must Fix$/.test(String(it.why || '')) ? K.tag('Must Fix', 'bad') :
              /Review$/.test(String(it.why || ''))          ? K.tag('Review', 'warn') :
                                                              'Added by Hand'
        },
        {k: 'why', l: 'Reach', h: (it) => it.why || 'No reach written'},
        {
          k: 'owner',
          l: 'Owner',
          h: (it) => K.el('input', {
            'data-powner': it.id,
            value: it.owner || '',
            'aria-label': `Owner of ${it.title || 'item'}`
          })
        },
        {
          k: 'status',
          l: 'Status',
          h: (it) => K.el(
              'select', {'data-pstatus': it.id, 'aria-label': `Status of ${it.title || 'item'}`},
              [['todo', 'To Do'], ['doing', 'In Progress'], ['done', 'Done']].map(
                  ([v, l]) => K.el(
                      'option',
                      {value: v, selected: (it.done ? 'done' : it.status || 'todo') === v}, l)))
        },
      ],
      rows: p.items.map((it, i) => Object.assign({n: i + 1}, it)),
      count: ['item', 'items'],
      sort: {k: 'n', dir: 1},
      file: `action-plan-${host}`,
    }));
  }
  K.fill(
      box,
      K.el(
          'div', {class: 'ov', 'data-screen': 'plan'},
          head('Prioritized fixes for this property, kept across crawls.', actions), body));
  if (K.wireTable) K.wireTable(box, redraw);
  wirePlan(box, host, p, candidates);
}

function wirePlan(box, host, p, candidates) {
  const on = (sel, type, fn) => {
    for (const el of box.querySelectorAll(sel)) el.addEventListener(type, () => fn(el));
  };
  const item = (id) => p.items.find((it) => it.id === id);
  on('[data-pdraft]', 'click', async () => {
    const dlg = K.dialog({
      title: !p.items.length ?
          'Draft the Action Plan?' :
          `Add ${candidates.length} Flagged ${candidates.length === 1 ? 'Check' : 'Checks'}?`,
      body: [
        K.el(
            'p', {},
            'These checks have flags in this crawl and are not in the plan yet. Each one becomes an item, in this order.'),
        K.el(
            'ol', {},
            candidates.map(
                (c) => K.el(
                    'li', {}, c.title.replace(/^Resolve: /, ''), ' ',
                    K.el('span', {class: 'knone'}, c.why))))
      ],
      actions: [
        K.btn('Cancel', {'data-kclose': true}),
        K.btn(
            candidates.length === 1 ? 'Add 1 Item' : `Add ${candidates.length} Items`,
            {id: 'p-draft-go'}, true)
      ],
    });
    dlg.el.querySelector('#p-draft-go').addEventListener('click', async () => {
      dlg.close();
      try {
        await addItems(host, candidates);
      } catch (e) {
        K.toast(`The Action Plan was not saved: ${lastLine(e)}`, 8000);
      }
      redraw();
    });
  });
  on('[data-padd]', 'click', () => {
    const dlg = K.dialog({
      title: 'Add Item',
      body: [
        K.el('label', {'for': 'p-title'}, 'Action'),
        K.el('input', {id: 'p-title', placeholder: 'What to do'}),
        K.el('label', {'for': 'p-why'}, 'Reach and Rationale'),
        K.el('textarea', {id: 'p-why', placeholder: 'Reach, rationale and dependencies'})
      ],
      actions: [K.btn('Cancel', {'data-kclose': true}), K.btn('Save', {id: 'p-save'}, true)],
    });
    dlg.el.querySelector('#p-save').addEventListener('click', async () => {
      const title = dlg.el.querySelector('#p-title').value.trim();
      if (!title) return dlg.el.querySelector('#p-title').focus();
      dlg.close();
      await addItems(host, [
        {
          id: `p${Math.random().toString(36).slice(2, 8)}`,
          title,
          why: dlg.el.querySelector('#p-why').value,
          own: true
        }
      ]).catch((e) => K.toast(`The Action Plan was not saved: ${lastLine(e)}`, 8000));
      redraw();
    });
  });
  on('[data-powner]', 'input', (el) => {
    const it = item(el.dataset.powner);
    if (it) it.owner = el.value;
    savePlan(host, p);
  });
  on('[data-pstatus]', 'change', (el) => {
    const it = item(el.dataset.pstatus);
    if (!it) return;
    it.status = el.value;
    it.done = el.value === 'done';
    savePlan(host, p);
  });
  on('[data-pcopy]', 'click', async () => {
    const lines = [`# Action Plan: ${host}`, ''];
    p.items.forEach((it, i) => {
      lines.push(`${i + 1}. ${it.done ? '[done] ' : ''}${it.title}${it.why ? `: ${it.why}` : ''}${
          it.owner ? ` (${it.owner})` : ''}`);
      if (it.note) lines.push(`   ${it.note}`);
    });
    try {
      await K.copy(`${lines.join('\n')}\n`);
      K.toast('Copied as Markdown');
    } catch (e) {
      K.toast(`Copy failed: ${lastLine(e)}`, 6000);
    }
  });
}

// ---- Competitors -----------------------------------------------------------------

// A crawl is cut short when it is a sections crawl, a stopped sample whose
// checks did not run, or any other crawl stopped or at its limit.
function cutShort(c) {
  if (!c) return false;
  if (c.kind === 'sections') return true;
  const stopped = c.state === 'stopped' || c.state === 'limit';
  if (c.kind === 'sample') return c.state === 'stopped' && !c.checks_ran;
  return stopped;
}

// A property's comparable crawl: the best ranked, then the newest.
function lastRun(site) {
  const rank = (c) => (cutShort(c) ? 2 : 0) + (c.checks_ran ? 0 : 1);
  const list =
      ((site && site.crawls) || [])
          .filter(
              (c) => ['crawl', 'sample', 'sections'].includes(c.kind || 'crawl') &&
                  !K.liveCrawl(c) && !['interrupted', 'blocked', 'empty'].includes(c.state));
  return list.sort((a, b) => rank(a) - rank(b) || b.started_at - a.started_at)[0] || null;
}

const METRICS = [
  ['html', 'HTML Pages', (e) => e.html, 'Size'],
  ['urls', 'URLs', (e) => e.urls, 'Size'],
  ['fix', 'Checks With Must Fix Flags', (e) => e.fix, 'Flags'],
  ['review', 'Checks With Review Flags', (e) => e.review, 'Flags'],
  ['pfail', 'HTML Pages With Must Fix Flags', (e) => e.pages_fail, 'Flags'],
  ['c3', 'Redirects (3xx)', (e) => e.c3, 'Status Codes and Response Time'],
  ['c4', 'Client Error (4xx)', (e) => e.c4, 'Status Codes and Response Time'],
  ['c5', 'Server Error (5xx)', (e) => e.c5, 'Status Codes and Response Time'],
  ['ms', 'Response Time (Median)', (e) => e.ms_median, 'Status Codes and Response Time'],
  ['title', 'HTML Pages Missing Title', (e) => e.no_title, 'On-Page'],
  ['desc', 'HTML Pages Missing Meta Description', (e) => e.no_desc, 'On-Page'],
  ['h1', 'HTML Pages Missing H1', (e) => e.no_h1, 'On-Page'],
  ['js', 'HTML Pages That Need JavaScript', (e) => e.js_pages, 'On-Page'],
];

async function drawCompetitors(host) {
  const box = studio();
  const S = window.ZeltoSites || {};
  const primary = typeof S.competitorsOf === 'function' ? S.competitorsOf(host) : [];
  const secondary = typeof S.secondaryOf === 'function' ? S.secondaryOf(host) : [];
  const head = K.head(
      'Competitors', 'This property beside its competitors, each at its best comparable crawl.',
      [K.btn('Crawl Competitors…', {'data-ccrawl': true, disabled: !primary.length})], undefined,
      undefined, K.info ? K.info('competitors', true) : null);
  const lists = K.el(
      'section', {class: 'cbox pcard'}, K.el('h3', {}, 'Listed'),
      K.el('p', {}, `Direct (primary): ${primary.join(', ') || 'none'}`),
      K.el('p', {}, `Indirect (secondary): ${secondary.join(', ') || 'none'}`));
  const sites = [host]
                    .concat(primary)
                    .map((h) => (App.sites || []).find((s) => bare(s.host) === bare(h)))
                    .filter(Boolean);
  const crawls = sites.map((s) => ({host: bare(s.host), crawl: lastRun(s)})).filter((x) => x.crawl);
  const runs = crawls.map((x) => x.crawl.run).join(',');
  K.fill(
      box,
      K.el(
          'div', {class: 'ov', 'data-screen': 'competitors'}, head, lists,
          K.el('p', {class: 'knone'}, 'Reading the comparison…')));
  let result;
  if (crawls.length < 2) {
    result = K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'Nothing to Compare Yet'),
        K.el(
            'p', {},
            'Crawl the direct competitors: each is compared with this property at its best crawl.'));
  } else {
    if (!cache.compare[runs]) {
      cache.compare[runs] =
          store('sitescompare', 'get', runs)
              .then((value) => ({value}))
              .catch((e) => ({notYet: window.engine.notYet(e), error: lastLine(e)}));
    }
    const got = await cache.compare[runs];
    if (App.section !== 'competitors') return;
    result = got.notYet ? K.notYetState(got.notYet) :
        got.error       ? K.el(
                              'div', {class: 'kstate kerr', role: 'alert'},
                              K.el('h3', {}, 'The Comparison Failed'), K.el('p', {}, got.error)) :
                    compareTable(host, got.value, crawls);
  }
  K.fill(box, K.el('div', {class: 'ov', 'data-screen': 'competitors'}, head, lists, result));
  for (const b of box.querySelectorAll('[data-ccrawl]')) {
    b.addEventListener('click', () => window.ZeltoSizing && window.ZeltoSizing.ask(primary, {}));
  }
}

function compareTable(host, answer, crawls) {
  const entries = ((answer && answer.sites) || []).filter((e) => !e.missing);
  const short = new Set(crawls.filter((x) => cutShort(x.crawl)).map((x) => x.crawl.run));
  const ranked = entries.filter((e) => !short.has(e.run));
  const rows = [];
  let group = '';
  for (const [key, label, value, g] of METRICS) {
    const values = entries.map(value);
    if (values.every((v) => v === undefined || v === null)) continue;
    if (g !== group) {
      group = g;
      rows.push(K.el(
          'tr', {class: 'cmpgroup'},
          K.el('th', {scope: 'rowgroup', colspan: String(entries.length + 1)}, g)));
    }
    const rankable = g !== 'Size' && ranked.length > 1;
    const nums = ranked.map(value).filter((v) => typeof v === 'number');
    const best = nums.length ? Math.min(...nums) : null;
    const worst = nums.length ? Math.max(...nums) : null;
    rows.push(
        K.el('tr', {'data-metric': key}, K.el('th', {scope: 'row'}, label), entries.map((e) => {
          const v = value(e);
          const tone = !rankable || short.has(e.run) || best === worst ? '' :
              v === best                                               ? 'best' :
              v === worst                                              ? 'worst' :
                                                                         '';
          return K.el(
              'td', {class: ['n', tone && `cmp${tone}`]},
              v === undefined || v === null ? 'Not Measured' :
                                              `${K.n(v)}${key === 'ms' ? ' ms' : ''}`);
        })));
  }
  return K.el(
      'table', {class: 'ktable cmptable'},
      K.el(
          'thead', {},
          K.el(
              'tr', {}, K.el('th', {scope: 'col'}, 'Metric'),
              entries.map(
                  (e) => K.el(
                      'th', {scope: 'col'}, e.host || e.run,
                      short.has(e.run) ? K.el('span', {class: 'ktag off'}, 'Not Ranked') : null)))),
      K.el('tbody', {}, rows));
}

// ---- Dispatch ----------------------------------------------------------------------

function draw(which) {
  const host = hostNow();
  if (!host) return;
  if (which === 'analysis') return drawAnalysis(host);
  if (which === 'competitors') return drawCompetitors(host);
  return drawPlan(host);
}

window.ZeltoQuoril = {
  draw,
  analysesOf,
  titleOf,
  planFor,
  draftItems,
  addItems,
  hostNow,
  forget,
  markdown,
  normTitle
};
if (window.ZeltoScreens && window.ZeltoScreens.register) {
  for (const key of ['analysis', 'competitors', 'plan'])
    window.ZeltoScreens.register(key, () => draw(key));
}
})();
