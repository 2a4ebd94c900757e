// plan.js: the Action Plan screen of the analyst section: the property's
// fixes, kept across crawls and drafted from a crawl's flags; its strip,
// status chips and filter, reordering (move buttons, the item menu, drag
// and drop while the table is sorted by its order), the item dialog,
// removing with undo, Copy as Markdown and Export CSV. Adds `drawPlan`
// to `ZeltoQuoril`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const TABLE = 'pl-items';
const UNDO_MS = 8000;
const STATUSES = [['todo', 'To Do'], ['doing', 'In Progress'], ['done', 'Done']];
const CSV_HEAD = ['Order', 'Action', 'Rationale', 'Owner', 'Status', 'Note', 'Check', 'Resolved'];
const view = {
  chip: 'all',
  q: ''
};

function Q() { return window.ZeltoQuoril || {}; }
function lastLine(e) {
  const n = window.engine.notYet(e);
  return n ? n.text : K.lastLine(e);
}
function redraw() {
  if (App.section === 'plan' && Q().draw) Q().draw('plan');
}
function statusOf(it) { return it.done ? 'done' : it.status === 'doing' ? 'doing' : 'todo'; }
function statusText(it) { return (STATUSES.find((s) => s[0] === statusOf(it)) || [])[1]; }
function notRunNow() {
  return K.notRun && typeof window.crawlMeta === 'function' ? K.notRun(window.crawlMeta() || {}) :
                                                              '';
}
function checkOf(it) {
  return it.check ? (App.issues || []).find((c) => c.check_id === it.check) : null;
}

// The item's check ran on the open crawl and has no flags there.
function resolved(it) {
  if (!it.check || it.done || notRunNow()) return false;
  const c = checkOf(it);
  return !!c && !(Number(c.count) > 0) && c.state !== 'cant' && c.state !== 'na';
}

function severityOf(it) {
  const why = String(it.why || '');
  if (/Must Fix$/i.test(why)) return 'fix';
  if (/Review$/i.test(why)) return 'review';
  if (it.check) {
    const c = checkOf(it);
    if (c) return c.type === 'Fix' ? 'fix' : 'review';
  }
  return '';
}

function urlsOf(it) {
  const m = /^([\d,]+) URLs?\b/.exec(String(it.why || ''));
  return m ? Number(m[1].replace(/,/g, '')) : null;
}

function clicksOf(it) {
  const m = /([\d,]+) clicks? on flagged URLs/.exec(String(it.why || ''));
  return m ? Number(m[1].replace(/,/g, '')) : null;
}

// Reordering is offered only while the table shows the plan's own order.
// A drafted item's title is drawn in two texts, the verb and the check's
// title, so each is worded in the window's language; a title the person
// wrote or changed is drawn as it stands, never reworded.
const DRAFTED = 'Resolve: ';
function titleOf(it) {
  const t = it.title || '';
  if (!t) return K.el('span', {class: 'pltitle'}, 'Untitled');
  if (it.own || !it.check || !t.startsWith(DRAFTED))
    return K.el('span', {class: 'pltitle', translate: 'no'}, t);
  return K.el(
      'span', {class: 'pltitle'}, K.el('span', {}, 'Resolve:'), ' ',
      K.el('span', {}, t.slice(DRAFTED.length)));
}
function inOrder(cols) {
  const s = K.sortOf({id: TABLE, cols, sort: {k: 'n', dir: 1}});
  return s.k === 'n' && s.dir === 1;
}

function move(p, from, to) {
  if (from < 0 || to < 0 || from >= p.items.length || to >= p.items.length || from === to) return;
  const [it] = p.items.splice(from, 1);
  p.items.splice(to, 0, it);
}

function changed(host, p) {
  Q().savePlan(host, p);
  redraw();
}

// ---- Texts ------------------------------------------------------------------------

function markdownOf(host, items) {
  const lines = [`# Action Plan: ${host}`, ''];
  items.forEach((it, i) => {
    lines.push(`${i + 1}. ${it.done ? '[done] ' : ''}${it.title || 'Untitled'}${
        it.why ? `: ${it.why}` : ''}${it.owner ? ` (${it.owner})` : ''}`);
    if (it.note) lines.push(`   ${it.note}`);
  });
  return `${lines.join('\n')}\n`;
}

function csvRowsOf(items) {
  return items.map(
      (it, i) =>
          [i + 1, it.title || '', it.why || '', it.owner || '', statusText(it), it.note || '',
           it.check || '', resolved(it) ? 'Yes' : '']);
}

// ---- The table ----------------------------------------------------------------------

function columns(p, ordered) {
  const moveOff = ordered ? '' : 'Sort by # to reorder';
  return [
    {
      k: 'grip',
      l: '',
      nosort: true,
      nocsv: true,
      h: (it) => K.el(
          'span', {
            class: ['plgrip', !ordered && 'off'],
            draggable: ordered ? 'true' : 'false',
            'data-pgrip': it.id,
            title: ordered ? 'Drag to reorder' : moveOff,
            'aria-hidden': 'true'
          },
          '⋮⋮')
    },
    {k: 'n', l: '#', n: true},
    {
      // Not keyed `title`: the tables keep a page title's column from the
      // translator, and a drafted item's title is worded in the language.
      k: 'action',
      l: 'Action',
      cls: 'plaction wrap',
      v: (it) => it.title || '',
      h: (it) =>
          [titleOf(it), it.check && K.checkLink ? K.checkLink(it.check, {inline: true}) : null,
           resolved(it) ? K.tag('Resolved', 'ok') : null]
    },
    {
      k: 'sev',
      l: 'Severity',
      v: (it) => severityOf(it),
      h: (it) => {
        const s = severityOf(it);
        return s === 'fix' ?
            K.tag('Must Fix', 'bad') :
            s === 'review' ?
            K.tag('Review', 'warn') :
            K.el('span', {class: 'knone', title: 'Added by hand: no severity'}, 'Added by Hand');
      }
    },
    {
      k: 'urls',
      l: 'URLs',
      n: true,
      v: urlsOf,
      h: (it) => {
        const n = urlsOf(it);
        if (n === null)
          return K.el('span', {class: 'knone', title: it.why || 'No reach written'}, 'Not Counted');
        if (checkOf(it))
          return K.el(
              'button', {
                type: 'button',
                class: 'plbig klink',
                'data-pcheck': it.check,
                title: 'Open the check in the crawl open now'
              },
              K.n(n));
        return K.el('b', {class: 'plbig'}, K.n(n));
      }
    },
    {
      k: 'clicks',
      l: 'Clicks',
      tip: 'Google Search Console clicks on the flagged URLs',
      n: true,
      v: clicksOf,
      h: (it) => {
        const n = clicksOf(it);
        if (n !== null) return K.el('b', {class: 'plbig'}, K.n(n));
        return it.check ?
            K.el(
                'span', {
                  class: 'knone',
                  title: 'No Google Search Console clicks recorded when this item was drafted'
                },
                'None') :
            K.el('span', {class: 'knone', title: 'Added by hand'}, 'Not Counted');
      }
    },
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
      v: (it) => STATUSES.findIndex((s) => s[0] === statusOf(it)),
      h: (it) => K.el(
          'select', {
            'data-pstatus': it.id,
            class: ['plstatus', statusOf(it)],
            'aria-label': `Status of ${it.title || 'item'}`
          },
          STATUSES.map(([v, l]) => K.el('option', {value: v, selected: statusOf(it) === v}, l)))
    },
    {
      k: 'moves',
      l: '',
      nosort: true,
      nocsv: true,
      h: (it) => {
        const i = it.n - 1;
        return K.el(
            'span', {class: 'plmoves'}, K.btn('↑', {
              'data-pup': it.id,
              'aria-label': 'Move Up',
              title: moveOff || (i === 0 ? 'Already first' : 'Move Up'),
              disabled: !ordered || i === 0
            }),
            K.btn('↓', {
              'data-pdown': it.id,
              'aria-label': 'Move Down',
              title: moveOff || (i === p.items.length - 1 ? 'Already last' : 'Move Down'),
              disabled: !ordered || i === p.items.length - 1
            }),
            K.moreBtn(it.id, it.title || 'item'));
      }
    },
  ];
}

function shownItems(p) {
  const q = view.q.trim().toLowerCase();
  return p.items.filter((it) => {
    if (view.chip === 'todo' && statusOf(it) !== 'todo') return false;
    if (view.chip === 'doing' && statusOf(it) !== 'doing') return false;
    if (view.chip === 'done' && statusOf(it) !== 'done') return false;
    if (!q) return true;
    return [it.title, it.why, it.owner, it.note, it.check].some(
        (t) => String(t || '').toLowerCase().includes(q));
  });
}

function table(p) {
  const probe = columns(p, true);
  const ordered = inOrder(probe);
  const cols = columns(p, ordered);
  const count = (key) =>
      key === 'all' ? p.items.length : p.items.filter((it) => statusOf(it) === key).length;
  const chips = [['all', 'All'], ['todo', 'To Do'], ['doing', 'In Progress'], ['done', 'Done']].map(
      ([k, l]) => K.chip(l, count(k), view.chip === k, {'data-pchip': k}));
  return K.table({
    id: TABLE,
    cols,
    rows: shownItems(p).map((it) => Object.assign({}, it, {n: p.items.indexOf(it) + 1})),
    count: ['item', 'items'],
    sort: {k: 'n', dir: 1},
    bar: [
      K.el('span', {class: 'plchips', role: 'group', 'aria-label': 'Status'}, chips),
      K.filter('pl-q', view.q, 'Filter items'), K.grow(), K.btn('Export CSV', {'data-pcsv': true})
    ],
    attrs: (r) => ({
      'data-pitem': r.id,
      class: ['plrow', r.done && 'done'].filter(Boolean).join(' '),
      title: 'Select to edit this item'
    }),
  });
}

// ---- Dialogs --------------------------------------------------------------------------

function itemDialog(host, p, it) {
  const fresh = !it;
  const title = K.el(
      'input', {id: 'pl-title', placeholder: 'What to do', value: fresh ? '' : it.title || ''});
  const why = K.el(
      'textarea', {id: 'pl-why', rows: '3', placeholder: 'Reach, rationale and dependencies'},
      fresh ? '' : it.why || '');
  const note =
      K.el('textarea', {id: 'pl-note', rows: '3', placeholder: 'Note'}, fresh ? '' : it.note || '');
  const c = !fresh && it.check ? checkOf(it) : null;
  const checkLine = fresh ? null :
      it.check            ? K.el(
                                'p', {class: 'plcheck'},
                                K.el(
                                    'button', {type: 'button', class: 'klink', 'data-pdlgcheck': it.check},
                         c ? `${c.title} (${it.check})` : `Check ${it.check}`),
                     ' ', K.checkLink ? K.checkLink(it.check, {text: true}) : null,
                     resolved(it) ? K.tag('Resolved', 'ok') : null) :
                            K.el('p', {class: 'knone'}, 'Added by hand');
  const first = !fresh && p.items.indexOf(it) === 0;
  const dlg = K.dialog({
    title: fresh ? 'Add Item' : 'Action Plan Item',
    wide: true,
    body: [
      K.field('Action', title, null, 'pl-title'),
      K.field('Reach and Rationale', why, null, 'pl-why'), K.field('Note', note, null, 'pl-note'),
      checkLine
    ],
    actions: [
      fresh ? null : K.btn('Remove', {id: 'pl-remove', class: 'btn danger'}),
      fresh ? null : K.btn('Move to Top', {id: 'pl-top', disabled: first}),
      K.btn('Cancel', {'data-kclose': true}), K.btn('Save', {id: 'pl-save'}, true)
    ],
  });
  const $ = (sel) => dlg.el.querySelector(sel);
  if ($('#pl-remove'))
    $('#pl-remove').addEventListener('click', () => {
      dlg.close();
      remove(host, p, it);
    });
  if ($('#pl-top'))
    $('#pl-top').addEventListener('click', () => {
      dlg.close();
      move(p, p.items.indexOf(it), 0);
      changed(host, p);
    });
  if ($('[data-pdlgcheck]'))
    $('[data-pdlgcheck]').addEventListener('click', () => {
      dlg.close();
      openCheck(it.check);
    });
  $('#pl-save').addEventListener('click', () => {
    const t = title.value.trim();
    if (!t) return title.focus();
    dlg.close();
    if (fresh) {
      p.items.push({
        id: `p${Math.random().toString(36).slice(2, 8)}`,
        title: t,
        why: why.value.trim(),
        note: note.value.trim(),
        check: '',
        status: 'todo',
        done: false,
        owner: '',
        own: true
      });
      view.chip = 'all';
      view.q = '';
    } else {
      if (t !== it.title) it.own = true;
      Object.assign(it, {title: t, why: why.value.trim(), note: note.value.trim()});
    }
    changed(host, p);
  });
}

function remove(host, p, it) {
  const at = p.items.indexOf(it);
  if (at < 0) return;
  p.items.splice(at, 1);
  changed(host, p);
  K.toast(`Removed: ${it.title || 'item'}`, UNDO_MS, {
    label: 'Undo',
    fn: () => {
      p.items.splice(Math.min(at, p.items.length), 0, it);
      changed(host, p);
    }
  });
}

function draftDialog(host, p, candidates, allLeft) {
  const more = allLeft - candidates.length;
  const n = candidates.length;
  const dlg = K.dialog({
    title: !p.items.length ? 'Draft the Action Plan?' :
        allLeft > n        ? `Add the Next ${n} of ${allLeft} Flagged Checks?` :
                             `Add ${n} Flagged ${n === 1 ? 'Check' : 'Checks'       }?`,
    wide: true,
    body: [
      K.el(
                 'p', {},
                 'These checks have flags in this crawl and are not in the plan yet. Each one becomes an item, in this order.',
          more > 0 ?
                     (more === 1 ?
                          ' The 1 other check with flags is added next, with the same button.' :
                          ` The ${more} other checks with flags are added next, with the same button.`) :
                          ''),
      K.el('ol', {class: 'pldraft'}, candidates.map((c) => {
        const sev = /Must Fix$/.test(c.why) ? K.tag('Must Fix', 'bad') : K.tag('Review', 'warn');
        return K.el(
            'li', {}, K.el('b', {}, String(c.title).replace(/^Resolve: /, '')),
            c.check && K.checkLink ? K.checkLink(c.check, {inline: true}) : null, ' ', sev, ' ',
            K.el(
                'span', {class: 'knone'}, String(c.why || '').replace(/, (Must Fix|Review)$/, '')));
      }))
    ],
    actions: [
      K.btn('Cancel', {'data-kclose': true}),
      K.btn(n === 1 ? 'Add 1 Item' : `Add ${n} Items`, {id: 'pl-draft-go'}, true)
    ],
  });
  dlg.el.querySelector('#pl-draft-go').addEventListener('click', async () => {
    dlg.close();
    try {
      await Q().addItems(host, candidates);
    } catch (e) {
      K.toast(`The Action Plan was not saved: ${lastLine(e)}`, 8000);
    }
    redraw();
  });
}

function openCheck(id) {
  const shell = window.ZeltoShell;
  if (!shell) return;
  const topic = shell.topicOf ? shell.topicOf({check_id: id}) : '';
  shell.go(topic && topic !== 'other' ? topic : 'issues', {issue: id});
}

function itemMenu(host, p, it, anchor, ev) {
  const i = p.items.indexOf(it);
  const ordered = inOrder(columns(p, true));
  const off = (edge, text) => (!ordered ? 'Sort by # to reorder' : edge ? text : '');
  K.menu(
      anchor, it.title || 'Item',
      [
        {l: 'Edit…', fn: () => itemDialog(host, p, it)},
        it.check ? {l: 'Open the Check', fn: () => openCheck(it.check)} : null,
        window.ZeltoJiraSend ? window.ZeltoJiraSend.planEntry(it) : null,
        'sep',
        {
          l: 'Move to Top',
          off: off(i === 0, 'Already first'),
          fn: () => (move(p, i, 0), changed(host, p))
        },
        {
          l: 'Move Up',
          off: off(i === 0, 'Already first'),
          fn: () => (move(p, i, i - 1), changed(host, p))
        },
        {
          l: 'Move Down',
          off: off(i === p.items.length - 1, 'Already last'),
          fn: () => (move(p, i, i + 1), changed(host, p))
        },
        {l: 'Remove', danger: true, fn: () => remove(host, p, it)},
      ].filter(Boolean),
      ev);
}

// ---- The screen --------------------------------------------------------------------------

function stripOf(p) {
  const must = p.items.filter((it) => severityOf(it) === 'fix').length;
  const doing = p.items.filter((it) => statusOf(it) === 'doing').length;
  const done = p.items.filter((it) => it.done).length;
  const tiles = [
    {l: 'Items', v: p.items.length, go: 'pl-all'},
    {l: 'Must Fix Items', v: must, tone: must ? 'bad' : null, go: 'pl-must'},
    {l: 'In Progress', v: doing, go: 'pl-doing'},
    {
      l: 'Done',
      v: `${done} / ${p.items.length}`,
      tone: done === p.items.length ? 'ok' : null,
      go: 'pl-done'
    },
  ];
  if (!notRunNow()) {
    const res = p.items.filter(resolved).length;
    tiles.push({l: 'Resolved in This Crawl', v: res, tone: res ? 'ok' : null});
  }
  return K.strip(tiles);
}

function keyOf() {
  return K.el(
      'dl', {class: 'plkey'}, K.el('dt', {}, 'Order'),
      K.el(
          'dd', {},
          'Must Fix first, then clicks on the flagged URLs, then the number of flagged URLs.'),
      K.el('dt', {}, 'Resolved'),
      K.el('dd', {}, 'The item\'s check has no flags in the crawl shown.'),
      K.el('dt', {}, 'Your Own Work'), K.el('dd', {}, 'Add Item… adds work that no check flags.'));
}

async function drawPlan(host) {
  const box = window.document.getElementById('studio');
  // The item menu offers Send to Jira once the site's Jira status is read.
  if (window.ZeltoJiraSend) window.ZeltoJiraSend.known();
  const head = (purpose, actions) => K.head(
      'Action Plan', purpose, actions, undefined, undefined,
      K.info ? K.info('actionplan', true) : null);
  const frame = (...parts) => K.el('div', {class: 'ov', 'data-screen': 'plan'}, ...parts);
  K.fill(box, frame(head(`Reading the Action Plan of ${host} kept on this computer.`)));
  let p;
  try {
    p = await Q().planFor(host);
  } catch (e) {
    Q().forget();
    const n = window.engine.notYet(e);
    K.fill(
        box,
        frame(
            head('Prioritized fixes for this property, kept across crawls.'),
            n ? K.notYetState(n) :
                K.el(
                    'div', {class: 'kstate kerr', role: 'alert'},
                    K.el('h3', {}, 'Action Plan Failed'),
                    K.el('p', {}, `${K.clause(lastLine(e))}. Nothing was changed. Try again.`),
                    K.btn('Run Again', {'data-pagain': true}))));
    for (const b of box.querySelectorAll('[data-pagain]')) b.addEventListener('click', redraw);
    return;
  }
  if (App.section !== 'plan') return;
  const issues = App.issues || [];
  const candidates = Q().draftItems(p.items, issues, 12);
  const allLeft = Q().draftItems(p.items, issues, 100000).length;
  const notRun = notRunNow();
  const n = candidates.length;
  const label = !p.items.length ? 'Draft From This Crawl…' :
      !n                        ? 'Add Flagged Checks' :
      allLeft > n               ? `Add the Next ${n} of ${allLeft} Flagged Checks…` :
                                  `Add ${n} Flagged ${n === 1 ? 'Check' : 'Checks'              }…`;
  const why = notRun ||
      (issues.some((i) => Number(i.count) > 0) ?
           'Every check with flags in this crawl is already in the plan' :
           'No check has flags in this crawl');
  const draftBtn = () => K.btn(
      label, {'data-pdraft': true, disabled: !n || !!notRun, title: !n || notRun ? why : null},
      !p.items.length);
  const actions = [
    draftBtn(), K.btn('Add Item…', {'data-padd': true}),
    p.items.length ? K.btn('Copy as Markdown', {'data-pcopy': true}) : null
  ];
  const body = p.items.length ?
      [stripOf(p), keyOf(), table(p)] :
      [K.el(
          'div', {class: 'kstate'}, K.el('h3', {}, 'No Items Yet'),
          K.el(
              'p', {},
              notRun ? `${notRun}. The plan drafts from a crawl whose checks ran.` :
                       'Draft the plan from this crawl, or add the first item yourself.'),
          notRun ? null : draftBtn(), K.btn('Add Item…', {'data-padd': true}))];
  K.fill(
      box, frame(head('Prioritized fixes for this property, kept across crawls.', actions), body));
  if (K.wireTable) K.wireTable(box, redraw);
  wire(box, host, p, candidates, allLeft);
}

function wire(box, host, p, candidates, allLeft) {
  const on = (sel, type, fn) => {
    for (const el of box.querySelectorAll(sel)) el.addEventListener(type, (ev) => fn(el, ev));
  };
  const item = (id) => p.items.find((it) => it.id === id);
  on('[data-pdraft]', 'click', () => draftDialog(host, p, candidates, allLeft));
  on('[data-padd]', 'click', () => itemDialog(host, p, null));
  on('[data-pcopy]', 'click', async () => {
    try {
      await K.copy(markdownOf(host, p.items));
      K.toast('Copied as Markdown');
    } catch (e) {
      K.toast(`Copy failed: ${lastLine(e)}`, 6000);
    }
  });
  on('[data-pcsv]', 'click', () => K.saveCsv(`action-plan-${host}`, CSV_HEAD, csvRowsOf(p.items)));
  on('[data-pchip]', 'click', (el) => {
    view.chip = el.dataset.pchip;
    redraw();
  });
  on('.kstrip [data-go]', 'click', (el) => {
    const go = el.dataset.go;
    view.chip = go === 'pl-doing' ? 'doing' : go === 'pl-done' ? 'done' : 'all';
    view.q = go === 'pl-must' ? 'Must Fix' : '';
    redraw();
  });
  on('#pl-q', 'input', (el) => {
    view.q = el.value;
    clearTimeout(wire.timer);
    wire.timer = setTimeout(() => {
      redraw();
      const q = window.document.getElementById('pl-q');
      if (q) {
        q.focus();
        q.setSelectionRange(q.value.length, q.value.length);
      }
    }, 250);
  });
  on('[data-powner]', 'input', (el) => {
    const it = item(el.dataset.powner);
    if (it) it.owner = el.value;
    Q().savePlan(host, p);
  });
  on('[data-pstatus]', 'change', (el) => {
    const it = item(el.dataset.pstatus);
    if (!it) return;
    it.status = el.value;
    it.done = el.value === 'done';
    changed(host, p);
  });
  on('[data-pcheck]', 'click', (el) => openCheck(el.dataset.pcheck));
  on('[data-pup]', 'click', (el) => {
    const i = p.items.indexOf(item(el.dataset.pup));
    move(p, i, i - 1);
    changed(host, p);
  });
  on('[data-pdown]', 'click', (el) => {
    const i = p.items.indexOf(item(el.dataset.pdown));
    move(p, i, i + 1);
    changed(host, p);
  });
  on('tr[data-pitem] .kmore', 'click',
     (el) => itemMenu(host, p, item(el.closest('tr').dataset.pitem), el));
  on('tr[data-pitem]', 'contextmenu', (el, ev) => {
    if (ev.target.closest('input, select, textarea')) return;
    ev.preventDefault();
    itemMenu(host, p, item(el.dataset.pitem), el, ev);
  });
  on('tr[data-pitem]', 'click', (el, ev) => {
    if (ev.target.closest('input, select, textarea, button, a, .plgrip')) return;
    itemDialog(host, p, item(el.dataset.pitem));
  });
  // Drag and drop on the handle, while the table is in the plan's order.
  let dragged = '';
  on('.plgrip[draggable="true"]', 'dragstart', (el, ev) => {
    dragged = el.dataset.pgrip;
    if (ev.dataTransfer) {
      ev.dataTransfer.effectAllowed = 'move';
      ev.dataTransfer.setData('text/plain', dragged);
    }
  });
  on('tr[data-pitem]', 'dragover', (el, ev) => {
    if (dragged) ev.preventDefault();
  });
  on('tr[data-pitem]', 'drop', (el, ev) => {
    ev.preventDefault();
    const from = p.items.indexOf(item(dragged));
    const to = p.items.indexOf(item(el.dataset.pitem));
    dragged = '';
    move(p, from, to);
    changed(host, p);
  });
}

const Quoril = window.ZeltoQuoril || (window.ZeltoQuoril = {});
Object.assign(Quoril, {drawPlan});
window.ZeltoPlan = {
  markdownOf,
  csvRowsOf,
  move,
  resolved,
  urlsOf,
  clicksOf,
  CSV_HEAD
};
})();
