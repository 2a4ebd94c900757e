// restore.js: the page as it loads finds the crawls the shell holds. A crawl
// still running is followed again on its live screen from its first line;
// after the page's web process ended or stopped answering (the window
// loaded it again), a crawl that ended meanwhile opens on its Overview, and
// one line says what happened.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The job kinds that show on the live screen.
const CRAWL_KINDS = new Set(['crawl', 'resume']);

const LOST_TITLES = {
  ended: 'Zelto\'s page stopped working and was loaded again.',
  unresponsive: 'Zelto\'s page stopped answering and was loaded again.',
};

function call(name, ...args) { return K.callGlobal(name, ...args); }

// The value of a "--name=value" word of a job's words, or ''.
function option(args, name) {
  const word = (args || []).find((a) => String(a).startsWith(`--${name}=`));
  return word ? String(word).slice(name.length + 3) : '';
}

// The run a job's lines or its end name.
function runOf(job) {
  const result = job.end && job.end.result;
  if (result && typeof result === 'object' && result.run) return String(result.run);
  const lines = (job.lines || []).filter((l) => /^@RUN(?:[ \t]|$)/.test(l));
  return lines.length ? lines[lines.length - 1].slice(4).trim() : '';
}

// The start address of a crawl job: its first word, or the stored crawl's
// start for a resumed one.
function urlOf(job) {
  const first = String((job.args || [])[0] || '');
  if (job.kind !== 'resume') return first;
  const meta = call('crawlMeta', first) || {};
  return meta.start || (meta.host ? `https://${meta.host}/` : '');
}

// A running crawl job on the live screen again, its lines read anew.
function follow(job, focus) {
  const C = window.ZeltoControls;
  const args = job.args || [];
  const fields = {
    url: urlOf(job),
    kind: job.kind,
    t0: Number(job.started) || Date.now(),
    asked: Number(option(args, 'rps')) || 0,
    max: Number(option(args, 'max')) || 0,
    sample: Number(option(args, 'sample')) || 0,
    render: !!option(args, 'render'),
    list: !!option(args, 'only-list'),
  };
  if (job.kind === 'resume') Object.assign(fields, {run: String(args[0] || ''), resumed: args[0]});
  const record = C.newRecord(fields);
  C.startLive(record, focus, (onLine, onId) => {
    onId(job.id);
    const end = window.engine.followJob(job, onLine);
    // The lines read anew all arrived at once: they give no pace.
    record.ticks = [];
    return end.then((ended) => {
      dropLostLine();
      return ended;
    });
  });
  return record;
}

// The line about the lost page goes once the crawl it speaks of has ended,
// or once another screen is shown in place of its live screen.
function dropLostLine() {
  const banner = document.getElementById('endbanner');
  if (banner && banner.dataset.restored) banner.remove();
}

// A crawl that ended while the page was gone: its Overview.
async function openEnded(job) {
  const run = runOf(job);
  await call('loadSites');
  if (!run || !call('crawlMeta', run)) return;
  await call('loadCrawl', run);
  const go = window.ZeltoShell && window.ZeltoShell.go;
  if (go) go('overview');
}

// The line that says what happened to the page and what it shows now.
function lostLine(lost, running, ended) {
  const name = (job) => window.siteKey(urlOf(job)) || 'the site';
  let text = 'Every crawl is kept on this computer.';
  if (running.length === 1) {
    text = `The crawl of ${name(running[0])} went on: this is its live screen.`;
  } else if (running.length > 1) {
    text = `${K.count(running.length, 'crawl')} went on: this is the live screen of ` +
        `${name(running[0])}.`;
  } else if (ended) {
    // One sentence each, so that each is translated whole.
    text = ended.end && ended.end.ok ?
        `The crawl of ${name(ended)} ended meanwhile: this is its Overview.` :
        `The crawl of ${name(ended)} stopped meanwhile: this is its Overview.`;
  }
  call(
      'showEnd',
      {tone: 'warn', log: false, title: LOST_TITLES[lost.reason] || LOST_TITLES.ended, text});
  const banner = document.getElementById('endbanner');
  if (banner && running.length) banner.dataset.restored = '1';
}

// Reads what the shell holds; App.restored is then null, or what the page
// was loaded again after: {reason, at, running, ended}.
async function restoreJobs() {
  let held = null;
  try {
    const E = window.engine;
    if (E && E.available() && window.ZeltoControls) held = await E.heldJobs();
  } catch (e) {
    held = null;  // a shell without the command: nothing is held
  }
  if (!held) {
    App.restored = null;
    return;
  }
  const crawls = held.jobs.filter((j) => CRAWL_KINDS.has(j.kind));
  const running = crawls.filter((j) => !j.end);
  running.forEach((job, i) => follow(job, i === 0));
  const ended = crawls.filter((j) => j.end).pop() || null;
  if (!running.length && ended) await openEnded(ended);
  if (held.lost) lostLine(held.lost, running, ended);
  App.restored = held.lost ? {
    reason: held.lost.reason,
    at: held.lost.at,
    running: running.length,
    ended: ended ? runOf(ended) : null
  } :
                             null;
}

Object.assign(window, {restoreJobs});
window.ZeltoRestore = {
  restoreJobs,
  lostLine,
  dropLostLine,
  runOf,
  option
};
})();
