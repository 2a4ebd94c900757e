// home-live.js: Home's cards of the crawls running now (their numbers
// refreshed every second), of the scheduled crawls and of the crawl queue.
// Adds `liveCard`, `startLiveTimer`, `scheduleBlock` and `queueCard` to
// `ZeltoHome`, drawing with the schedules and builders home-view.js adds to
// it.
(function() {
'use strict';

const K = window.K;
const App = window.App;
const LIVE_TICK_MS = 1000;

const base = window.ZeltoHome;
if (!base || typeof base.draw !== 'function') return;
const {schedules, info, btn} = base;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function sites() { return window.ZeltoSites; }

// ---- Live crawl cards ---------------------------------------------------------------

function suffix(i) { return i ? `-${i + 1}` : ''; }

// The numbers line with its leading "fetched / found" pair shown large,
// then the rest of its parts, each a text of its own so that each is
// translated.
function numsLine(record, nums) {
  if (!nums) return [];
  const dotted = (pieces) => pieces.flatMap((p, i) => (i ? [' · ', p] : [p]));
  const pieces = nums.pieces || [nums.line];
  const pair = `${K.n(record.fetched || 0)} / ${K.n(nums.of || 0)}`;
  if (!pieces[0].startsWith(pair)) return dotted(pieces);
  const unit = nums.of === 1 ? `URL (${nums.pct})` : `URLs (${nums.pct})`;
  return [K.el('b', {class: 'hmbig'}, pair), ' ', unit, ' · ', ...dotted(pieces.slice(1))];
}

function liveCard(record, i) {
  const nums = typeof window.liveNums === 'function' ? window.liveNums(record) : null;
  const host = typeof window.liveName === 'function' ? window.liveName(record) : record.url;
  const wait = typeof window.waitNotice === 'function' ? window.waitNotice(record) : null;
  return K.el(
      'section', {class: 'cbox hmlive', 'data-live-i': String(i)},
      K.el(
          'div', {class: 'hmlive-h'}, K.el('span', {class: 'hmpulse', 'aria-hidden': 'true'}),
          sites().favicon(host), K.el('b', {}, host),
          K.el('span', {id: `hm-phase${suffix(i)}`}, K.tag(K.liveState(record), 'live')),
          info('hmLive'),
          btn('Open', {id: `hm-open${suffix(i)}`, on: {click: () => openLive(record)}})),
      K.el('p', {class: 'hmnum', id: `hm-num${suffix(i)}`}, ...numsLine(record, nums)),
      K.el('div', {class: 'hmtrack'}, K.el('div', {
        class: 'hmfill',
        id: `hm-bar${suffix(i)}`,
        style: `width:${nums ? Math.round(nums.width) : 0}%`
      })),
      K.el(
          'p', {class: ['hmwait', wait && wait.kind], id: `hm-wait${suffix(i)}`, hidden: !wait},
          wait ? wait.text || '' : ''));
}

function openLive(record) {
  const C = window.ZeltoControls;
  if (typeof window.focusLive === 'function')
    window.focusLive(record, true);
  else if (C && typeof C.focusLive === 'function')
    C.focusLive(record, true);
  else if (window.ZeltoShell)
    window.ZeltoShell.go('overview');
}

let liveTimer = null;

function tickLive() {
  if (App.section !== 'home' || App.live || !doc()) {
    clearInterval(liveTimer);
    liveTimer = null;
    return;
  }
  (App.lives || []).forEach((record, i) => {
    const nums = typeof window.liveNums === 'function' ? window.liveNums(record) : null;
    const num = byId(`hm-num${suffix(i)}`);
    if (num && nums) K.fill(num, ...numsLine(record, nums));
    const bar = byId(`hm-bar${suffix(i)}`);
    if (bar && nums) bar.style.width = `${Math.round(nums.width)}%`;
    K.fill(byId(`hm-phase${suffix(i)}`), K.tag(K.liveState(record), 'live'));
    const wait = byId(`hm-wait${suffix(i)}`);
    if (wait && typeof window.paintWait === 'function') window.paintWait(wait, record);
  });
}

function startLiveTimer() {
  if (liveTimer || !(App.lives || []).length) return;
  liveTimer = setInterval(tickLive, LIVE_TICK_MS);
}

// ---- Scheduled crawls and queue --------------------------------------------------------

function scheduleBlock() {
  if (!schedules.notYet) return null;
  return K.el(
      'section', {class: 'cbox hmsch', 'data-card': 'hm-sch'},
      K.el('div', {class: 'pcard-h'}, K.el('h3', {}, 'Scheduled Crawls'), info('hmSchSoon')),
      K.notYetState(schedules.notYet));
}

function queueCard() {
  const Q = window.ZeltoQueue;
  const waiting = Array.isArray(App.queue) ? App.queue : [];
  if (!Q || !waiting.length) return null;
  const title = waiting.length === 1 ? 'Queue: 1 Crawl Waiting' :
                                       `Queue: ${K.n(waiting.length)} Crawls Waiting`;
  const why = typeof Q.why === 'function' ? Q.why() : '';
  const rows = typeof Q.rows === 'function' ? Q.rows() : null;
  const actions = [];
  if (Q.idle && Q.idle() && typeof Q.startQueue === 'function')
    actions.push(
        btn('Start the Queue', {id: 'hm-qstart', on: {click: () => Q.startQueue()}}, 'go'));
  // Clear Queue… asks first; the queue's rows carry their own buttons.
  if (typeof Q.clearAsk === 'function')
    actions.push(btn('Clear Queue…', {id: 'hm-qclear', on: {click: () => Q.clearAsk()}}));
  const card = K.el(
      'section', {class: 'cbox hmqueue', id: 'hm-queue'},
      K.el('div', {class: 'pcard-h'}, K.el('h3', {}, title), info('hmQueue')),
      why ? K.el('p', {}, String(why)) : null, rows && rows.nodeType ? rows : null,
      K.el('div', {class: 'pcard-a'}, actions));
  if (typeof Q.wireRows === 'function') Q.wireRows(card);
  return card;
}

Object.assign(base, {liveCard, startLiveTimer, scheduleBlock, queueCard});
})();
