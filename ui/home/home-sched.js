// home-sched.js: Home's scheduled-crawl rows (running, starting within the
// hour, waiting for the computer), the schedule actions (start now, skip,
// stop, postpone) and the postpone dialog. Adds `scheduleRows`, `act` and
// `postpone` to `ZeltoHome`; the rows read the schedules answer Home keeps.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const SOON_S = 3600;
const WAIT_FRESH_S = 180;
const ACT_TOAST_MS = 5000;
const ACT_FAIL_MS = 6000;
const PICK_TOAST_MS = 4000;
const POSTPONE_HOURS = [1, 3, 6, 9];
const PICK_DEFAULT_H = 24;
const PICK_EARLIEST_S = 120;
const PICK_AHEAD_S = 60;

function doc() { return window.document || null; }
function home() { return window.ZeltoHome || {}; }
function bare(host) { return window.K.siteKey(host); }
function nowS() { return Date.now() / 1000; }
function btn(label, props, cls) {
  return K.el('button', Object.assign({type: 'button', class: ['btn', cls]}, props || {}), label);
}

function answerNow() {
  return (typeof home().schedulesAnswer === 'function' && home().schedulesAnswer()) || null;
}
function listOf(answer) {
  return answer && Array.isArray(answer.schedules) ? answer.schedules : [];
}
function runningOf(answer) { return answer && Array.isArray(answer.running) ? answer.running : []; }
function isCrawl(s) { return s.on !== false && (s.kind || 'crawl') === 'crawl'; }
function isProperty(host) { return (App.sites || []).some((s) => bare(s.host) === bare(host)); }

// The three kinds of rows, in order: running, starting soon, waiting.
function rowsOf(answer, at) {
  const now = at === undefined ? nowS() : at;
  const list = listOf(answer);
  const running = runningOf(answer);
  const busy = new Set(running.map((r) => bare(r.host)));
  const out = running.map((r) => ({
                            kind: 'running',
                            host: bare(r.host),
                            run: r.run,
                            schedule: list.find((s) => bare(s.host) === bare(r.host)) || null
                          }));
  for (const s of list.filter(isCrawl)) {
    if (busy.has(bare(s.host))) continue;
    const next = Number(s.next);
    if (next > now && next - now <= SOON_S)
      out.push({kind: 'soon', host: bare(s.host), schedule: s});
  }
  for (const s of list.filter(isCrawl)) {
    if (busy.has(bare(s.host)) || !s.waiting) continue;
    if (Number(s.next) > now || now - Number(s.waiting.at) > WAIT_FRESH_S) continue;
    out.push({kind: 'waiting', host: bare(s.host), schedule: s});
  }
  return out;
}

// The queue's wait text for a waiting record.
function waitText(w, host) {
  const Q = window.ZeltoQueue;
  const say = Q && typeof Q.waitSay === 'function' ? Q.waitSay : () => '';
  if (w.free_mb !== undefined && w.need_mb !== undefined)
    return say({why: 'memory', free: w.free_mb, need: w.need_mb, reserve: w.reserve_mb || 0});
  if (w.running !== undefined && w.at_once !== undefined)
    return say({why: 'slots', running: w.running, at: w.at_once});
  return say({why: w.why, host}) || String(w.why || '');
}

// ---- Actions ------------------------------------------------------------------

function refresh() {
  const section = App.section;
  if (section === 'home' && typeof home().draw === 'function') {
    home().draw();
    return;
  }
  const P = window.ZeltoProgress;
  if (section === 'progress' && P) {
    if (typeof P.forget === 'function') P.forget();
    if (typeof P.draw === 'function') P.draw();
    return;
  }
  const C = window.ZeltoCalendar;
  if (C && typeof C.refresh === 'function') C.refresh();
}

// Sends one schedule action; its answer replaces Home's schedules.
async function act(action, arg, toast) {
  try {
    const answer = action === 'run' ? await window.engine.store('schedule', 'run', String(arg)) :
                                      await window.engine.store('schedule', action, '', arg);
    if (typeof home().keepSchedules === 'function') home().keepSchedules(answer);
    if (toast) K.toast(toast, ACT_TOAST_MS);
  } catch (e) {
    const n = window.engine.notYet(e);
    K.toast(n ? n.text : K.lastLine(e), ACT_FAIL_MS);
  }
  refresh();
}

function stop(s) { return window.ZeltoSites.stopScheduled(s.id); }

function edit(s, host) {
  const E = window.ZeltoSchedule;
  if (E && typeof E.open === 'function')
    E.open(s, host);
  else
    K.toast(
        'Not available yet: the schedule editor comes with a later version of Zelto.', ACT_FAIL_MS);
}

function openProperty(host) {
  const S = window.ZeltoSites;
  if (S && typeof S.openProperty === 'function') S.openProperty(host);
}

// ---- Postpone dialog ----------------------------------------------------------

function localInput(seconds) {
  const d = new Date(seconds * 1000);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${
      two(d.getMinutes())}`;
}

// The base time and the four choices of the dialog.
function postponeChoices(s, runningNow, at) {
  const now = at === undefined ? nowS() : at;
  const fromNext = !runningNow && Number(s.next) > now;
  const base = fromNext ? Number(s.next) : now;
  return {
    base,
    fromNext,
    choices:
        POSTPONE_HOURS.map((h) => ({
                             at: base + h * 3600,
                             label: fromNext ? (h === 1 ? '1 Hour Later' : `${h} Hours Later`) :
                                                          (h === 1 ? 'In 1 Hour' : `In ${h} Hours`)
                           })),
  };
}

function postpone(id, answer) {
  const got = answer || answerNow();
  const s = listOf(got).find((x) => x.id === id);
  if (!s) {
    K.toast('That schedule is no longer on this computer.', ACT_FAIL_MS);
    return;
  }
  const host = K.siteAddress(s.host);
  const runningNow = runningOf(got).some((r) => bare(r.host) === bare(s.host));
  const {base, fromNext, choices} = postponeChoices(s, runningNow);
  const send = (until) => {
    dlg.close();
    act('postpone', {id, until: Math.round(until)},
        `The crawl of ${host} is postponed to ${K.dt(until)}.`);
  };
  const text =
      (runningNow ?
           'Running now. It stops safely, keeps what it fetched, and starts again at the time you choose.' :
           `Scheduled for ${K.dt(s.next)} (${
               K.drawn(K.every(s))}). This run moves to the time you choose.`) +
      ' The schedule keeps its rhythm after that run.';
  const dlg = K.dialog({
    title: runningNow ? `Stop and Postpone: ${host}` : `Postpone: ${host}`,
    actions: K.btn('Cancel', {'data-kclose': true}),
  });
  const pick = K.el('input', {
    type: 'datetime-local',
    id: 'pp-at',
    value: localInput(base + PICK_DEFAULT_H * 3600),
    min: localInput(nowS() + PICK_EARLIEST_S),
    'aria-label': 'Or Pick a Date and Time',
  });
  const say = K.el('p', {id: 'pp-say', 'aria-live': 'polite'});
  const picked = () => new Date(pick.value).getTime() / 1000;
  const sayPicked = () => {
    const t = picked();
    say.textContent = isFinite(t) && t - nowS() > PICK_AHEAD_S ? `Starts ${K.dt(t)}` :
                                                                 'Choose a time later than now.';
  };
  pick.addEventListener('input', sayPicked);
  sayPicked();
  K.fill(dlg.el.querySelector('.kdlg-b'),
         K.el('p', {}, text),
         K.el('p', {class: 'knone'}, fromNext ? `From the Scheduled Time, ${K.time(base)}` : 'From Now'),
         K.el('div', {class: 'hmpost'}, choices.map((c) => K.el(
             'button', {type: 'button', class: 'btn hmpost-c', on: {click: () => send(c.at)}},
             K.el('b', {}, c.label), K.el('small', {}, K.dt(c.at))))),
         K.el('label', {for: 'pp-at'}, 'Or Pick a Date and Time'), pick, say,
         btn('Postpone', {
           id: 'pp-go',
           on: {
             click: () => {
               const t = picked();
               if (!(isFinite(t) && t - nowS() > PICK_AHEAD_S)) {
                 K.toast('Choose a time later than now.', PICK_TOAST_MS);
                 return;
               }
               send(t);
             }
           }
         }, 'go'));
  return dlg;
}

// ---- Rows ----------------------------------------------------------------------

function rowMenu(row, anchor, ev) {
  const s = row.schedule;
  const prop = isProperty(row.host) ? {l: 'Open Property', fn: () => openProperty(row.host)} : null;
  let items;
  if (row.kind === 'running') {
    items = s ?
        [
          {l: 'Stop', fn: () => stop(s)},
          {l: 'Stop and Postpone…', fn: () => postpone(s.id)},
          {l: 'Edit Schedule…', fn: () => edit(s, row.host)},
          prop,
        ] :
        [prop];
  } else {
    items = [
      row.kind === 'soon' ?
          {l: 'Start Now', fn: () => act('run', s.id, 'Starting the scheduled crawl now.')} :
          null,
      {l: 'Postpone…', fn: () => postpone(s.id)},
      {
        l: 'Skip This Run',
        fn: () => act('skip', {id: s.id}, 'This run is skipped. The next one is on schedule.')
      },
      {l: 'Edit Schedule…', fn: () => edit(s, row.host)},
      prop,
    ];
  }
  K.menu(anchor, K.siteAddress(row.host), items, ev);
}

function rowNode(row) {
  const s = row.schedule;
  const S = window.ZeltoSites;
  let tag;
  let tip;
  let text;
  let action = null;
  if (row.kind === 'running') {
    tag = K.tag('In Progress (Scheduled)', 'live');
    tip = 'hmSchRun';
    text = [
      'Runs in the background, also with the window closed.', s ? [' ', `${K.every(s)}.`] : null
    ];
    if (s) action = btn('Stop', {on: {click: () => stop(s)}});
  } else if (row.kind === 'soon') {
    tag = K.tag(`Starts at ${K.time(s.next)}`, 'off');
    tip = 'hmSchSoon';
    text = K.scheduleLine(s);
    action = btn('Postpone…', {on: {click: () => postpone(s.id)}});
  } else {
    tag = K.tag('Waiting', 'warn');
    tip = 'qWait';
    text = waitText(s.waiting, K.siteAddress(row.host));
    action = btn('Postpone…', {on: {click: () => postpone(s.id)}});
  }
  const more = K.el(
      'button', {
        type: 'button',
        class: 'kmore',
        'aria-haspopup': 'menu',
        'aria-label': `More for the scheduled crawl of ${K.siteAddress(row.host)}`,
      },
      K.el('span', {translate: 'no', 'aria-hidden': 'true'}, '⋯'));
  more.addEventListener('click', () => rowMenu(row, more));
  const node = K.el(
      'div', {class: ['cbox', 'hmschrow', row.kind], 'data-sch': row.kind},
      S ? S.favicon(row.host) : null, K.el('b', {}, K.siteAddress(row.host)), tag, K.info(tip),
      K.el('span', {class: 'hmschrow-t'}, text), action, more);
  node.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    rowMenu(row, node, ev);
  });
  return node;
}

function scheduleRows() { return rowsOf(answerNow()).map(rowNode); }

window.ZeltoHome = Object.assign(window.ZeltoHome || {}, {
  scheduleRows,
  rowsOf,
  postponeChoices,
  postpone,
  act,
});
})();
