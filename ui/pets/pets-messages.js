// pets-messages.js: what the pet says: the message of a crawl event (done,
// stopped, failed or blocked), the warnings a live crawl's record gives once
// each, the toolbar pill's text and the scheduled crawls that started since
// the last look. Adds `eventMessage`, `liveWarnings`, `pillText` and
// `scheduledStarts` to `ZeltoPets`, with the messages' state and the app
// services `ZeltoPets` publishes; a message's action opens the crawl.
(function() {
'use strict';

const base = window.ZeltoPets;
if (!base) return;
const {M, nf, call} = base;

const BLOCK_TIMES = 3;
const DISK_LOW = 10e9;
const FIX_LIMIT = 1000;

// ---- Where a message leads ----------------------------------------------------

function liveRunning() {
  const app = window.App;
  return !!(app && Array.isArray(app.lives) && app.lives.some((l) => l && !l.ended));
}

function openCrawl(run) {
  if (liveRunning()) {
    if (window.K) window.K.toast('A crawl is running: open another when it ends');
    return;
  }
  if (typeof window.loadCrawl === 'function') window.loadCrawl(run);
}

function openMustFix(run) {
  openCrawl(run);
  const app = window.App;
  if (app) {
    app.filter = 'fix';
    app.limit = FIX_LIMIT;
  }
  if (window.ZeltoShell && !liveRunning()) window.ZeltoShell.go('issues');
}


// The message of a crawl event: done, stopped, failed or blocked.
function eventMessage(kind, info) {
  const d = info || {};
  const open = d.run ? () => openCrawl(d.run) : null;
  if (kind === 'done' || kind === 'stopped') {
    const stopped = kind === 'stopped';
    const urls = d.urls !== undefined && d.urls !== null;
    const lines = [
      stopped ? (urls ? `Crawl stopped at ${nf(d.urls)} URLs.` : 'The crawl stopped.') :
                        (urls ? `Crawl finished: ${nf(d.urls)} URLs.` : 'Crawl finished.'),
    ];
    const fix = d.mustFix === undefined || d.mustFix === null ? null : Number(d.mustFix);
    if (fix !== null) {
      if (fix === 0)
        lines.push('No Must Fix checks.');
      else if (d.before === undefined || d.before === null)
        lines.push(`Must Fix checks: ${nf(fix)}.`);
      else {
        const fresh = Math.max(0, fix - Number(d.before));
        lines.push(
            fresh > 0 ? `Must Fix checks: ${nf(fix)}, ${nf(fresh)} new since the previous crawl.` :
                        `Must Fix checks: ${nf(fix)}, none new since the previous crawl.`);
      }
    }
    const act = fix > 0 ? ['Open Must Fix', () => openMustFix(d.run)] :
        open            ? ['Open the Crawl', open] :
                          null;
    return {tone: stopped || fix > 0 ? 'warn' : 'ok', host: d.host, lines, act, keep: stopped};
  }
  if (kind === 'failed') {
    const lines = ['The crawl stopped with an error.'];
    if (d.reason) lines.push(String(d.reason));
    const act = Array.isArray(d.log) && d.log.length ?
        ['Show the Log', () => call('showLog', d.log)] :
        null;
    return {tone: 'bad', keep: true, host: d.host, lines, act};
  }
  if (kind === 'blocked') {
    return {
      tone: 'bad',
      keep: true,
      host: d.host,
      lines: [
        d.status ? `The site blocked the crawler (status code ${d.status}).` :
                   'The site blocked the crawler.',
        'The crawl’s Overview says what to try next.',
      ],
      act: open ? ['Open the Crawl', open] : null,
    };
  }
  return null;
}

// The warnings a live record gives, each once per crawl.
function liveWarnings(live) {
  const out = [];
  const run = live && (live.run || live.id || live.url);
  const wait = live && live.wait;
  if (wait && wait.status && Number(wait.count || 1) >= BLOCK_TIMES && !Number(wait.fetchedSince) &&
      !M.warned.has(`block:${run}`)) {
    M.warned.add(`block:${run}`);
    out.push({
      tone: 'warn',
      keep: true,
      host: live.host,
      lines: [
        `The site is blocking the crawler: status code ${wait.status}, ${
            Number(wait.count || 1)} times in a row.`,
        'The crawl waits and tries again; the live screen says when.'
      ],
      act: ['Open the Crawl', () => call('focusLive', live)],
    });
  }
  const disk = live && live.disk;
  if (disk && !M.warned.has(`disk:${run}`)) {
    const free = Number(disk.free);
    const est = Number(disk.estimate) || 0;
    const used = Number(disk.used) || 0;
    const margin = Number(disk.margin) || 0;
    if (Number.isFinite(free) && (free < DISK_LOW || (est > used && free < est - used + margin))) {
      M.warned.add(`disk:${run}`);
      out.push({
        tone: 'warn',
        keep: true,
        host: live.host,
        lines: [
          `The disk is getting full: ${(free / 1e9).toFixed(1)} GB free.`,
          'The crawl stops safely before it is full and keeps what it fetched.'
        ],
        act: ['Data and Backups', () => call('openSettings', 'Data and Backups')],
      });
    }
  }
  return out;
}

function pillText(lives, watched) {
  const list = (lives || []).filter((l) => l && !l.ended);
  if (!list.length) return '';
  const live = list.includes(watched) ? watched : list[0];
  const found = Number(live.found) || 0;
  const fetched = Number(live.fetched) || 0;
  const total = Math.max(found, fetched);
  const pct = total ? Math.min(100, Math.floor((fetched / total) * 100)) : 0;
  const name = live.name || live.host || '';
  return `${name} ${pct}%` + (list.length > 1 ? ` +${list.length - 1}` : '');
}

// Scheduled crawls that started since the last refresh: none on the first.
function scheduledStarts(running) {
  const runs = (running || []).filter((r) => r && r.by === 'scheduler').map((r) => r.run);
  const first = M.seenSlots === null;
  const seen = M.seenSlots || new Set();
  const fresh = runs.filter((r) => !seen.has(r));
  runs.forEach((r) => seen.add(r));
  M.seenSlots = seen;
  return first ? [] : fresh;
}

Object.assign(base, {eventMessage, liveWarnings, pillText, scheduledStarts});
})();
