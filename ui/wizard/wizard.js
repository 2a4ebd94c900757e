// The New Crawl wizard (`ZeltoWizard`, region `wz`): the kind of crawl, the
// site or URL list, scope and limits, speed and rendering, checks, and the
// review, then the start. It reads the site once before the crawl
// (`siteinfo`, `subdomains`), remembers each site's setup in local storage
// (never a typed secret: the authentication box goes to the system keyring
// through `siteaccess`), and hands the crawl to `startCrawl`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const M = window.ZeltoWizardMemory;
const P = window.ZeltoWizardProfiles;
const PLATFORM = window.ZeltoWizardPlatform;
const SOURCES = window.ZeltoWizardSources;
const CHECKS = window.ZeltoWizardChecks;
const PORTFOLIO = window.ZeltoWizardPortfolio;
const SIZE = window.ZeltoWizardSize;

// Held by wizard-start.js, reached when called.
const loadAccess = window.K.later('ZeltoWizard', 'loadAccess');
const saveAccess = window.K.later('ZeltoWizard', 'saveAccess');
const removeAccess = window.K.later('ZeltoWizard', 'removeAccess');
const begin = window.K.later('ZeltoWizard', 'begin');

// Held by wizard-steps.js, reached when called.
const subLabel = window.K.later('ZeltoWizard', 'subLabel');
const drawSite = window.K.later('ZeltoWizard', 'drawSite');
const drawList = window.K.later('ZeltoWizard', 'drawList');
const drawScope = window.K.later('ZeltoWizard', 'drawScope');
const drawFetch = window.K.later('ZeltoWizard', 'drawFetch');
const ANALYSE_WAIT_MS = 700;
const REFOCUS_WAIT_MS = 50;

let S = null;  // the state while the sheet is open
let analyseTimer = null;
let ticker = null;
let pendingDraw = false;

function $(id) { return window.document.getElementById(id); }
function el(...a) { return window.K.el(...a); }
function lastLine(e) { return window.K.lastLine(e); }

// ---- State ----------------------------------------------------------------------

// The rendering someone chose in Settings or in the defaults of every
// property holds; the built-in default yields to the pre-crawl analysis.
function settingsDefaults(s) {
  Object.assign(s, M.settingsKeys());
  const defs = M.defaults();
  R.applySetup(s, defs);
  if (M.renderChosen() || 'reader' in defs) s.answered.add('js');
}

// An agent by the name the Speed and Rendering step lists it under
// ("ZeltoBot" for "zeltobot").
function agentName(key) {
  const access = window.ZeltoAccess;
  const rows = (access && access.AGENTS) || [['zeltobot', 'ZeltoBot']];
  const row = rows.find(([k]) => k === key);
  return row ? row[1] : String(key);
}

// What a rendering choice renders, in Review's words: "5 HTML pages per
// page group" for "g5".
// The review's rendering line for a sampled choice.
const RENDERED = {
  g3: 'Rendered in Chrome: 3 HTML pages per page group',
  g5: 'Rendered in Chrome: 5 HTML pages per page group',
  g10: 'Rendered in Chrome: 10 HTML pages per page group',
};

function renderedLine(render) {
  if (RENDERED[render]) return RENDERED[render];
  const choice = R.renderChoices().find(([k]) => k === render);
  return ['Rendered in Chrome:', ' ', choice ? choice[1] : String(render)];
}

function siteOf() {
  const p = R.parseStart(S.kind === 'list' ? S.host : S.start);
  return p ? p.key : '';
}

// The options of the site's last crawl from this window, laid over the
// state.
function layLast(last) {
  const mapped = M.fromLast(last);
  Object.assign(S, mapped.r);
  Object.assign(S.c, mapped.c);
  S.max = Math.max(0, Math.floor(Number(S.max) || 0));
}

// The site's remembered setup, over the options of its last crawl for what
// it does not hold (a setup saved in Settings › Crawl holds only what was
// changed there), as the site's effective setup reads; without one, the
// options of its last crawl, at the level Crawl Only.
function recall(key, withStart) {
  const setup = M.remembered(key);
  const last = M.lastOptions(key);
  if (!setup && !last) return false;
  if (last) layLast(last);
  if (setup) {
    R.applySetup(S, setup);
    const start = R.parseStart(setup.start);
    if (withStart && start && start.key === key) S.start = setup.start;
    S.off = new Set(M.readOff(setup.off));
    S.picked = new Set(Array.isArray(setup.picked) ? setup.picked : []);
    if (!setup.level) S.level = 'crawl';
    if (S.scope === 'subs') S.scope = 'all';
  } else {
    if (Number(last.sample) > 0) {
      S.scope = 'sample';
      S.sample = Number(last.sample);
    } else if (Array.isArray(last.sections) && last.sections.length) {
      S.scope = 'sections';
      S.sections = last.sections.join(', ');
    }
    S.level = 'crawl';
  }
  S.recalledFrom = true;
  S.answered = new Set(
      ['js', 'prot', 'sitemaps', 'plat', 'subs', ...(S.answered.has('client') ? ['client'] : [])]);
  return true;
}

// Fills what the site's property crawl settings hold and neither the
// remembered setup nor the opener's options do. A recall fills only while
// the site stays the same; an opening only while nothing was changed.
async function fillFromFile(recalled) {
  const site = siteOf();
  const opened = S;
  if (!site || !S || (S.openOpts || {}).useProfile || !window.engine) return;
  await M.primeProps();
  if (S !== opened || siteOf() !== site || (!recalled && S.dirty)) return;
  const {r, c} = M.fromFile(M.propertyOf(site));
  const mine = M.remembered(site) || {};
  const o = S.openOpts || {};
  const held = (k) => k in mine || k in o || (k === 'speed' && 'rps' in o) ||
      ((k === 'reader' || k === 'renderHow') && 'render' in o) ||
      ((k === 'sample' || k === 'sections') && ('scope' in mine || 'scope' in o));
  let applied = false;
  for (const [k, v] of Object.entries(r)) {
    if (held(k)) continue;
    S[k] = v;
    applied = true;
    if (k === 'reader') S.answered.add('js');
  }
  const mineC = mine.c && typeof mine.c === 'object' ? mine.c : {};
  for (const [k, v] of Object.entries(c)) {
    if (k in mineC) continue;
    S.c[k] = v;
    applied = true;
  }
  if (applied || M.propertyPlatform(site)) drawSoon();
}

function saveSetup() {
  const key = siteOf();
  if (!key) return;
  M.rememberSetup(key, Object.assign(R.setupOf(S), {start: S.start, picked: [...S.picked]}));
}

// What the wizard's other parts (profiles, platform, data sources) reach.
const ctx = {
  state: () => S,
  draw: () => draw(),
  drawSoon: () => drawSoon(),
  go: (step) => go(step),
  siteOf: () => siteOf(),
  field: (...a) => field(...a),
};

function ownershipLine() {
  const site = siteOf();
  return M.setupOf(site).own ?
      `${site}'s own crawl settings, used by its Re-Crawl and its scheduled crawls. A change here is saved as its own when the crawl starts.` :
      `The defaults for every property, from Settings › Crawl. A change here is saved as ${
          site}'s own when the crawl starts.`;
}

// ---- Drawing --------------------------------------------------------------------

function field(label, help, control, id) {
  return el(
      'div', {class: 'wzrow', 'data-row': id || ''},
      el('div', {class: 'wzlabel'},
         el('label',
            {for: id || null
            },
            label),
         help ? el('p', {class: 'wzhelp'}, help) : null),
      el('div', {class: 'wzctl'}, control));
}

function input(id, value, on, attrs) {
  return el(
      'input',
      Object.assign(
          {
            id,
            value: value === undefined ? '' : String(value),
            spellcheck: 'false',
            on: {input: (e) => on(e.target.value)}
          },
          attrs || {}));
}

function area(id, value, on, rows) {
  const t =
      el('textarea',
         {id, rows: rows || 3, spellcheck: 'false', on: {input: (e) => on(e.target.value)}});
  t.value = value || '';
  return t;
}

function toggle(id, on, label, change) {
  return el(
      'label', {class: 'wzswitch'}, el('input', {
        type: 'checkbox',
        id,
        checked: on || null,
        on: {change: (e) => change(e.target.checked)}
      }),
      ' ', label);
}

// A segmented choice; `unavailable` maps a key this engine cannot do yet to
// the sentence that says so, and that choice is shown disabled.
function choice(options, current, pick, label, unavailable) {
  const later = unavailable || {};
  return el(
      'div', {class: 'seg', role: 'group', 'aria-label': label},
      Object.entries(options).map(
          ([k, text]) =>
              el('button', {
                type: 'button',
                class: k === current ? 'on' : '',
                'aria-pressed': String(k === current),
                disabled: later[k] ? true : null,
                title: later[k] || null,
                on: {click: () => pick(k)}
              },
                 text)));
}

function set(changes, redraw) {
  Object.assign(S, changes);
  S.dirty = true;
  if (redraw !== false) draw();
}

function setC(changes, redraw) {
  Object.assign(S.c, changes);
  S.dirty = true;
  if (redraw !== false) draw();
}

function mark(tone) {
  return el(
      'span', {class: `wzmark ${tone}`, 'aria-hidden': 'true'},
      {ok: '✓', warn: '!', bad: '×'}[tone] || '·');
}

function drawKind() {
  const cards = [
    ['site', 'Spider', 'Follows internal links and, if enabled, XML Sitemaps.', true],
    ['list', 'List', 'Crawls only the URLs you paste or upload.'],
    [
      'import', 'Import a Crawl',
      'Screaming Frog, Sitebulb, SiteOne Crawler or any CSV export with a URL column.'
    ],
  ];
  return el(
      'div', {class: 'wzcards', role: 'group', 'aria-label': 'Crawl Mode'},
      cards.map(
          ([k, title, line, rec]) =>
              el('button', {
                type: 'button',
                class: ['wzcard', S.kind === k && 'on'],
                'aria-pressed': String(S.kind === k),
                'data-kind': k,
                on: {click: () => set({kind: k})}
              },
                 el('b', {}, title), rec ? el('span', {class: 'wzrec'}, 'Recommended') : null,
                 el('span', {}, line))));
}

function drawChecks() { return CHECKS.step(ctx); }

// One review row: its name, its value and an Edit link to its step
// (`all`: the step opens with all its settings shown).
function reviewRow(rows, name, value, step, all) {
  rows.push(
      el('div', {class: 'wzrow'}, el('div', {class: 'wzlabel'}, el('b', {}, name)),
         el('div', {class: 'wzctl'}, value, ' ',
            el('button', {
              type: 'button',
              class: 'kbtnlink',
              'aria-label': `Edit ${name}`,
              on: {
                click: () => {
                  if (all) S.allSet = true;
                  go(step);
                }
              }
            },
               'Edit'))));
}

// The answers of this crawl: what, where from and which checks.
function reviewRows() {
  const rows = [];
  const row = (name, value, step) => reviewRow(rows, name, value, step, false);
  if (S.kind === 'list') {
    row('Property', siteOf(), 'list');
    row('URL List',
        S.list ? S.list.split('/').pop() + (S.listTitle ? ' (header skipped)' : '') :
                 `Pasted list · ${
                     R.plural(
                         R.pastedUrls(S.paste, siteOf()).urls.length -
                             R.pastedUrls(S.paste, siteOf()).outside,
                         'URL', 'URLs')}`,
        'list');
    row('URL Limit', S.max ? Number(S.max).toLocaleString('en-US') : 'No limit', 'fetch');
  } else {
    row('Start URL', R.startOf(S), 'site');
  }
  row('Portfolio', PORTFOLIO.reviewText(ctx), S.kind === 'list' ? 'list' : 'site');
  if (S.kind === 'site') {
    row('Level', R.LEVELS[S.level], 'scope');
    if (S.level === 'full') row('Competitors', CHECKS.competitorsText(ctx), 'scope');
    row('Scope',
        S.scope === 'sample' ?
            `Sample per Page Group: ${R.plural(Number(S.sample), 'URL', 'URLs')} each` :
            S.scope === 'sections' ? `Specific Folders: ${S.sections}` :
                                     'Full Site',
        'scope');
    if (S.picked.size) row('Subdomains', [...S.picked].map(subLabel).join(', '), 'site');
    const pasted = R.lines(S.seedsPaste).length;
    const seeds = S.seeds ? S.seeds.split('/').pop() + (S.seedsTitle ? ' (header skipped)' : '') :
        pasted            ? `Pasted list · ${R.plural(pasted, 'URL', 'URLs')}` :
                            '';
    if (seeds) row('Seed URLs', seeds, 'scope');
    const p = R.parseStart(S.start);
    if (p && p.folder !== '/')
      row('Start Folder', S.c.outside ? `Crawl outside ${p.folder}` : `Only URLs under ${p.folder}`,
          'scope');
    const platform = PLATFORM.reviewText(ctx);
    if (platform) row('Platform Settings', platform, 'site');
  }
  const a = S.acc;
  if (a && (a.headers.length || a.cookies || a.user)) {
    const parts = [
      a.headers.length && 'Custom headers', a.cookies && 'cookies', a.user && 'HTTP authentication'
    ].filter(Boolean);
    row('Authentication', parts.map((x, n) => (n ? x : x[0].toUpperCase() + x.slice(1))).join(', '),
        'fetch');
  }
  if (S.profile) row('Profile', S.profile, S.kind === 'list' ? 'fetch' : 'scope');
  if (S.est && S.kind === 'site') row('Size Estimate', estimateLine(), 'scope');
  for (const [name, value] of CHECKS.reviewRows(ctx)) row(name, value, 'checks');
  return rows;
}

// How this crawl fetches: the settings the property keeps, each only when
// set, then speed, agent and rendering always.
function settingsRows() {
  const rows = [];
  const row = (name, value, step) => reviewRow(rows, name, value, step || 'scope', true);
  const o = R.optsOf(S);
  const c = S.c;
  const site = S.kind === 'site';
  const n = (v) => Number(v).toLocaleString('en-US');
  if (site) {
    row('XML Sitemaps', S.sitemaps ? 'Crawled' : 'Not crawled');
    if (c.robots !== 'respect') row('robots.txt', R.ROBOTS[c.robots]);
    if (S.max) row(R.LABELS.max[0], n(S.max));
  }
  if (c.depth) row(R.LABELS.depth[0], n(c.depth));
  if (c.maxFolder) row(R.LABELS.maxFolder[0], n(c.maxFolder));
  if (c.maxLen) row(R.LABELS.maxLen[0], `${n(c.maxLen)} characters`);
  if (c.maxQuery) row(R.LABELS.maxQuery[0], n(c.maxQuery));
  if (o.scope.sitemaps.length) row('Added XML Sitemaps', o.scope.sitemaps.join(' · '));
  if (c.nopos.length) row('Links Not Followed', c.nopos.map((k) => R.POSITIONS[k] || k).join(', '));
  if (c.order === 'depth') row(R.LABELS.order[0], R.ORDER.depth);
  if (c.skip.length) row('Resources Not Crawled', c.skip.map((k) => R.FILES[k] || k).join(', '));
  if (o.scope.include.length) row(R.LABELS.include[0], o.scope.include.join(' · '));
  if (o.scope.exclude.length) row(R.LABELS.exclude[0], o.scope.exclude.join(' · '));
  if (c.params === 'drop') row(R.LABELS.params[0], 'Ignored');
  if (c.nofollow) row(R.LABELS.nofollow[0], 'Yes');
  if (o.scope.rewrite.length) row(R.LABELS.rewrite[0], o.scope.rewrite.join(' · '));
  if (c.lower) row(R.LABELS.lower[0], 'Yes');
  row('Speed', `${S.speed} URL/s${Number(S.speed) > R.SAFE_MAX ? ' (your site)' : ''}`, 'fetch');
  row('User Agent',
      (S.agent === 'custom' ? `Custom: ${S.ua}` : agentName(S.agent)) +
          (S.chrome && S.agent !== 'chrome' ? ' (sent by Chrome)' : ''),
      'fetch');
  if (S.chrome) row('Fetch With Chrome', 'Yes', 'fetch');
  const render = o.render;
  row('JavaScript Rendering',
      S.chrome                       ? 'Rendered in Chrome: all HTML pages (Fetch With Chrome)' :
          site && S.level === 'full' ? 'Rendered in Chrome: all HTML pages (Full Audit)' :
          render === 'off'           ? 'Off' :
          render === 'all'           ? 'Rendered in Chrome: all HTML pages' :
                                       renderedLine(render),
      'fetch');
  return rows;
}

// Where recalled settings came from: the site's first crawl that is not
// running, by its date, or the latest crawl.
function recalledLine() {
  const site = ((window.App && window.App.sites) ||
                []).find((x) => window.K.siteAddress(x.host) === window.K.siteAddress(siteOf()));
  const crawl = site && (site.crawls || []).find((x) => x.state !== 'running');
  const day = crawl && window.K && typeof window.K.crawlDate === 'function' ?
      window.K.crawlDate(crawl) :
      '';
  return day ? `Settings from the crawl of ${day}. ` : 'Settings from the latest crawl. ';
}

function drawSummary() {
  const out = [];
  if (S.recalledFrom) {
    out.push(el(
        'p', {class: 'wzhelp'}, recalledLine(),
        el('button', {type: 'button', class: 'kbtnlink', id: 'wz-reset', on: {click: resetSetup}},
           'Reset to Defaults')));
  }
  if (S.autoNote) {
    out.push(el(
        'p', {class: 'wzhelp', role: 'status'}, `${S.autoNote}. `,
        el('button', {type: 'button', class: 'kbtnlink', on: {click: () => go('fetch')}}, 'Edit')));
  }
  out.push(el('div', {class: 'wzbox'}, el('h3', {}, siteOf() || 'New Crawl'), reviewRows()));
  out.push(
      el('div', {class: 'wzbox', id: 'wz-review-settings'},
         el('h3', {}, `Crawl Settings of ${siteOf()}`), el('p', {class: 'wzhelp'}, ownershipLine()),
         settingsRows()));
  out.push(...SIZE.block(ctx));
  return out;
}

const DRAWERS = {
  kind: drawKind,
  site: drawSite,
  list: drawList,
  scope: drawScope,
  fetch: drawFetch,
  checks: drawChecks,
  summary: drawSummary
};

function steps() { return R.STEPS[S.kind] || R.STEPS.site; }

// True when a crawl runs and the queue has no free slot: the crawls set up
// here then wait in the queue.
function queueOnly() {
  const q = window.ZeltoQueue;
  const lives = (window.App && window.App.lives) || [];
  return !!q && typeof q.slotFree === 'function' && lives.length > 0 && !q.slotFree();
}

function mainLabel() {
  if (S.step !== 'summary') return 'Continue';
  const n = 1 + (S.kind === 'site' && window.ZeltoQueue ? S.picked.size : 0);
  if (queueOnly()) return n > 1 ? `Add ${n} Crawls to the Queue` : 'Add to Queue';
  return n > 1 ? `Start ${n} Crawls` : 'Start Crawl';
}

function draw() {
  const wz = $('wz');
  if (!S || !wz) return;
  const active = window.document.activeElement;
  const focusId = active && wz.contains(active) ? active.id : '';
  const sel =
      focusId && 'selectionStart' in active ? [active.selectionStart, active.selectionEnd] : null;
  const stage = $('wz-stage');
  const scroll = stage ? stage.scrollTop : 0;
  S.seen.add(S.step);
  const list = steps();
  const reason = R.blocking(S, S.step);
  const nav =
      el('ol', {class: 'wzsteps', 'aria-label': 'Steps', 'data-i18n': 'step'}, list.map((k, n) => {
        const done = S.seen.has(k) && list.indexOf(S.step) > n;
        const mark = done ? '✓' : String(n + 1);
        const label = `${mark} ${R.TITLES[k]}`;
        // The mark and the title apart: a narrow window shows the marks only.
        const parts =
            [el('span', {class: 'wzn'}, mark), ' ', el('span', {class: 'wzt'}, R.TITLES[k])];
        return el(
            'li', {'aria-current': k === S.step ? 'step' : null},
            S.seen.has(k) && k !== S.step ? el('button', {
              type: 'button',
              class: 'kbtnlink',
              title: label,
              'aria-label': label,
              on: {click: () => go(k)}
            },
                                               parts) :
                                            el('span', {title: label}, parts));
      }));
  const main =
      el('button', {
        type: 'button',
        class: 'btn go',
        id: 'wz-main',
        disabled: reason ? true : null,
        title: reason || null,
        'aria-disabled': reason ? 'true' : null,
        on: {click: () => (S.step === 'summary' ? begin(queueOnly()) : next())}
      },
         mainLabel());
  const body = el(
      'div',
      {class: 'wzsheet sheet', role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'wz-title'},
      el('div', {class: 'ksheethead'},
         el('div', {class: 'ksheett'}, el('h2', {id: 'wz-title'}, 'New Crawl')),
         el('button', {type: 'button', class: 'btn', id: 'wz-close', on: {click: askClose}},
            'Close')),
      el('div', {class: 'wzmain'}, nav,
         el('div', {class: 'wzstage', id: 'wz-stage'},
            el('h2', {class: 'wzstep'}, R.TITLES[S.step]), DRAWERS[S.step]())),
      el('div', {class: 'wzfoot'},
         list.indexOf(S.step) > 0 ?
             el('button', {type: 'button', class: 'btn', id: 'wz-back', on: {click: back}},
                'Back') :
             null,
         el('p', {id: 'wz-err', class: 'bad', role: 'alert'}, S.error || ''),
         reason ? el('p', {class: 'wzwhy', id: 'wz-why'}, reason) : null,
         S.step === 'summary' && window.ZeltoQueue && !queueOnly() ? el('button', {
           type: 'button',
           class: 'btn',
           title: 'Line it up without starting: start the queue when you are ready',
           on: {click: () => begin(true)}
         },
                                                                        'Add to Queue') :
                                                                     null,
         main));
  window.K.fill(wz, body);
  const back2 = $('wz-stage');
  if (back2) back2.scrollTop = scroll;
  if (focusId && $(focusId)) {
    const f = $(focusId);
    f.focus();
    if (sel && 'setSelectionRange' in f) {
      try {
        f.setSelectionRange(sel[0], sel[1]);
      } catch (e) {
        // Not every input keeps a selection.
      }
    }
  }
}

// An answer that arrives while the user types waits for focus to leave.
function drawSoon() {
  const a = window.document.activeElement;
  const typing = a && $('wz') && $('wz').contains(a) && /^(INPUT|TEXTAREA)$/.test(a.tagName) &&
      a.id !== 'wz-host';
  if (!typing) {
    draw();
    return;
  }
  if (pendingDraw) return;
  pendingDraw = true;
  a.addEventListener('blur', () => setTimeout(() => {
                               pendingDraw = false;
                               if (S) draw();
                             }, REFOCUS_WAIT_MS), {once: true});
}

// ---- Moving between steps ------------------------------------------------------

function showError(err) {
  S.error = '';
  if (err.field && $(err.field)) {
    draw();
    const f = $(err.field);
    const row = f.closest('.wzrow') || f;
    row.after(el('p', {class: 'bad wzfielderr', role: 'alert'}, err.text));
    f.focus();
    if (f.scrollIntoView) f.scrollIntoView({block: 'center'});
  } else {
    S.error = err.text;
    draw();
  }
}

function go(step) {
  const list = steps();
  if (list.indexOf(step) > list.indexOf(S.step)) {
    const err = R.validate(S, S.step);
    if (err) {
      showError(err);
      return;
    }
  }
  S.step = step;
  S.error = '';
  draw();
}

function next() {
  const list = steps();
  if (S.step === 'kind' && S.kind === 'import') {
    close();
    const app = window.App;
    if (app) app.importBack = {label: 'New Crawl', go: () => open({kind: 'import'})};
    const b = $('b-import');
    if (b) b.click();
    return;
  }
  const err = R.validate(S, S.step);
  if (err) {
    if (err.text) showError(err);
    return;
  }
  const at = list.indexOf(S.step);
  if (at < list.length - 1) go(list[at + 1]);
}

function back() {
  const list = steps();
  const at = list.indexOf(S.step);
  if (at > 0) {
    S.step = list[at - 1];
    S.error = '';
    draw();
  }
}

// ---- Inputs ---------------------------------------------------------------------

function onHost(value) {
  const before = siteOf();
  S.start = value;
  S.host = (R.parseStart(value) || {hostname: ''}).hostname;
  S.dirty = true;
  const after = siteOf();
  if (after !== before) {
    S.info = null;
    S.subs = null;
    S.picked = new Set();
    S.answered = new Set(S.answered.has('client') ? ['client'] : []);
    S.recalledFrom = false;
    S.autoNote = '';
    S.acc = null;
    S.speed = 3;
    S.ownSite = false;
    S.sitemaps = true;
    settingsDefaults(S);
    S.subsMode = 'main';
    S.scope = 'all';
    S.plat = '';
    S.platAgain = false;
    clearTimeout(analyseTimer);
    if (after) {
      if (recall(after, false)) S.seen = new Set(steps());
      P.reapply(S);
      fillFromFile(true);
      loadAccess();
      analyseTimer = setTimeout(() => analyse(false), ANALYSE_WAIT_MS);
    }
  }
  draw();
}

function onPaste(value) {
  S.paste = value;
  S.dirty = true;
  if (!S.hostTyped) {
    const p = R.pastedUrls(value);
    if (p.hosts[0]) S.host = p.hosts[0];
    const field = $('wz-lhost');
    if (field) field.value = S.host;
  }
  const count = $('wz-count');
  if (count)
    count.textContent = R.pastedLine(value, siteOf());
  else
    draw();
  const reason = R.blocking(S, S.step);
  const main = $('wz-main');
  if (main) {
    main.disabled = !!reason;
    main.title = reason;
  }
}

function onSpeed(value) {
  const before = Number(S.speed) > R.SAFE_MAX;
  S.speed = R.speedOf(value);
  S.answered.add('prot');
  S.autoNote = '';
  S.dirty = true;
  if (before !== (Number(S.speed) > R.SAFE_MAX)) {
    draw();
  } else {
    const reason = R.blocking(S, S.step);
    const main = $('wz-main');
    if (main) main.disabled = !!reason;
  }
}

function onChrome(on) {
  S.answered.add('prot');
  S.autoNote = '';
  if (on) {
    S.speedBefore = S.speed;
    if (S.speed > 1) S.speed = 1;
  } else if (S.speedBefore) {
    S.speed = S.speedBefore;
  }
  set({chrome: on});
}

async function chooseList() {
  const eng = window.engine;
  if (!eng) return;
  let path = null;
  try {
    path = await eng.pickFile('A list of URLs, one per line', ['txt', 'csv']);
  } catch (e) {
    return;
  }
  if (!path || !S) return;
  set({list: path, listTitle: null, listFirst: ''});
  try {
    const prev = await eng.importPreview(path, null);
    const first = prev && (prev.first || (prev.rows && prev.rows[0]) || []);
    S.listFirst = ([].concat(first).filter(Boolean).join(' · ') || 'Empty').slice(0, 120);
  } catch (e) {
    S.listFirst = 'Empty';
  }
  if (S) drawSoon();
}

// The seed URL file of a spider crawl, with its first line for the header
// question.
async function chooseSeeds() {
  const eng = window.engine;
  if (!eng) return;
  let path = null;
  try {
    path = await eng.pickFile('Seed URLs, one per line', ['txt', 'csv']);
  } catch (e) {
    return;
  }
  if (!path || !S) return;
  set({seeds: path, seedsTitle: null, seedsFirst: ''});
  try {
    const prev = await eng.importPreview(path, null);
    const first = prev && (prev.first || (prev.rows && prev.rows[0]) || []);
    if (S && S.seeds === path)
      S.seedsFirst = ([].concat(first).filter(Boolean).join(' · ') || 'Empty').slice(0, 120);
  } catch (e) {
    if (S && S.seeds === path) S.seedsFirst = 'Empty';
  }
  if (S) drawSoon();
}

// ---- The pre-crawl analysis -------------------------------------------------------

// True when the site's first crawl of its own ended blocked.
function firstCrawlBlocked() {
  const site = ((window.App && window.App.sites) ||
                []).find((x) => window.K.siteAddress(x.host) === window.K.siteAddress(siteOf()));
  const first = site && (site.crawls || []).find((c) => (c.kind || 'crawl') === 'crawl');
  return !!first && first.state === 'blocked';
}

function automatic(info) {
  const notes = [];
  if (!S.answered.has('js') && info.javascript === 'needed') {
    if (S.reader !== 'render')
      notes.push('JavaScript rendering enabled: the content appears only after JavaScript runs');
    S.reader = 'render';
    S.renderHow = 'all';
  } else if (!S.answered.has('js') && !info.error) {
    S.reader = 'html';
  }
  const prot = info.protection;
  const shopify = /shopify/i.test(String(info.platform || ''));
  if (!S.answered.has('prot') && (prot || shopify || firstCrawlBlocked())) {
    const vendor = (prot && (prot.names || [])[0]) || 'Bot protection';
    if ((prot && prot.blocked) || firstCrawlBlocked()) {
      if (!S.chrome || S.speed !== 1)
        notes.push(`${vendor} blocked ZeltoBot: Fetch With Chrome enabled at 1 URL/s`);
      S.chrome = true;
      S.speed = 1;
    } else if (S.speed > 1) {
      S.speed = 1;
      notes.push(
          prot ? `${vendor} detected: speed set to 1 URL/s` :
                 'Shopify detected: speed set to 1 URL/s');
    }
  }
  S.autoNote = notes.join('. ');
}

async function analyse(again) {
  const eng = window.engine;
  const p = R.parseStart(S && S.start);
  if (!eng || !p) return;
  const site = p.key;
  if (again) {
    S.info = null;
    S.subs = null;
  }
  const target = p.exact ? p.href : site;
  S.info = { for: site, loading: true, t0: Date.now() };
  clearInterval(ticker);
  ticker = setInterval(() => {
    const secs = $('wz-secs');
    if (!S || !S.info || !S.info.loading)
      clearInterval(ticker);
    else if (secs)
      secs.textContent = `${Math.round((Date.now() - S.info.t0) / 1000)} s`;
  }, 1000);
  draw();
  const current = () => S && siteOf() === site;
  eng.variants(target)
      .then((v) => {
        if (current() && S.info && S.info.loading) {
          Object.assign(S.info, {pick: v.pick, variants: v.variants, answers_200: v.answers_200});
          drawSoon();
        }
      })
      .catch(() => {});
  let info;
  try {
    info = await eng.siteinfo(target);
  } catch (e) {
    info = {error: lastLine(e)};
  }
  if (!current()) return;
  S.info = Object.assign({for: site
  }, info);
  automatic(S.info);
  drawSoon();
  estimate(site);
  if (!S.subs && !p.local) {
    S.subs = { for: site, loading: true };
    let subs;
    try {
      subs = await eng.subdomains(site);
    } catch (e) {
      const ny = eng.notYet && eng.notYet(e);
      subs = ny ? {notYet: 'Not available yet'} : {error: lastLine(e)};
    }
    if (current()) {
      S.subs = Object.assign({for: site
      }, subs);
      drawSoon();
    }
  }
}

// The size estimate from the sitemap count and the site's earlier crawls.
async function estimate(site) {
  const listed =
      S && S.info && Number(S.info.sitemap_urls) > 0 ? Number(S.info.sitemap_urls) : null;
  S.estBusy = true;
  S.estError = '';
  try {
    const est = await window.engine.store('estimate', 'get', site, {sitemap_urls: listed});
    if (S && siteOf() === site) {
      S.est = est && est.urls ? est : null;
      S.estBusy = false;
      drawSoon();
    }
  } catch (e) {
    // No estimate: the lines go without it, Before You Start says why.
    if (S && siteOf() === site) {
      S.estBusy = false;
      S.estError = lastLine(e);
      drawSoon();
    }
  }
}

function estimateLine() {
  const e = S.est;
  if (!e) return '';
  const mb = Math.max(1, Math.round(Number(e.disk_bytes) / 1e6));
  return `About ${R.plural(Number(e.urls), 'URL', 'URLs')} (${
      R.plural(
          Number(e.pages), 'HTML page',
          'HTML pages')}), about ${mb.toLocaleString('en-US')} MB on disk`;
}

// ---- Setup memory --------------------------------------------------------------------

function resetSetup() {
  const keepers = {
    kind: S.kind,
    host: S.host,
    start: S.start,
    client: S.client,
    seen: S.seen,
    info: S.info,
    subs: S.subs,
    acc: S.acc
  };
  M.resetSetup(siteOf());
  S = Object.assign(
      R.freshState(), keepers, {step: 'summary', openOpts: {}, conn: S.conn, tools: S.tools});
  settingsDefaults(S);
  S.recalledFrom = true;
  S.dirty = true;
  draw();
}

// ---- Opening and closing -------------------------------------------------------------

function onKey(ev) {
  if (ev.key !== 'Escape' || !S) return;
  if (window.document.querySelector('.kdlg')) return;
  askClose();
}

async function askClose() {
  if (S && S.dirty) {
    const eng = window.engine;
    const ok = eng && eng.confirm ?
        await eng.confirm(
            'Discard This Crawl\'s Settings? What you changed in New Crawl is not kept.',
            'Discard') :
        true;
    if (!ok) return;
  }
  close();
}

function close() {
  S = null;
  clearTimeout(analyseTimer);
  clearInterval(ticker);
  const wz = $('wz');
  if (wz) {
    wz.hidden = true;
    wz.classList.remove('on');
    wz.replaceChildren();
  }
  window.removeEventListener('keydown', onKey);
}

function region() {
  let wz = $('wz');
  if (!wz) {
    wz = el('div', {id: 'wz', class: 'modal', hidden: true});
    window.document.body.appendChild(wz);
  }
  return wz;
}

function open(options) {
  const o = typeof options === 'string' ? {host: options} : Object.assign({}, options);
  S = R.freshState();
  settingsDefaults(S);
  for (const k of ['kind', 'level', 'agent', 'scope', 'sample', 'client']) {
    if (o[k] !== undefined && o[k] !== null) S[k] = o[k];
  }
  if (o.chrome !== undefined || o.speed !== undefined) S.answered.add('prot');
  if (o.chrome !== undefined) S.chrome = !!o.chrome;
  if (o.speed !== undefined) S.speed = Number(o.speed) || S.speed;
  if (o.render) {
    S.reader = 'render';
    S.renderHow = o.render;
    S.answered.add('js');
  }
  if (o.client) S.answered.add('client');
  S.openOpts = o;
  S.accOpen = !!o.access;
  S.step = 'kind';
  const wz = region();
  wz.hidden = false;
  wz.classList.add('on');
  window.addEventListener('keydown', onKey);
  const given = String(o.start || o.host || '');
  // A site key ("127.0.0.1_8000") is shown as its address.
  const host =
      /_\d{1,5}$/.test(given) && !given.includes('/') ? window.K.siteAddress(given) : given;
  if (host) {
    S.start = host;
    const p = R.parseStart(S.start);
    S.host = p ? p.hostname : '';
    if (p && recall(p.key, true)) {
      S.seen = new Set(steps());
      S.step = 'summary';
    } else {
      S.step = S.kind === 'list' ? 'list' : 'site';
    }
    if (p) {
      loadAccess();
      analyse(false);
    }
  }
  if (o.useProfile) {
    P.apply(S, o.useProfile);
  } else if (host) {
    fillFromFile(false);
  }
  SOURCES.load(ctx);
  draw();
}

const api = {
  open,
  close,
  opts: null,
  testUrl: (url, include, exclude) => R.testUrl(url, include, exclude),
  state: () => S,
  LABELS: R.LABELS,
  FILES: R.FILES,
  POSITIONS: R.POSITIONS,
  ROBOTS: R.ROBOTS,
  ORDER: R.ORDER,
  OWN_MAX: R.OWN_MAX,
  CHROME_RENDERS: R.CHROME_RENDERS,
  CHROME_UA: R.CHROME_UA,
  orderLine: R.orderLine,
  robotsLine: R.robotsLine,
  setupOf: (host) => M.setupOf(host),
  saveSetup: (host, patch) => M.saveSetup(host, patch),
  resetSetup: (host) => M.resetSetup(host),
  props: (answer) => M.props(answer),
  primeProps: () => M.primeProps(),
  fromFile: (entry) => M.fromFile(entry),
  profiles: () => M.profiles(),
  profileSay: (profile) => M.profileSay(profile),
  renameProfile: (from, to) => M.renameProfile(from, to),
  deleteProfile: (name) => M.deleteProfile(name),
  plat: {PLAT: M.PLAT, platDate: M.platDate},
};
window.ZeltoWizard = api;
// What wizard-steps.js and wizard-start.js draw with.
window.ZeltoWizard.parts = {
  $,
  S: () => S,
  el,
  siteOf,
  ctx,
  ownershipLine,
  field,
  input,
  area,
  toggle,
  choice,
  set,
  setC,
  mark,
  steps,
  go,
  next,
  onHost,
  onPaste,
  onSpeed,
  onChrome,
  chooseList,
  chooseSeeds,
  analyse,
  saveAccess,
  removeAccess,
  lastLine,
  saveSetup,
  draw,
  drawSoon,
  showError,
  close,
  api
};
})();
