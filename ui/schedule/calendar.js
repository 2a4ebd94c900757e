// calendar.js: the Schedule section: month by month, the crawls that were
// made and the scheduled runs still to come, for the open crawl's property
// or for all of them, with the day's entries and the schedule actions.
// Expands each schedule's recurrence the way the engine's timers do.
// Publishes `ZeltoCalendar`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const CACHE_MS = 30000;
const SAME_RUN_S = 90;
const NEXT_DAYS = 400;
const CELL_MAX = 3;
const DAY_MS = 86400000;
const ARCHIVES = new Set(['cwv', 'gsc', 'ga4']);
// The schedules' figure and list by scope, [one, many].
const STRIP_LABEL = {
  this: ['Schedule of This Property', 'Schedules of This Property'],
  all: ['Schedule', 'Schedules'],
};
const LIST_TITLE = {
  this: ['Schedule of This Property', 'Schedules of This Property'],
  all: ['Schedule of All Properties', 'Schedules of All Properties'],
};

const cache = {
  answer: null,
  at: 0,
  error: '',
  asking: null
};
const view = {
  month: '',
  day: '',
  scope: ''
};

// A property as the page matches it, the engine's one site identity
// (K.siteKey): a schedule's "127.0.0.1:8080", a run folder's
// "127.0.0.1_8080" and the crawl's "http://127.0.0.1:8080/" are one site.
function siteKey(host) { return K.siteKey(host); }
// A property as a person reads it: its address, port and all, never its
// folder key ("127.0.0.1:8080", not "127.0.0.1_8080").
function shown(host) { return K.siteAddress(host); }
function two(n) { return String(n).padStart(2, '0'); }
function dayKey(d) { return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`; }
function monthKey(d) { return `${d.getFullYear()}-${two(d.getMonth() + 1)}`; }
function fromKey(key) {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d || 1);
}
function nowS() { return Date.now() / 1000; }
function lastLine(e) { return K.lastLine ? K.lastLine(e) : String(e); }

// ---- Recurrence ---------------------------------------------------------------

function weekday(d) { return (d.getDay() + 6) % 7; }

function clock(s) {
  const m = /^(\d{1,2}):(\d{2})$/.exec(String(s.time || '00:00'));
  return m ? [Number(m[1]), Number(m[2])] : [0, 0];
}

// Whether the schedule runs on a local day.
function runsOn(s, d) {
  const day = Number.isInteger(s.day) ? s.day : s.every === 'monthly' ? 1 : 0;
  if (s.every === 'daily') return true;
  if (s.every === 'monthly') return d.getDate() === day;
  if (weekday(d) !== day) return false;
  if (s.every !== 'weeks' || !Number(s.anchor)) return s.every === 'weekly' || s.every === 'weeks';
  const a = new Date(Number(s.anchor) * 1000);
  const from = new Date(a.getFullYear(), a.getMonth(), a.getDate());
  const whole = Math.round((new Date(d.getFullYear(), d.getMonth(), d.getDate()) - from) / DAY_MS);
  return whole >= 0 && whole % (7 * (Number(s.n) || 2)) === 0;
}

function runTime(s, d) {
  const [h, m] = clock(s);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate(), h, m).getTime() / 1000;
}

// Run times of the schedule on the days from `start` to `end` (dates).
function runsBetween(s, start, end) {
  const out = [];
  for (let d = new Date(start.getFullYear(), start.getMonth(), start.getDate(), 12); d <= end;
       d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1, 12)) {
    if (runsOn(s, d)) out.push(runTime(s, d));
  }
  return out;
}

// The first `count` run times after `after` (seconds), within 400 days.
function runsAfter(s, after, count) {
  const start = new Date(after * 1000);
  const out = [];
  for (let i = 0; i <= NEXT_DAYS && out.length < count; i++) {
    const d = new Date(start.getFullYear(), start.getMonth(), start.getDate() + i, 12);
    if (!runsOn(s, d)) continue;
    const t = runTime(s, d);
    if (t > after) out.push(t);
  }
  return out;
}

function near(t, list) { return (list || []).some((x) => Math.abs(Number(x) - t) <= SAME_RUN_S); }
function movedTo(s, now) { return s.moved && Number(s.moved.to) > now ? Number(s.moved.to) : 0; }

function nextOf(s, now) {
  const t = now === undefined ? nowS() : now;
  if (Number(s.next) > t) return Number(s.next);
  const first = runsAfter(s, t, 1)[0];
  return first || 0;
}

// ---- Month model ----------------------------------------------------------------

function weekStart() {
  try {
    const loc = new Intl.Locale(navigator.language || 'en-US');
    const info = loc.getWeekInfo ? loc.getWeekInfo() : loc.weekInfo;
    if (info && info.firstDay) return info.firstDay % 7;
  } catch (e) {
    // Unknown locale: Sunday.
  }
  return 0;
}

function monthRange(month, first) {
  const start = fromKey(month);
  const last = new Date(start.getFullYear(), start.getMonth() + 1, 0);
  const from = new Date(start);
  from.setDate(from.getDate() - ((from.getDay() - first + 7) % 7));
  const to = new Date(last);
  to.setDate(to.getDate() + ((first + 6 - to.getDay() + 7) % 7));
  return {from, to, start, last};
}

function schedulesInScope(answer) {
  const list = answer && Array.isArray(answer.schedules) ? answer.schedules : [];
  const host = scopeHost();
  return host ? list.filter((s) => siteKey(s.host) === host) : list;
}

function scopeHost() {
  if (view.scope !== 'this') return '';
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return meta ? siteKey(meta.host) : '';
}

function build(month, answer, now) {
  const t = now === undefined ? nowS() : now;
  const {from, to} = monthRange(month, weekStart());
  const days = {};
  const at = (key) => days[key] || (days[key] = {crawls: [], plans: [], ran: [], skips: []});
  const host = scopeHost();
  for (const site of App.sites || []) {
    if (host && siteKey(site.host) !== host) continue;
    for (const c of site.crawls || []) {
      const d = new Date(Number(c.started_at) * 1000);
      if (d >= from && d <= new Date(to.getTime() + DAY_MS))
        at(dayKey(d)).crawls.push(Object.assign({host: site.host}, c));
    }
  }
  const today = new Date();
  const begin = today > from ? today : from;
  for (const s of schedulesInScope(answer)) {
    const moved = movedTo(s, t);
    for (const r of runsBetween(s, begin, to)) {
      if (r <= t) continue;
      if (moved && Math.abs(Number(s.moved.from) - r) <= SAME_RUN_S) continue;
      const key = dayKey(new Date(r * 1000));
      if (near(r, s.skipped))
        at(key).skips.push({s, at: r});
      else
        at(key).plans.push({s, at: r});
    }
    if (moved)
      at(dayKey(new Date(moved * 1000))).plans.push({s, at: moved, from: Number(s.moved.from)});
    const last = s.last;
    if (last && Number(last.at) && (last.ok === false || ARCHIVES.has(s.kind)))
      at(dayKey(new Date(Number(last.at) * 1000))).ran.push({s, at: Number(last.at), last});
  }
  return {from, to, days};
}

function nextRun(answer, now) {
  const t = now === undefined ? nowS() : now;
  let best = null;
  for (const s of schedulesInScope(answer)) {
    if (s.on === false || K.wontRun(s)) continue;
    const n = nextOf(s, t);
    if (n && (!best || n < best.at)) best = {s, at: n};
  }
  return best;
}

// ---- Reading ---------------------------------------------------------------------

function ask() {
  if (cache.asking) return cache.asking;
  cache.asking = Promise.resolve()
                     .then(() => window.engine.store('schedule', 'get'))
                     .then((a) => {
                       cache.answer = a;
                       cache.error = '';
                     })
                     .catch((e) => {
                       const n = window.engine.notYet(e);
                       cache.error = n ? n.text : lastLine(e);
                     })
                     .then(() => {
                       cache.at = Date.now();
                       cache.asking = null;
                       if (App.section === 'calendar') draw();
                     });
  return cache.asking;
}

function refresh() {
  cache.at = 0;
  cache.asking = null;
}

function keep(answer) {
  cache.answer = answer;
  cache.at = Date.now();
  const H = window.ZeltoHome;
  if (H && typeof H.keepSchedules === 'function') H.keepSchedules(answer);
}

// ---- Actions ---------------------------------------------------------------------

function toastFail(e) {
  const n = window.engine.notYet(e);
  K.toast(n ? n.text : lastLine(e), 6000);
}

function edit(s) {
  const E = window.ZeltoSchedule;
  if (E && typeof E.open === 'function') E.open(s, s.host);
}

async function startNow(s) {
  const kind = K.scheduleKind(s.kind);
  if (!(await window.engine.confirm(`Start the ${kind} of ${shown(s.host)} now?`, 'Start Now')))
    return;
  try {
    await window.engine.store('schedule', 'run', String(s.id));
    K.toast(`${kind} of ${shown(s.host)} started in the background`, 6000);
    const E = window.ZeltoSchedule;
    if (E && typeof E.watch === 'function') E.watch(s);
  } catch (e) {
    const n = window.engine.notYet(e);
    K.toast(`${kind} failed: ${n ? n.text : lastLine(e)}`, 8000);
  }
}

async function after(promise, toast) {
  try {
    keep(await promise);
    if (toast) K.toast(toast, 5000);
  } catch (e) {
    toastFail(e);
  }
  draw();
}

function skip(s) {
  after(
      window.engine.store('schedule', 'skip', '', {id: s.id}),
      'This run is skipped. The next one is on schedule.');
}

async function remove(s) {
  if (!(await window.engine.confirmDestructive(
          'Delete this schedule? Crawls it made stay.', 'Delete')))
    return;
  await after(window.engine.store('schedule', 'delete', String(s.id)), 'The schedule is deleted.');
  window.dispatchEvent(new window.Event('zelto-schedules'));
}

function postpone(s) {
  const H = window.ZeltoHome;
  if (H && typeof H.postpone === 'function') H.postpone(s.id, cache.answer);
}

function isNextRun(entry) {
  if (entry.from) return true;
  return Math.abs(nextOf(entry.s) - entry.at) <= SAME_RUN_S;
}

function menu(entry, planned, ev) {
  const s = entry.s;
  const off = s.on === false ? 'The schedule is disabled' :
      !isNextRun(entry)      ? 'Only the next run of the schedule' :
                               '';
  const S = window.ZeltoSites;
  const items = [
    {l: 'Edit Schedule…', fn: () => edit(s)},
    {l: 'Start Now…', fn: () => startNow(s)},
    planned ? {l: 'Postpone…', fn: () => postpone(s), off: off || null} : null,
    planned ? {l: 'Skip This Run', fn: () => skip(s), off: off || null} : null,
    S && (App.sites || []).some((x) => siteKey(x.host) === siteKey(s.host)) ?
        {l: 'Open Property', fn: () => S.openProperty(s.host)} :
        null,
    {l: 'Delete Schedule…', fn: () => remove(s), danger: true},
  ];
  K.menu(ev.currentTarget || ev.target, [K.scheduleKind(s.kind), ' · ', shown(s.host)], items, ev);
}

function openCrawl(c) {
  if (typeof window.loadCrawl !== 'function') return;
  if (window.ZeltoShell) window.ZeltoShell.go('overview');
  window.loadCrawl(c.run);
}

function newSchedule() {
  const host = scopeHost() || (document.getElementById('cal-host') || {}).value || '';
  if (!host) return;
  const E = window.ZeltoSchedule;
  if (!E || typeof E.open !== 'function') return;
  const day = fromKey(view.day);
  const today = fromKey(dayKey(new Date()));
  if (day >= today)
    E.open({every: 'weekly', day: weekday(day), time: '06:00', notify: true}, host);
  else
    E.open(null, host);
}

// ---- Drawing ---------------------------------------------------------------------

function timeOf(t) { return K.time ? K.time(t) : new Date(t * 1000).toLocaleTimeString(); }
function longDate(d) {
  return d.toLocaleDateString(
      K.locale(), {weekday: 'long', month: 'long', day: 'numeric', year: 'numeric'});
}

function pill(text, cls, attrs) {
  return K.el('span', Object.assign({class: ['calp', cls]}, attrs || {}), text);
}

function entriesOf(day, scopeThis) {
  const label = (e, t) => (scopeThis ? timeOf(t) : shown(e.host || (e.s && e.s.host)));
  const out = [];
  for (const c of day.crawls) {
    out.push(pill(
        label(c, Number(c.started_at)), ['crawl', K.crawlTone ? K.crawlTone(c) : ''],
        {title: `${shown(c.host)}: ${K.crawlState ? K.crawlState(c) : c.state || ''}`}));
  }
  for (const r of day.ran) {
    out.push(pill(
        label(r, r.at), ['ran', r.last.ok === false && 'bad'],
        {title: `${shown(r.s.host)}: ${K.drawn(K.scheduleKind(r.s.kind))}`}));
  }
  for (const p of day.plans) {
    // A run the system scheduler will not start is drawn as a disabled one's,
    // and says why.
    const wont = K.wontRun(p.s);
    out.push(
        pill(label(p, p.at), ['plan', (p.s.on === false || wont) && 'paused', p.from && 'moved'], {
          title: wont ? `${shown(p.s.host)}: ${K.wontRunTip(p.s)}` :
              p.from ? `${shown(p.s.host)}: Postponed from ${K.dt(p.from)}` :
                       `${shown(p.s.host)}: ${K.drawn(K.scheduleKind(p.s.kind))} · ${K.dt(p.at)}`
        }));
  }
  for (const k of day.skips) {
    out.push(pill(
        scopeThis ? 'Skipped' : shown(k.s.host), 'skip', {title: `${shown(k.s.host)}: Skipped`}));
  }
  return out;
}

function cellLabel(d, day) {
  const parts = [];
  if (day.crawls.length) parts.push(K.count(day.crawls.length, 'crawl'));
  if (day.ran.length)
    parts.push(
        K.count(day.ran.length, 'scheduled run with no crawl', 'scheduled runs with no crawl'));
  if (day.plans.length) parts.push(K.count(day.plans.length, 'scheduled run'));
  return `${longDate(d)}: ${parts.length ? parts.join(', ') : 'Nothing'}`;
}

function grid(model) {
  const first = weekStart();
  const names = [];
  for (let i = 0; i < 7; i++) {
    const d = new Date(2024, 0, 7 + ((first + i) % 7));  // 2024-01-07 is a Sunday
    names.push(K.el(
        'div', {class: 'calwd', role: 'columnheader'},
        d.toLocaleDateString(K.locale(), {weekday: 'short'})));
  }
  const cells = [];
  const today = dayKey(new Date());
  const month = view.month;
  const empty = {crawls: [], plans: [], ran: [], skips: []};
  for (let d = new Date(model.from); d <= model.to;
       d = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1)) {
    const key = dayKey(d);
    const day = model.days[key] || empty;
    let entries = entriesOf(day, view.scope === 'this');
    if (entries.length > CELL_MAX) {
      const more = entries.length - (CELL_MAX - 1);
      entries = entries.slice(0, CELL_MAX - 1).concat(pill(`${more} more`, 'more'));
    }
    cells.push(K.el(
        'div', {
          class: [
            'calc', monthKey(d) !== month && 'out', key === today && 'today',
            key === view.day && 'on'
          ],
          role: 'gridcell',
          tabindex: '0',
          'data-day': key,
          'aria-label': cellLabel(d, day),
          'aria-selected': key === view.day ? 'true' : 'false',
        },
        K.el('span', {class: 'caln'}, String(d.getDate())), entries));
  }
  const rows = [K.el('div', {class: 'calrow', role: 'row'}, names)];
  for (let i = 0; i < cells.length; i += 7)
    rows.push(K.el('div', {class: 'calrow', role: 'row'}, cells.slice(i, i + 7)));
  return K.el('div', {class: 'calgrid', role: 'grid', 'aria-label': monthTitle()}, rows);
}

function monthTitle() {
  return fromKey(view.month).toLocaleDateString(K.locale(), {month: 'long', year: 'numeric'});
}

function dayPane(model) {
  const d = fromKey(view.day);
  const day = model.days[view.day] || {crawls: [], plans: [], ran: [], skips: []};
  const scopeThis = view.scope === 'this';
  const sections = [];
  if (day.crawls.length) {
    sections.push(
        K.el('h4', {}, 'Crawls'),
        day.crawls.slice()
            .sort((a, b) => b.started_at - a.started_at)
            .map(
                (c) => K.el(
                    'div', {class: 'calday'}, K.el('b', {}, timeOf(Number(c.started_at))),
                    K.el('span', {}, scopeThis ? (K.crawlType(c)) : shown(c.host)),
                    K.el('span', {class: 'knone'}, K.count(Number(c.urls) || 0, 'URL')),
                    K.btn('Open', {on: {click: () => openCrawl(c)}}))));
  }
  if (day.ran.length) {
    sections.push(
        K.el('h4', {}, 'Scheduled Runs With No Crawl'),
        day.ran.map(
            (r) => K.el(
                'div', {class: 'calday'}, K.el('b', {}, timeOf(r.at)),
                K.el('span', {}, scopeThis ? K.scheduleKind(r.s.kind) : shown(r.s.host)),
                K.el(
                    'span', {class: 'knone'},
                    r.last.ok === false ? `Failed: ${r.last.error || 'no reason given'}` :
                        r.last.months ? `${K.count(r.last.months, 'month')} kept` :
                                        'Ran'),
                r.last.ok === false ? K.el('span', {class: 'ktag bad'}, 'Failed') : null,
                K.btn('Edit…', {on: {click: () => edit(r.s)}}))));
  }
  if (day.plans.length || day.skips.length) {
    sections.push(
        K.el('h4', {}, 'Scheduled'),
        day.plans.map(
            (p) =>
                K.el(
                    'div', {
                      class: 'calday',
                      on: {
                        contextmenu: (ev) => {
                          ev.preventDefault();
                          menu(p, true, ev);
                        }
                      }
                    },
                    K.el('b', {}, timeOf(p.at)),
                    K.el('span', {}, scopeThis ? K.scheduleKind(p.s.kind) : shown(p.s.host)),
                    K.el(
                        'span', {class: 'knone'},
                        p.from ? `Postponed from ${K.dt(p.from)}` :
                                 [
                                   scopeThis ? K.every(p.s) : K.scheduleLine(p.s),
                                   p.s.last && p.s.last.at ?
                                       [' · ', `Latest run ${K.dt(p.s.last.at)}`] :
                                       null
                                 ]),
                    p.from ? K.el('span', {class: 'ktag warn'}, 'Postponed') : null,
                    p.s.on === false ? K.el('span', {class: 'ktag off'}, 'Disabled') : null,
                    K.wontRun(p.s) ?
                        K.el('span', {class: 'ktag bad', title: K.wontRunTip(p.s)}, K.WONT_RUN) :
                        null,
                    K.btn('Edit…', {on: {click: () => edit(p.s)}}),
                    K.el(
                        'button', {
                          type: 'button',
                          class: 'kmore',
                          'aria-label': `More for ${shown(p.s.host)}`,
                          on: {click: (ev) => menu(p, true, ev)}
                        },
                        '⋯'))),
        day.skips.map(
            (k) => K.el(
                'div', {class: 'calday skip'}, K.el('b', {}, timeOf(k.at)),
                K.el('span', {}, scopeThis ? K.scheduleKind(k.s.kind) : shown(k.s.host)),
                K.el('span', {class: 'knone'}, 'Skipped: the schedule runs again at its next time'),
                K.el('span', {class: 'ktag off'}, 'Skipped'))));
  }
  if (!sections.length)
    sections.push(K.el('p', {class: 'knone'}, 'No crawls or scheduled runs on this day.'));
  return K.el(
      'section', {class: 'calpane', 'aria-label': longDate(d)}, K.el('h3', {}, longDate(d)),
      sections);
}

function strip(model, answer) {
  const list = schedulesInScope(answer);
  const monthName = fromKey(view.month).toLocaleDateString(K.locale(), {month: 'long'});
  const inMonth = (key) => key.startsWith(view.month);
  let crawls = 0;
  let left = 0;
  for (const [key, day] of Object.entries(model.days)) {
    if (!inMonth(key)) continue;
    crawls += day.crawls.length;
    left += day.plans.filter((p) => p.s.on !== false && !K.wontRun(p.s)).length;
  }
  // Unread: being read, or the read failed (the line under the strip says
  // why); either way the cells that count schedules have no figure.
  const reading = !answer;
  const failed = reading && !!cache.error;
  const unread = failed ? 'Read Failed' : 'Reading';
  const unreadTip = failed ? `Scheduled crawls were not read: ${cache.error}` :
                             'Reading the schedules on this computer';
  const disabled = list.filter((s) => s.on === false).length;
  const next = nextRun(answer);
  const stuck = list.find(K.wontRun);
  const host = scopeHost();
  return K.strip([
    {
      l: STRIP_LABEL[view.scope === 'this' ? 'this' : 'all'][list.length === 1 ? 0 : 1],
      v: reading ? unread : list.length,
      sub: `${host ? shown(host) : 'All Properties'}${disabled ? ` · ${disabled} disabled` : ''}`,
      info: 'calSchedules',
      title: reading ? unreadTip : null,
      go: reading ? null : 'cal-list-schedules',
    },
    {l: `Crawls in ${monthName}`, v: crawls, info: 'calCrawls', go: 'cal-list-crawls'},
    {
      l: `Scheduled Runs Left in ${monthName}`,
      v: reading ? unread : left,
      info: 'calRunsLeft',
      title: reading ? unreadTip : null,
      go: reading ? null : 'cal-list-runs',
    },
    stuck && !reading ?
        {
          l: 'Next Run',
          v: K.WONT_RUN,
          sub: [shown(stuck.host), ' · ', K.scheduleKind(stuck.kind)],
          title: K.wontRunTip(stuck),
          info: 'calNext',
        } :
        {
          l: 'Next Run',
          v: reading ? unread :
              next   ? K.dt(next.at) :
                       'None Enabled',
          sub: next ? [shown(next.s.host), ' · ', K.scheduleKind(next.s.kind)] : null,
          title: reading ? unreadTip :
              !next      ? 'No schedule is enabled' :
                           null,
          info: 'calNext',
        },
  ]);
}

// ---- The lists behind the strip ------------------------------------------------------

function latestText(s) {
  const l = s.last;
  if (!l || !Number(l.at)) return 'Not Run Yet';
  return `${l.ok === false ? 'Failed' : 'Ran'} ${K.dt(Number(l.at))}`;
}

function nextText(s) {
  if (s.on === false) return 'Disabled';
  if (K.wontRun(s)) return K.WONT_RUN;
  const n = nextOf(s, nowS());
  return n ? K.dt(n) : 'Not Known';
}

function urlsText(c) {
  const left = Number(c.left) || 0;
  return left ? `${K.n(c.urls || 0)} / ${K.n((Number(c.urls) || 0) + left)}` : K.n(c.urls || 0);
}

function monthEntries(model, kind) {
  const out = [];
  for (const [key, day] of Object.entries(model.days)) {
    if (key.startsWith(view.month)) out.push(...day[kind]);
  }
  return out;
}

// [title, table id, file, columns, rows, what a row opens, empty title, empty line]
function listSpec(which, model, answer) {
  const monthName = fromKey(view.month).toLocaleDateString(K.locale(), {month: 'long'});
  const edit1 = (s) => K.btn('Edit…', {'data-callistedit': s.id});
  if (which === 'schedules') {
    const list = schedulesInScope(answer);
    const one = list.length === 1;
    return {
      title: LIST_TITLE[view.scope === 'this' ? 'this' : 'all'][one ? 0 : 1],
      id: 'calsch',
      file: 'zelto-schedules',
      cols: [
        {k: 'host', l: 'Property', info: 'colProperty', v: (s) => shown(s.host)},
        {
          k: 'kind',
          l: 'Type',
          info: 'scType',
          v: (s) => K.scheduleKind(s.kind),
          h: (s) => K.kindMark(s, true)
        },
        {k: 'every', l: 'Runs', info: 'calColRuns', v: (s) => K.every(s)},
        {
          k: 'next',
          l: 'Next Run',
          info: 'calNext',
          v: (s) =>
              (s.on === false ? Number.MAX_SAFE_INTEGER :
                                nextOf(s, nowS()) || Number.MAX_SAFE_INTEGER - 1),
          h: nextText,
          csv: nextText
        },
        {
          k: 'last',
          l: 'Latest Run',
          info: 'calColLast',
          v: (s) => Number(s.last && s.last.at) || 0,
          h: (s) =>
              (s.last && Number(s.last.at) ? K.el(
                                                 'span', {title: s.last.error || null},
                                                 K.tag(
                                                     s.last.ok === false ? 'Failed' : 'Ran',
                                                     s.last.ok === false ? 'bad' : 'ok'),
                                                 ` ${K.dt(Number(s.last.at))}`) :
                                             'Not Run Yet'),
          csv: latestText
        },
        {
          k: 'state',
          l: 'State',
          info: 'calColState',
          v: (s) => (s.on === false ? 'Disabled' : 'Enabled')
        },
        {k: 'edit', l: '', nosort: true, nocsv: true, h: edit1},
      ],
      rows: list,
      sort: {k: 'next', dir: 1},
      open: (s) => edit(s),
      key: (s) => s.id,
      none: ['No Schedules Yet', 'New Schedule… sets one up.'],
    };
  }
  if (which === 'crawls') {
    return {
      title: `Crawls in ${monthName}`,
      id: 'calcrawls',
      file: `zelto-crawls-${view.month}`,
      cols: [
        {
          k: 'started_at',
          l: 'Started',
          info: 'calColStarted',
          n: true,
          h: (c) => K.dt(Number(c.started_at)),
          csv: (c) => K.dt(Number(c.started_at))
        },
        {k: 'host', l: 'Property', info: 'colProperty', v: (c) => shown(c.host)},
        {k: 'type', l: 'Type', info: 'calColType', v: (c) => K.crawlType(c)},
        {
          k: 'state',
          l: 'Status',
          info: 'calColStatus',
          v: (c) => (K.crawlState ? K.crawlState(c) : c.state || '')
        },
        {
          k: 'urls',
          l: 'URLs',
          info: 'calColUrls',
          n: true,
          v: (c) => Number(c.urls) || 0,
          h: urlsText,
          csv: urlsText
        },
        {
          k: 'flags',
          l: 'Flags',
          info: 'calColFlags',
          n: true,
          v: (c) => (K.flags ? K.flags(c) : c.flagged)
        },
        {
          k: 'open',
          l: '',
          nosort: true,
          nocsv: true,
          h: (c) => K.btn('Open', {'data-callistopen': c.run})
        },
      ],
      rows: monthEntries(model, 'crawls'),
      sort: {k: 'started_at', dir: -1},
      open: (c) => openCrawl(c),
      key: (c) => c.run,
      none: [`None in ${monthName}`, 'Nothing to list for this month.'],
    };
  }
  const stateOf = (p) => (p.from ? 'Postponed' : p.s.on === false ? 'Disabled' : 'Scheduled');
  return {
    title: `Scheduled Runs Left in ${monthName}`,
    id: 'calruns',
    file: `zelto-scheduled-runs-${view.month}`,
    cols: [
      {
        k: 'at',
        l: 'Runs At',
        info: 'calColAt',
        n: true,
        h: (p) => K.dt(p.at),
        csv: (p) => K.dt(p.at)
      },
      {k: 'host', l: 'Property', info: 'colProperty', v: (p) => shown(p.s.host)},
      {
        k: 'kind',
        l: 'Type',
        info: 'scType',
        v: (p) => K.scheduleKind(p.s.kind),
        h: (p) => K.kindMark(p.s, true)
      },
      {k: 'every', l: 'Runs', info: 'calColRuns', v: (p) => K.every(p.s)},
      {k: 'state', l: 'State', info: 'calColRunState', v: stateOf},
      {k: 'edit', l: '', nosort: true, nocsv: true, h: (p) => edit1(p.s)},
    ],
    rows: monthEntries(model, 'plans').map((p) => Object.assign({}, p, {id: `${p.s.id}:${p.at}`})),
    sort: {k: 'at', dir: 1},
    open: (p) => edit(p.s),
    key: (p) => p.id,
    none: [`None in ${monthName}`, 'Nothing to list for this month.'],
  };
}

function listDialog(which, model, answer) {
  const spec = listSpec(which, model, answer);
  const holder = K.el('div', {class: 'callist'});
  const byKey = new Map(spec.rows.map((r) => [String(spec.key(r)), r]));
  const fill = () => {
    K.fill(
        holder,
        spec.rows.length ? K.table({
          id: spec.id,
          cols: spec.cols,
          rows: spec.rows,
          sort: spec.sort,
          file: spec.file,
          count: which === 'crawls' ? ['crawl', 'crawls'] :
              which === 'runs'      ? ['run', 'runs'] :
                                      ['schedule', 'schedules'],
          attrs: (r) => ({'data-callist': String(spec.key(r)), tabindex: '0', class: 'callistrow'}),
        }) :
                           K.el(
                               'div', {class: 'kstate'}, K.el('h3', {}, spec.none[0]),
                               K.el('p', {}, spec.none[1])));
    if (K.wireTable) K.wireTable(holder, fill);
  };
  fill();
  const dlg = K.dialog({
    title: spec.title,
    wide: true,
    body: [holder],
    actions: [K.btn('Close', {'data-kclose': true}, true)],
  });
  const pick = (ev) => {
    const row = ev.target.closest && ev.target.closest('[data-callist]');
    if (!row) return;
    const edited = ev.target.closest('[data-callistedit]');
    const opened = ev.target.closest('[data-callistopen]');
    if (!edited && !opened && ev.target.closest('button, a, input, select')) return;
    const r = byKey.get(row.dataset.callist);
    if (!r) return;
    dlg.close();
    spec.open(r);
  };
  holder.addEventListener('click', pick);
  holder.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' && ev.target.matches && ev.target.matches('[data-callist]')) pick(ev);
  });
  return dlg;
}

function sidePane(model) {
  const hosts = [...new Set((App.sites || []).map((s) => siteKey(s.host)))].sort();
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const show = meta ?
      K.el(
          'div', {class: 'seg', role: 'group', 'aria-label': 'Show'}, K.btn('This Property', {
            class: view.scope === 'this' ? 'btn on' : 'btn',
            'aria-pressed': String(view.scope === 'this'),
            'data-calscope': 'this'
          }),
          K.btn('All Properties', {
            class: view.scope === 'all' ? 'btn on' : 'btn',
            'aria-pressed': String(view.scope === 'all'),
            'data-calscope': 'all'
          })) :
      null;
  const pick = view.scope === 'all' && hosts.length ?
      K.el(
          'label', {class: 'calhost'}, 'Property to Schedule',
          K.el(
              'select', {id: 'cal-host'},
              hosts.map(
                  (h) => K.el(
                      'option', {value: h, selected: meta && siteKey(meta.host) === h}, shown(h)))),
          K.el(
              'span', {class: 'knone'},
              'The property New Schedule… sets up. The calendar still shows every property.')) :
      null;
  const legend = [
    'Complete', 'In Progress', 'Stopped or Interrupted', 'Blocked or Failed', 'Scheduled',
    'Postponed', 'Skipped', 'Disabled'
  ];
  return [
    show, dayPane(model), pick,
    K.el(
        'ul', {class: 'callegend', 'aria-label': 'Legend'},
        legend.map((l, i) => K.el('li', {}, K.el('span', {class: `calsw s${i}`}), l)))
  ];
}

function exportCsv(model) {
  const rows = [];
  for (const key of Object.keys(model.days).sort()) {
    if (!key.startsWith(view.month)) continue;
    const day = model.days[key];
    for (const c of day.crawls)
      rows.push([
        key, timeOf(Number(c.started_at)), shown(c.host), K.crawlType(c),
        K.crawlState ? K.crawlState(c) : c.state || ''
      ]);
    for (const r of day.ran)
      rows.push([
        key, timeOf(r.at), shown(r.s.host), K.scheduleKind(r.s.kind),
        r.last.ok === false ? `Failed: ${r.last.error || 'no reason given'}` :
            r.last.months ? `${r.last.months} months kept` :
                            'Ran'
      ]);
    for (const p of day.plans)
      rows.push([
        key, timeOf(p.at), shown(p.s.host), K.scheduleKind(p.s.kind),
        p.s.on === false ? 'Disabled' :
            p.from       ? 'Postponed' :
                           'Scheduled'
      ]);
    for (const k of day.skips)
      rows.push([key, timeOf(k.at), shown(k.s.host), K.scheduleKind(k.s.kind), 'Skipped']);
  }
  K.saveCsv(`calendar-${view.month}`, ['Date', 'Time', 'Property', 'Type', 'State'], rows);
}

function moveMonth(step) {
  const m = fromKey(view.month);
  view.month = monthKey(new Date(m.getFullYear(), m.getMonth() + step, 1));
  const today = dayKey(new Date());
  if (!view.day.startsWith(view.month))
    view.day = today.startsWith(view.month) ? today : `${view.month}-01`;
  draw();
}

function draw(given) {
  const studio = given || window.document.getElementById('studio');
  if (!studio) return;
  if (!view.month) {
    view.month = monthKey(new Date());
    view.day = dayKey(new Date());
  }
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  if (!view.scope || (view.scope === 'this' && !meta)) view.scope = meta ? 'this' : 'all';
  if (Date.now() - cache.at > CACHE_MS && !cache.asking) ask();
  const answer = cache.answer;
  const model = build(view.month, answer);
  const none = !(App.sites || []).length;
  const newBtn = K.btn(
      'New Schedule…',
      {id: 'cal-new', disabled: none, title: none ? 'Crawl a property first' : null}, true);
  const bar = K.el(
      'div', {class: 'calbar'}, K.btn('‹', {'aria-label': 'Previous Month', 'data-calmove': '-1'}),
      K.btn('Today', {'data-caltoday': true}),
      K.btn('›', {'aria-label': 'Next Month', 'data-calmove': '1'}), K.el('h2', {}, monthTitle()),
      Object.keys(model.days).some((k) => k.startsWith(view.month)) ?
          K.btn('Export CSV', {'data-calcsv': true}) :
          null);
  const stuck = ((answer && answer.schedules) || []).find(K.wontRun);
  const errorLine = cache.error ?
      K.el('p', {class: 'kerr', role: 'alert'}, `Scheduled crawls were not read: ${cache.error}`) :
      stuck ? K.banner('bad', K.wontRunTip(stuck), K.SCHEDULER_FIX) :
              null;
  const tool = K.tool(
      'Schedule', 'Crawls and scheduled runs, by day.', 'calendar', sidePane(model),
      [bar, grid(model)], K.el('div', {}, strip(model, answer), errorLine), newBtn);
  K.fill(studio, K.el('div', {class: 'ov', 'data-screen': 'calendar'}, tool));
  studio.hidden = false;
  wire(studio, model);
}

function wire(root, model) {
  const on = (sel, fn) => {
    for (const el of root.querySelectorAll(sel)) el.addEventListener('click', (ev) => fn(el, ev));
  };
  on('#cal-new', () => newSchedule());
  on('[data-calmove]', (el) => moveMonth(Number(el.dataset.calmove)));
  on('[data-caltoday]', () => {
    view.month = monthKey(new Date());
    view.day = dayKey(new Date());
    draw();
  });
  on('[data-calcsv]', () => exportCsv(model));
  on('.kstrip [data-go^="cal-list-"]',
     (el) => listDialog(el.dataset.go.replace('cal-list-', ''), model, cache.answer));
  on('[data-calscope]', (el) => {
    view.scope = el.dataset.calscope;
    draw();
  });
  for (const cell of root.querySelectorAll('[data-day]')) {
    const pickDay = () => {
      view.day = cell.dataset.day;
      view.month = view.day.slice(0, 7);
      draw();
    };
    cell.addEventListener('click', pickDay);
    cell.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' || ev.key === ' ') {
        ev.preventDefault();
        pickDay();
      }
    });
  }
}

// The schedules of every property; the sidebar asks before the Schedule
// screen is ever opened, so the first call reads them and redraws it.
function count() {
  if (!cache.answer && !cache.asking && !cache.at && window.engine) {
    ask().then(() => {
      const shell = window.ZeltoShell;
      if (count() && shell && typeof shell.nav === 'function') shell.nav();
    });
  }
  return cache.answer && Array.isArray(cache.answer.schedules) ? cache.answer.schedules.length : 0;
}

window.addEventListener('zelto-schedules', () => {
  refresh();
  if (App.section === 'calendar') draw();
});

window.ZeltoCalendar = {
  draw,
  refresh,
  count,
  runsOn,
  runsAfter,
  runsBetween,
  build,
  nextRun,
  weekStart,
  listDialog
};
if (window.ZeltoScreens && window.ZeltoScreens.register)
  window.ZeltoScreens.register('calendar', (studio) => draw(studio), {crawl: false});
})();
