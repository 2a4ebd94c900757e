// grow-choose.js: what the person decides about a group of URLs a running
// crawl keeps finding: the choice dialog (each choice with what stays in
// the audit and what leaves it), the question before skipping a kind of
// file, and the ⋯ menu of a Discovery row. Exclusions and skips reach the
// crawl through the live control file (store command "crawlctl"). Adds
// `choose`, `skip`, `choiceOf`, `options` and `skipText` to `ZeltoGrow`.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoGrow;
if (!base) return;
const {TOAST_MS, pace, paceText, leftText, refresh} = base;

const MANY = 2000;
const KEEP_TOAST_MS = 4000;
const COPY_TOAST_MS = 3000;
const IMG_PER_DEFAULT = 5;
// The button, and the question, of each kind a crawl can skip.
const SKIP_BUTTONS = {
  images: 'Skip Images',
  css: 'Skip CSS',
  js: 'Skip JavaScript',
  pdf: 'Skip PDFs'
};
const SKIP_QUESTIONS = {
  images:
      'Skip images for the rest of this crawl? The images still queued are not fetched; the image checks run on the ones already fetched. Resume keeps this.',
  css:
      'Skip CSS for the rest of this crawl? The CSS files still queued are not fetched; the checks on them run on the ones already fetched. Resume keeps this.',
  js: 'Skip JavaScript for the rest of this crawl? The JavaScript files still queued are not fetched; the checks on them run on the ones already fetched. Resume keeps this.',
  pdf:
      'Skip PDFs for the rest of this crawl? The PDFs still queued are not fetched; the checks on them run on the ones already fetched. Resume keeps this.',
};
// The URL account's bucket of each kind.
const KIND_BUCKET = {
  images: 'images',
  pdf: 'docs',
  css: 'files',
  js: 'files'
};
const SKIP_LEAVES = {
  css: 'For every CSS file still queued: whether each loads, its redirects and its file size.',
  js: 'For every JavaScript file still queued: whether each loads, its redirects and its file size.',
  pdf: 'For every PDF still queued: whether each loads, its redirects and its file size.',
  images: 'For every image still queued: whether each loads, its redirects and its file size.',
};
const REST_CRAWLED = 'The rest of the site is crawled and checked.';
const NOTHING = 'Nothing.';

function num(v) { return Number(v) || 0; }
const has = (v) => v !== undefined && v !== null && v !== '';

// ---- Choice records and their options --------------------------------------------------

// What the choice dialog is given for a Discovery group.
function choiceOf(g) {
  const flags = g.flags || [];
  let bucket = '';
  if (g.kind === 'page')
    bucket = flags.some((f) => ['repeating', 'session', 'calendar'].includes(f)) ? 'trap' :
        flags.includes('parameters')                                             ? 'params' :
        flags.includes('deep')                                                   ? 'deep' :
                                                                                   'pages';
  const rec = {
    key: g.key,
    kind: g.kind,
    bucket,
    queued: num(g.queued),
    pattern: g.pattern || '',
    example: g.example || ''
  };
  for (const k of ['label', 'fetched', 'found'])
    if (has(g[k])) rec[k] = g[k];
  return rec;
}

function acctRow(r, bucket) {
  return ((r && r.acct && r.acct.rows) || []).find((x) => x && x.b === bucket) || null;
}

// The time n URLs take at the crawl's pace: ": about 5 minutes", or ''.
function timeFor(r, n) {
  const p = pace(r, Date.now());
  const t = p ? leftText(n, p) : null;
  return t && t !== 'None' ? `: ${t} at the current pace (${paceText(p)})` : '';
}

function skippable(r, kind) {
  return Boolean(SKIP_BUTTONS[kind]) && !(r.skipped || []).includes(kind);
}

function excludeOnly(rec, images) {
  const g = rec.patQueued !== undefined ? rec.patQueued : rec.queued;
  return {
    id: 'exclude',
    title: 'Exclude Only These',
    stays: [
      images ? 'The other images are still requested.' : 'The others are still requested.',
      'Every page is still crawled and checked, and the HTML still names these files.'
    ],
    leaves: [
      has(g) ?
          `For the ${
              K.n(num(
                  g))} that match the pattern: whether each loads, its redirects and its file size.` :
          'For the queued URLs that match the pattern: whether each loads, its redirects and its file size.'
    ]
  };
}

function skipOption(r, rec, many) {
  const kind = rec.kind;
  const row = kind === 'images' ? acctRow(r, 'images') : null;
  const c = has(rec.kindQueued) ? num(rec.kindQueued) : row ? num(row.q) : null;
  const p = c === null ? null : Math.max(c, rec.queued);
  const leaves = [
    kind === 'images' && p !== null ?
        `For the ${
            K.n(p)} images still queued, in every folder: whether each loads, its redirects and its file size.` :
        SKIP_LEAVES[kind]
  ];
  if (num(rec.fetched))
    leaves.push(`The ${K.n(num(rec.fetched))} already fetched keep their checks.`);
  return {
    id: 'skip',
    title: SKIP_BUTTONS[kind],
    rec: many,
    stays: [
      'Every page is still crawled and checked.',
      kind === 'images' ?
          'From each page\'s HTML: every image address, how many images the page has, its alt text, width and height.' :
          'From each page\'s HTML: their addresses and the pages that use them.'
    ],
    leaves
  };
}

function fileOptions(r, rec) {
  const many = rec.queued >= MANY;
  const sk = skippable(r, rec.kind);
  const list = [{
    id: 'keep',
    title: 'Keep Crawling Them',
    rec: !(many && sk),
    stays: [
      'Every one of them is requested: whether each loads, its redirects and its file size are checked.'
    ],
    leaves:
        [many ? `Nothing in the audit. The crawl makes ${
                    K.n(rec.queued)} more requests before it ends${timeFor(r, rec.queued)}.` :
                NOTHING]
  }];
  if (sk) list.push(skipOption(r, rec, many));
  list.push(excludeOnly(rec, false));
  return list;
}

// The image card's three choices, as options of the dialog.
function imageOptions(r, rec) {
  const texts = base.imgTexts ? base.imgTexts(r) : null;
  if (!texts) return null;
  return [
    Object.assign({id: 'sample', rec: true, tag: 'Suggested'}, texts.sample),
    Object.assign({id: 'keep'}, texts.keep), Object.assign({id: 'skip'}, texts.skip),
    excludeOnly(rec, true)
  ];
}

function pageOptions(r, rec) {
  const q = K.n(rec.queued);
  if (rec.bucket === 'trap')
    return [
      {
        id: 'exclude',
        title: 'Exclude Them',
        rec: true,
        stays: [
          REST_CRAWLED,
          'The trap URLs already fetched stay in this crawl, so the checks still show the trap.'
        ],
        leaves: [`The ${
            K.count(
                rec.queued, 'trap URL')} still queued, and the ones the trap would keep making.`]
      },
      {
        id: 'keep',
        title: 'Keep Crawling Them',
        stays: ['Every URL the trap makes is crawled.'],
        leaves: [
          'The crawl may not end on its own: a trap makes new URLs without end. Stop it by hand, or set a URL limit.'
        ]
      }
    ];
  if (rec.bucket === 'params') {
    const many = rec.queued >= MANY;
    const g = rec.patQueued !== undefined ? rec.patQueued : rec.queued;
    return [
      {
        id: 'keep',
        title: 'Keep Crawling Them',
        rec: !many,
        stays: [
          'Every variant is crawled: the checks show whether each has a canonical to the page without the parameter, and flag the duplicates.'
        ],
        leaves:
            [many ? `Nothing in the audit. The crawl spends ${q} more requests on copies${
                        timeFor(r, rec.queued)}.` :
                    NOTHING]
      },
      {
        id: 'exclude',
        title: 'Exclude the Variants',
        rec: many,
        stays: [
          'The pages without the parameter are still crawled and checked.',
          'The variants already fetched stay in this crawl, with their checks.'
        ],
        leaves: [
          has(g) ?
              `The ${K.n(num(g))} variants still queued: their canonical and duplicate checks.` :
              'The variants still queued that match the pattern: their canonical and duplicate checks.'
        ]
      }
    ];
  }
  if (rec.bucket === 'broken')
    return [
      {
        id: 'keep',
        title: 'Keep Crawling Them',
        rec: true,
        stays: [
          'Each wrong address is fetched: the checks report what it answers and the page that links it, ready for a ticket.'
        ],
        leaves: [NOTHING]
      },
      {
        id: 'exclude',
        title: 'Exclude Them',
        stays: [REST_CRAWLED],
        leaves: [`The ${q} still queued are not fetched: the checks cannot say what they answer.`]
      }
    ];
  return [
    {
      id: 'keep',
      title: 'Keep Crawling Them',
      rec: true,
      stays: [
        'These pages are crawled and checked, with the links they hold.',
        rec.bucket === 'deep' ?
            'Their depth is reported: when the crawl ends, the depth check flags every page 4 or more clicks deep.' :
            null
      ].filter(Boolean),
      leaves: [NOTHING]
    },
    {
      id: 'exclude',
      title: 'Exclude Them',
      stays: [REST_CRAWLED],
      leaves: [
        'These pages are not crawled from now on: no checks on them, their links are not followed (pages only they link are missed), and they are missing from the page counts and reports.'
      ]
    }
  ];
}

// The options of the choice dialog for a choice record, each {id, title,
// rec (recommended), tag, stays, leaves}.
function options(r, rec) {
  if (rec.kind === 'page' || rec.bucket) return pageOptions(r, rec);
  if (rec.kind === 'images' && skippable(r, 'images') && acctRow(r, 'images')) {
    const images = imageOptions(r, rec);
    if (images) return images;
  }
  return fileOptions(r, rec);
}

// ---- The choice dialog --------------------------------------------------------------------

function optionCard(o, checked, extra) {
  const id = `gc-o-${o.id}`;
  const tag = o.rec ? K.tag(o.tag || 'Recommended', 'ok') : null;
  return K.el(
      'label', {class: 'gcopt', for: id},
      K.el('input', {type: 'radio', name: 'gc-choice', id, value: o.id, checked: checked || null}),
      K.el('b', {class: 'gctitle'}, o.title), tag ? [' ', tag] : null,
      o.say ? K.el('p', {class: 'knone'}, o.say) : null,
      K.el('p', {class: 'imgstays'}, K.el('b', {}, 'Stays in the audit')),
      K.el('ul', {}, o.stays.map((t) => K.el('li', {}, t))),
      K.el('p', {class: 'imgleaves'}, K.el('b', {}, 'Leaves the audit')),
      K.el('ul', {}, o.leaves.map((t) => K.el('li', {}, t))), extra || null);
}

function heading(rec) {
    const known = has(rec.fetched) && has(rec.found);
    return K.el(
        'p', {class: 'gchead'}, K.el('b', {translate: 'no'}, rec.label || rec.key), ' ',
        known ?
            [
              K.el(
                  'b', {},
                  `${K.n(Math.min(num(rec.fetched), num(rec.found)))} / ${K.n(num(rec.found))}`),
              ' ', K.el('span', {}, 'fetched / found')
            ] :
            [K.el('b', {}, K.n(num(rec.queued))), ' ', K.el('span', {}, 'queued')]);
}

async function send(r, action, value) {
    try {
      const answer = await window.engine.store('crawlctl', action, r.run, value);
      return answer && answer.error ? answer.error : null;
    } catch (e) {
      return K.lastLine(e);
    }
}

function redrawAll(r) {
    refresh(r);
    if (window.ZeltoAcct && typeof window.ZeltoAcct.refresh === 'function')
      window.ZeltoAcct.refresh(r);
}

// What Apply does for the chosen option; an error text, or null.
async function applyChoice(r, rec, id, field) {
    if (id === 'keep') {
      r.keptChoices = [...new Set([...(r.keptChoices || []), rec.key])];
      K.toast('Kept: they stay in the crawl.', KEEP_TOAST_MS);
      return null;
    }
    if (id === 'sample') return send(r, 'sample', `images:${num(r.imgPer) || IMG_PER_DEFAULT}`);
    if (id === 'skip') {
      const error = await send(r, 'skip', rec.kind);
      if (!error) r.skipped = [...new Set([...(r.skipped || []), rec.kind])];
      return error;
    }
    const pattern = field.value.trim();
    if (!pattern) {
      field.focus();
      return 'Type a pattern first.';
    }
    const error = await send(r, 'exclude', pattern);
    if (!error) K.toast('Excluding: the crawl applies it before its next batch.', TOAST_MS);
    return error;
}

// Opens the choice dialog for a choice record.
function choose(r, rec) {
    if (!r || !rec) return null;
    const list = options(r, rec);
    const kept = (r.keptChoices || []).includes(rec.key);
    const first = kept ? list.find((o) => o.id === 'keep') : list.find((o) => o.rec);
    const field =
        K.el('input', {type: 'text', id: 'gc-pat', value: rec.pattern || '', spellcheck: 'false'});
    const err = K.el('p', {id: 'gc-err', class: 'kerr', role: 'alert'});
    const cards = list.map((o) => {
      let extra = null;
      if (o.id === 'exclude')
        extra = K.el('div', {class: 'gcfield'}, K.el('label', {for: 'gc-pat'
        }, 'Pattern (Regular Expression)'), field);
      else if (o.id === 'sample' && base.imgTable)
        extra = base.imgTable(r);
      return optionCard(o, first === o, extra);
    });
    const dlg = K.el(
        'dialog', {class: ['kmodal wide', 'gchoose'], 'aria-label': 'Choose What Happens'},
        K.el('h2', {}, 'Choose What Happens'), heading(rec),
        rec.example ? K.el(
                          'p', {class: 'knone'},
                          'For example: ', K.el('span', {translate: 'no'}, rec.example)) :
                      null,
        K.el('div', {class: 'gcopts'}, cards), err);
    const cancel =
        K.el('button', {type: 'button', class: 'btn', on: {click: () => dlg.close()}}, 'Cancel');
    const go = K.el('button', {type: 'button', class: 'btn go'}, 'Apply');
    go.addEventListener('click', async () => {
      const picked = dlg.querySelector('input[name="gc-choice"]:checked');
      if (!picked) return;
      go.disabled = true;
      const error = await applyChoice(r, rec, picked.value, field);
      if (error) {
        err.textContent = error;
        go.disabled = false;
        return;
      }
      dlg.close();
      redrawAll(r);
    });
    K.append(dlg, K.el('div', {class: 'kmodal-f'}, cancel, go));
    dlg.addEventListener('close', () => dlg.remove());
    window.document.body.appendChild(dlg);
    dlg.showModal();
    const focus = first ? dlg.querySelector(`#gc-o-${first.id}`) : null;
    if (focus) focus.focus();
    return dlg;
}

// ---- Skipping a kind ----------------------------------------------------------------------

// The question before a skip, with how many URLs of the kind wait.
function skipText(r, kind) {
    const row = acctRow(r, KIND_BUCKET[kind]);
    const q = row ? num(row.q) : 0;
    const ask = SKIP_QUESTIONS[kind];
    if (!(q > 0)) return ask;
    const queued =
        q === 1 ? `${K.n(q)} URL of this kind is queued` : `${K.n(q)} URLs of this kind are queued`;
    return `${ask} ${queued}${timeFor(r, q)}.`;
}

async function skip(r, kind) {
    if (!r || !SKIP_QUESTIONS[kind]) return false;
    const ok = await window.engine.confirm(skipText(r, kind), SKIP_BUTTONS[kind]);
    if (!ok) return false;
    const error = await send(r, 'skip', kind);
    if (error) {
      K.toast(error, TOAST_MS);
      return false;
    }
    r.skipped = [...new Set([...(r.skipped || []), kind])];
    redrawAll(r);
    return true;
}

// ---- The ⋯ menu of a Discovery row -----------------------------------------------------------

// The group of the row a button stands in, found by the row's key: the
// groups may have been reordered by an update the screen has not drawn yet,
// so the row's place in the list may already be another group's.
function groupAt(button) {
    const r = window.App && window.App.live;
    const groups = (r && r.grow && r.grow.groups) || [];
    const row = button.closest('[data-key]');
    const d = button.dataset;
    const g = row ? groups.find((x) => x.key === row.getAttribute('data-key')) :
                    groups[Number(d.gchoose ?? d.gexclude ?? d.gskip ?? d.gmenu ?? d.growRow)];
    return r && g ? {r, g} : null;
}

function copyPattern(g) {
    const done = () => K.toast('Pattern copied.', COPY_TOAST_MS);
    const clip = window.navigator && window.navigator.clipboard;
    Promise.resolve(clip ? clip.writeText(g.pattern || '') : null).then(done, done);
}

function act(what, at) {
    const {r, g} = at;
    if (what === 'choose') return choose(r, choiceOf(g));
    if (what === 'exclude') return base.exclude(r, g);
    if (what === 'skip') return skip(r, g.kind);
    if (what === 'copy') return copyPattern(g);
    if (what === 'open' && g.example && window.engine) return window.engine.openUrl(g.example);
    return null;
}

// The ⋯ menu of a group, through the kit's menu: below the button's right
// edge, or at the pointer for a right click.
function openMenu(at, anchor, event) {
    const {r, g} = at;
    const item = (what, l) => ({l, fn: () => act(what, at)});
    const items = [item('choose', 'Choose…'), item('exclude', 'Exclude This Pattern…')];
    if (skippable(r, g.kind)) items.push(item('skip', SKIP_BUTTONS[g.kind]));
    items.push(item('copy', 'Copy Pattern'));
    if (g.example) items.push(item('open', 'Open an Example'));
    K.menu(anchor, g.key, items, event);
}

function onClick(e) {
    const t = e.target && e.target.closest ? e.target : null;
    if (!t) return;
    for (const [attr, what] of [
             ['gchoose', 'choose'], ['gexclude', 'exclude'], ['gskip', 'skip']]) {
      const b = t.closest(`[data-${attr}]`);
      if (b) {
        const at = groupAt(b);
        if (at) act(what, at);
        return;
      }
    }
    const more = t.closest('[data-gmenu]');
    if (more) {
      const at = groupAt(more);
      if (at) openMenu(at, more, null);
    }
}

function listen() {
    const doc = window.document;
    if (!doc || !doc.addEventListener) return;
    doc.addEventListener('click', onClick);
    doc.addEventListener('contextmenu', (e) => {
      const row = e.target && e.target.closest ? e.target.closest('[data-grow-row]') : null;
      if (!row) return;
      const at = groupAt(row);
      if (!at) return;
      e.preventDefault();
      openMenu(at, row, e);
    });
}

listen();
Object.assign(base, {choose, skip, choiceOf, options, skipText, SKIP_BUTTONS});
})();
