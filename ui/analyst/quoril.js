// quoril.js: the analyst screens of the open crawl's property: Analysis
// (the reports kept for it: drafts the audit wrote, reports the user added,
// reading, editing and review), and what the Action Plan (plan.js) and
// Competitors (compare.js) screens share: the plan's reading, drafting and
// storing, a property's comparable crawl, the stored comparisons and the
// caches. Publishes `ZeltoQuoril`.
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

function analystAddress() {
  const up = window.ZeltoUpdate;
  const links = up && typeof up.links === 'function' ? up.links() || {} : {};
  return links.analyst || '';
}

// The mail to the analyst service: the site, the open crawl's key numbers
// and the questions to answer.
function analystMail(host, meta, issues, version) {
  const m = meta || {};
  const crawl = [K.crawlDate(m), K.crawlType ? K.crawlType(m) : m.kind || 'Crawl'];
  if (m.state && m.state !== 'done') crawl.push(K.crawlState ? K.crawlState(m) : m.state);
  crawl.push(K.count(Number((m.html200 !== undefined ? m.html200 : m.html) || 0), 'HTML page'));
  const notRun = K.notRun ? K.notRun(m) : '';
  if (notRun) {
    crawl.push(notRun);
  } else {
    const flagged = (issues || []).filter((c) => Number(c.count) > 0);
    crawl.push(
        `${K.count(flagged.filter((c) => c.type === 'Fix').length, 'check')} with Must Fix flags`);
    crawl.push(
        `${K.count(flagged.filter((c) => c.type !== 'Fix').length, 'check')} with Review flags`);
  }
  const body = [
    `Site: ${host}`, `Crawl: ${crawl.join(', ')}`, '',
    'What I would like the analysis to answer:', '', '', 'Who it is for (client, team, board):', '',
    '', '---',
    `Sent from Zelto SEO Platform ${version}. Attach the Branded report (Export) if you can.`
  ].join('\n');
  return {subject: `Zelto Quoril analysis: ${host}`, body};
}

async function askAnalyst(host) {
  const to = analystAddress();
  if (!to) {
    K.toast('No analyst service address is set for this copy of Zelto.', 8000);
    return '';
  }
  const verEl = window.document.getElementById('st-ver');
  const version = verEl ? verEl.textContent.replace(/^v/, '').trim() : '';
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const mail = analystMail(host, meta, App.issues, version);
  const url = `mailto:${to}?subject=${encodeURIComponent(mail.subject)}&body=${
      encodeURIComponent(mail.body)}`;
  try {
    await window.engine.openUrl(url);
    K.toast(`The draft opened in your mail app. ${to} replies with the analysis.`, 8000);
  } catch (e) {
    K.toast(`No mail app opened: write to ${to} with the crawl's numbers.`, 8000);
  }
  return url;
}

function titleOf(a) {
  const m = /^Draft Analysis of (.+) \((.+)\)$/.exec(String(a.title || ''));
  if (m && a.added) return `Draft Analysis of ${m[1]} (${K.day ? K.day(a.added) : m[2]})`;
  return a.title || 'Untitled';
}

// The sections an analysis holds, as the empty state lists them.
const SECTIONS = [
  [
    'Business Context',
    'What changed for the company, the market and the site; the numbers are read against it.'
  ],
  [
    'Prioritized Flags',
    'What the crawl and the connected data say to fix first, with the reach of each item: URLs, page groups, clicks.'
  ],
  ['False Positives', 'Flags that do not apply to this site, and why.'],
  [
    'Beyond Automated Checks',
    'What an analyst sees that no check can: positioning, offers, intent, trust.'
  ],
  [
    'Prioritized Actions',
    'A sequence to hand to a team, each step with its rationale and dependencies.'
  ],
  [
    'Methodology and Limitations',
    'What was reviewed, what was not, and the confidence of each conclusion.'
  ],
];

function contents() {
  return K.el(
      'div', {class: 'qcontents'}, K.el('h4', {}, 'What an Analysis Contains'),
      K.el('dl', {}, SECTIONS.map(([name, what]) => [K.el('dt', {}, name), K.el('dd', {}, what)])),
      K.el(
          'p', {class: 'knone'},
          'The numbers come from the crawl and the connected data. Write the assessment sections yourself, or ask a Zelto Quoril analyst and add the report you receive with Add Report….'));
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
                K.el('p', {}, `${K.clause(got.error)}. Try again.`),
                K.btn('Run Again', {'data-qagain': true}))));
    wireAnalysis(box, host, []);
    return;
  }
  const list = got.list;
  const allDrafts = list.length && list.every(isDraft);
  const actions = [
    K.btn('Add Report…', {'data-qadd': true}), K.btn('Ask an Analyst…', {
      'data-qask': true,
      title:
          'Zelto Quoril writes the assessment sections: your mail app opens with the crawl\'s key numbers'
    }),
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
        K.btn('Write Analysis', {'data-qwrite': true}, true), contents()));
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
  on('[data-qask]', () => askAnalyst(host));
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
    if (!(await window.engine.confirmDestructive(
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

// The stored comparison of these runs, read once until `forget`.
function compareOf(runs) {
  if (!cache.compare[runs]) {
    cache.compare[runs] =
        store('sitescompare', 'get', runs)
            .then((value) => ({value}))
            .catch((e) => ({notYet: window.engine.notYet(e), error: lastLine(e)}));
  }
  return cache.compare[runs];
}

function dropCompare(runs) { delete cache.compare[runs]; }

// ---- Dispatch ----------------------------------------------------------------------

function draw(which) {
  const host = hostNow();
  if (!host) return;
  if (which === 'analysis') return drawAnalysis(host);
  const Q = window.ZeltoQuoril;
  if (which === 'competitors') return Q.drawCompetitors && Q.drawCompetitors(host);
  return Q.drawPlan && Q.drawPlan(host);
}

window.ZeltoQuoril = Object.assign(window.ZeltoQuoril || {}, {
  draw,
  savePlan,
  compareOf,
  dropCompare,
  lastRun,
  cutShort,
  analysesOf,
  titleOf,
  planFor,
  draftItems,
  addItems,
  hostNow,
  forget,
  markdown,
  normTitle,
  analystMail,
  askAnalyst
});
if (window.ZeltoScreens && window.ZeltoScreens.register) {
  for (const key of ['analysis', 'competitors', 'plan'])
    window.ZeltoScreens.register(key, () => draw(key));
}
})();
