// online-crawls.js: the crawls of this computer and of the Zelto Online
// account in Settings › Zelto Online: the list in three tabs (only here,
// only online, on both), each crawl moved up or down by the engine's sync
// job one at a time with its progress, a bulk Upload All or Download All,
// and the two automatic transfers (every finished crawl only here goes up;
// every crawl only online comes down while this disk keeps 5 GB free).
// Transfers, their queue and the tab live in page memory only. Adds `crawls`
// to `ZeltoOnlineParts`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const KEEP_FREE = 5 * 1024 * 1024 * 1024;  // bytes a download leaves free
const NOT_DOWNLOADABLE = ['running', 'saving', 'queued'];
const RUN_ENDING = /-\d{8}-\d{4}.*$/;
const TABS = [
  ['mac', 'Only on This Mac', 'Every crawl of this Mac is in Zelto Online too.'],
  ['online', 'Only in Zelto Online', 'Every crawl of Zelto Online is on this Mac too.'],
  ['both', 'On Both', 'No crawl is on both yet.'],
];

const C = {
  list: null,  // the crawl list, or null before it is read
  error: '',   // why it could not be read
  reading: false,
  tab: 'mac',
  transfers: new Map(),  // run -> {action, sent, total, waiting, bytes, auto, error}
  queue: [],             // [action, run] in order
  working: false,
  spaceWaits: 0,  // crawls only online that wait for space
};

function S() { return window.ZeltoOnlineSync.shared; }

// Decimal sizes: "0 KB", whole KB or MB (at least 1), GB with one decimal.
function sizeText(bytes) {
  const b = Number(bytes) || 0;
  if (b <= 0) return '0 KB';
  if (b >= 1e9) return `${(b / 1e9).toFixed(1)} GB`;
  if (b >= 1e6) return `${Math.max(1, Math.round(b / 1e6))} MB`;
  return `${Math.max(1, Math.round(b / 1e3))} KB`;
}

function nameOf(c) { return c.host || String(c.run || '').replace(RUN_ENDING, ''); }

// Newest run name first.
function newestFirst(a, b) { return a.run < b.run ? 1 : a.run > b.run ? -1 : 0; }

function movable(c) {
  if (C.transfers.has(c.run)) return false;
  return (c.where === 'mac' && c.done) || c.where === 'online';
}

// ---- Reading -------------------------------------------------------------------

async function read() {
  if (C.reading || !S().signedIn()) return C.list;
  C.reading = true;
  try {
    const answer = await S().eng().store('online', 'crawls');
    C.list = Array.isArray(answer) ? answer : [];
    C.error = '';
  } catch (e) {
    C.error = S().last(e);
  }
  C.reading = false;
  S().draw();
  return C.list;
}

function forget() {
  C.list = null;
  C.error = '';
  C.spaceWaits = 0;
}

// ---- Transfers -----------------------------------------------------------------

function enqueue(action, run, auto) {
  const t = C.transfers.get(run);
  if (t && !t.error) return false;
  const c = (C.list || []).find((x) => x.run === run) || {};
  C.transfers.set(
      run, {action, sent: 0, total: 0, waiting: true, bytes: Number(c.bytes) || 0, auto: !!auto});
  C.queue.push([action, run]);
  if (!C.working) work();
  S().draw();
  return true;
}

function autoQueued() { return [...C.transfers.values()].some((t) => t.auto && !t.error); }

function doneToast(action, auto) {
  if (!auto) {
    K.toast(
        action === 'push' ? 'This crawl is now in Zelto Online too.' :
                            'This crawl is now on this Mac too.',
        4000);
    return;
  }
  if (autoQueued()) return;
  K.toast(
      action === 'push' ? 'Your crawls are in Zelto Online too.' :
                          'The crawls from Zelto Online are on this Mac too.',
      5000);
}

function progress(t, line) {
  const f = String(line || '').split('\t');
  if (f[0] !== '@SYNC') return;
  t.sent = Number(f[1]) || 0;
  t.total = Number(f[2]) || 0;
  S().draw();
}

async function work() {
  C.working = true;
  while (C.queue.length) {
    const [action, run] = C.queue.shift();
    const t = C.transfers.get(run);
    if (!t) continue;
    t.waiting = false;
    S().draw();
    let end;
    try {
      end = await S().eng().syncCrawl(run, action, (line) => progress(t, line));
    } catch (e) {
      end = {ok: false, error: S().last(e)};
    }
    if (end && end.ok) {
      C.transfers.delete(run);
      const c = (C.list || []).find((x) => x.run === run);
      if (c) c.where = 'both';
      doneToast(action, t.auto);
      if (action === 'pull' && typeof window.loadSites === 'function') window.loadSites();
    } else {
      t.error = K.lastLine((end && end.error) || '') || 'stopped';
    }
    S().draw();
  }
  C.working = false;
}

function retry(run) {
  const t = C.transfers.get(run);
  if (!t) return;
  C.transfers.delete(run);
  enqueue(t.action, run, t.auto);
}

// The bytes of the downloads still queued or running.
function pullsPending() {
  let n = 0;
  for (const t of C.transfers.values())
    if (t.action === 'pull' && !t.error) n += t.bytes;
  return n;
}

// Every crawl that the switches on say should move, newest first.
async function auto() {
  const st = S().O.status || {};
  if (!S().signedIn() || !(st.auto_upload || st.auto_download)) return;
  C.list = null;
  const list = (await read()) || [];
  const sorted = list.slice().sort(newestFirst);
  if (st.auto_upload) {
    for (const c of sorted)
      if (c.where === 'mac' && c.done && !C.transfers.has(c.run)) enqueue('push', c.run, true);
  }
  C.spaceWaits = 0;
  if (st.auto_download) {
    const free = typeof st.free === 'number' ? st.free : Infinity;
    let budget = free - KEEP_FREE - pullsPending();
    for (const c of sorted) {
      if (c.where !== 'online' || NOT_DOWNLOADABLE.includes(c.state) || C.transfers.has(c.run))
        continue;
      const bytes = Number(c.bytes) || 0;
      if (bytes <= budget) {
        budget -= bytes;
        enqueue('pull', c.run, true);
      } else {
        C.spaceWaits++;
      }
    }
  }
  S().draw();
}

// ---- The switches --------------------------------------------------------------

function only(where) { return (C.list || []).filter((c) => c.where === where); }

function spaceWait(n) {
  return n === 1 ?
      'Waiting for space: 1 crawl. This disk would keep less than 5 GB free: free some space, or download them one by one below.' :
      `Waiting for space: ${
          K.n(n)} crawls. This disk would keep less than 5 GB free: free some space, or download them one by one below.`;
}

function countAndSize(list) {
  const bytes = list.reduce((n, c) => n + (Number(c.bytes) || 0), 0);
  return `${K.count(list.length, 'crawl', 'crawls')}, ${sizeText(bytes)}`;
}

async function flip(word, member, button) {
  const on = button.getAttribute('aria-checked') !== 'true';
  try {
    const answer = await S().eng().store('online', word, on ? 'on' : 'off');
    S().O.status = Object.assign({}, S().O.status, answer);
  } catch (e) {
    K.toast(S().last(e), 7000);
  }
  S().draw();
  if (on && S().O.status[member]) auto();
}

function switchRows(row) {
  const st = S().O.status || {};
  const up = el('button', {
    type: 'button',
    class: 'tg',
    role: 'switch',
    id: 'so-auto',
    'aria-checked': String(!!st.auto_upload),
    'aria-label': 'Upload New Crawls'
  });
  up.addEventListener('click', () => flip('auto', 'auto_upload', up));
  const down = el('button', {
    type: 'button',
    class: 'tg',
    role: 'switch',
    id: 'so-autodown',
    'aria-checked': String(!!st.auto_download),
    'aria-label': 'Download New Crawls'
  });
  down.addEventListener('click', () => flip('autodown', 'auto_download', down));
  const here = only('mac');
  const there = only('online');
  // A warning, and the count and size it is about in a box of its own.
  const warn = (text, counted) =>
      el('p', {class: 'cn-line swarn'}, text, counted ? [' ', el('b', {}, counted)] : null);
  return [
    row({
      name: 'Upload New Crawls',
      line: 'Each crawl that ends on this Mac goes to Zelto Online too, one at a time.',
      controls: up,
      below: !st.auto_upload && here.length ?
          warn('Turning it on also sends the crawls only on this Mac.', countAndSize(here)) :
          null,
    }),
    row({
      name: 'Download New Crawls',
      line:
          'Each crawl in Zelto Online that is not on this Mac comes here too, one at a time: crawls from your other computers and from Zelto Online. 5 GB of this disk stay free.',
      controls: down,
      below: !st.auto_download && there.length ?
          warn('Turning it on also brings the crawls only in Zelto Online.', countAndSize(there)) :
          st.auto_download && C.spaceWaits ? warn(spaceWait(C.spaceWaits)) :
                                             null,
    }),
  ];
}

// ---- The list ------------------------------------------------------------------

function actionCell(c) {
  const t = C.transfers.get(c.run);
  if (t && t.error) {
    const again = K.btn('Try Again', {'data-so-retry': c.run});
    again.addEventListener('click', () => retry(c.run));
    return [el('span', {class: 'cn-line bad'}, t.error), ' ', again];
  }
  if (t && t.waiting) return K.tag('Waiting');
  if (t) {
    const pct = t.total ? Math.min(100, Math.round((100 * t.sent) / t.total)) : 0;
    return el(
        'span', {class: 'so-prog'},
        el('progress', {max: 100, value: pct, 'aria-label': `${nameOf(c)}: ${pct}%`}), ` ${pct}%`);
  }
  if (c.where === 'mac' && !c.done) return K.tag('Not Finished');
  if (c.where === 'mac' || c.where === 'online') {
    const action = c.where === 'mac' ? 'push' : 'pull';
    const b = K.btn(c.where === 'mac' ? 'Upload' : 'Download', {'data-so-move': c.run});
    b.addEventListener('click', () => enqueue(action, c.run, false));
    return b;
  }
  return K.tag('On Both', 'ok');
}

function crawlRow(c) {
  const when = c.started_at ? K.dt(c.started_at) : c.run;
  return el(
      'tr', {'data-so-run': c.run},
      el('td', {}, el('b', {}, nameOf(c)), el('div', {class: 'cn-line'}, when)),
      el('td', {class: 'num'}, c.urls === null || c.urls === undefined ? '–' : K.n(c.urls)),
      el('td', {class: 'num'}, sizeText(c.bytes)), el('td', {class: 'so-act'}, actionCell(c)));
}

function tabButtons() {
  return el(
      'div', {class: 'seg so-tabs', role: 'tablist', 'aria-label': 'Crawls'},
      TABS.map(([k, label]) => {
        const list = only(k);
        const bytes = list.reduce((n, c) => n + (Number(c.bytes) || 0), 0);
        const b =
            el('button', {
              type: 'button',
              role: 'tab',
              'data-so-tab': k,
              class: C.tab === k ? 'on' : null,
              'aria-selected': String(C.tab === k)
            },
               `${label} `, el('b', {}, K.n(list.length)),
               list.length ? el('span', {class: 'so-size'}, ` · ${sizeText(bytes)}`) : null);
        b.addEventListener('click', () => {
          C.tab = k;
          S().draw();
        });
        return b;
      }));
}

function bulkButton(list) {
  const can = list.filter(movable);
  if (can.length < 2) return null;
  const up = C.tab === 'mac';
  const bytes = can.reduce((n, c) => n + (Number(c.bytes) || 0), 0);
  const b = K.btn(
      `${up ? 'Upload' : 'Download'} All ${K.n(can.length)} (${sizeText(bytes)})`, {id: 'so-all'});
  b.addEventListener('click', () => {
    for (const c of can) enqueue(up ? 'push' : 'pull', c.run, false);
  });
  return b;
}

function listBlock(ctx) {
  const out = [ctx.sub ? ctx.sub('Crawls') : el('h3', {}, 'Crawls')];
  if (C.error) {
    const again = K.btn('Try Again', {id: 'so-crawls-again'});
    again.addEventListener('click', () => {
      C.error = '';
      read();
    });
    out.push(K.error('Reading the Crawls Failed', C.error, again));
    return out;
  }
  if (!C.list) {
    if (!C.reading) read();
    out.push(K.busy('Reading the crawls on this Mac and in Zelto Online…'));
    return out;
  }
  const tab = TABS.find((t) => t[0] === C.tab) || TABS[0];
  const list = only(tab[0]).sort(newestFirst);
  out.push(el('div', {class: 'so-crawlbar'}, tabButtons(), bulkButton(list)));
  if (!list.length) {
    out.push(K.empty(null, tab[2]));
    return out;
  }
  out.push(
      el('div', {class: 'so-tablewrap'},
         el('table', {class: 'ktbl so-crawls'},
            el('thead', {},
               el('tr', {}, el('th', {}, 'Crawl'), el('th', {class: 'num'}, 'URLs'),
                  el('th', {class: 'num'}, 'Size'),
                  el('th', {}, el('span', {class: 'kvh'}, 'Action')))),
            el('tbody', {}, list.map(crawlRow)))));
  return out;
}

const parts = window.ZeltoOnlineParts || (window.ZeltoOnlineParts = {});
parts.crawls = {
  read,
  forget,
  auto,
  switchRows,
  list: listBlock,
  enqueue,
  sizeText,
  state: C
};
})();
