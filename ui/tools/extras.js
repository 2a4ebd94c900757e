// extras.js: the frame the tools of the sidebar group Tools share. The
// crawl loader's chain (saved extraction columns, the user's URL segments,
// the flags' traffic sums, the Link Score column from `linkscore get|make`),
// the extra columns and tabs of the URL grid, the helpers the tools draw
// with (segmented tabs, the busy box with steps, the tile strip, opening
// All URLs with conditions), the memory of each site's crawl options and
// the status line handed to the shell's menu-bar item. Verify Fix itself
// is crawl/verify.js (`ZeltoVerify`). Publishes `ZeltoExtras` (with the
// branding of settings/brand.js) and `ZeltoExtract`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const CONDS_KEY = 'zelto-conds';
const SORT_KEY = 'zelto-issue-sort';
const OPTS_KEY = 'zelto-crawlopts:';
const SEG_KEY = 'zelto-segments:';
const STATUS_MS = 1000;
const TOAST_MS = 3600;
const NUMBER_RX = /^\d+(\.\d+)?$/;
const TILES_MAX = 6;

// Columns the tools add to the page's column catalogue: [key, label, numeric].
const COLUMNS = [
  ['link_score', 'Link Score', true],
  ['segment', 'Segment'],
  ['clicks', 'Clicks', true],
  ['impressions', 'Impressions', true],
];
// The columns All URLs gains, in the order they follow its own.
const ALL_URLS_AFTER =
    ['clicks', 'link_score', 'segment', 'cl_sessions', 'cl_friction', 'g_pos', 'ga_sessions'];
// Tabs of the URL grid: [key, label, base rows, unit].
const HTML_UNIT = ['HTML Page', 'HTML Pages'];
const TABS = [
  ['extract', 'Custom Extraction', 'html200', HTML_UNIT],
  ['backlinks', 'Backlinks', 'all', 'URL'],
  ['prompts', 'AI Prompts', 'html200', HTML_UNIT],
];
const BACKLINK_COLS =
    ['url', 'status', 'bl_rating', 'bl_refdomains', 'bl_backlinks', 'link_score', 'inlinks'];
const LINKSCORE_TIP = [
  'Link Score',
  'How much internal link weight a URL receives, from 0 to 100: an internal PageRank over the followed internal links of this crawl, on a log scale. URLs that redirect or return an error pass nothing on.'
];

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function grid() { return window.ZeltoGrid || null; }
function lastLine(e) { return K.lastLine(e); }
function redraw() { K.callGlobal('drawAll'); }

// The host of an address without a leading "www." label, or "".
function hostOf(url) {
  try {
    return new URL(String(url)).hostname.toLowerCase().replace(/^www\./, '');
  } catch (e) {
    return '';
  }
}
// The open crawl's site as the toolbar names it, port and all.
function openHost() {
  return K.siteAddress(
      (App.data && ((App.data.crawl && App.data.crawl.start) || App.data.site)) || '');
}

// ---- Helpers the tools share ---------------------------------------------------------

// Segmented tabs: [key, label, count]; a number count is shown after the label.
function segN(items, selected, attr) {
  return K.el(
      'div', {class: 'seg ssmode', role: 'group'},
      items.map(
          ([key, label, count]) => K.el(
              'button', {
                type: 'button',
                [attr]: key,
                class: [key === selected && 'on', count === 0 && 'kzero'],
                'aria-pressed': String(key === selected)
              },
              label, typeof count === 'number' ? ` ${K.n(count)}` : null)));
}

// The kit's busy box with an ordered list of steps [label, state, note].
function waitSteps(text, steps) {
  const box = K.busy(text);
  box.append(K.el(
      'ol', {class: 'ksteps'},
      steps.map(
          ([label, state, note], i) => K.el(
              'li', {class: [state === 'done' && 'done', state === 'now' && 'now']},
              K.el(
                  'span', {class: 'kstepn', 'aria-hidden': 'true'},
                  state === 'done' ? '✓' : String(i + 1)),
              K.el('span', {}, label), note ? K.el('span', {class: 'knone'}, ` ${note}`) : null,
              state === 'done' ? K.el('span', {class: 'kvh'}, ' (done)') : null))));
  return box;
}

// A strip of at most six tiles {v or node, l, tone, info, sub, title, to, on};
// a tile with `to` is a button carrying the caller's attribute.
function tiles(items, attr) {
  return K.el(
      'div', {class: 'kstrip ktiles'}, items.filter(Boolean).slice(0, TILES_MAX).map((it) => {
        const big = it.node !== undefined ? it.node : typeof it.v === 'number' ? K.n(it.v) : it.v;
        const body = [
          K.el('b', {}, big), K.el('span', {}, it.l),
          it.sub ? K.el('span', {class: 'ksub'}, it.sub) : null
        ];
        const mark = it.info ? K.info(it.info, true) : null;
        if (it.to === undefined)
          return K.el(
              'div', {class: ['k', it.tone], title: it.title || null}, body.slice(0, 1),
              K.el('span', {}, it.l, mark), body[2]);
        const tile = K.el(
            'button', {
              type: 'button',
              class: ['k', 'kgo', it.tone, it.on && 'on'],
              [attr]: it.to,
              'aria-pressed': String(!!it.on),
              title: it.title || null
            },
            body);
        return mark ? K.el('div', {class: 'kgo-w'}, tile, mark) : tile;
      }));
}

// All URLs with the given conditions [{k, op, v}] as its filter.
function openWith(conditions) {
  const g = grid();
  App.condsBy = Object.assign({}, App.condsBy || {}, {internal: {any: false, list: conditions}});
  K.set(CONDS_KEY, App.condsBy);
  if (g) {
    const s = g.state('urls:internal:url');
    s.any = false;
    s.list = conditions.slice();
    g.save();
  }
  App.filter = 'all';
  if (window.ZeltoShell) window.ZeltoShell.go('urls', {urlset: 'internal'});
}

function toast(text, ms) { K.toast(text, ms || TOAST_MS); }

// ---- Columns and tabs -----------------------------------------------------------------

function register(key, label, numeric, wide) {
  const g = grid();
  if (!g) return;
  g.COL[key] = Object.assign(g.COL[key] || {}, {l: label, n: !!numeric});
  if (wide) g.COL[key].w = true;
}

function unregister(prefix) {
  const g = grid();
  if (!g) return;
  for (const key of Object.keys(g.COL))
    if (key.startsWith(prefix)) delete g.COL[key];
}

function extractionNames() {
  const x = App.data && App.data.extractions;
  return x && Array.isArray(x.names) ? x.names : [];
}

function promptNames() {
  const p = App.data && App.data.prompts;
  const names = p && Array.isArray(p.names) ? p.names.filter((n) => p.values && p.values[n]) : [];
  const hidden = K.getJson(`zelto-prompts-hidden:${openHost()}`, []);
  return names.filter((n) => !(Array.isArray(hidden) && hidden.includes(n)));
}

function setUpTabs() {
  const tabs = window.ZeltoTabs;
  if (!tabs) return;
  for (const [key, label, base, unit] of TABS) {
    if (!tabs.TABS.some((t) => t[0] === key)) tabs.TABS.push([key, label, 'urls']);
    const shape = {base, unit, extra: []};
    Object.defineProperty(shape, 'cols', {
      enumerable: true,
      get: () => key === 'backlinks' ?
          BACKLINK_COLS.slice() :
          [
            'url', 'status',
            ...(key === 'extract' ? extractionNames().map((n) => `x:${n}`) :
                                    promptNames().map((n) => `p:${n}`))
          ]
    });
    tabs.URL_TABS[key] = shape;
  }
  const all = tabs.URL_TABS.internal;
  if (all && !all.cols.includes('link_score')) all.cols.push(...ALL_URLS_AFTER);
}

// ---- The crawl loading chain ----------------------------------------------------------

// A stored value as the grid shows it: a number when it is digits with an
// optional fraction, else the text.
function valueOf(text) {
  if (text === undefined || text === null) return null;
  const s = String(text);
  return NUMBER_RX.test(s) ? Number(s) : s;
}

function extractionColumns() {
  unregister('x:');
  const x = App.data && App.data.extractions;
  if (!x || !Array.isArray(x.names)) return;
  for (const name of x.names) {
    register(`x:${name}`, name, false, true);
    const values = (x.values && x.values[name]) || {};
    for (const p of App.data.pages || []) p[`x:${name}`] = valueOf(values[p.url]);
  }
}

function segmentsOf(host) {
  const list = K.getJson(SEG_KEY + host, []);
  return Array.isArray(list) ? list.filter((s) => s && s.name && typeof s.rx === 'string') : [];
}

function compiled(rx) {
  try {
    return new RegExp(rx, 'i');
  } catch (e) {
    return null;
  }
}

function assignSegments() {
  const pages = (App.data && App.data.pages) || [];
  const tests = segmentsOf(openHost()).map((s) => [s.name, compiled(s.rx)]).filter(([, rx]) => rx);
  for (const p of pages) {
    const hit = tests.find(([, rx]) => rx.test(String(p.url || '')));
    p.segment = hit ? hit[0] : null;
  }
}

// The row of a flagged address: its page, or what the connected sources
// hold for an address the crawl has no page of (an orphan, a URL robots.txt
// keeps out), as the engine handed it.
function flaggedRow(url) {
  const page = (App.byUrl || {})[url];
  if (page) return page;
  const outside = ((App.data || {}).outside_figures || {})[url];
  return outside ? Object.assign({url}, outside) : {url};
}

function issueSums() {
  const data = App.data || {};
  const pages = data.pages || [];
  const outside = Object.values(data.outside_figures || {});
  App.hasClicks = !!(data.gsc && (data.gsc.matched || outside.some((f) => 'clicks' in f)));
  App.hasVisits = !!(data.clarity && data.clarity.pages);
  App.hasSessions = !!(data.ga4 && data.ga4.pages);
  App.hasKeyEv = App.hasSessions && pages.some((p) => Number(p.ga_keyev) > 0);
  // [member, page key, source whose copies share a stored row, shown]
  const sums = [
    ['clicks', 'clicks', 'gsc', App.hasClicks], ['visits', 'cl_sessions', 'cl', App.hasVisits],
    ['sessions', 'ga_sessions', 'ga', App.hasSessions], ['keyev', 'ga_keyev', 'ga', App.hasKeyEv]
  ];
  // The flagged rows are looked up only for a sum a source gives.
  const shown = sums.some(([, , , has]) => has);
  for (const issue of App.issues || []) {
    const rows = shown ? [...K.checkUrls(App, issue.check_id)].map(flaggedRow) : [];
    for (const [field, key, source, has] of sums)
      issue[field] = has ? K.figureSum(rows, source, key) : null;
  }
}

// The Link Score of every URL, made once per crawl when it is not stored.
async function linkScores(run) {
  const engine = window.engine;
  let answer;
  try {
    answer = await engine.storeRead('linkscore', 'get', run);
    if (answer && answer.made === false && !(App.lives || []).some((l) => l.run === run))
      answer = await engine.storeRead('linkscore', 'make', run);
  } catch (e) {
    answer = {made: false, why: lastLine(e), notYet: engine.notYet(e)};
  }
  if (App.run !== run || !App.data) return;
  App.data.link_score = Object.assign(
      {}, App.data.link_score || {}, {why: answer && answer.made ? null : (answer || {}).why});
  const scores = (answer && answer.scores) || {};
  for (const p of App.data.pages || []) {
    const s = scores[p.url];
    p.link_score = typeof s === 'number' ? s : null;
  }
}

function backlinkLabel() {
  const bl = App.data && App.data.backlinks;
  if (bl && bl.rating) register('bl_rating', `${bl.rating} (${bl.name || ''})`, true);
}

function promptColumns() {
  unregister('p:');
  const p = App.data && App.data.prompts;
  if (!p || !p.values) return;
  for (const name of promptNames()) {
    register(`p:${name}`, name, false, true);
    const values = p.values[name] || {};
    for (const row of App.data.pages || []) row[`p:${name}`] = values[row.url] ?? null;
  }
}

const baseLoad = window.loadCrawl;

async function loadCrawl(run) {
  await baseLoad(run);
  if (App.run !== run || !App.data) return;
  // The saved extractions' values come with the crawl data.
  if (App.data.extractions === undefined) App.data.extractions = null;
  extractionColumns();
  assignSegments();
  issueSums();
  await linkScores(run);
  if (App.run !== run || !App.data) return;
  redraw();
  promptColumns();
  backlinkLabel();
  redraw();
}

// ---- Saved extractions ------------------------------------------------------------------

const ZeltoExtract = {
  set(record) {
    if (!App.data) return;
    App.data.extractions =
        record && Array.isArray(record.names) && record.names.length ? record : null;
    extractionColumns();
  },
};

// The extraction tab says what to do while nothing is saved.
const baseDrawGrid = window.drawGrid;
function drawGrid() {
  if (typeof baseDrawGrid === 'function') baseDrawGrid();
  const g = byId('grid');
  const tabs = window.ZeltoTabs;
  const tab = tabs && tabs.currentTab ? tabs.currentTab() : App.tab;
  if (!g || App.section !== 'urls' || !App.data || tab !== 'extract') return;
  if (extractionNames().length) return;
  K.fill(
      g,
      K.empty(
          'No Saved Extractions Yet',
          'In Custom Search & Extraction, choose Extract, test an XPath, CSS selector or regex, then Save as Column. Saved extractions run again at the end of every crawl of this property.',
          K.el(
              'button', {
                type: 'button',
                class: 'btn go',
                id: 'x-open',
                on: {click: () => window.ZeltoShell && window.ZeltoShell.go('search')}
              },
              'Open Custom Search & Extraction')));
}

// ---- Segments ---------------------------------------------------------------------------

function saveSegments(list) {
  K.set(SEG_KEY + openHost(), list);
  assignSegments();
}

// A segment leaves the property once asked, the question opening on Cancel.
async function removeSegment(name, then) {
  const host = openHost();
  if (!(await window.engine.confirmDestructive(`Remove the segment ${name}?`, 'Remove'))) return;
  if (openHost() !== host) return;
  saveSegments(segmentsOf(host).filter((s) => s.name !== name));
  then();
}

// The segment being added, kept while Site Structure is drawn again (a
// crawl ending elsewhere) with its form open.
const segDraft = {
  open: false,
  name: '',
  rx: ''
};

// The Segments box of Site Structure.
function segmentBox(onChange) {
  const pages = (App.data && App.data.pages) || [];
  const list = segmentsOf(openHost());
  const html = (p) => /^text\/html/i.test(String(p.content_type || ''));
  const flagged = (p) => ((App.findingsByUrl || {})[p.url] || []).length > 0;
  const rows = list.map((s) => {
    const mine = pages.filter((p) => p.segment === s.name);
    const st = (p) => Number(p.status) || 0;
    return {
      name: s.name,
      rx: s.rx,
      html: mine.filter(html).length,
      e4: mine.filter((p) => st(p) >= 400 && st(p) < 500).length,
      e5: mine.filter((p) => st(p) >= 500).length,
      nr: mine.filter((p) => !st(p)).length,
      flagged: mine.filter((p) => html(p) && flagged(p)).length,
    };
  });
  const none = pages.filter((p) => html(p) && !p.segment).length;
  const go = (conds, label) =>
      K.el('button', {type: 'button', class: 'klink', on: {click: () => openWith(conds)}}, label);
  const segCond = (name) => ({k: 'segment', op: 'eq', v: name});
  const table = rows.length ?
      K
          .el('table', {class: 'kt3 ksegs'},
              K
                  .el('thead', {},
                      K
                          .el('tr', {},
                              [
                                ['Segment', 'tsSegment'], ['HTML Pages', 'tsSegHtml'],
                                ['4xx, 5xx, No Response', 'tsSegCodes'],
                                ['Flagged URLs', 'tsSegFlagged']
                              ]
                                  .map(
                                      ([l, tip]) => K.el(
                                          'th', {scope: 'col'}, l, ' ', K.info(tip, true))))),
              K.el(
                  'tbody', {},
                  rows.map(
                      (r) => K
                                 .el('tr', {},
                                     K.el(
                                         'td', {}, go([segCond(r.name)], r.name), ' ',
                                         K.el('code', {class: 'kmono'}, r.rx), ' ',
                                         K.el(
                                             'button', {
                                               type: 'button',
                                               class: 'klink',
                                               'aria-label': `Remove ${r.name}`,
                                               on: {click: () => removeSegment(r.name, onChange)}
                                             },
                                             'Remove')),
                                     K.el('td', {class: 'num'}, K.n(r.html)),
                                     K
                                         .el('td', {class: 'num'},
                                             r.e4 ? go(
                                                        [
                                                          segCond(r.name),
                                                          {k: 'status', op: '>=', v: '400'},
                                                          {k: 'status', op: '<', v: '500'}
                                                        ],
                                                        `${K.n(r.e4)} 4xx`) :
                                                    null,
                                             r.e5 ?
                                                 [
                                                   ' ',
                                                   go(
                                                       [
                                                         segCond(r.name),
                                                         {k: 'status', op: '>=', v: '500'}
                                                       ],
                                                       `${K.n(r.e5)} 5xx`)
                                                 ] :
                                                 null,
                                             r.nr ?
                                                 [
                                                   ' ',
                                                   go(
                                                       [
                                                         segCond(r.name),
                                                         {k: 'status', op: 'empty', v: ''}
                                                       ],
                                                       `${K.n(r.nr)} no response`)
                                                 ] :
                                                 null,
                                             !r.e4 && !r.e5 && !r.nr ? K.none('0') : null),
                                     K.el(
                                         'td', {class: 'num'},
                                         r.flagged ?
                                             go([segCond(r.name), {k: 'flags', op: '>', v: '0'}],
                                                K.n(r.flagged)) :
                                             K.none('0')))),
                  K.el(
                      'tr', {}, K.el('td', {}, K.el('i', {}, 'No segment')),
                      K.el('td', {class: 'num'}, K.n(none)), K.el('td', {}), K.el('td', {})))) :
      null;
  const box = K.el('div', {class: 'kseg', id: 'st-segbox'});
  const form = K.el('div', {class: 'ksegform', hidden: !segDraft.open});
  const keep = (key) => ({input: (ev) => (segDraft[key] = ev.target.value)});
  const name = K.el('input', {
    type: 'text',
    id: 'st-segname',
    value: segDraft.name,
    placeholder: 'Segment name',
    'aria-label': 'Segment name',
    on: keep('name')
  });
  const rx = K.el('input', {
    type: 'text',
    id: 'st-segrx',
    value: segDraft.rx,
    placeholder: 'Regex matched against the URL',
    'aria-label': 'Regex matched against the URL',
    spellcheck: 'false',
    on: keep('rx')
  });
  const close = () => Object.assign(segDraft, {open: false, name: '', rx: ''});
  const said = K.el('p', {class: 'kbad', role: 'alert'});
  const add = () => {
    const n = name.value.trim(), r = rx.value.trim();
    if (!n || !r) return;
    if (!compiled(r)) {
      said.textContent = 'Not a valid regex';
      return;
    }
    saveSegments([...segmentsOf(openHost()).filter((s) => s.name !== n), {name: n, rx: r}]);
    close();
    onChange();
  };
  const open = K.el(
      'button', {
        type: 'button',
        class: 'btn small',
        hidden: segDraft.open,
        on: {
          click: () => {
            segDraft.open = true;
            form.hidden = false;
            open.hidden = true;
            name.focus();
          }
        }
      },
      'Add Segment…');
  form.append(
      name, rx,
      K.el(
          'div', {class: 'kbtns'},
          K.el(
              'button', {
                type: 'button',
                class: 'btn small',
                on: {
                  click: () => {
                    close();
                    form.hidden = true;
                    open.hidden = false;
                  }
                }
              },
              'Cancel'),
          K.el('button', {type: 'button', class: 'btn small go', on: {click: add}}, 'Add')),
      said);
  box.append(
      ...[K.el('label', {}, 'Segments', ' ', K.info('tsSegment', true)),
          K.el(
              'p', {class: 'khelp'},
              'Your own groups of URLs, by regex. The first match wins. Available as a column and a filter in All URLs.'),
          table, open, form]
          .filter(Boolean));
  return box;
}

// ---- Crawl options memory and the status line ---------------------------------------------

function rememberOptions() {
  const engine = window.engine;
  if (!engine || typeof engine.crawl !== 'function' || engine.crawl.zeltoKept) return;
  const base = engine.crawl;
  const wrapped = async (options, ...rest) => {
    // Kept under the site's address, port and all, as New Crawl and the
    // crawl controls read a site's last crawl.
    const address = (options && (options.url || options.start)) || '';
    const host = hostOf(address) ? K.siteAddress(address) : '';
    if (host) K.set(OPTS_KEY + host, Object.assign({}, options, {at: Date.now()}));
    const end = await base(options, ...rest);
    const sched = window.ZeltoSchedule;
    if (sched && typeof sched.crawlEnded === 'function') sched.crawlEnded(options, end);
    return end;
  };
  wrapped.zeltoKept = true;
  engine.crawl = wrapped;
}

const status = {
  sent: '',
  running: false,
  end: ''
};

function hhmmss(ms) {
  const s = Math.max(0, Math.floor(ms / 1000));
  const two = (n) => String(n).padStart(2, '0');
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

function tr(text) {
  return window.ZeltoLang && window.ZeltoLang.tr ? window.ZeltoLang.tr(text) : text;
}

function liveName(l) {
  return K.siteAddress(l.url || l.start || '') || String(l.name || l.run || '');
}

// The three lines of the menu-bar item.
function statusLines() {
  const lives = App.lives || [];
  if (lives.length > 1) {
    return {
      title: tr(`${lives.length} Crawls`),
      line1: `${tr(`${lives.length} Crawls Running`)}: ${lives.map(liveName).join(', ')}`,
      line2: lives.map((l) => `${liveName(l)} ${K.n(l.fetched || 0)} / ${K.n(l.total || 0)}`)
                 .join(' · ')
    };
  }
  if (lives.length === 1) {
    const l = lives[0];
    const phase = l.stopping ? 'Stopping' : l.paused ? 'Paused' : (l.phase || 'Crawling');
    const start = String(l.url || l.start || '').replace(/^https?:\/\//, '').replace(/\/$/, '');
    return {
      title: K.count(l.fetched || 0, 'URL'),
      line1: `${tr(phase)}: ${start}`,
      line2: `${K.n(l.fetched || 0)} / ${K.n(l.total || 0)} URLs · ${
          hhmmss(l.activeMs || (l.started ? Date.now() - l.started : 0))}`
    };
  }
  const out = {
    title: status.end ? tr(status.end) : '',
    line1: 'Zelto SEO Platform',
    line2: tr('No Crawl Open')
  };
  if (App.data) {
    out.line1 = openHost();
    out.line2 = `${K.count((App.data.pages || []).length, 'URL')} · ${
        K.count((App.data.findings || []).length, 'flag')}`;
  }
  return out;
}

function statusTick() {
  const engine = window.engine;
  if (!engine || typeof engine.invoke !== 'function' || !App) return;
  const running = (App.lives || []).length > 0;
  if (status.running && !running) status.end = App.lastJobOk === false ? 'Stopped' : 'Done';
  status.running = running;
  if (status.end && doc() && doc().hasFocus && doc().hasFocus()) status.end = '';
  const lines = statusLines();
  const text = JSON.stringify(lines);
  if (text === status.sent) return;
  status.sent = text;
  Promise.resolve().then(() => engine.invoke('menubar', lines)).catch(() => {});
}

// ---- Setting up -------------------------------------------------------------------------

for (const [k, l, n] of COLUMNS) register(k, l, n);
setUpTabs();
if (window.ZeltoInfo && !window.ZeltoInfo.linkscore) window.ZeltoInfo.linkscore = LINKSCORE_TIP;
App.verifyRes = App.verifyRes || {};
App.issueSort = String(K.get(SORT_KEY, 'clicks') || 'clicks');
{
  const kept = K.getJson(CONDS_KEY, null);
  App.condsBy = kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : {};
}
if (typeof baseLoad === 'function') window.loadCrawl = loadCrawl;
window.drawGrid = drawGrid;
if (doc()) {
  const ready = () => {
    rememberOptions();
    if (typeof setInterval === 'function') setInterval(statusTick, STATUS_MS);
  };
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', ready);
  else
    ready();
}

window.ZeltoExtract = ZeltoExtract;
window.ZeltoExtras = Object.assign(window.ZeltoExtras || {}, {
  segN,
  waitSteps,
  tiles,
  openWith,
  toast,
  segmentBox,
  hostOf,
  openHost,
  valueOf,
  assignSegments,
  issueSums,
  flaggedRow,
  linkScores,
  statusLines,
});
})();
