// crawler-log.js: the crawler log of the live screen and of an ended crawl:
// the running crawl's own lines as they come, else the stored crawl.log of
// the open crawl, each line marked bad or warning by its words. Publishes
// `showLog` and `logAdd` on `window`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

function doc() { return window.document || null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }

const BAD_WORDS = /\b(error|failed|fail|traceback|exception|refused|timed out|not sent)\b/i;
const WARN_WORDS = /\b(warning|skipped|slowed|retry|blocked)\b/i;

function logRow(line) {
  if (line.startsWith('@URL\t')) {
    const f = line.split('\t');
    return K.el('li', {}, `${f[1]} ${f[6]} ${f[3] ? `${f[3]} ms` : ''}`.trim());
  }
  if (!line.trim() || line.startsWith('@')) return null;
  const cls = line.startsWith('STEP ') ? 'step' :
      BAD_WORDS.test(line)             ? 'bad' :
      WARN_WORDS.test(line)            ? 'warn' :
                                         null;
  return K.el('li', {class: cls}, line);
}

// The shown live crawl's lines; else those of the last job this window ran
// when it made the crawl open now (or when none is open); else the log of
// jobs that run without a live record.
function logLines() {
  if (App.live) return App.live.log;
  const job = App.lastJob;
  if (job && Array.isArray(job.lines) && job.lines.length && (!App.run || job.run === App.run))
    return job.lines;
  return App.log;
}

// True when the lines the window holds belong to the crawl open now: a
// live crawl on screen, or the job this window ran that made it.
function ownLines() {
  if (App.live) return true;
  const job = App.lastJob;
  return !!(job && Array.isArray(job.lines) && job.lines.length && job.run === App.run);
}

// The stored log of the open crawl ({lines, total, from}), read from its
// run folder; its error as the note when it cannot be read.
async function storedLog(run) {
  try {
    const a = await window.engine.store('crawllog', 'get', run);
    const lines = Array.isArray(a && a.lines) ? a.lines.map(String) : [];
    return {lines, total: Number(a && a.total) || lines.length, from: 'crawl.log'};
  } catch (e) {
    return {lines: [], total: 0, error: `The crawl's log could not be read: ${K.lastLine(e)}`};
  }
}

// The Crawler Log: the lines this window holds for the open crawl, the
// lines given, or else the crawl's stored log.
async function showLog(given) {
  let log = {lines: Array.isArray(given) ? given.map(String) : logLines()};
  if (!Array.isArray(given) && App.run && !ownLines()) log = await storedLog(App.run);
  drawLog(log);
}

function drawLog(log) {
  const lines = log.lines;
  const total = log.total || lines.length;
  const rows = lines.slice(-1000).map(logRow).filter(Boolean);
  const said = log.from ?
      (total > lines.length ?
           `${K.count(total, 'log line')} in ${log.from}: the last ${K.n(lines.length)} shown` :
           `${K.count(total, 'log line')} in ${log.from}`) :
      K.count(lines.length, 'log line');
  call(
      'panel',
      K.el(
          'div', {class: 'klog', id: 'crawler-log'}, K.el('h3', {}, 'Crawler Log'),
          K.el('p', {class: 'knone'}, said), log.error ? K.el('p', {class: 'bad'}, log.error) : '',
          rows.length ?
              K.el('ol', {class: 'kloglines'}, rows) :
              K.el(
                  'p', {class: 'knone'},
                  'No log yet: the crawler writes here during a crawl, an import or a re-fetch.'),
          K.el(
              'button', {
                type: 'button',
                class: 'btn',
                on: {
                  click: async () => {
                    await K.copy(lines.join('\n'));
                    K.toast(`Copied: ${K.count(lines.length, 'log line')}`);
                  }
                }
              },
              'Copy Log'),
          ' ', K.el('button', {type: 'button', class: 'btn', id: 'p-cancel'}, 'Close')));
}

function logAdd(line) {
  const list = doc() && doc().querySelector('#crawler-log .kloglines');
  const row = list ? logRow(String(line)) : null;
  if (row) list.appendChild(row);
}

Object.assign(window, {showLog, logAdd});
})();
