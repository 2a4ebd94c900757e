// jobs.js: the busy jobs of the open crawl (resume, AI review, re-checks,
// backlinks, prompts, imports, publishing, logs, re-fetches): one at a time
// per crawl, their busy blocks and progress, their ends, the re-check of a
// crawl and the failed result's sentence. Adds `run`, `busyBlocks`,
// `releaseBusy`, `recheckCrawl`, `startFromRow`, `failedResult`, `panel`,
// `jobDoneText` and `checksProgress` to `ZeltoApp` (app.js publishes them
// on `window`).
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoApp;
if (!base || !window.App) return;
const App = window.App;
const {crawlMeta, loadSites} = window;

// Held by grids.js, reached when called.
const redraw = K.later('ZeltoApp', 'redraw');

// The queue asked to start when the checks end waits this long.
const QUEUE_AFTER_CHECKS_MS = 1500;

function byId(id) { return window.document ? window.document.getElementById(id) : null; }
function call(name, ...args) { return K.callGlobal(name, ...args); }
function lastLine(error) { return K.lastLine(error); }
// The translation, or the English text when there is none.
function tr(text) { return K.drawn(text); }

// ---- Busy jobs -----------------------------------------------------------------

const BUSY_WORDS = {
  resume: 'Resuming',
  aireview: 'AI Review',
  recheck: 'Running checks',
  backlinks: 'Reading backlinks',
  prompts: 'Running AI prompts',
  import: 'Importing',
  publish: 'Publishing',
  botview: 'Checking AI bots',
  logs: 'Reading logs',
  refetch: 'Re-fetching',
  send: 'Sending to Jira',
};
const DONE_TITLES = {
  recheck: 'Checks Run Again on {host}',
  refetch: 'URLs Re-Fetched on {host}',
  aireview: 'AI Review Done on {host}',
  botview: 'AI Agent Access Checked on {host}',
  logs: 'Server Log Read for {host}',
  backlinks: 'Backlink Data Read for {host}',
  prompts: 'AI Prompts Run on {host}',
  publish: 'Shared Copy Published for {host}',
  send: 'Sent to Jira from {host}',
};
// A re-fetch of one URL is titled in the singular.
const ONE_REFETCHED = 'URL Re-Fetched on {host}';

// The checks progress of a busy job from its merged "@CHK" state:
// {left, text, fraction} (fraction null while the bar has nothing to show).
function checksProgress(chk) {
  const c = chk || {};
  const p = Array.isArray(c.p) ? c.p : [0, 0];
  const left = Math.max(0, (Number(p[1]) || 0) - (Number(p[0]) || 0));
  const leftText = left === 1 ? 'URL left to check' : 'URLs left to check';
  let text;
  if (c.st === 'prep') {
    const prep = Array.isArray(c.prep) ? c.prep : [0, 0];
    text = `Preparing the checks: ${K.n(prep[0])} / ${K.n(prep[1])} parts ready`;
  } else if (c.st === 'site') {
    text = 'Every URL read: now the site-wide checks';
  } else if (c.st === 'done') {
    text = 'Writing the flags';
  } else {
    const pct = p[1] ? Math.floor((p[0] / p[1]) * 100) : 0;
    text = `${K.n(p[0])} / ${K.count(p[1], 'URL')} checked · ${pct}%`;
  }
  return {left, leftText, text, fraction: p[1] ? p[0] / p[1] : null};
}

function busyBlocks() { return App.busy && App.busyKind !== 'recheck'; }
function releaseBusy() {
  App.busy = false;
  App.busyKind = null;
  call('setButtons');
}

function clockText(seconds) {
  return seconds < 60 ? `${seconds} s` : `${Math.floor(seconds / 60)} min ${seconds % 60} s`;
}

// Whether a job's output line says something to show as its last line:
// words, not a record line ("@…") or a piece of the indented JSON record a
// job ends with (its closing brace, its fields).
function saysSomething(line) {
  const t = line.trim();
  return /[A-Za-z]{2}/.test(t) && !t.startsWith('@') && !/^[[\]{}\u0022]/.test(t);
}

// The job panel: title, step line, time line, last line and a close button.
function jobPanel() {
  const el = byId('job');
  if (!el) return null;
  const parts = {
    title: K.el('h3', {class: 'jtitle'}),
    step: K.el('p', {class: 'jstep'}),
    time: K.el('p', {class: 'jtime'}),
    last: K.el('p', {class: 'jlast'}),
    checks: K.el('p', {class: 'jchecks', hidden: true}),
    actions: K.el('div', {class: 'jactions'}),
  };
  K.fill(el, Object.values(parts));
  el.hidden = false;
  return parts;
}

async function run(kind, title, start) {
  panel(null);
  const meta = crawlMeta() || {};
  // The site as people read it: "127.0.0.1:45939", never its folder key.
  const host = K.siteAddress(meta.host || (App.data && App.data.site) || '');
  Object.assign(App, {
    busy: true,
    busyKind: kind,
    busyRun: App.run,
    busyAt: Date.now(),
    busyTitle: title,
    jobL: {},
    log: []
  });
  call('setButtons');
  const parts = jobPanel();
  const shownTitle = kind === 'recheck' && host ? `Running the checks on ${host}` : title;
  let stepAt = Date.now();
  if (parts) {
    parts.title.textContent = tr(shownTitle);
    parts.step.textContent = tr('Starting: waiting for the first step…');
    // The checks running on a stored crawl can be followed from elsewhere too.
    const follow = window.ZeltoFollow;
    if (kind === 'recheck' && App.busyRun && follow && typeof follow.open === 'function') {
      const run = App.busyRun;
      K.fill(parts.actions, K.btn('Share Progress…', {on: {click: () => follow.open(run)}}));
    }
  }
  const timer = setInterval(() => {
    if (!parts) return;
    const s = Math.floor((Date.now() - App.busyAt) / 1000);
    const inStep = Math.floor((Date.now() - stepAt) / 1000);
    let text = s >= 3 ? `Elapsed ${clockText(s)}` : '';
    if (inStep >= 20 && stepAt > App.busyAt) text += `, ${clockText(inStep)} in this step`;
    parts.time.textContent = text;
  }, 1000);
  const onLine = (line) => {
    // The live lines' reader keeps the line in the log itself: kept once.
    if (kind !== 'recheck' && typeof window.onLine === 'function') {
      window.onLine(line, null);
    } else {
      App.log.push(line);
      call('logAdd', line);
    }
    if (line.startsWith('@CHK\t') && (kind === 'recheck' || !App.live)) {
      try {
        App.jobL = Object.assign(App.jobL || {}, JSON.parse(line.slice(5)));
        const progress = checksProgress(App.jobL);
        if (parts) {
          parts.checks.hidden = false;
          parts.checks.textContent =
              `${K.n(progress.left)} ${progress.leftText} · ${progress.text}`;
        }
      } catch (e) {
        // A progress line that is not JSON changes nothing.
      }
    }
    const step = /^STEP (\d+)\/(\d+) (.*)$/.exec(line);
    if (step && parts) {
      parts.step.textContent = `Step ${step[1]} of ${step[2]}: ${step[3]}`;
      stepAt = Date.now();
    } else if (saysSomething(line) && parts) {
      parts.last.textContent = line.trim().slice(0, 160);
    }
  };
  let end;
  try {
    end = await start(onLine);
  } catch (e) {
    end = {ok: false, error: lastLine(e)};
  }
  clearInterval(timer);
  end = failedResult(end);
  const seconds = Math.round((Date.now() - App.busyAt) / 1000);
  App.lastJob =
      {kind, ok: !!end.ok, result: end.result, error: end.error, seconds, lines: App.log.slice()};
  releaseBusy();
  afterChecks(kind);
  if (parts) {
    parts.time.textContent = '';
    parts.last.textContent = '';
    parts.checks.hidden = true;
    const one = kind === 'refetch' && Number((end.result || {}).refetched) === 1;
    const done = one ? ONE_REFETCHED : DONE_TITLES[kind] || 'Import Done';
    const notYet = end.ok ? null : window.engine.notYet(end.error);
    if (notYet) {
      // A job this version does not run yet is no failure: the neutral state.
      parts.title.textContent = 'Not Available Yet';
      const what = notYet.what.charAt(0).toUpperCase() + notYet.what.slice(1);
      parts.step.textContent = `${what} comes with ${notYet.capability}.`;
    } else {
      parts.title.textContent =
          end.ok ? done.replace('{host}', host) : (host ? `Stopped on ${host}` : 'Stopped');
      K.fill(
          parts.step,
          end.ok ? jobDoneText(kind, end.result || {}, seconds, App.lastJob.lines) :
                   `Stopped after ${K.count(seconds, 'second')}: ${
                       lastLine(end.error) || 'the Log in the status bar says why'}`);
    }
    K.fill(
        parts.actions,
        K.el(
            'button', {
              type: 'button',
              class: 'btn',
              on: {
                click: () => {
                  byId('job').hidden = true;
                }
              }
            },
            'Close'));
  }
  if (end.ok && kind === 'import') await openImported(end.result || {}, parts, seconds);
  // A job that wrote into the open crawl's checks or pages (the checks
  // again, a re-fetch, an AI review): the crawl is read again.
  if (end.ok && (kind === 'recheck' || kind === 'refetch' || kind === 'aireview')) {
    if (kind === 'refetch' && window.ZeltoInspector) window.ZeltoInspector.clearPages();
    await loadSites();
    if (App.run === App.busyRun || kind === 'refetch') window.loadCrawl(App.run);
  }
  redraw();
  return end;
}

// The queue asked to start when the checks end: a forced pass soon after.
function afterChecks(kind) {
  const queue = window.ZeltoQueue;
  if (kind !== 'recheck' || !App.queueAfterChecks || !queue) return;
  App.queueAfterChecks = false;
  setTimeout(() => queue.fill(true), QUEUE_AFTER_CHECKS_MS);
}

// The start row's Start: through the crawl queue when it is there.
function startFromRow() {
  const queue = window.ZeltoQueue;
  return queue && typeof queue.startForm === 'function' ? queue.startForm() : call('startCrawl');
}

// A job that ends well but whose result says it failed counts as failed.
function failedResult(end) {
  const result = end && end.result;
  if (end && end.ok && result && result.ok === false) {
    return {
      id: end.id,
      ok: false,
      result,
      error: result.error || 'The job failed without a reason.'
    };
  }
  return end;
}

// The sources a recheck reads, as its end names one it could not read.
const SOURCE_NAMES = {
  gsc: 'Google Search Console',
  ga4: 'Google Analytics 4',
  bing: 'Bing Webmaster Tools',
  feed: 'the product feed',
  entities: 'Google Natural Language entities',
  dataforseo: 'DataForSEO',
};

// The sources of a job's result whose read failed or stalled, by name.
function unreadSources(result) {
  const sources = result && result.sources;
  if (!sources || typeof sources !== 'object') return [];
  return Object.keys(sources)
      .filter((word) => sources[word] === 'failed' || sources[word] === 'stalled')
      .map((word) => SOURCE_NAMES[word] || word);
}

// A recheck's end names every source it could not read: its checks ran,
// but not on fresh data from those.
function recheckDoneText(result, seconds) {
  const done = `Checks run again in ${K.count(seconds, 'second')}.`;
  const unread = unreadSources(result);
  if (!unread.length) return done;
  const one = unread.length === 1;
  return `${done} Not read: ${unread.join(', ')}. ${one ? 'The read' : 'The reads'} failed; the ` +
      `checks used what the crawl already held from ${one ? 'it' : 'them'}, and the Log in the ` +
      'status bar says why.';
}

// A send's end: the issues Jira holds for the tickets sent, and each
// ticket Jira refused with its reason (its "@SENT" line: the ticket's key,
// an empty issue, "failed: " and the reason), each sentence on its own.
function sendDoneText(result, lines) {
  const sent = (result.result && result.result.sent) || {};
  const issues = Object.values(sent).map((s) => s && s.issue).filter(Boolean);
  const refused = (lines || [])
                      .filter((l) => l.startsWith('@SENT\t'))
                      .map((l) => l.split('\t'))
                      .filter((f) => String(f[3] || '').startsWith('failed: '))
                      .map((f) => `${f[1]}: ${f[3].slice(8)}`);
  const out = [];
  if (issues.length) out.push(K.el('span', {}, `Sent to Jira: ${issues.join(', ')}.`));
  if (refused.length) {
    out.push(
        ' ',
        K.el(
            'span', {},
            `Jira refused ${K.count(refused.length, 'ticket')}: ${refused.join('; ')}`));
  }
  return out.length ? out : 'Nothing was sent to Jira.';
}

function jobDoneText(kind, result, seconds, lines) {
  if (kind === 'send') return sendDoneText(result, lines);
  if (kind === 'recheck') return recheckDoneText(result, seconds);
  if (kind === 'refetch') return refetchDoneText(result, seconds);
  if (kind === 'aireview') {
    return `AI review done in ${
        K.count(
            seconds,
            'second')}. Its flags are under All flags, AI review, and stay out of the counts.`;
  }
  if (kind === 'backlinks') {
    const name = result.name || result.provider || 'the provider';
    return `Backlink data for ${K.n(result.found || 0)} of ${
        K.count(result.urls || 0, 'URL')} from ${name} in ${K.count(seconds, 'second')}.`;
  }
  return `Done in ${K.count(seconds, 'second')}.`;
}

// A re-fetch's end says updated only what its result says it wrote: the
// checks ("checks": "done") and the tickets ("tickets": "done").
function refetchDoneText(result, seconds) {
  const urls = result.refetched || 0;
  if (result.checks === 'done' && result.tickets === 'done') {
    return `Re-fetched ${K.count(urls, 'URL')} in ${
        K.count(seconds, 'second')}; checks and tickets updated.`;
  }
  if (result.checks === 'done')
    return `Re-fetched ${K.count(urls, 'URL')} in ${K.count(seconds, 'second')}; checks updated.`;
  return `Re-fetched ${K.count(urls, 'URL')} in ${K.count(seconds, 'second')}.`;
}

// An import's end: the properties read again, its figures said, and the
// imported crawl opened in All URLs.
async function openImported(result, parts, seconds) {
  await loadSites();
  const made = result.run ? crawlMeta(result.run) : null;
  if (!made) return;
  if (parts) {
    // The crawl as the window names it, in its language: the engine's label
    // is English, and the sentence would carry it over as it is.
    const name = tr(K.crawlName(made));
    parts.step.textContent = `Done in ${K.count(seconds, 'second')}: ${name}, ${
        K.n(made.html200)} HTML pages of ${K.count(made.urls, 'URL')}, ${
        K.count(made.findings, 'flag')} from ${K.count(made.checks, 'check')}, ${
        K.count(made.open, 'open ticket')} of ${K.n(made.tickets)}`;
  }
  window.loadCrawl(made.run);
  if (window.ZeltoShell) window.ZeltoShell.go('urls');
}

// The checks run again on a crawl (the open one unless named), under the
// job title the caller gives, else the ordinary one.
function recheckCrawl(which, title) {
  const target = which || App.run;
  if (App.busy) {
    K.toast('Available when the current job ends');
    return;
  }
  const meta = crawlMeta(target) || {};
  if (meta.state === 'running' || (meta.host && call('liveOf', meta.start || meta.host))) {
    K.toast('The crawl is running: stop it first');
    return;
  }
  if (target !== App.run) {
    call('browseAway');
    window.loadCrawl(target);
  }
  const go = window.ZeltoShell && window.ZeltoShell.go;
  if (go) go('overview');
  return run(
      'recheck', title || 'Running the checks on this crawl',
      (onLine) => window.engine.recheck(target, onLine));
}

// Escape closes the sheet in the panel (the Crawler Log, a schedule),
// unless a dialog over it closes first.
function closeOnEscape(ev) {
  if (ev.key !== 'Escape' || ev.defaultPrevented) return;
  if (window.document.querySelector('.kdlg, dialog[open]')) return;
  panel(null);
}

function panel(content) {
  const el = byId('panel');
  if (!el) return;
  if (!el.hasAttribute('data-kescape')) {
    el.setAttribute('data-kescape', '');
    el.addEventListener('keydown', closeOnEscape);
  }
  if (!content) {
    el.hidden = true;
    K.fill(el);
    return;
  }
  K.fill(el, content);
  el.hidden = false;
  const cancel = el.querySelector('#p-cancel');
  if (cancel) cancel.addEventListener('click', () => panel(null));
}

Object.assign(base, {
  saysSomething,
  checksProgress,
  jobDoneText,
  busyBlocks,
  releaseBusy,
  run,
  startFromRow,
  failedResult,
  recheckCrawl,
  panel
});
})();
