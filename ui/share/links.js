// links.js: the Share a Link dialog. It asks the engine what a link could
// carry for one property, several or a portfolio (store `links` plan), lets
// the user tick properties, crawls, files and the analyst parts, makes or
// updates the link as the job `link` with a progress bar, hands over the
// address (copied at once) and lists the links this computer shared, each
// with Copy, Update… and Turn Off… (store `links` get and off).
// Publishes `ZeltoLinks` with one operation, `open`.
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);
const engine = () => window.engine;

const KIND_LABELS = {
  pack: 'Client Pack',
  pdf: 'PDF Report',
  workbook: 'Workbook',
  sheet: 'Google Sheet',
  markdown: 'Markdown',
  all: 'Every Export',
  zelto: 'Zelto File'
};
const PARTS = [
  ['plan', 'Action Plan', 'item', 'items'],
  ['analysis', 'Analysis', 'document', 'documents'],
  ['competitors', 'Competitors', 'site compared', 'sites compared'],
];

// What the link holds: one sentence when every count is plural, else the
// counted nouns one by one (each translates as its own text).
function linkSay(sites, crawls, files) {
  if (sites !== 1 && crawls !== 1 && files !== 1) {
    return `${K.n(sites)} properties, ${K.n(crawls)} crawls, ${
        K.n(files)} files. Read-only; anyone with the link can open it.`;
  }
  return `${K.count(sites, 'property', 'properties')}, ${K.count(crawls, 'crawl')}, ${
      K.count(files, 'file')}. Read-only; anyone with the link can open it.`;
}

function kindLabel(kind) {
  if (KIND_LABELS[kind]) return KIND_LABELS[kind];
  if (typeof kind === 'string' && kind.startsWith('export:')) return `Export: ${kind.slice(7)}`;
  return 'File';
}

function sizeText(b) {
  if (!b) return '';
  if (b >= 1e9) return `${(b / 1e9).toFixed(1)} GB`;
  if (b >= 1e6) return `${Math.round(b / 1e6)} MB`;
  return `${Math.max(1, Math.round(b / 1e3))} KB`;
}

function lastLine(e, fallback) {
  const text = String((e && (e.message || e.error || e)) || '').trim();
  const lines = text.split('\n').filter((l) => l.trim() !== '');
  return lines.length ? lines[lines.length - 1].trim() : fallback;
}

function baseName(p) { return String(p || '').split(/[\\/]/).pop(); }

async function copy(address) {
  try {
    await navigator.clipboard.writeText(address);
  } catch (e) {
    // The toast still says it; a refused clipboard leaves the field to copy by hand.
  }
  K.toast('Link copied', 2500);
}

// ---- The choices of one opening ------------------------------------------------

// A plan's crawl with what the window knows of it (its kind, state and
// size, from the sites list), which the plan does not carry.
function withMeta(x) {
  for (const site of (window.App && window.App.sites) || []) {
    const known = (site.crawls || []).find((c) => c.run === x.run);
    if (known) return Object.assign({}, known, x);
  }
  return x;
}

// The crawl a link carries unless the user chooses: the one the Property
// page opens (the latest whole crawl, K.latestCrawl), else the newest.
function defaultRun(s) {
  const crawls = (s.crawls || []).map(withMeta);
  const pick = typeof K.latestCrawl === 'function' ? K.latestCrawl({crawls}) : crawls[0];
  return pick ? pick.run : null;
}

// What the dialog starts with ticked: the request's link, or its
// properties (none of them when it says ticked: false).
function choicesOf(req, plan) {
  const spec = req.spec || null;
  const c = {
    title: (spec && spec.title) || req.title || plan.title || '',
    hosts: {},
    crawls: {},
    files: {},
    extra: {},
    quoril: {plan: true, analysis: true, competitors: true},
  };
  const specHosts = spec && Array.isArray(spec.hosts) ? spec.hosts : [];
  const specCrawls = spec && spec.crawls && typeof spec.crawls === 'object' ? spec.crawls : {};
  const specFiles = spec && Array.isArray(spec.files) ? spec.files : [];
  for (const s of plan.sites || []) {
    c.hosts[s.host] =
        req.ticked !== false && (!spec || !specHosts.length || specHosts.includes(s.host));
    const first = defaultRun(s);
    c.crawls[s.host] = Array.isArray(specCrawls[s.host]) ? specCrawls[s.host].slice() :
        first                                            ? [first] :
                                                           [];
    const mine = specFiles.filter((f) => f && f.host === s.host).map((f) => f.path);
    c.files[s.host] = mine.slice();
    const listed = new Set((s.files || []).map((f) => f.path));
    c.extra[s.host] = mine.filter((p) => !listed.has(p))
                          .map((p) => ({path: p, name: baseName(p), kind: 'file', bytes: 0}));
  }
  if (spec && spec.quoril && typeof spec.quoril === 'object') {
    for (const [k] of PARTS)
      if (k in spec.quoril) c.quoril[k] = !!spec.quoril[k];
  }
  return c;
}

function linkSpec(req, plan, c) {
  const spec = {};
  if (req.id) spec.id = req.id;
  spec.title = c.title.trim() || plan.title;
  if (req.portfolio) spec.portfolio = req.portfolio;
  const hosts = (plan.sites || []).filter((s) => c.hosts[s.host] && c.crawls[s.host].length);
  spec.hosts = hosts.map((s) => s.host);
  spec.crawls = {};
  for (const s of hosts)
    spec.crawls[s.host] =
        (s.crawls || []).map((x) => x.run).filter((r) => c.crawls[s.host].includes(r));
  spec.quoril = {
    plan: !!c.quoril.plan,
    analysis: !!c.quoril.analysis,
    competitors: !!c.quoril.competitors
  };
  spec.files = [];
  for (const s of hosts)
    for (const p of c.files[s.host]) spec.files.push({host: s.host, path: p});
  return spec;
}

// ---- Drawing ---------------------------------------------------------------------
// Each box is named by what it ticks, so that the dialog drawn again for a
// tick gives the focus back to the box ticked.
function check(id, label, on, change, disabled, wrap) {
  const box = el('input', {type: 'checkbox', id: `lk-${id}`, checked: on, disabled});
  box.addEventListener('change', () => change(box.checked));
  return el('label', {class: ['lk-check', wrap && 'lk-wrap']}, box, ' ', label);
}

function siteBox(s, c, redraw) {
  const on = c.hosts[s.host];
  const crawls = (s.crawls || []).map(withMeta);
  const latest = defaultRun(s);
  const files = (s.files || []).concat(c.extra[s.host]);
  const toggle = (list, value, yes) => {
    const i = list.indexOf(value);
    if (yes && i < 0) list.push(value);
    if (!yes && i >= 0) list.splice(i, 1);
  };
  return el(
      'div', {class: ['lk-site', !on && 'lk-off'], 'data-host': s.host},
      check(
          `site-${s.host}`, el('b', {}, s.host), on,
          (v) => {
            c.hosts[s.host] = v;
            redraw();
          }),
      el('div', {class: 'lk-cap'}, 'Crawls'),
      crawls.length ? crawls.map(
                          (x) => check(
                              `crawl-${x.run}`,
                              [
                                x.kind || x.state ? K.crawlOption(x) : K.crawlDate(x),
                                x.run === latest ? el('span', {class: 'muted'}, ' latest') : null
                              ],
                              c.crawls[s.host].includes(x.run),
                              (v) => {
                                toggle(c.crawls[s.host], x.run, v);
                                redraw();
                              },
                              !on, true)) :
                      el('div', {class: 'muted'}, 'No finished crawl'),
      el('div', {class: 'lk-cap'}, 'Files'),
      files.length ? files.map(
                         (f) => check(
                             `file-${s.host}-${f.path}`,
                             [
                               el('b', {}, f.name),
                               el('span', {class: 'muted'},
                                  ` ${kindLabel(f.kind)}${f.bytes ? `, ${sizeText(f.bytes)}` : ''}`)
                             ],
                             c.files[s.host].includes(f.path),
                             (v) => toggle(c.files[s.host], f.path, v), !on)) :
                     el('div', {class: 'muted'}, 'No file made yet'),
      el('button',
         {type: 'button', class: 'btn sm', disabled: !on, on: {click: () => addFile(s, c, redraw)}},
         'Add a File…'));
}

async function addFile(s, c, redraw) {
  let p = null;
  try {
    p = await engine().pickFile('A File to Share', null);
  } catch (e) {
    p = null;
  }
  if (!p) return;
  const known = (s.files || []).concat(c.extra[s.host]).some((f) => f.path === p);
  if (!known) {
    c.extra[s.host].push(
        {path: p, name: baseName(p), kind: /\.zelto$/i.test(p) ? 'zelto' : 'file', bytes: 0});
  }
  if (!c.files[s.host].includes(p)) c.files[s.host].push(p);
  redraw();
}

function quorilRow(plan, c) {
  const sites = plan.sites || [];
  const offered = PARTS.filter(([k]) => sites.some((s) => (s.quoril || {})[k] > 0));
  if (!offered.length) return null;
  return el(
      'div', {class: 'lk-quoril'}, el('div', {class: 'lk-cap'}, 'Zelto Quoril'),
      offered.map(([k, label, one, many]) => {
        const n = sites.filter((s) => c.hosts[s.host])
                      .reduce((t, s) => t + ((s.quoril || {})[k] || 0), 0);
        return check(
            `quoril-${k}`, [label, el('span', {class: 'muted'}, ` ${K.count(n, one, many)}`)],
            c.quoril[k], (v) => {
              c.quoril[k] = v;
            });
      }));
}

async function sharedList(box, reopen, close) {
  let listing;
  try {
    listing = await engine().store('links', 'get', '', '');
  } catch (e) {
    return;
  }
  const links = (listing && listing.links) || [];
  if (!links.length) return box.replaceChildren();
  box.replaceChildren(
      el('div', {class: 'lk-cap'}, 'Links You Shared'),
      ...links.map(
          (l) => el(
              'div', {class: 'lk-row'},
              el('span', {class: 'lk-what'}, el('b', {}, l.title || ''),
                 el('span', {class: 'muted'},
                    ` ${(l.sites || []).join(', ')}${l.updated ? ` · ${K.dt(l.updated)}` : ''}`)),
              el('button', {type: 'button', class: 'btn sm', on: {click: () => copy(l.link)}},
                 'Copy'),
              el('button', {
                type: 'button',
                class: 'btn sm',
                on: {
                  click: () => {
                    close();
                    const spec = Object.assign({}, l.spec || {}, {title: l.title});
                    reopen({
                      id: l.id,
                      portfolio: spec.portfolio || '',
                      hosts: spec.portfolio ? [] : l.sites || [],
                      spec
                    });
                  }
                }
              },
                 'Update…'),
              el('button', {
                type: 'button',
                class: 'btn sm kdanger',
                on: {click: () => turnOff(l, () => sharedList(box, reopen, close))}
              },
                 'Turn Off…'))));
}

async function turnOff(l, again) {
  const ok = await engine().confirmDestructive(
      `Turn off the link "${
          l.title}"? Whoever has it will not open it any more, and its copy leaves the server.`,
      'Turn Off');
  if (!ok) return;
  try {
    await engine().store('links', 'off', l.id, '');
    K.toast('Link turned off', 3000);
    again();
  } catch (e) {
    K.toast(lastLine(e, 'The link was not turned off'), 6000);
  }
}

// ---- Making the link ----------------------------------------------------------
async function make(d, req, plan, c) {
  const gate = window.ZeltoShareGate;
  if (gate && typeof gate.ensure === 'function' && !(await gate.ensure('A share link'))) return;
  const spec = linkSpec(req, plan, c);
  const bar = el('div', {class: 'lk-fill'});
  const line = el('div', {class: 'muted lk-line'});
  const body = d.el.querySelector('.kdlg-b');
  const foot = d.el.querySelector('.kdlg-f');
  body.replaceChildren(
      el('p', {}, 'Packing and locking the link…'), el('div', {class: 'lk-bar'}, bar), line);
  foot.replaceChildren(el('button', {type: 'button', class: 'btn go', disabled: true}, 'Working…'));
  const onLine = (text) => {
    const m = /^@LINK\t(\d+)\t(\d+)\t(.*)$/.exec(String(text));
    if (!m) return;
    const of = Number(m[2]);
    bar.style.width = `${of ? Math.round(Number(m[1]) / of * 100) : 0}%`;
    line.textContent = m[3] ? `${m[3][0].toUpperCase()}${m[3].slice(1)}…` : '';
  };
  let end;
  try {
    end = await engine().linkMake(spec, onLine);
  } catch (e) {
    end = {ok: false, error: e && e.message};
  }
  if (!end || !end.ok || !end.result) {
    body.replaceChildren(
        el('p', {class: 'kdanger'}, lastLine(end && end.error, 'The link was not made')));
    foot.replaceChildren(
        el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Close'));
    return;
  }
  const r = end.result;
  const field = el('input', {type: 'text', readonly: true, class: 'lk-address', value: r.link});
  field.addEventListener('focus', () => field.select());
  field.addEventListener('click', () => field.select());
  const sites = (r.sites || []).length;
  body.replaceChildren(
      el('p', {},
         el('b', {},
            r.updated_link ? 'Link updated: the same address shows the new copy.' : 'Link made.')),
      field, el('p', {}, linkSay(sites, r.crawls || 0, r.files || 0)));
  foot.replaceChildren(
      el('button', {
        type: 'button',
        class: 'btn',
        on: {click: () => engine().openUrl(r.link).catch(() => {})}
      },
         'Open It'),
      el('button', {type: 'button', class: 'btn go', on: {click: () => copy(r.link)}},
         'Copy the Link'));
  copy(r.link);
}

// ---- Opening -------------------------------------------------------------------
async function open(request) {
  const req = Object.assign({}, request || {});
  const status = el('p', {class: 'muted'}, 'Reading what the link can hold…');
  const d = K.dialog({
    title: 'Share a Link',
    wide: true,
    body: status,
    actions: el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Cancel'),
  });
  let plan;
  try {
    plan = await engine().store(
        'links', 'plan', '', {portfolio: req.portfolio || '', hosts: req.hosts || []});
  } catch (e) {
    status.className = 'kdanger';
    status.textContent = lastLine(e, 'The link plan could not be read');
    return;
  }
  const c = choicesOf(req, plan);
  const shared = el('div', {class: 'lk-shared'});
  const redraw = () => K.keepFocus(d.el, () => drawChoices(d, req, plan, c, shared, redraw));
  redraw();
}

// The dialog's choices, drawn from `c`.
function drawChoices(d, req, plan, c, shared, redraw) {
  const body = d.el.querySelector('.kdlg-b');
  const foot = d.el.querySelector('.kdlg-f');
  const title = el('input', {type: 'text', maxlength: 120, value: c.title, class: 'lk-title'});
  title.addEventListener('input', () => {
    c.title = title.value;
  });
  // K.el leaves out a part that is not offered; replaceChildren would write "null".
  body.replaceChildren(el(
      'div', {}, el('label', {class: 'lk-cap'}, 'Title', title),
      el('p', {},
         'Tick the properties, their crawls (two or more to compare them) and the files to share. Whoever has the link can open it, read-only: send it to your people only.'),
      el('div', {class: 'lk-sites'}, (plan.sites || []).map((s) => siteBox(s, c, redraw))),
      quorilRow(plan, c),
      el('p', {class: 'muted'},
         'Locked on this computer: the key is only in the link, so the server keeps a copy it cannot read. Updating the link later keeps the same address.'),
      shared));
  const any = (plan.sites || []).some((s) => c.hosts[s.host] && c.crawls[s.host].length);
  foot.replaceChildren(
      el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Cancel'),
      el('button', {
        type: 'button',
        class: 'btn go',
        disabled: !any,
        on: {click: () => make(d, req, plan, c)}
      },
         req.id ? 'Update the Link' : 'Make the Link'));
  sharedList(shared, open, d.close);
}

window.ZeltoLinks = {
  open,
  _choicesOf: choicesOf,
  _linkSpec: linkSpec
};
})();
