// schedule.js: the schedule sheet (a site's schedules, the form, run now,
// enable, delete) and the watcher that follows a run started by hand. The
// engine keeps the schedules and has the system's scheduler start them.
// Publishes `ZeltoSchedule`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Kind, its name, the form's title, what it does, the name of one of its
// runs: the titles and run names are whole texts with the host in them.
const KINDS = [
  [
    'crawl', 'Full Site Crawl', (host) => `Schedule Crawl of ${host}`,
    'Zelto crawls the site at the chosen time, compares it with the previous crawl and notifies you of new and resolved flags.',
    (host) => `Scheduled crawl of ${host}`
  ],
  [
    'cwv', 'Core Web Vitals Snapshot', (host) => `Schedule Core Web Vitals Snapshot of ${host}`,
    'Reads field Core Web Vitals (Chrome UX Report) for this property and keeps one snapshot per run. No crawl.',
    (host) => `Core Web Vitals Snapshot of ${host}`
  ],
  [
    'gsc', 'Google Search Console Archive',
    (host) => `Schedule Google Search Console Archive of ${host}`,
    'Saves each month\'s Google Search Console data on this computer. No crawl.',
    (host) => `Google Search Console Archive of ${host}`
  ],
  [
    'ga4', 'Google Analytics Archive', (host) => `Schedule Google Analytics Archive of ${host}`,
    'Saves each month\'s Google Analytics data on this computer: days, organic landing pages, channels, sources and countries. No crawl.',
    (host) => `Google Analytics Archive of ${host}`
  ],
];
const CLOSING = 'Runs even when Zelto is closed. If this computer is asleep, it runs on wake.';
const WEEKS = [2, 3, 4, 5, 6, 8, 12];
const RUNS_A_MONTH = {
  daily: 30,
  weekly: 4,
  monthly: 1
};
const WATCH_MS = 10000;
const WONT_RUN_TOAST_MS = 12000;
const WATCH_TICKS = 2160;
const FULL_SITE_DROPS =
    ['sample', 'sections', 'seeds', 'seedsTitle', 'onlyList', 'listTitle', 'dataforseo'];
const OPTS_KEY = 'zelto-crawlopts:';

const st = {
  host: '',
  list: [],
  error: '',
  agentError: '',
  conn: null,
  edit: null,
  form: null,
  back: null,
  busy: false
};

// One spelling of a site for comparing (its key), one for people (its address).
function bare(host) { return K.siteKey(host); }
function shown(host) { return K.siteAddress(host); }
function kindRow(kind) { return KINDS.find((k) => k[0] === (kind || 'crawl')) || KINDS[0]; }
function lastLine(e) {
  const n = window.engine && window.engine.notYet(e);
  return n ? n.text : K.lastLine(e);
}
function nowS() { return Date.now() / 1000; }
// A run's name as the window's language writes it, for the sentences
// that hold it.
function runName(s) { return K.drawn(kindRow(s.kind)[4](shown(s.host))); }

// ---- Texts ------------------------------------------------------------------------

function nextText(s) {
  if (s.on === false) return 'Disabled';
  if (K.wontRun(s)) return K.WONT_RUN;
  if (Number(s.next) > nowS()) return `Next: ${K.dt(s.next)}`;
  return 'Due now';
}

// The latest run: when, and what it kept, one whole sentence for each
// kind of run.
function lastText(s) {
  const l = s.last;
  if (!l || !l.at) return 'No runs yet';
  if (l.ok === false) return `Failed ${K.dt(l.at)}: ${l.error || 'no reason given'}`;
  const kind = s.kind || 'crawl';
  if (kind === 'gsc' || kind === 'ga4')
    return `Ran ${K.dt(l.at)}: ${K.count(l.months || 0, 'month')} kept`;
  if (kind !== 'crawl') return `Ran ${K.dt(l.at)}`;
  if (!l.compared_with) return `Ran ${K.dt(l.at)}: ${K.count(l.urls || 0, 'URL')}`;
  return `Ran ${K.dt(l.at)}: ${K.count(l.urls || 0, 'URL')}, ${
      K.count(
          (l.new_issues || []).length,
          'check')} with new flags, ${K.n((l.fixed_issues || []).length)} resolved`;
}

function runsAMonth(f) {
  if (f.every === 'weeks') return Math.max(1, Math.round(4 / (Number(f.n) || 2)));
  return RUNS_A_MONTH[f.every] || 1;
}

// "First run" / "Next run" of the form's values from now.
function nextFromForm(f, at) {
  const now = at ? new Date(at) : new Date();
  const [h, m] = String(f.time || '06:00').split(':').map(Number);
  const at0 = (d) => new Date(d.getFullYear(), d.getMonth(), d.getDate(), h, m);
  if (f.every === 'daily') {
    const t = at0(now);
    return t > now ? t : at0(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1));
  }
  if (f.every === 'monthly') {
    const day = Number(f.day) || 1;
    const t = new Date(now.getFullYear(), now.getMonth(), day, h, m);
    return t > now ? t : new Date(now.getFullYear(), now.getMonth() + 1, day, h, m);
  }
  const wd = (now.getDay() + 6) % 7;
  const ahead = (Number(f.day) - wd + 7) % 7;
  const t = at0(new Date(now.getFullYear(), now.getMonth(), now.getDate() + ahead));
  return t > now ? t : at0(new Date(now.getFullYear(), now.getMonth(), now.getDate() + ahead + 7));
}

// What each run crawls and how often, in whole sentences the translator
// finds as they stand: what one run fetches, then the runs a month.
function estimate(f, host) {
  const opts = fullSiteOpts(host, startUrl(null, host));
  const limit = Number(opts.max) || 0;
  const site = (App.sites || []).find((s) => bare(s.host) === host);
  const latest = site &&
      (site.crawls || [])
          .filter((c) => c.kind !== 'import' && !K.liveCrawl(c))
          .sort((a, b) => b.started_at - a.started_at)[0];
  const pages = latest ? limitPages(latest) : {counted: 0, left: 0};
  const found = pages.counted + pages.left;
  const per = limit && found ? Math.min(limit, found) : limit || found;
  return `${perRun(per, limit, latest, pages)} ${perMonth(per, runsAMonth(f))}`;
}

// The HTML pages of a crawl the URL limit counts (fetched or failed) and
// those it left to fetch, as the engine counts them.
function limitPages(c) {
  const p = c.limit_pages || {};
  return {counted: Number(p.counted) || 0, left: Number(p.left) || 0};
}

// What one run fetches, in HTML pages: the URL limit counts them, and the
// images, CSS and scripts they load are fetched on top.
function perRun(per, limit, latest, pages) {
  if (!per) return 'No crawl of this property yet: the first run finds how many URLs it has.';
  if (!latest) return `Up to ${K.n(per)} HTML pages a run (the URL limit).`;
  const found = pages.counted + pages.left;
  if (pages.left > 0) {
    return limit ? `Up to ${K.n(per)} HTML pages a run (latest crawl: ${K.n(pages.counted)} / ${
                       K.count(found, 'HTML page')} found; URL limit ${K.n(limit)}).` :
                   `Up to ${K.n(per)} HTML pages a run (latest crawl: ${K.n(pages.counted)} / ${
                       K.count(found, 'HTML page')} found; no URL limit).`;
  }
  return limit ? `Up to ${K.n(per)} HTML pages a run (latest crawl: ${
                     K.count(pages.counted, 'HTML page')}; URL limit ${K.n(limit)}).` :
                 `Up to ${K.n(per)} HTML pages a run (latest crawl: ${
                     K.count(pages.counted, 'HTML page')}; no URL limit).`;
}

function perMonth(per, runs) {
  if (runs === 1) return '1 run a month.';
  if (!per) return `About ${K.n(runs)} runs a month.`;
  return `About ${K.n(runs)} runs a month, up to ${K.n(per * runs)} HTML pages a month.`;
}

// When the form's schedule runs first (or next, when it is edited): the
// date in the window's language, its year only when not this year.
function firstRunText(next, edited) {
  const when = K.fmtDate(next, {
    long: true,
    weekday: true,
    year: next.getFullYear() !== new Date().getFullYear(),
    time: true,
  });
  return edited ? `Next run: ${when}` : `First run: ${when}`;
}

// ---- Crawl words -----------------------------------------------------------------

function remembered(host) {
  try {
    const v = JSON.parse(window.localStorage.getItem(OPTS_KEY + host) || 'null');
    return v && typeof v === 'object' ? v : {};
  } catch (e) {
    return {};
  }
}

function startUrl(s, host) {
  if (s && s.url) return s.url;
  const o = remembered(host);
  if (o.url) return o.url;
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  if (meta && bare(meta.host) === host && meta.start) return meta.start;
  // The property's newest crawl began where a new schedule would: an http
  // site stays http.
  const site = (App.sites || []).find((x) => bare(x.host) === host);
  const newest = site && Array.isArray(site.crawls) ? site.crawls[0] : null;
  if (newest && newest.start) return newest.start;
  return `https://${shown(host)}/`;
}

// The crawl options of the site: the base options with what the site's
// whole crawl set-up says (speed, limit, rendering, the checks switched
// off, the agent, every scope rule); the base options alone before the
// crawl wizard is loaded.
function optsOf(hostIn, base) {
  const host = bare(hostIn);
  const W = window.ZeltoWizard;
  const R = window.ZeltoWizardRules;
  const o = Object.assign({}, base || {});
  if (!W || typeof W.setupOf !== 'function' || !R || typeof R.optsOf !== 'function') return o;
  const s = R.applySetup(R.freshState(), W.setupOf(host) || {});
  s.kind = 'site';
  s.host = host;
  s.start = o.url || startUrl(null, host);
  const got = R.optsOf(s);
  const scope = Object.assign({}, o.scope || {}, got.scope);
  if (!(Number(s.speed) > 3)) delete scope.ownSite;
  return Object.assign(o, {
    rps: Number(s.speed) || o.rps || 2,
    max: Math.max(0, Math.floor(Number(s.max) || 0)),
    render: got.render,
    external: !!s.external,
    lighthouse: !!s.lighthouse,
    aiReview: got.aiReview,
    fromSitemaps: s.sitemaps !== false,
    skipGroups: got.skipGroups,
    agent: got.agent,
    ua: got.ua,
    chrome: got.chrome,
    scope,
  });
}

// The full-site form of the site's options: no sample, sections, seeds,
// list or paid data.
function fullSiteOpts(host, url) {
  const o = optsOf(host, Object.assign({rps: 2, max: 0}, remembered(host), {url}));
  for (const k of FULL_SITE_DROPS) delete o[k];
  if (o.kind) o.kind = 'all';
  o.url = url;
  return o;
}

// The full-site crawl words of the site over its remembered options.
function fullSiteArgs(host, url) { return window.engine.crawlArgs(fullSiteOpts(host, url)); }

function agentName(o) {
  if (o.agent === 'custom') return 'Custom User Agent';
  const list = (window.ZeltoAccess && window.ZeltoAccess.AGENTS) || [];
  const row = list.find(([k]) => k !== '#' && k === o.agent);
  return row ? row[1] : 'ZeltoBot';
}

function summaryOf(host) {
  const o = fullSiteOpts(host, startUrl(null, host));
  const parts = ['Full Site'];
  if (Number(o.max)) parts.push(`URL limit ${K.n(o.max)}`);
  parts.push(`${o.rps || 2} URL/s`);
  parts.push(agentName(o));
  if (o.render && o.render !== 'off') parts.push('JavaScript Rendering');
  if (o.scope && (o.scope.include || []).length) parts.push('Include rules');
  if (o.scope && (o.scope.exclude || []).length) parts.push('Exclude rules');
  // Each part its own text, so that each is translated whole.
  return parts.flatMap((part, i) => (i ? [' · ', part] : [part]));
}

// ---- The sheet -------------------------------------------------------------------

function mine() { return st.list.filter((s) => bare(s.host) === st.host); }

function blocked(kind) {
  const c = st.conn;
  if (!c) return null;
  const site = K.siteEntry(c.sites, st.host) || {};
  if (kind === 'gsc' && !(c.google && c.google.connected && site.gsc))
    return ['Google Search Console is not connected for this property.', 'google'];
  if (kind === 'ga4' && !(c.google && c.google.connected && site.ga4))
    return ['Google Analytics is not connected for this property.', 'google'];
  if (kind === 'cwv' && !((c.keys || {}).crux || (c.builtin || []).includes('crux')))
    return ['Chrome UX Report is not connected.', 'crux'];
  return null;
}

function field(label, control, help, tip) {
  const id = control.id;
  return K.el(
      'div', {class: 'schf'}, K.el('label', {'for': id}, label, tip ? K.info(tip, true) : null),
      control, help ? K.el('p', {class: 'knone'}, help) : null);
}

function select(id, options, value) {
  return K.el(
      'select', {id},
      options.map(
          ([v, l]) =>
              K.el('option', {value: String(v), selected: String(v) === String(value)}, l)));
}

function halfHours(own) {
  const list = [];
  for (let i = 0; i < 48; i++)
    list.push(`${String(Math.floor(i / 2)).padStart(2, '0')}:${i % 2 ? '30' : '00'}`);
  if (own && !list.includes(own)) list.push(own);
  return list.sort();
}

function formNode() {
  const f = st.form;
  const row = kindRow(f.kind);
  const archive = f.kind === 'gsc' || f.kind === 'ga4';
  if (archive && f.every !== 'monthly') {
    f.every = 'monthly';
    f.day = 3;
  }
  const block = blocked(f.kind);
  const freq = archive ?
      K.el('p', {id: 'sch-every', class: 'schfixed'}, 'Monthly') :
      select(
          'sch-every',
          [
            ['daily', 'Daily'], ['weekly', f.kind === 'cwv' ? 'Weekly (Recommended)' : 'Weekly'],
            ['weeks', 'Every N Weeks'], ['monthly', 'Monthly']
          ],
          f.every);
  const monthly = f.every === 'monthly';
  const dayHelp = f.kind === 'gsc' ?
      'Google Search Console data lags 2 to 3 days, so the 3rd keeps all of the previous month.' :
      f.kind === 'ga4' ?
      'Google Analytics data settles in 2 to 3 days, so the 3rd keeps all of the previous month.' :
      null;
  const day = monthly ?
      select('sch-day', Array.from({length: 28}, (_, i) => [i + 1, String(i + 1)]), f.day || 1) :
      select('sch-day', K.DAYS.map((d, i) => [i, d]), f.day || 0);
  const notify = K.el('button', {
    type: 'button',
    id: 'sch-notify',
    role: 'switch',
    class: 'tg',
    'aria-checked': String(f.notify !== false),
    'aria-label': 'Notify Me'
  });
  const next = nextFromForm(f);
  const nodes = [
    // Nothing runs it while Zelto is closed when the scheduler did not start.
    K.el('p', {class: 'schnote'}, st.agentError ? row[3] : `${row[3]} ${CLOSING}`),
    field(
        'Schedule Type', select('sch-kind', KINDS.map((k) => [k[0], k[1]]), f.kind || 'crawl'),
        null, 'scType'),
    block ? K.el(
                'p', {class: 'kerr schblock', role: 'alert'}, block[0], ' ',
                K.btn('Connect…', {'data-schconnect': block[1]})) :
            null,
    field(
        'Frequency', freq,
        f.kind === 'cwv' ?
            'The Chrome UX Report is a 28-day rolling average, so Weekly is recommended.' :
            null),
    f.every === 'weeks' ?
        field('Every', select('sch-n', WEEKS.map((n) => [n, `${n} weeks`]), f.n || 2)) :
        null,
    field(monthly ? 'Day of the Month' : 'Day', day, monthly ? dayHelp : null),
    field(
        'Time',
        select('sch-time', halfHours(f.time).map((t) => [t, K.clock(t)]), f.time || '06:00')),
    K.el(
        'div', {class: 'schf'}, K.el('span', {id: 'sch-notify-l'}, 'Notify Me'), notify,
        K.el('p', {class: 'knone'}, 'A system notification when it ends.')),
  ];
  if ((f.kind || 'crawl') === 'crawl') {
    nodes.push(
        field(
            'Start URL',
            K.el(
                'input', {id: 'sch-url', type: 'url', value: f.url || startUrl(st.edit, st.host)})),
        K.el(
            'div', {class: 'schf'}, K.el('span', {}, 'Configuration', K.info('scConfig', true)),
            K.el('p', {}, summaryOf(st.host)), K.btn('Edit', {'data-schconfig': true})),
        K.el(
            'div', {class: 'schf'}, K.el('span', {}, 'Each Run', K.info('scCost', true)),
            K.el('p', {id: 'sch-cost'}, estimate(f, st.host))));
  }
  const hasList = mine().length > 0;
  nodes.push(K.el(
      'div', {class: 'schact'}, K.el('p', {id: 'sch-err', class: 'kerr', role: 'alert'}),
      block ? null : K.el('p', {class: 'knone'}, firstRunText(next, !!st.edit)),
      hasList ? K.btn('Cancel', {'data-schcancel': true}) : null,
      K.btn(
          st.edit && st.edit.id ? 'Save' : 'Add Schedule', {id: 'sch-save', disabled: !!block},
          true)));
  return K.el('div', {class: 'schform'}, nodes);
}

// A row's state: disabled, enabled, or enabled with nothing to start it.
function stateTag(s) { return K.scheduleTag(s); }

function listNode() {
  const rows = mine().map(
      (s) => K
                 .el('div', {
                   class:
                       ['schrow', st.edit && st.edit.id === s.id && 'on', s.on === false && 'off'],
                   'data-schid': s.id
                 },
                     K.el(
                         'div', {class: 'schrow-t'}, K.el('b', {}, K.scheduleLine(s)), stateTag(s),
                         K.el(
                             'span', {
                               class: [
                                 'ktag',
                                 !s.last || !s.last.at   ? 'off' :
                                     s.last.ok === false ? 'bad' :
                                                           'ok'
                               ]
                             },
                             !s.last || !s.last.at   ? 'No Runs Yet' :
                                 s.last.ok === false ? 'Last Run Failed' :
                                                       'Last Run OK')),
                     K.el(
                         'p', {class: 'knone'},
                         s.on === false || K.wontRun(s) ? '' : `${nextText(s)}. `,
                         K.el(
                             'span', {class: s.last && s.last.ok === false ? 'bad' : null},
                             lastText(s))),
                     K.btn('Edit…', {'data-schedit': s.id}),
                     K.moreBtn(
                         `sch:${s.id}`, `${K.drawn(K.scheduleKind(s.kind))} · ${shown(s.host)}`)));
  return K.el('div', {class: 'schlist'}, rows);
}

function title() {
  if (st.form)
    return st.edit && st.edit.id ? `Edit Schedule of ${shown(st.host)}` :
                                   kindRow(st.form.kind)[2](shown(st.host));
  return `Scheduled Crawls of ${shown(st.host)}`;
}

function draw() {
  const body = [];
  if (mine().length) body.push(listNode());
  if (st.form)
    body.push(formNode());
  else
    body.push(K.el('div', {class: 'schact'}, K.btn('New Schedule…', {'data-schnew': true}, true)));
  if (st.error) body.push(K.el('p', {id: 'sch-error', class: 'kerr', role: 'alert'}, st.error));
  if (st.agentError)
    body.push(K.el(
        'p', {class: 'kerr', role: 'alert'},
        `The system did not start the scheduler: ${st.agentError}`, ' ',
        K.el('span', {}, K.SCHEDULER_FIX)));
  window.panel(K.el(
      'div',
      {class: 'xsheet schsheet', role: 'region', 'aria-label': title(), 'data-sheet-site': st.host},
      K.sheetHead(st.back ? st.back.label : '', title(), null, 'sch-close'), body));
  wire(window.document.querySelector('#panel .schsheet'));
}

function readForm() {
  const doc = window.document;
  const val = (id) => {
    const el = doc.getElementById(id);
    return el ? el.value : undefined;
  };
  const f = st.form;
  f.kind = val('sch-kind') || f.kind;
  if (doc.getElementById('sch-every') && doc.getElementById('sch-every').tagName === 'SELECT')
    f.every = val('sch-every');
  if (val('sch-n') !== undefined) f.n = Number(val('sch-n'));
  if (val('sch-day') !== undefined) f.day = Number(val('sch-day'));
  if (val('sch-time') !== undefined) f.time = val('sch-time');
  if (val('sch-url') !== undefined) f.url = val('sch-url');
  return f;
}

async function save() {
  const f = readForm();
  const err = window.document.getElementById('sch-err');
  const btn = window.document.getElementById('sch-save');
  const same = mine().find(
      (s) => s.id !== (st.edit && st.edit.id) && (s.kind || 'crawl') === (f.kind || 'crawl') &&
          s.every === f.every && Number(s.day) === Number(f.day) && s.time === f.time &&
          (f.every !== 'weeks' || Number(s.n || 2) === Number(f.n || 2)));
  if (same) {
    err.textContent = `This schedule already exists: ${K.drawn(K.every(same))}.`;
    return;
  }
  const put = {
    id: st.edit && st.edit.id ? st.edit.id : undefined,
    host: st.host,
    every: f.every,
    kind: f.kind || 'crawl',
    day: Number(f.day) || (f.every === 'monthly' ? 1 : 0),
    n: f.every === 'weeks' ? Number(f.n) || 2 : undefined,
    time: f.time || '06:00',
    notify: f.notify !== false,
    on: st.edit && st.edit.on === false ? false : true,
  };
  if (put.kind === 'crawl') {
    put.url = f.url || startUrl(st.edit, st.host);
    put.args = fullSiteArgs(st.host, put.url);
  }
  btn.disabled = true;
  try {
    const answer = await window.engine.store('schedule', 'put', '', put);
    take(answer);
    const saved = mine().find(
        (s) => (put.id ? s.id === put.id : s.time === put.time && s.every === put.every));
    if (K.wontRun(saved)) {
      K.toast(
          'Saved, but it will not run: the system did not start the scheduler. Install cron, ' +
              'or turn on systemd\'s user timers, then save the schedule again.',
          WONT_RUN_TOAST_MS, null, 'bad');
    } else {
      K.toast(savedText(!!put.id, saved || put));
    }
    st.form = null;
    st.edit = null;
    draw();
    window.dispatchEvent(new window.Event('zelto-schedules'));
  } catch (e) {
    err.textContent = lastLine(e);
    btn.disabled = false;
  }
}

// The toast after a save: when the schedule runs, and its next run.
function savedText(edited, s) {
  const every = K.drawn(K.every(s));
  if (!s.next) return edited ? `Schedule saved: ${every}.` : `Scheduled: ${every}.`;
  return edited ? `Schedule saved: ${every}. Next: ${K.dt(s.next)}` :
                  `Scheduled: ${every}. Next: ${K.dt(s.next)}`;
}

function take(answer) {
  st.list = answer && Array.isArray(answer.schedules) ? answer.schedules : st.list;
  st.error = answer && answer.error ? answer.error : '';
  st.agentError = answer && answer.agent && answer.agent.error ? answer.agent.error : '';
  const H = window.ZeltoHome;
  if (H && typeof H.keepSchedules === 'function') H.keepSchedules(answer);
  const C = window.ZeltoCalendar;
  if (C && typeof C.refresh === 'function') C.refresh();
}

// A row's change that failed: the list read again (a row deleted
// elsewhere goes) and why, for the sheet to say.
async function sayFailed(what, e) {
  take(await window.engine.store('schedule', 'get').catch(() => null));
  st.error = `${what} ${lastLine(e)}`;
}

// A change to one row, from its menu: the answer redraws the sheet, with
// what was typed in an open form kept.
async function send(action, arg, input) {
  try {
    take(await window.engine.store('schedule', action, arg, input));
  } catch (e) {
    await sayFailed('The schedule was not changed.', e);
  }
  redrawKeepingForm();
}

// Draws the sheet again with what was typed in an open form and the focus
// kept, and an error in sight.
function redrawKeepingForm() {
  if (st.form) readForm();
  K.keepFocus(window.document.getElementById('panel'), draw);
  revealError();
}

// The error under the sheet's body, scrolled into sight: below an open
// form it is out of view.
function revealError() {
  const shown = window.document.getElementById('sch-error');
  if (shown && typeof shown.scrollIntoView === 'function') shown.scrollIntoView({block: 'nearest'});
}

async function runNow(s) {
  const kind = s.kind || 'crawl';
  const ask = kind === 'crawl' ?
      `Start a full crawl of ${
          shown(s.host)} now, in the background, with this schedule's configuration?` :
      `Run the ${runName(s)} now?`;
  if (!(await window.engine.confirm(ask, 'Run Now'))) return;
  try {
    await window.engine.store('schedule', 'run', String(s.id));
    window.panel(null);
    watch(s);
  } catch (e) {
    await sayFailed('The schedule did not start.', e);
    redrawKeepingForm();
  }
}

function rowMenu(s, anchor, ev) {
  K.menu(
      anchor, [K.scheduleKind(s.kind), ' · ', shown(s.host)],
      [
        {l: 'Run Now…', fn: () => runNow(s)},
        {l: 'Edit…', fn: () => openForm(s)},
        {
          l: s.on === false ? 'Enable' : 'Disable',
          fn: () => send('put', '', Object.assign({}, s, {on: s.on === false}))
        },
        {
          l: 'Delete…',
          danger: true,
          fn: async () => {
            if (await window.engine.confirmDestructive(
                    'Delete this schedule? Crawls it made stay.', 'Delete'))
              send('delete', String(s.id));
          }
        },
      ],
      ev);
}

function openForm(s) {
  st.edit = s || null;
  st.form =
      Object.assign({every: 'weekly', day: 0, time: '06:00', notify: true, kind: 'crawl'}, s || {});
  draw();
}

function wire(root) {
  if (!root) return;
  const on = (sel, type, fn) => {
    for (const el of root.querySelectorAll(sel)) el.addEventListener(type, (ev) => fn(el, ev));
  };
  on('#sch-close', 'click', () => window.panel(null));
  on('[data-back]', 'click', () => {
    const go = st.back && st.back.go;
    window.panel(null);
    if (typeof go === 'function') go();
  });
  on('[data-schnew]', 'click', () => openForm(null));
  on('[data-schcancel]', 'click', () => {
    st.form = null;
    st.edit = null;
    draw();
  });
  on('[data-schedit]', 'click', (el) => openForm(mine().find((s) => s.id === el.dataset.schedit)));
  on('[data-kmenu^="sch:"]', 'click',
     (el) => rowMenu(mine().find((s) => `sch:${s.id}` === el.dataset.kmenu), el));
  on('[data-schid]', 'contextmenu', (el, ev) => {
    ev.preventDefault();
    rowMenu(mine().find((s) => s.id === el.dataset.schid), el, ev);
  });
  on('#sch-kind', 'change', () => {
    readForm();
    draw();
  });
  on('#sch-every', 'change', () => {
    readForm();
    st.form.day = st.form.every === 'monthly' ? 1 : 0;
    draw();
  });
  for (const id of ['#sch-day', '#sch-n', '#sch-time']) {
    on(id, 'change', () => {
      readForm();
      const cost = root.querySelector('#sch-cost');
      if (cost) cost.textContent = estimate(st.form, st.host);
    });
  }
  on('#sch-notify', 'click', (el) => {
    st.form.notify = !(st.form.notify !== false);
    el.setAttribute('aria-checked', String(st.form.notify));
  });
  on('#sch-save', 'click', () => save());
  on('[data-schconnect]', 'click', (el) => {
    readForm();
    const C = window.ZeltoConnections;
    window.panel(null);
    if (C && typeof C.open === 'function') {
      C.open({
        label: 'Schedule',
        host: st.host,
        focus: el.dataset.schconnect,
        go: () => open(st.form, st.host, st.back)
      });
    }
  });
  on('[data-schconfig]', 'click', () => {
    const S = window.ZeltoSettings;
    window.panel(null);
    if (S && typeof S.open === 'function') {
      S.open({
        section: 'Crawl',
        host: st.host,
        back: {label: 'Schedule', go: () => open(st.form, st.host)}
      });
    }
  });
}

// Opens the sheet: on a schedule (or a new one's start values), for a host.
async function open(schedule, host, back) {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  st.host = bare(host || (schedule && schedule.host) || (meta && meta.host));
  if (!st.host) return;
  st.back = back || null;
  st.form = null;
  st.edit = null;
  window.panel(K.el(
      'div', {
        class: 'xsheet schsheet',
        role: 'region',
        'aria-label': `Schedule Crawl of ${st.host}`,
        'data-sheet-site': st.host
      },
      K.sheetHead(st.back ? st.back.label : '', `Schedule Crawl of ${st.host}`, null, 'sch-close'),
      K.el('p', {class: 'knone'}, `Reading the schedules of ${st.host}…`)));
  const [list, conn] = await Promise.all([
    window.engine.store('schedule', 'get').catch((e) => ({schedules: [], error: lastLine(e)})),
    Promise.resolve().then(() => window.engine.connections('status')).catch(() => null),
  ]);
  take(list);
  st.conn = conn;
  if (schedule || !mine().length) {
    st.edit = schedule && schedule.id ? schedule : null;
    st.form = Object.assign(
        {every: 'weekly', day: 0, time: '06:00', notify: true, kind: 'crawl'}, schedule || {});
  }
  draw();
}

// ---- Watcher -----------------------------------------------------------------------

const watcher = {
  timer: null
};

function statusItem() {
  const doc = window.document;
  let el = doc.getElementById('sch-run');
  if (!el) {
    el = doc.createElement('span');
    el.id = 'sch-run';
    el.className = 'schrun';
    const foot = doc.querySelector('footer') || doc.body;
    foot.insertBefore(el, foot.firstChild);
  }
  return el;
}

function watch(s) {
  if (watcher.timer) clearInterval(watcher.timer);
  const start = nowS();
  let ticks = 0;
  const el = statusItem();
  const say = () => {
    const t = Math.round(nowS() - start);
    const hms = [Math.floor(t / 3600), Math.floor(t / 60) % 60, t % 60]
                    .map((x) => String(x).padStart(2, '0'))
                    .join(':');
    // Each sentence its own text: the clock after them changes every tick.
    K.fill(
        el, K.el('span', {class: 'kspin'}), ' ', `${runName(s)} running.`, ' ',
        (s.kind || 'crawl') === 'crawl' ? 'It appears in the sidebar when it finishes.' :
                                          'The result is saved when it ends.',
        ' ', hms);
  };
  say();
  watcher.timer = setInterval(async () => {
    say();
    if (++ticks >= WATCH_TICKS) {
      clearInterval(watcher.timer);
      el.remove();
      return;
    }
    let answer;
    try {
      answer = await window.engine.store('schedule', 'get');
    } catch (e) {
      return;
    }
    const now = (answer.schedules || []).find((x) => x.id === s.id);
    if (!now || !now.last || Number(now.last.at) < start - 5 || !now.next) return;
    clearInterval(watcher.timer);
    if (now.last.ok === false) {
      K.fill(
          el, `${runName(s)} failed: ${now.last.error || 'no reason given'} `,
          K.btn('Close', {on: {click: () => el.remove()}}));
    } else {
      el.remove();
      K.toast(`${runName(s)} finished.`);
    }
    if (typeof window.loadSites === 'function' && !(App.lives || []).length) {
      await window.loadSites();
      if (typeof window.drawAll === 'function') window.drawAll();
    }
  }, WATCH_MS);
}

// ---- Settings › Scheduled Crawls ------------------------------------------------------

const pane = {
  answer: null
};

function closeSettings() {
  const S = window.ZeltoSettings;
  if (S && typeof S.close === 'function') S.close();
}

function backToSettings() {
  return {
    label: 'Settings',
    go: () => {
      const S = window.ZeltoSettings;
      if (S && typeof S.open === 'function') S.open({section: 'Scheduled Crawls'});
    }
  };
}

function paneList(holder) {
  const fill = (nodes) => K.fill(holder, nodes);
  if (!pane.answer) {
    fill(K.el('p', {class: 'knone'}, 'Reading your schedules…'));
    window.engine.store('schedule', 'get')
        .then((a) => {
          pane.answer = a;
        })
        .catch((e) => {
          pane.answer = {error: lastLine(e), failed: true};
        })
        .then(() => paneList(holder));
    return;
  }
  const a = pane.answer;
  if (a.failed) {
    fill(K.el(
        'div', {class: 'kstate kerr', role: 'alert'},
        K.el('h3', {}, 'Reading Your Schedules Failed'), K.el('p', {}, a.error)));
    return;
  }
  const list = a.schedules || [];
  if (!list.length) {
    fill(K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Scheduled Crawls Yet'),
        K.el('p', {}, 'Choose a property above, then New Schedule…')));
    return;
  }
  const rows = list.map(
      (s) => K.el(
          'div', {class: 'schrow', 'data-schid': s.id},
          K.el(
              'div', {class: 'schrow-t'}, K.el('b', {}, bare(s.host)),
              K.el('span', {class: 'knone'}, K.scheduleLine(s))),
          K.el('p', {class: 'knone'}, `${nextText(s)}. ${lastText(s)}`), K.btn('Edit…', {
            on: {
              click: () => {
                closeSettings();
                open(s, s.host, backToSettings());
              }
            }
          })));
  const agent = a.agent || {};
  fill([
    rows,
    !agent.installed && !agent.skipped ?
        K.el(
            'p', {class: 'swarn'},
            'The system scheduler is not running. Save a schedule again to restart it.') :
        null
  ]);
}

function schedulePane(row) {
  const hosts = [...new Set((App.sites || []).map((x) => bare(x.host)))].sort();
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const pick = K.el(
      'select', {id: 's-schhost', 'aria-label': 'Property'},
      hosts.map((h) => K.el('option', {value: h, selected: !!meta && bare(meta.host) === h}, h)));
  const go = K.btn('New Schedule…', {
    id: 's-schnew',
    disabled: !hosts.length,
    on: {
      click: () => {
        closeSettings();
        open({every: 'weekly', day: 0, time: '06:00', notify: true}, pick.value, backToSettings());
      }
    }
  });
  const holder = K.el('div', {id: 's-schlist'});
  pane.answer = null;
  paneList(holder);
  return [
    row({
      name: 'New Schedule',
      line:
          'Daily, weekly or monthly. Each crawl is compared with the previous crawl and reports new and resolved flags.',
      controls: [pick, go]
    }),
    holder
  ];
}

// After a site's crawl settings changed: every crawl schedule of the site
// gets its words again from the new settings, one after another.
async function crawlChanged(hostIn) {
  const host = bare(hostIn);
  let answer;
  try {
    answer = await window.engine.store('schedule', 'get');
  } catch (e) {
    return;
  }
  const mine =
      (answer.schedules ||
       []).filter((s) => (s.kind || 'crawl') === 'crawl' && (!host || bare(s.host) === host));
  for (const s of mine) {
    const args = fullSiteArgs(bare(s.host), s.url || startUrl(s, bare(s.host)));
    if (JSON.stringify(args) === JSON.stringify(s.args)) continue;
    await window.engine.store('schedule', 'put', '', Object.assign({}, s, {args}));
    pane.answer = null;
  }
}

const extras = window.ZeltoExtras || (window.ZeltoExtras = {});
extras.schedulePane = schedulePane;
extras.crawlChanged = crawlChanged;
extras.optsOf = optsOf;
extras.crawlArgs = (o) => window.engine.crawlArgs(o);
extras.fullSiteArgs = fullSiteArgs;

// ---- The re-crawl menu's schedule items -------------------------------------------------

function addRecrawlItems() {
  const doc = window.document;
  const menu = doc.getElementById('rcmenu');
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  if (!menu || menu.hidden || !meta || !meta.host || meta.kind === 'import' ||
      menu.querySelector('[data-rcsch]'))
    return;
  const item = (label, line, fn, key) => K.el(
      'button', {
        type: 'button',
        role: 'menuitem',
        [key]: true,
        on: {
          click: () => {
            menu.hidden = true;
            fn();
          }
        }
      },
      K.el('span', {}, label), K.el('small', {}, line));
  const host = bare(meta.host);
  const nodes = [
    K.el('hr', {'data-rcsch': true}),
    item(
        'New Schedule…', 'Daily, weekly or monthly, compared with the previous crawl',
        () => open(null, host), 'data-rcschnew'),
    item(
        'Crawl Settings of This Property…',
        'Speed, limits, Include and Exclude, rendering, user agent',
        () => {
          const S = window.ZeltoSettings;
          if (S && typeof S.open === 'function') S.open({section: 'Crawl', host});
        },
        'data-rcschset'),
  ];
  const danger = menu.querySelector('button.bad');
  for (const n of nodes) menu.insertBefore(n, danger || null);
}

if (window.document) {
  // Caught before the menu button's own handler, which stops the click there.
  window.document.addEventListener('click', (ev) => {
    if (ev.target && ev.target.closest && ev.target.closest('#b-recrawl'))
      setTimeout(addRecrawlItems, 0);
  }, true);
}

window.ZeltoSchedule = {
  open,
  watch,
  nextFromForm,
  estimate,
  runsAMonth,
  halfHours,
  state: () => st
};
})();
