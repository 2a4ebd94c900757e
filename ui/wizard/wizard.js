// The New Crawl wizard (`ZeltoWizard`, region `wz`): the kind of crawl, the
// site or URL list, scope and limits, speed and rendering, checks, and the
// review, then the start. It reads the site once before the crawl
// (`siteinfo`, `subdomains`), remembers each site's setup in local storage
// (never a typed secret: the authentication box goes to the system keyring
// through `siteaccess`), and hands the crawl to `startCrawl`. This script
// holds the open sheet's state, its frame and the moves between steps, the
// inputs that change the site, and opening and closing; the steps, the
// analysis and the review add to `ZeltoWizard` and reach the state through
// `ZeltoWizard.state()`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const M = window.ZeltoWizardMemory;
const P = window.ZeltoWizardProfiles;
const SOURCES = window.ZeltoWizardSources;
const CHECKS = window.ZeltoWizardChecks;
const F = window.ZeltoWizardFields;

// Held by wizard-start.js, reached when called.
const loadAccess = window.K.later('ZeltoWizard', 'loadAccess');
const begin = window.K.later('ZeltoWizard', 'begin');

// Held by wizard-review.js, reached when called.
const drawSummary = window.K.later('ZeltoWizard', 'drawSummary');

// Held by wizard-analysis.js, reached when called.
const analyse = window.K.later('ZeltoWizard', 'analyse');
const stopAnalysis = window.K.later('ZeltoWizard', 'stopAnalysis');

// Held by wizard-site.js, wizard-scope.js and wizard-fetch.js, reached when
// called.
const drawSite = window.K.later('ZeltoWizard', 'drawSite');
const drawList = window.K.later('ZeltoWizard', 'drawList');
const drawScope = window.K.later('ZeltoWizard', 'drawScope');
const drawFetch = window.K.later('ZeltoWizard', 'drawFetch');
const ANALYSE_WAIT_MS = 700;
const REFOCUS_WAIT_MS = 50;
// A field typed in this recently is being typed in: an answer's redraw
// waits for a pause.
const TYPING_MS = 1500;

let S = null;  // the state while the sheet is open
let analyseTimer = null;
let pendingDraw = false;
let typedAt = 0;

function $(id) { return window.document.getElementById(id); }
function el(...a) { return window.K.el(...a); }

// ---- State ----------------------------------------------------------------------

// The rendering someone chose in Settings or in the defaults of every
// property holds; the built-in default yields to the pre-crawl analysis.
function settingsDefaults(s) {
  Object.assign(s, M.settingsKeys());
  const defs = M.defaults();
  R.applySetup(s, defs);
  const file = M.fromFile(M.fileDefaults());
  Object.assign(s, file.r);
  Object.assign(s.c, file.c);
  if (M.renderChosen() || 'reader' in defs || 'reader' in file.r) s.answered.add('js');
}

// The keys of `values` that `over` does not hold.
function without(values, over) {
  return Object.fromEntries(Object.entries(values).filter(([k]) => !(k in over)));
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

// Fills what the crawl settings file holds for the site (the defaults of
// every property and the property's own) and neither the remembered setup
// nor the opener's options do. A recall fills only while
// the site stays the same; an opening only while nothing was changed.
async function fillFromFile(recalled) {
  const site = siteOf();
  const opened = S;
  if (!site || !S || (S.openOpts || {}).useProfile || !window.engine) return;
  await M.primeProps();
  if (S !== opened || siteOf() !== site || (!recalled && S.dirty)) return;
  // The defaults of every property in the file, then the property's own;
  // the options of the site's last crawl hold over the defaults.
  const defs = M.fromFile(M.fileDefaults());
  const own = M.fromFile(M.propertyOf(site));
  const last = M.fromLast(M.lastOptions(site));
  const r = Object.assign(without(defs.r, last.r), own.r);
  const c = Object.assign(without(defs.c, last.c), own.c);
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

// Keeps the open sheet's setup as its site's. A Reset to Defaults takes
// effect here, as the crawl starts: until then Discard keeps the site's own
// settings.
function keepSetup() {
  const key = siteOf();
  if (!key) return;
  if (S.defaulted) M.resetSetup(key);
  M.rememberSetup(key, Object.assign(R.setupOf(S), {start: S.start, picked: [...S.picked]}));
}

// What the wizard's other parts (profiles, platform, data sources) reach.
const ctx = {
  state: () => S,
  draw: () => draw(),
  drawSoon: () => drawSoon(),
  go: (step) => go(step),
  siteOf: () => siteOf(),
  field: (...a) => F.field(...a),
};

// ---- Drawing --------------------------------------------------------------------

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

// A question with its answers, each [label, recommended, act, chosen]: once
// answered, the chosen answer shows pressed.
function question(key, title, text, options) {
  const answered = S.answered.has(key);
  return el(
      'div', {class: 'wzq'}, el('h4', {}, title), text ? el('p', {}, text) : null,
      el('div', {class: 'wzqb'},
         options.map(
             ([label, rec, act, chosen]) =>
                 el('button', {
                   type: 'button',
                   class: ['btn', answered && chosen ? 'on' : null],
                   'aria-pressed': chosen === undefined ? null : String(answered && !!chosen),
                   on: {
                     click: () => {
                       S.answered.add(key);
                       act();
                       set({});
                     }
                   }
                 },
                    label, rec ? el('span', {class: 'wzrec'}, ' Recommended') : null))));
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

// What a keyboard reaches in the sheet, in the order it is drawn.
const CONTROLS = 'button, input, select, textarea, [href], [tabindex]';
// What can take focus when a step is shown, in the step's order, and which
// of them is typed into.
const STEP_CONTROLS = '.wzstage :is(input:not([type=hidden]), select, textarea, button)';
const TYPED = 'textarea, input:not([type=checkbox]):not([type=radio]):not([type=range])';
let drawnStep = '';

// The place of the focused control among the sheet's controls (one drawn
// without an id: a card, a choice), or -1.
function controlAt(wz, active) {
  if (!active || !wz.contains(active)) return -1;
  return [...wz.querySelectorAll(CONTROLS)].indexOf(active);
}

// Focus on a step just shown: on its field when the step starts with one
// to type into (the start address), on the review its Start Crawl, else on
// the step's title, so that the next Tab reaches its first choice (a
// drop-down focused by Enter would open).
function focusStep(wz) {
  const main = $('wz-main');
  if (S.step === 'summary' && main && !main.disabled) {
    main.focus();
    return;
  }
  const first = [...wz.querySelectorAll(STEP_CONTROLS)].find(
      (e) => !e.disabled && e.getClientRects().length > 0);
  const to = first && first.matches(TYPED) ? first : wz.querySelector('.wzstage .wzstep');
  if (to) to.focus();
}

function draw() {
  const wz = $('wz');
  if (!S || !wz) return;
  const active = window.document.activeElement;
  const focusId = active && wz.contains(active) ? active.id : '';
  const sel =
      focusId && 'selectionStart' in active ? [active.selectionStart, active.selectionEnd] : null;
  const inside = Boolean(active && wz.contains(active));
  const spot = focusId ? -1 : controlAt(wz, active);
  const stepBefore = drawnStep;
  const stage = $('wz-stage');
  const scroll = stage ? stage.scrollTop : 0;
  S.seen.add(S.step);
  const list = steps();
  const reason = R.blocking(S, S.step);
  const nav =
      el('ol', {class: 'wzsteps', 'aria-label': 'Steps', 'data-i18n': 'step'}, list.map((k, n) => {
        const done = S.seen.has(k) && list.indexOf(S.step) > n;
        const mark = done ? '✓' : String(n + 1);
        // The mark and the title apart: a narrow window shows the marks
        // only, and the tooltip names the step (its title alone, so that it
        // is translated as a step: "Review" is "Überprüfen" in German).
        const title = R.TITLES[k];
        const parts = [el('span', {class: 'wzn'}, mark), ' ', el('span', {class: 'wzt'}, title)];
        return el(
            'li', {'aria-current': k === S.step ? 'step' : null},
            S.seen.has(k) && k !== S.step ?
                el('button', {type: 'button', class: 'kbtnlink', title, on: {click: () => go(k)}},
                   parts) :
                el('span', {title}, parts));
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
            el('h2', {class: 'wzstep', id: 'wz-steph', tabindex: '-1', 'data-i18n': 'step'},
               R.TITLES[S.step]),
            DRAWERS[S.step]())),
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
  keepTyping(body, typedIn, stepBefore);
  // In the window's language before it is shown: the step's heading takes
  // the focus at once, and was read out (and drawn) in English first.
  if (window.ZeltoLang && window.ZeltoLang.walk) window.ZeltoLang.walk(body);
  window.K.fill(wz, body);
  const back2 = $('wz-stage');
  if (back2) back2.scrollTop = scroll;
  drawnStep = S.step;
  const onStep = !focusId || focusId === 'wz-main' || focusId === 'wz-steph' || !$(focusId);
  if (inside && S.step !== stepBefore && onStep) {
    focusStep(wz);
  } else if (spot >= 0) {
    const again = wz.querySelectorAll(CONTROLS)[spot];
    if (again) again.focus();
  } else if (focusId && $(focusId)) {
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

// The field whose typing draws the step again (a speed above 3 URL/s adds
// the confirmation under it) is kept whole in the new drawing: the same
// field, so its text, caret and focus stay as they were, even in a number
// field, whose caret the page cannot read.
let typedIn = null;

function drawTyped(field) {
  typedIn = field;
  try {
    draw();
  } finally {
    typedIn = null;
  }
}

function keepTyping(body, active, stepBefore) {
  if (S.step !== stepBefore || !active || !active.id || !$('wz').contains(active)) return;
  if (!/^(INPUT|TEXTAREA)$/.test(active.tagName) || /^(checkbox|radio)$/.test(active.type)) return;
  const fresh = body.querySelector(`#${window.CSS.escape(active.id)}`);
  if (!fresh || fresh.tagName !== active.tagName || fresh.type !== active.type) return;
  // What the new drawing says of it (aria-invalid) it takes; its text is
  // what was typed, whatever its value attribute says.
  for (const a of [...active.attributes])
    if (!fresh.hasAttribute(a.name)) active.removeAttribute(a.name);
  for (const a of [...fresh.attributes]) active.setAttribute(a.name, a.value);
  fresh.replaceWith(active);
}

// An answer that arrives while the user types waits for focus to leave.
// An answer that lands (the site's reading, the size estimate) is drawn at
// once, unless a field is being typed in: then once the typing pauses or
// the field is left. A field that only has the focus (the first field of a
// step opened straight at the Review) holds nothing back.
function drawSoon() {
  const a = window.document.activeElement;
  const typing = a && $('wz') && $('wz').contains(a) && /^(INPUT|TEXTAREA)$/.test(a.tagName) &&
      a.id !== 'wz-host' && Date.now() - typedAt < TYPING_MS;
  if (!typing) {
    draw();
    return;
  }
  if (pendingDraw) return;
  pendingDraw = true;
  let timer = null;
  const later = () => {
    clearTimeout(timer);
    if (!pendingDraw) return;
    if (Date.now() - typedAt < TYPING_MS && a.isConnected && window.document.activeElement === a) {
      timer = setTimeout(later, TYPING_MS);
      return;
    }
    pendingDraw = false;
    if (S) draw();
  };
  timer = setTimeout(later, TYPING_MS);
  a.addEventListener('blur', () => setTimeout(later, REFOCUS_WAIT_MS), {once: true});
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
    drawTyped(window.document.activeElement);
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

// ---- Setup memory --------------------------------------------------------------------

// The Review's settings back to the defaults, once asked: the question
// opens on Cancel, so an Enter that lands on the link loses nothing. The
// site's stored settings stay until the crawl starts (keepSetup).
async function resetToDefaults() {
  const eng = window.engine;
  const opened = S;
  const ask = `Reset the crawl settings of ${
      siteOf()} to the defaults? They are replaced when the crawl starts; Discard keeps them.`;
  if (!eng || !(await eng.confirmDestructive(ask, 'Reset to Defaults'))) return;
  if (S !== opened) return;
  const keepers = {
    kind: S.kind,
    host: S.host,
    start: S.start,
    client: S.client,
    seen: S.seen,
    info: S.info,
    subs: S.subs,
    acc: S.acc,
    // The size estimate is the site's, whatever the settings: it stays.
    est: S.est,
    estBusy: S.estBusy,
    estError: S.estError
  };
  S = Object.assign(
      R.freshState(), keepers, {step: 'summary', openOpts: {}, conn: S.conn, tools: S.tools});
  settingsDefaults(S);
  // Nothing is read again, but the settings are no longer the crawl's.
  S.recalledFrom = true;
  S.defaulted = true;
  S.dirty = true;
  draw();
  focusHeading();
}

// The step's heading takes the keyboard: Tab goes on to its first choice,
// and Enter there does nothing.
function focusHeading() {
  const head = $('wz-steph');
  if (head) head.focus({preventScroll: true});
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
    const ok = eng && eng.confirmDestructive ?
        await eng.confirmDestructive(
            'Discard This Crawl\'s Settings? What you changed in New Crawl is not kept.', 'Discard',
            'Keep Editing') :
        true;
    if (!ok) return;
  }
  close();
}

function close() {
  S = null;
  drawnStep = '';
  clearTimeout(analyseTimer);
  stopAnalysis();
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
    wz.addEventListener('input', () => {
      typedAt = Date.now();
    });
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
  // Opened on its Review (a Re-Crawl), the keyboard starts on the heading,
  // not on the first link of the settings it would change.
  if (S.step === 'summary') focusHeading();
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
// What the wizard's steps, its analysis, its review and its start reach.
Object.assign(api, {
  siteOf,
  ctx,
  set,
  setC,
  question,
  steps,
  go,
  next,
  draw,
  drawSoon,
  showError,
  onHost,
  onPaste,
  onSpeed,
  onChrome,
  chooseList,
  chooseSeeds,
  keepSetup,
  resetToDefaults
});
})();
