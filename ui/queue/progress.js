// In Progress (`ZeltoProgress`, the section "progress"): everything that
// runs or waits — this window's crawls, the audit chain, the checks being
// run, crawls running in the background (scheduled, or started by an AI
// assistant or from the command line), scheduled crawls held back, the
// queue and the next scheduled runs — with the crawl slots and memory.
(function() {
'use strict';

const HUMAN_SCAN = 400;
const HELD_BACK_S = 180;
const SCHEDULES_EVERY_MS = 30000;
const SCHEDULES_FRESH_MS = 60000;
const SLOTS_EVERY_MS = 4000;
const TICK_MS = 1000;
const SLOTS_TICKS = 5;
const UPCOMING_SHOWN = 6;

function app() { return window.App || {}; }
function K() { return window.K; }
function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function queue() { return window.ZeltoQueue || null; }
function el(tag, props, ...children) { return K().el(tag, props, ...children); }
function bare(host) { return String(host || '').replace(/^www\./, ''); }
// A site as people write it ("127.0.0.1:8000" where the engine's key says
// "127.0.0.1_8000"), for the texts; the items keep the key for their actions.
function address(host) { return K().siteAddress(host); }
function key(host) { return queue() ? queue().key(host) : bare(host).toLowerCase(); }
function shown() { return app().section === 'progress'; }
function go(section) {
  const shell = window.ZeltoShell;
  if (shell && shell.go) shell.go(section);
}

// ---- The schedules cache -------------------------------------------------------

const schedules = {
  answer: null,
  at: 0,
  asking: null
};

function stale() { return !schedules.answer || Date.now() - schedules.at >= SCHEDULES_EVERY_MS; }
function fresh() { return !!schedules.answer && Date.now() - schedules.at < SCHEDULES_FRESH_MS; }

function askSchedules() {
  if (schedules.asking || !window.engine || window.ZELTO_ONLINE) return schedules.asking;
  schedules.asking = window.engine.store('schedule', 'get')
                         .catch(() => ({schedules: [], running: []}))
                         .then((answer) => {
                           const a = answer && typeof answer === 'object' ? answer : {};
                           schedules.answer = {
                             schedules: Array.isArray(a.schedules) ? a.schedules : [],
                             running: Array.isArray(a.running) ? a.running : [],
                           };
                           schedules.at = Date.now();
                           schedules.asking = null;
                           if (shown()) draw();
                         });
  return schedules.asking;
}

function scheduleList() { return (schedules.answer && schedules.answer.schedules) || []; }

function upcoming(now) {
  const t = (now || Date.now()) / 1000;
  return scheduleList()
      .filter((s) => s.on && Number(s.next) > t)
      .sort((a, b) => Number(a.next) - Number(b.next));
}

// ---- Building the list -------------------------------------------------------

// The human verification a crawl waits on: scanning its last lines from
// the end, an "@HUMAN" line before any "@HUMAN-END".
function waitsForPerson(record) {
  const log = (record && record.log) || [];
  const from = Math.max(0, log.length - HUMAN_SCAN);
  for (let i = log.length - 1; i >= from; i--) {
    const line = String(log[i]);
    if (line.startsWith('@HUMAN-END')) return false;
    if (line.startsWith('@HUMAN\t')) return true;
  }
  return false;
}

function liveName(r) { return call('liveName', r) || key(r && r.url); }

function knownSite(host) {
  const k = key(host);
  return (app().sites || []).some((s) => key(s.host) === k);
}

function propertyItem(host) {
  return knownSite(host) ? {l: 'Open Property', act: `prop:${host}`} : null;
}

function liveItem(r, i, several) {
  const host = liveName(r);
  const state = K().liveState(r);
  const human = waitsForPerson(r);
  const onScreen = several && app().live === r;
  let what = r.phase || 'Crawling';
  if (r.stopping)
    what = 'Stopping and saving what it fetched';
  else if (r.paused)
    what = 'Paused: Resume goes on';
  const crawling = (r.phase || 'Crawling') === 'Crawling' && !r.stopping;
  return {
    kind: r.kind === 'resume' ? 'Resumed Crawl' :
        r.sample > 0          ? 'Sample Crawl' :
                                'Crawl',
    mark: r.sample > 0 ? 'sample' : 'full',
    tag: human ? 'Waiting' : state,
    tone: human || state !== 'In Progress' ? 'warn' : 'live',
    host,
    what: human ?
        `${host} shows a human verification. Solve it in the Chrome window, then the crawl continues.` :
        what,
    more: onScreen ? 'On screen now' : '',
    live: r,
    index: i,
    act: `live:${i}`,
    label: 'Open the Crawl',
    go: !onScreen,
    waiting: human,
    menu: [
      {l: 'Open the Crawl', act: `live:${i}`},
      onlyIf(
          crawling, r.paused ? {l: 'Resume', act: `pause:${i}`} : {l: 'Pause', act: `pause:${i}`}),
      onlyIf(
          crawling && r.run && window.ZeltoResumeOpts,
          {l: 'Resume With Changes…', act: `ropts:${i}`}),
      {l: 'Stop…', act: `stop:${i}`},
      propertyItem(host),
      r.run ? {l: 'Share Progress…', act: `share:${i}`} : null,
    ],
  };
}
function onlyIf(when, item) { return when ? item : null; }

function auditItem(now) {
  const steps = now.of ? `Step ${now.n} of ${now.of}: ${now.step}` : now.step;
  const waiting = Array.isArray(now.waiting) && now.waiting.length;
  return {
    kind: now.level === 'full' ? 'Full Audit' : 'Site Audit',
    mark: 'full',
    tag: waiting ? 'Waiting' : 'In Progress',
    tone: waiting ? 'warn' : 'live',
    host: now.host,
    what: steps,
    more: now.said || (waiting ? `Waiting for the crawls of ${now.waiting.join(', ')}` : ''),
    step: now.of ? [now.n, now.of] : null,
    act: 'audit',
    label: 'Open the Audit',
    go: !(app().lives || []).length,
    waiting: !!waiting,
    menu: [{l: 'Open the Audit', act: 'audit'}, propertyItem(now.host)],
  };
}

function busyItem() {
  const a = app();
  const meta = a.busyRun ? call('crawlMeta', a.busyRun) : null;
  const host = (meta && meta.host) || '';
  const recheck = a.busyKind === 'recheck';
  return {
    kind: recheck ? 'Run the Checks' : 'Working',
    mark: 'recheck',
    tag: 'In Progress',
    tone: 'live',
    host,
    what: recheck ? 'The checks of this crawl' : 'Zelto is working on this crawl',
    act: `busy:${a.busyRun || ''}`,
    label: 'Open the Crawl',
    go: false,
    menu: [{l: 'Open the Crawl', act: `busy:${a.busyRun || ''}`}, propertyItem(host)],
  };
}

// The id of the site's crawl schedule, or ''.
function crawlScheduleId(host) {
  const k = key(host);
  const s = scheduleList().find((x) => key(x.host) === k && (x.kind || 'crawl') === 'crawl');
  return s ? s.id : '';
}

// Crawls running outside this window: of the loaded sites, of the
// schedules answer and of the slots answer.
function backgroundItems(taken) {
  const a = app();
  const slots = a.slots;
  const snapRuns = new Set(((slots && slots.running) || []).map((r) => r.run));
  const starters = new Map(((slots && slots.running) || []).map((r) => [r.run, r.by]));
  (queue() ? queue().others() : []).forEach((r) => {
    if (!starters.has(r.run)) starters.set(r.run, r.by);
  });
  const trusted = (run, dataAt) => !slots || snapRuns.has(run) || (a.slotsAt || 0) < dataAt;
  const found = [];
  for (const site of a.sites || []) {
    for (const c of site.crawls || []) {
      if ((c.state === 'running' || c.saving) && trusted(c.run, a.sitesAt || 0))
        found.push({run: c.run, host: site.host, saving: !!c.saving, crawl: c});
    }
  }
  for (const r of (schedules.answer && schedules.answer.running) || []) {
    if (trusted(r.run, schedules.at)) found.push({run: r.run, host: r.host});
  }
  for (const r of queue() ? queue().others() : []) found.push({run: r.run, host: r.host});
  const out = [];
  for (const f of found) {
    const k = key(f.host);
    if (taken.runs.has(f.run) || taken.hosts.has(k)) continue;
    taken.runs.add(f.run);
    taken.hosts.add(k);
    const by = starters.get(f.run);
    const background = !!by && by !== 'scheduler';
    const host = bare(f.host);
    const item = {
      kind: f.saving ? 'Saving' :
          background ? 'Background Crawl' :
                       'Scheduled Crawl',
      mark: background || f.saving ? 'full' : 'watch',
      tag: f.saving ? 'Saving' : 'In Progress',
      tone: f.saving ? 'warn' : 'live',
      host,
      what: f.saving ?
          'Writing what it fetched; it shows as Saving until it is done' :
          background ?
          'Started outside this window (by an AI assistant or from the command line); it runs on with the window closed' :
          'Runs in the background, also with the window closed',
      more: f.crawl ? K().crawlName(f.crawl) : schedulePeriod(host),
      act: `run:${f.run}`,
      label: 'Open the Crawl',
      go: false,
      menu: [
        {l: 'Open the Crawl', act: `run:${f.run}`},
        !f.saving && crawlScheduleId(host) ?
            {l: 'Stop the Scheduled Crawl…', act: `sstop:${crawlScheduleId(host)}`} :
            null,
        propertyItem(host),
      ],
    };
    out.push(item);
  }
  return out;
}

function schedulePeriod(host) {
  const k = key(host);
  const s = scheduleList().find((x) => key(x.host) === k);
  return s ? K().every(s) : '';
}

function heldWait(w, host) {
  const Q = queue();
  if (!Q) return '';
  if (w.why === 'memory')
    return Q.waitSay({why: 'memory', free: w.free_mb, need: w.need_mb, reserve: w.reserve_mb});
  if (w.why === 'slots') return Q.waitSay({why: 'slots', running: w.running, at: w.at_once});
  return Q.waitSay({why: w.why, host});
}

function heldBackItems(taken, now) {
  const t = (now || Date.now()) / 1000;
  const out = [];
  for (const s of scheduleList()) {
    const w = s.waiting;
    const k = key(s.host);
    if (!s.on || !(Number(s.next) <= t) || !w || t - Number(w.at) > HELD_BACK_S) continue;
    if (taken.hosts.has(k)) continue;
    taken.hosts.add(k);
    out.push({
      kind: 'Scheduled Crawl',
      mark: 'watch',
      tag: 'Waiting',
      tone: 'warn',
      host: bare(s.host),
      what: heldWait(w, address(s.host)),
      more: K().every(s),
      act: 'calendar',
      label: 'Schedule',
      go: false,
      waiting: true,
      menu: [
        {l: 'Postpone…', act: `postpone:${s.id}`},
        {l: 'Skip This Run', act: `skip:${s.id}`},
        propertyItem(s.host),
      ],
    });
  }
  return out;
}

function queuedItems() {
  return (app().queue || []).map((e) => ({
                                   kind: 'In the Queue',
                                   mark: 'full',
                                   tag: 'Waiting',
                                   tone: 'warn',
                                   host: e.host,
                                   queued: true,
                                   waiting: true,
                                   id: e.id,
                                 }));
}

function items(now) {
  const a = app();
  const lives = a.lives || [];
  const out = lives.map((r, i) => liveItem(r, i, lives.length > 1));
  const audit = window.ZeltoAudit && typeof window.ZeltoAudit.now === 'function' ?
      window.ZeltoAudit.now() :
      null;
  if (audit) out.push(auditItem(audit));
  if (a.busy) out.push(busyItem());
  const taken = {
    runs: new Set(lives.map((r) => r.run).filter(Boolean).concat(a.busyRun ? [a.busyRun] : [])),
    hosts: new Set(lives.map((r) => key(r.url))),
  };
  out.push(...backgroundItems(taken), ...heldBackItems(taken, now), ...queuedItems());
  return out;
}

function count() { return items().filter((it) => !it.queued && !it.waiting).length; }

// ---- Resync ---------------------------------------------------------------------

const handled = new Set();

// Sites that still show crawls running which the slots answer no longer
// holds (or crawls the sites do not know yet) are read again, once each.
function resync() {
  const a = app();
  const slots = a.slots;
  if (!slots || !(a.slotsAt > (a.sitesAt || 0))) return false;
  const snap = new Set((slots.running || []).map((r) => r.run));
  const mine = new Set((a.lives || []).map((r) => r.run).concat(a.busyRun ? [a.busyRun] : []));
  const known = new Set();
  const todo = [];
  for (const site of a.sites || []) {
    for (const c of site.crawls || []) {
      known.add(c.run);
      if ((c.state === 'running' || c.saving) && !snap.has(c.run) && !mine.has(c.run))
        todo.push(c.run);
    }
  }
  for (const r of queue() ? queue().others() : [])
    if (!known.has(r.run)) todo.push(r.run);
  const fresh = todo.filter((run) => !handled.has(run));
  if (!fresh.length) return false;
  fresh.forEach((run) => handled.add(run));
  Promise.resolve(call('loadSites')).then(() => call('drawAll'));
  return true;
}

// ---- Drawing ------------------------------------------------------------------------

// A live crawl's numbers, each piece a text of its own that the window's
// language words (the rate's decimal point with it), the two counts of the
// first in bold and its unit after them: "12 / 67 URLs (17%) · 0.5 URL/s ·
// Limit 8 URL/s · Elapsed 0:12".
function numsLine(nums) {
  const pieces = nums.pieces || [nums.line];
  const rest = pieces.slice(1).flatMap((p) => [' · ', p]);
  const pair = /^([\d,.\u00a0\u202f ]+) \/ ([\d,.\u00a0\u202f ]+) URLs? \(/.exec(pieces[0]);
  if (!pair) return [pieces[0], ...rest];
  const unit = nums.of === 1 ? `URL (${nums.pct})` : `URLs (${nums.pct})`;
  return [el('b', {class: 'pbig'}, pair[1]), ' / ', el('b', {}, pair[2]), ' ', unit, ...rest];
}

function numsNode(r) {
  const nums = call('liveNums', r);
  if (!nums) return '';
  return [
    el('div', {class: 'pnums', 'data-pl': 'nums'}, numsLine(nums)),
    el('div', {class: 'pbar', 'aria-hidden': 'true'},
       el('i', {'data-pl': 'bar', style: `width:${Math.round(nums.width)}%`})),
  ];
}

function waitNode(r) {
  const notice = call('waitNotice', r);
  return el('p', {class: 'pwait', 'data-pl': 'wait', hidden: !notice}, notice ? notice.text : '');
}

function stepBar(step) {
  const [n, of] = step;
  const width = Math.max(0, Math.min(100, ((n - 1) / Math.max(1, of)) * 100));
  return el('div', {class: 'pbar', 'aria-hidden': 'true'}, el('i', {style: `width:${width}%`}));
}

function itemRow(it, i) {
  const r = it.live;
  const crawling = r && (r.phase || 'Crawling') === 'Crawling' && !r.stopping;
  const favicon =
      window.ZeltoSites && window.ZeltoSites.favicon ? window.ZeltoSites.favicon(it.host) : '';
  return el(
      'div', {class: 'prow', 'data-pitem': String(i), role: 'listitem'},
      el('div', {class: 'ptag'}, K().tag(it.tag, it.tone),
         el('span', {class: 'pkind'}, K().kindMark({kind: it.mark}), ' ', it.kind)),
      el('div', {class: 'pmain'},
         el('div', {class: 'phost'}, favicon, ' ', el('b', {}, address(it.host))),
         el('div', {class: 'pwhat'}, it.what), r ? numsNode(r) : '', r ? waitNode(r) : '',
         it.step ? stepBar(it.step) : '', it.more ? el('p', {class: 'knone'}, it.more) : ''),
      el('div', {class: 'pacts'},
         crawling ?
             [
               el('button', {type: 'button', class: 'btn', 'data-pact': `pause:${it.index}`},
                  r.paused ? 'Resume' : 'Pause'),
               el('button', {type: 'button', class: 'btn', 'data-pact': `stop:${it.index}`},
                  'Stop…'),
             ] :
             '',
         el('button', {type: 'button', class: it.go ? 'btn go' : 'btn', 'data-pact': it.act},
            it.label),
         K().moreBtn(`p:${i}`, address(it.host))));
}

function stripNode(list) {
  const a = app();
  const Q = queue();
  const at = Q ? Q.atOnce() : 1;
  const used = (a.lives || []).length + (Q ? Q.others().length : 0);
  const runningN = list.filter((it) => !it.queued && !it.waiting).length;
  const queued = (a.queue || []).length;
  const slots = a.slots || {};
  const next = upcoming()[0];
  const items = [
    {
      v: runningN,
      l: runningN === 1 ? 'Task Running Now' : 'Tasks Running Now',
      tone: runningN > 0 ? 'ok' : '',
      info: 'pgRunning'
    },
    {
      v: `${used} / ${at}`,
      l: 'Crawl Slots in Use',
      sub: `Crawls at Once: ${at}`,
      tone: used >= at ? 'warn' : '',
      info: 'pgSlots'
    },
  ];
  if (slots.free_mb !== null && slots.free_mb !== undefined) {
    const need = slots.need || {};
    items.push({
      v: `${K().n(Math.round(slots.free_mb))} MB`,
      l: 'Free Memory',
      sub: `A crawl takes about ${K().n(need.off || 0)} MB, ${
          K().n(need.on || 0)} MB with rendering`,
      tone: slots.critical ? 'bad' : '',
      info: 'pgMemory'
    });
  }
  items.push(
      {v: queued, l: queued === 1 ? 'Crawl in the Queue' : 'Crawls in the Queue', info: 'hmQueue'});
  // Until the schedules are read, the tile says so, not that none is set.
  const known = !!schedules.answer;
  items.push({
    v: !known ? 'Reading' :
        next  ? K().dt(next.next) :
                'None Scheduled',
    title: known ? null : 'Reading the schedules on this computer',
    l: 'Next Scheduled Run',
    // The kind is a text of the window of its own, beside the site's address.
    sub: next ? [address(next.host), ' · ', el('span', {}, K().scheduleKind(next.kind))] : '',
    go: 'calendar',
    info: 'pgNext'
  });
  return K().strip(items);
}

function headNode() {
  const a = app();
  const saved = window.ZeltoSaved;
  const actions = [];
  if (saved && saved.pausable && saved.pausable().length) {
    actions.push(K().btn('Pause and Save All', {
      'data-pact': 'saveall',
      title:
          'Saves what each crawl fetched and leaves its checks for later. You can then quit Zelto or install an update.'
    }));
  }
  const mine = new Set((a.lives || []).map((r) => r.run));
  if (saved && saved.crawls && saved.crawls().some((c) => !mine.has(c.run)))
    actions.push(K().btn('Resume Saved Crawls', {'data-pact': 'resumesaved'}, true));
  return K().head(
      'In Progress', 'What Zelto is doing now, what waits its turn and what is scheduled next.',
      actions, undefined, 'progress');
}

function runningCard(list) {
  const rows = list.filter((it) => !it.queued);
  const body = rows.length ?
      el('div', {class: 'prows', role: 'list'}, rows.map((it) => itemRow(it, list.indexOf(it)))) :
      K().empty(
          'Nothing Running Now',
          'A crawl, an audit, the checks or a scheduled crawl shows here while it runs, with its progress and the button that opens it.',
          K().btn('New Crawl…', {'data-pact': 'new'}));
  const card = K().card(null, 'Running Now', null, false, 'pgRunning');
  card.querySelector('.pcard-b').appendChild(body);
  return card;
}

function queueCard() {
  const Q = queue();
  const n = (app().queue || []).length;
  if (!Q || !n) return '';
  const title = `Queue: ${n} ${n === 1 ? 'Crawl' : 'Crawls'} Waiting`;
  const start = [
    K().btn('Clear Queue', {'data-pact': 'qclear'}),
    Q.idle() && !app().queueStarted ? K().btn('Start the Queue', {'data-pact': 'qstart'}, true) :
                                      null,
  ];
  const card = K().card(null, title, null, false, 'hmQueue', null, Q.why(), '', start);
  card.querySelector('.pcard-b').appendChild(Q.rows());
  return card;
}

function upcomingRow(s) {
  const last = s.last || null;
  const failed = last && last.ok === false;
  return el(
      'div', {class: 'prow pnext', 'data-sched': String(s.id), role: 'listitem'},
      el('div', {class: 'ptag'}, K().tag(K().dt(s.next), '')),
      el('div', {class: 'pmain'},
         el('div', {class: 'phost'}, K().kindMark({kind: s.kind, every: s.every}), ' ',
            el('b', {}, address(s.host))),
         el('div', {class: 'pwhat'}, K().every(s)),
         last ? el('p', {class: failed ? 'knone bad' : 'knone', title: failed ? last.error : null},
                   failed ? `Latest run failed, ${K().dt(last.at)}` :
                            `Latest run ${K().dt(last.at)}`) :
                            ''),
      el('div', {class: 'pacts'},
         el('button', {type: 'button', class: 'btn', 'data-pact': `postpone:${s.id}`}, 'Postpone…'),
         K().moreBtn(`s:${s.id}`, bare(s.host))));
}

function comingCard() {
  let body;
  if (!schedules.answer) {
    body = K().busy('Reading the schedules on this computer');
  } else {
    const next = upcoming();
    if (!next.length) {
      body = K().empty(
          '',
          'No schedule is enabled. A schedule crawls a property on its own, at the time you set.',
          K().btn('Schedule', {'data-pact': 'calendar'}));
    } else {
      body =
          el('div', {class: 'prows', role: 'list'}, next.slice(0, UPCOMING_SHOWN).map(upcomingRow));
      if (next.length > UPCOMING_SHOWN) {
        const more = next.length - UPCOMING_SHOWN;
        body.appendChild(
            el('button', {type: 'button', class: 'klink', 'data-pact': 'calendar'},
               `${K().count(more, 'more scheduled run')} in Schedule`));
      }
    }
  }
  const card = K().card(null, 'Coming Up', null, false, 'pgNext');
  card.querySelector('.pcard-b').appendChild(body);
  return card;
}

let drawn = {sig: '', list: []};

function draw(region) {
  const studio = region || byId('studio');
  if (!studio || !K()) return;
  const a = app();
  const shell = window.ZeltoShell;
  if (shell && shell.place) shell.place(true);
  if (stale()) askSchedules();
  const Q = queue();
  if (Q && Date.now() - (a.slotsAt || 0) > SLOTS_EVERY_MS && !window.ZELTO_ONLINE) {
    Q.refreshSlots().then(() => {
      resync();
      if (shown() && signature() !== drawn.sig) call('drawAll');
    });
  }
  const list = items();
  drawn = {sig: signature(list), list};
  const view = el('div', {class: 'pview', 'data-view': 'progress'});
  view.appendChild(headNode());
  if (a.memLow && Q) view.appendChild(K().banner('bad', 'Memory Low', Q.memLowSay(a.memLow)));
  view.appendChild(stripNode(list));
  view.appendChild(runningCard(list));
  const qc = queueCard();
  if (qc) view.appendChild(qc);
  view.appendChild(comingCard());
  K().fill(studio, view);
  wire(studio);
  startTicker();
}

// ---- Actions --------------------------------------------------------------------

function liveAt(i) { return (app().lives || [])[Number(i)] || null; }

function openRun(run) {
  if (app().live && !app().browse) call('browseAway');
  const loaded = app().run === run && app().data;
  Promise.resolve(loaded ? null : call('loadCrawl', run)).then(() => go('overview'));
}

function homeAct(name, id) {
  const home = window.ZeltoHome;
  if (home && typeof home[name] === 'function') return home[name](id);
  K().toast('Not available yet: changing a scheduled run comes with the crawl scheduler.', 6000);
  return null;
}

const ACTIONS = {
  saveall: () => call('saveAllForLater'),
  resumesaved: () => call('resumeSaved'),
  live: (i) => {
    const r = liveAt(i);
    if (r)
      call('focusLive', r, true);
    else
      go('overview');
  },
  pause: (i) => call('pauseLive', liveAt(i)),
  stop: (i) => call('askStop', liveAt(i)),
  ropts: (i) => {
    const r = liveAt(i);
    if (r && r.run && window.ZeltoResumeOpts) window.ZeltoResumeOpts.open(r.run, {});
  },
  share: (i) => {
    const r = liveAt(i);
    if (r && window.ZeltoFollow && window.ZeltoFollow.open)
      window.ZeltoFollow.open(r.run);
    else
      call('notYetPanel', 'Sharing the progress', 'follow mode');
  },
  busy: () => go('overview'),
  audit: () => go('audit'),
  home: () => go('home'),
  calendar: () => go('calendar'),
  new: () => call('newCrawl'),
  qstart: () => queue() && queue().startQueue(),
  qclear: () => queue() && queue().clearAsk(),
  run: (run) => openRun(run),
  prop: (host) => {
    const sites = window.ZeltoSites;
    if (sites && sites.openProperty) sites.openProperty(host);
  },
  sstop: (id) => window.ZeltoSites.stopScheduled(id),
  postpone: (id) => homeAct('postpone', id),
  skip: (id) => homeAct('skip', id),
};

function act(action) {
  const at = action.indexOf(':');
  const name = at < 0 ? action : action.slice(0, at);
  const arg = at < 0 ? '' : action.slice(at + 1);
  const fn = ACTIONS[name];
  // An action for a crawl that is no longer there just redraws.
  if ((name === 'live' || name === 'pause' || name === 'stop') && !liveAt(arg)) return draw();
  if (fn) fn(arg);
  return null;
}

function itemMenu(i, anchor, event) {
  const it = drawn.list[Number(i)];
  if (!it || !it.menu) return;
  const list = it.menu.filter(Boolean).map((m) => ({l: m.l, fn: () => act(m.act)}));
  K().menu(anchor, it.host, list, event);
}

function scheduleMenu(id, anchor) {
  const s = scheduleList().find((x) => String(x.id) === String(id));
  if (!s) return;
  K().menu(anchor, bare(s.host), [
    {
      l: 'Start Now',
      fn: () => {
        K().toast('Starting the scheduled run now.', 5000);
        homeAct('startNow', id);
      }
    },
    {l: 'Postpone…', fn: () => act(`postpone:${id}`)},
    {l: 'Skip This Run', fn: () => act(`skip:${id}`)},
    {
      l: 'Edit Schedule…',
      fn: () => window.ZeltoSchedule ? window.ZeltoSchedule.open(id) : go('calendar')
    },
    knownSite(s.host) ? {l: 'Open Property', fn: () => act(`prop:${s.host}`)} : null,
  ]);
}

function wire(root) {
  root.querySelectorAll('[data-pact]').forEach((b) => {
    b.addEventListener('click', () => act(b.getAttribute('data-pact')));
  });
  root.querySelectorAll('[data-pitem]').forEach((row) => {
    const i = row.getAttribute('data-pitem');
    const more = row.querySelector('[data-kmenu]');
    if (more) {
      more.addEventListener('click', (ev) => {
        ev.stopPropagation();
        itemMenu(i, more);
      });
    }
    row.addEventListener('contextmenu', (ev) => {
      ev.preventDefault();
      itemMenu(i, row, ev);
    });
  });
  root.querySelectorAll('[data-sched]').forEach((row) => {
    const more = row.querySelector('[data-kmenu]');
    if (more) {
      more.addEventListener('click', (ev) => {
        ev.stopPropagation();
        scheduleMenu(row.getAttribute('data-sched'), more);
      });
    }
  });
  if (queue()) queue().wireRows(root);
  K().wire(root);
}

// ---- Live updates --------------------------------------------------------------------

function signature(given) {
  const a = app();
  const list = given || items();
  const Q = queue();
  const slots = a.slots || {};
  return JSON.stringify([
    list.map((it) => [it.kind, it.tag, it.host, it.what, it.more]),
    (a.lives || []).map((r) => [!!r.paused, !!r.stopping, r.phase]),
    (a.queue || []).map((e) => e.id),
    upcoming().slice(0, UPCOMING_SHOWN).map((s) => [s.id, s.next]),
    Q ? Q.idle() : null,
    a.queueWait || null,
    !!a.memLow,
    slots.free_mb === null || slots.free_mb === undefined ? null : Math.floor(slots.free_mb / 50),
    (slots.running || []).length,
    (slots.need || {}).off || 0,
    (a.lives || []).length,
    (a.lives || []).indexOf(a.live),
  ]);
}

function refreshInPlace() {
  const studio = byId('studio');
  if (!studio) return;
  studio.querySelectorAll('[data-pitem]').forEach((row) => {
    const it = drawn.list[Number(row.getAttribute('data-pitem'))];
    const r = it && it.live;
    if (!r) return;
    const nums = call('liveNums', r);
    const numsEl = row.querySelector('[data-pl="nums"]');
    if (nums && numsEl) K().fill(numsEl, numsLine(nums));
    const bar = row.querySelector('[data-pl="bar"]');
    if (nums && bar) bar.style.width = `${Math.round(nums.width)}%`;
    const wait = row.querySelector('[data-pl="wait"]');
    if (wait) {
      const notice = call('waitNotice', r);
      wait.hidden = !notice;
      wait.textContent = notice ? notice.text : '';
    }
  });
}

let ticker = null;
let ticks = 0;

function startTicker() {
  if (ticker || typeof setInterval !== 'function') return;
  ticks = 0;
  ticker = setInterval(() => {
    if (!shown()) {
      clearInterval(ticker);
      ticker = null;
      return;
    }
    ticks++;
    refreshInPlace();
    if (stale()) askSchedules();
    const Q = queue();
    if (Q && ticks % SLOTS_TICKS === 0 && !window.ZELTO_ONLINE)
      Q.refreshSlots().then(resync).catch(() => {});
    if (ticks % 2 === 0 && signature() !== drawn.sig) call('drawAll');
  }, TICK_MS);
}

window.ZeltoProgress = {
  draw,
  items,
  count,
  resync,
  forget: () => {
    schedules.answer = null;
    schedules.at = 0;
  },
  waitsForPerson,
  fresh,
  readSchedules: askSchedules,
};
})();
