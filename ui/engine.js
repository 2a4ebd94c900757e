// engine.js: the page's one door to the desktop shell.
//
// Publishes `window.engine`, a thin asynchronous facade over the shell's
// commands and over the framework's native services (message dialog, file
// dialogs, opening URLs and paths). It also runs engine jobs: it starts a
// job, routes the job's output lines and its end to the caller by job id,
// and keeps the "current job" that the crawl controls act on when they name
// no job.
//
// The framework's injected interface is `window.__ZELTO__` (see README.md),
// and this is the only script that names it:
//   invoke(command, args) -> Promise of the answer (rejects with error text)
//   read(command, args) -> Promise of a fetch Response of a long answer's
//     lines as they come (the window's bridge; a test's may lack it)
//   listen(event, handler(payload)) -> Promise
//   emit(event, payload) -> Promise (to the program's other windows)
//   dialog.message(text, {title, kind, buttons, destructive}) -> Promise of
//     the label (destructive: the question opens on Cancel)
//   dialog.open({title, directory, multiple, filters}) -> Promise of a path
//   dialog.save({title, defaultPath, filters}) -> Promise of a path
//   opener.openUrl(url), opener.openPath(path), opener.revealItemInDir(path)
//   app.version() -> Promise of the program's version, as the build sets it
//
// It loads right after the kit, so every later script may reach `engine`
// while loading; engine.available() says whether a bridge is there at all.
(function() {
'use strict';

const TITLE = 'Zelto SEO Platform';

// The crawl job's argument list, in the order the engine reads it. `take`
// names the rule that decides whether and how the value is sent:
//   always   the value, always
//   max      the value, or 0 when absent
//   flag     the bare option when the value is set
//   value    the option and the value when set
//   positive the option and the number when greater than 0
//   nonzero  the option and the value when set and not 0
//   list     the option and the list joined by commas when not empty
//   each     the option and one entry, once per entry
// `when` adds a condition on the whole options record. A value travels
// joined to its option ("--exclude=-draft"), so a value that begins with a
// dash is never read as an option of its own.
const CRAWL_ARGS = [
  {from: 'rps', flag: '--rps', take: 'always'},
  {from: 'max', flag: '--max', take: 'max'},
  {from: 'aiReview', flag: '--ai-review', take: 'flag'},
  {from: 'dataforseo', flag: '--dataforseo', take: 'positive'},
  {from: 'sample', flag: '--sample', take: 'value'},
  {from: 'sections', flag: '--sections', take: 'list'},
  {from: 'render', flag: '--render', take: 'value', when: (o) => o.render !== 'off'},
  {from: 'syncJira', flag: '--sync-jira', take: 'flag'},
  {from: 'external', flag: '--external', take: 'flag'},
  {from: 'lighthouse', flag: '--lighthouse', take: 'flag'},
  {from: 'lighthousePages', flag: '--lighthouse-pages', take: 'positive'},
  // The default agent is never sent.
  {from: 'agent', flag: '--agent', take: 'value', when: (o) => o.agent !== 'zeltobot'},
  {from: 'ua', flag: '--ua', take: 'value', when: (o) => o.agent === 'custom'},
  {from: 'chrome', flag: '--chrome', take: 'flag'},
  {from: 'fromSitemaps', flag: '--from-sitemaps', take: 'flag'},
  {from: 'seeds', flag: '--seeds', take: 'value'},
  {from: 'seedsTitle', flag: '--seeds-title', take: 'flag', when: (o) => isSet(o.seeds)},
  {from: 'onlyList', flag: '--only-list', take: 'value'},
  {from: 'listTitle', flag: '--list-title', take: 'flag', when: (o) => isSet(o.onlyList)},
  {from: 'scope.include', flag: '--include', take: 'each'},
  {from: 'scope.exclude', flag: '--exclude', take: 'each'},
  {from: 'scope.maxDepth', flag: '--max-depth', take: 'nonzero'},
  {from: 'scope.skip', flag: '--skip', take: 'list'},
  {from: 'scope.order', flag: '--order', take: 'value', when: (o) => o.scope.order === 'depth'},
  {from: 'scope.nopos', flag: '--skip-link-positions', take: 'list'},
  {from: 'scope.sitemaps', flag: '--sitemap', take: 'each'},
  {from: 'scope.dropParams', flag: '--drop-params', take: 'flag'},
  {from: 'scope.followNofollow', flag: '--follow-nofollow', take: 'flag'},
  {from: 'scope.rewrite', flag: '--rewrite', take: 'each'},
  {from: 'scope.lower', flag: '--lowercase', take: 'flag'},
  {from: 'scope.maxUrlLength', flag: '--max-url-length', take: 'nonzero'},
  {from: 'scope.maxQuery', flag: '--max-query', take: 'nonzero'},
  {from: 'scope.maxPerFolder', flag: '--max-per-folder', take: 'nonzero'},
  {from: 'scope.robotsDraft', flag: '--robots-draft', take: 'flag'},
  {from: 'scope.ignoreRobots', flag: '--ignore-robots', take: 'flag'},
  {from: 'scope.ownSite', flag: '--own-site', take: 'flag'},
  {from: 'log', flag: '--log', take: 'value'},
  {from: 'skipGroups', flag: '--skip-groups', take: 'list'},
];

// Signal words of the crawl controls, by facade method.
const SIGNALS = {
  pause: 'pause',
  resume: 'resume',
  stop: 'stop',
  stopLater: 'later',
  next: 'next'
};

function isSet(v) { return v !== undefined && v !== null && v !== '' && v !== false; }

// Numbers in argument lists travel as their decimal text.
function word(v) { return v === undefined || v === null ? '' : String(v); }

function listOf(v) {
  if (Array.isArray(v)) return v.filter(isSet).map(word);
  if (typeof v === 'string') return v.trim() ? [v] : [];
  return [];
}

function pick(options, path) {
  return path.split('.').reduce((o, k) => (o == null ? undefined : o[k]), options);
}

function joined(flag, v) { return `${flag}=${word(v)}`; }

const TAKE = {
  always: (flag, v) => [joined(flag, v)],
  max: (flag, v) => [joined(flag, isSet(v) ? v : '0')],
  flag: (flag, v) => (v ? [flag] : []),
  value: (flag, v) => (isSet(v) ? [joined(flag, v)] : []),
  positive: (flag, v) => (Number(v) > 0 ? [joined(flag, v)] : []),
  nonzero: (flag, v) => (isSet(v) && Number(v) !== 0 ? [joined(flag, v)] : []),
  list: (flag, v) => {
    const items = listOf(v);
    return items.length ? [joined(flag, items.join(','))] : [];
  },
  each: (flag, v) => listOf(v).flatMap((item) => [joined(flag, item)]),
};

// The crawl job's argument list from a crawl request.
function crawlArgs(options) {
  const o = Object.assign({}, options);
  o.scope = Object.assign({}, o.scope);
  const args = [word(o.url)];
  for (const row of CRAWL_ARGS) {
    if (row.when && !row.when(o)) continue;
    args.push(...TAKE[row.take](row.flag, pick(o, row.from)));
  }
  return args;
}

// ---- The bridge --------------------------------------------------------

function bridge() {
  const b = window.__ZELTO__;
  if (!b || typeof b.invoke !== 'function') {
    throw new Error(
        'The desktop bridge is not available: open this page in the Zelto window, not in a browser.');
  }
  return b;
}

function available() {
  const b = window.__ZELTO__;
  return Boolean(b && typeof b.invoke === 'function');
}

// A call on the bridge as a promise; a missing bridge rejects with its
// sentence.
function through(use) {
  try {
    return Promise.resolve(use(bridge()));
  } catch (e) {
    return Promise.reject(e.message);
  }
}

function invoke(command, args) { return through((b) => b.invoke(command, args || {})); }

function parsed(command, args) { return invoke(command, args).then((text) => JSON.parse(text)); }

// A crawl's data: read as it comes where the bridge reads long answers
// that way (the window), else as one answer.
async function crawlData(run) {
  let b;
  try {
    b = bridge();
  } catch (e) {
    throw e.message;
  }
  if (typeof b.read !== 'function') return parsed('crawl_data', {run});
  let response;
  try {
    response = await b.read('crawl_lines', {run});
  } catch (e) {
    throw `the crawl could not be asked for: ${e && e.message ? e.message : e}`;
  }
  return window.K.crawlFromLines(response);
}

// A store word whose answer holds a value for every URL of a crawl (the
// Link Score): read as it comes where the bridge reads that way, else as
// one answer.
async function storeRead(cmd, action, arg) {
  let b;
  try {
    b = bridge();
  } catch (e) {
    throw e.message;
  }
  if (typeof b.read !== 'function')
    return parsed('store', {cmd, action, arg: orEmpty(arg), input: ''});
  const response = await b.read('store', {cmd, action, arg: orEmpty(arg), input: ''});
  return window.K.answerOfBody(await response.text());
}

function jsonOrEmpty(v) { return v === undefined || v === null ? '' : JSON.stringify(v); }

// Input for the store and connections commands: empty for none, text as
// it is, anything else as JSON.
function inputText(v) {
  if (v === undefined || v === null) return '';
  return typeof v === 'string' ? v : JSON.stringify(v);
}

function orEmpty(v) { return isSet(v) ? word(v) : ''; }

// ---- The job runner ----------------------------------------------------

const handlers = new Map();
// Events of job ids no caller has claimed yet: the shell may send a job's
// first lines before run_job has answered. Each id keeps at most
// EARLY_LINES lines (its end is always kept) and is forgotten EARLY_MS
// after its first event, so jobs this window never started (a pet window's,
// a finished caller's) cannot grow it.
const EARLY_LINES = 1000;
const EARLY_MS = 10000;
const early = new Map();
let listening = null;
let current = null;

function noop() {}

function keyOf(id) { return String(id); }

function keep(kind, payload) {
  const key = keyOf(payload && payload.id);
  let kept = early.get(key);
  if (!kept) {
    kept = {events: [], lines: 0, timer: null};
    kept.timer = setTimeout(() => early.delete(key), EARLY_MS);
    early.set(key, kept);
  }
  if (kind === 'line') {
    if (kept.lines >= EARLY_LINES) return;
    kept.lines += 1;
  }
  kept.events.push([kind, payload]);
}

function claim(key) {
  const kept = early.get(key);
  if (!kept) return [];
  clearTimeout(kept.timer);
  early.delete(key);
  return kept.events;
}

function route(kind, payload) {
  const key = keyOf(payload && payload.id);
  const handler = handlers.get(key);
  if (!handler) {
    keep(kind, payload);
    return;
  }
  if (kind === 'line') {
    // A followed job's lines up to `from` came with what the shell held.
    if (handler.from && Number(payload.n) < handler.from) return;
    handler.onLine(payload.line);
  } else {
    handlers.delete(key);
    handler.done(payload);
  }
}

function listenToJobs() {
  if (!listening) {
    listening = Promise.resolve().then(() => {
      const b = bridge();
      return Promise.all([
        b.listen('job-line', (p) => route('line', p)),
        b.listen('job-end', (p) => route('end', p)),
      ]);
    });
  }
  return listening;
}

function guarded(fn) {
  return (v) => {
    try {
      fn(v);
    } catch (e) {
      console.error('job line handler:', e);
    }
  };
}

// Starts one job and resolves with its end record {id, ok, result, error};
// rejects only when the shell refuses to start it.
async function startJob(kind, args, onLine, notCurrent, onId) {
  await listenToJobs();
  const id = await invoke('run_job', {kind, args: args.map(word)});
  if (!notCurrent) current = id;
  if (onId) {
    try {
      onId(id);
    } catch (e) {
      // The caller's bookkeeping must not stop the job's routing.
    }
  }
  const key = keyOf(id);
  return new Promise((resolve) => {
    handlers.set(key, {
      onLine: guarded(onLine || noop),
      done(end) {
        if (current === id) current = null;
        resolve(end);
      },
    });
    for (const [kind, payload] of claim(key)) route(kind, payload);
  });
}

// The jobs the shell holds for a page that loads: the ones running (and,
// after the page's web process was lost, the ones that ended since), and
// why the page was loaded again ({lost: {reason, at} or null, jobs}). The
// job events are heard from before the shell is asked, so no line falls
// between what it held and what follows.
async function heldJobs() {
  await listenToJobs();
  const held = await invoke('jobs_held');
  return {
    lost: held && held.lost ? held.lost : null,
    jobs: held && Array.isArray(held.jobs) ? held.jobs : []
  };
}

// Follows a job heldJobs() gave as startJob follows one it started: its
// lines so far, then the ones that follow; resolves with its end record.
async function followJob(job, onLine, notCurrent) {
  const lines = guarded(onLine || noop);
  for (const line of job.lines || []) lines(line);
  if (job.end) return job.end;
  const id = job.id;
  if (!notCurrent) current = id;
  const key = keyOf(id);
  return new Promise((resolve) => {
    handlers.set(key, {
      onLine: lines,
      from: Number(job.count) || 0,
      done(end) {
        if (current === id) current = null;
        resolve(end);
      },
    });
    for (const [kind, payload] of claim(key)) route(kind, payload);
  });
}

function signal(action, id) {
  const target = id !== undefined && id !== null ? id : current;
  const args = {action};
  if (target !== undefined && target !== null) args.id = target;
  return invoke('signal_job', args);
}

// ---- Platform services -------------------------------------------------

// Texts for native dialogs, which the page's rewriter never sees: the
// translator when there is one, else the platform's wording.
function tr(text) {
  const lang = window.ZeltoLang;
  const t = lang && typeof lang.tr === 'function' ? lang.tr(text) : null;
  if (t) return t;
  const platform = window.ZeltoPlatform;
  return platform && typeof platform.fix === 'function' ? platform.fix(text) : text;
}

// "Not available yet: <what> comes with <capability>." is the engine's
// answer for a request this version does not serve yet (exit status 3).
const NOT_YET = /^Not available yet: (.+) comes with (.+?)\.?$/;

function notYet(error) {
  const text = error && typeof error === 'object' && 'message' in error ? error.message : error;
  const lines = String(text === undefined || text === null ? '' : text)
                    .split('\n')
                    .map((l) => l.trim())
                    .filter(Boolean);
  const m = NOT_YET.exec(lines.length ? lines[lines.length - 1] : '');
  return m ? {what: m[1], capability: m[2], text: m[0]} : null;
}

// A question with its answer button and Cancel: true when it is answered.
// The window's question opens with the keyboard on the answer button.
function confirm(message, okLabel, cancelLabel) {
  return ask(message, okLabel, cancelLabel, false);
}

// A question whose answer deletes or discards ("Move the crawl of Jan 3,
// 10:19 to the Trash?"): the window's question opens with the keyboard on
// Cancel, so Enter loses nothing, and marks the answer button.
function confirmDestructive(message, okLabel, cancelLabel) {
  return ask(message, okLabel, cancelLabel, true);
}

async function ask(message, okLabel, cancelLabel, destructive) {
  const ok = tr(okLabel || 'OK');
  const cancel = tr(cancelLabel || 'Cancel');
  const text = tr(message);
  try {
    const answer = await bridge().dialog.message(text, {
      title: TITLE,
      kind: destructive ? 'warning' : 'info',
      buttons: {ok, cancel},
      destructive,
    });
    return answer === ok || answer === 'Ok' || answer === 'Yes';
  } catch (e) {
    console.log('confirm:', e);
    return typeof window.confirm === 'function' ? !!window.confirm(text) : false;
  }
}

function chosen(p) { return p === undefined || p === null || p === '' ? null : p; }

// The native file choosers are titled in the window's language, as the
// page around them is.
async function saveFile(title, defaultPath) {
  const path = await bridge().dialog.save({
    title: tr(title),
    defaultPath,
    filters: [{name: tr('Zelto File'), extensions: ['zelto']}],
  });
  return chosen(path);
}

async function pickFile(title, extensions) {
  const opts = {title: tr(title), multiple: false, directory: false};
  if (extensions && extensions.length) opts.filters = [{name: 'Export', extensions}];
  return chosen(await bridge().dialog.open(opts));
}

async function pickFolder(title) {
  return chosen(await bridge().dialog.open({title: tr(title), multiple: false, directory: true}));
}

async function opener(method, target) { await bridge().opener[method](target); }

// Every event of that name, from the shell or another window.
function listen(event, handler) { return through((b) => b.listen(event, handler)); }

function emit(event, payload) { return through((b) => b.emit(event, payload)); }

// The program's version as the build sets it ("0.1.0"); empty when the
// bridge has none.
async function version() {
  const app = available() ? window.__ZELTO__.app : null;
  if (!app || typeof app.version !== 'function') return '';
  return String((await app.version()) || '');
}

// ---- The facade --------------------------------------------------------

const engine = {
  // The bridge itself: whether it is there, a shell command by its name
  // (resolving with its answer's text), the windows' events, the version.
  available,
  invoke,
  listen,
  emit,
  version,

  // Requests
  sites: () => parsed('sites'),
  site: (host) => parsed('site_data', {host}),
  crawlData,
  page: (run, url) => parsed('page_data', {run, url}),
  tools: (action) => parsed('tools', {action}),
  importPreview: (file, mapping) => parsed('import_preview', {file, mapping: jsonOrEmpty(mapping)}),
  storeRead,
  store: (cmd, action, arg, input) =>
      parsed('store', {cmd, action, arg: orEmpty(arg), input: inputText(input)}),
  sourceSearch: (run, spec) => parsed('source_search', {run, spec: JSON.stringify(spec)}),
  ranges: (action) => parsed('ranges', {action}),
  exportList: () => parsed('export_crawl', {run: '', dest: ''}),
  exportCrawl: (run, dest, to) => parsed('export_crawl', {run, dest, to: orEmpty(to)}),
  connections: (action, arg, host, input) => parsed('connections', {
    action,
    arg: orEmpty(arg),
    host: orEmpty(host),
    input: inputText(input),
  }),
  projects: (action, input) => parsed('projects', {action, input: jsonOrEmpty(input)}),
  dashboards: (action, input) => parsed('dashboards', {action, input: jsonOrEmpty(input)}),
  server: (action, input) =>
      parsed('tracker', {action, name: 'server', input: JSON.stringify(input || {})}),
  tracker: (action, name, input) =>
      invoke('tracker', {action, name, input: JSON.stringify(input === undefined ? null : input)}),
  chrome: () => parsed('chrome'),
  icon: (host) => parsed('icon', {host}),
  siteinfo: (target) => parsed('siteinfo', {target}),
  subdomains: (host) => parsed('subdomains', {host}),
  updateCheck: () => parsed('update_check'),
  variants: (target) => parsed('variants', {target}),
  ask: (question, menu) =>
      invoke('ask', {question: orEmpty(question), menu: JSON.stringify(menu || []), warm: false}),
  askWarm: (menu) => invoke('ask', {question: '', menu: JSON.stringify(menu || []), warm: true}),

  // Job control: the given job, else the current one.
  current: () => current,
  // The jobs running when the page loads, and following one of them.
  heldJobs,
  followJob,

  // Self-test
  selftestMode: () => invoke('selftest_mode'),
  selftestNote: (note) => invoke('selftest_note', {note}),
  selftestSleep: (ms) => invoke('selftest_sleep', {ms}),
  selftestSnapshot: (name, html) => invoke('selftest_snapshot', {name, html}),
  selftestReport: (report) => invoke('selftest_report', {report}),

  // Platform services
  confirm,
  confirmDestructive,
  saveFile,
  pickFile,
  pickFolder,
  openUrl: (url) => opener('openUrl', url),
  openPath: (path) => opener('openPath', path),
  reveal: (path) => opener('revealItemInDir', path),

  // Jobs
  crawl: (options, onLine, onId) => startJob('crawl', crawlArgs(options), onLine, false, onId),
  importCrawl(o, onLine) {
    const args = [o.tool, o.file];
    if (o.map !== undefined && o.map !== null) args.push('--map', JSON.stringify(o.map));
    if (isSet(o.toolName)) args.push('--tool-name', o.toolName);
    if (isSet(o.inlinks)) args.push('--inlinks', o.inlinks);
    if (isSet(o.exportDate)) args.push('--export-date', o.exportDate);
    if (o.grade === false) args.push('--no-grade');
    if (o.syncJira) args.push('--sync-jira');
    return startJob('import', args, onLine);
  },
  aiReview: (run, onLine) => startJob('aireview', [run], onLine),
  recheck: (run, onLine, extra) => startJob('recheck', [run, ...(extra || [])], onLine),
  resumeCrawl: (run, onLine, onId, extra) =>
      startJob('resume', [run, ...(extra || [])], onLine, false, onId),
  refetch(run, which, urls, onLine, urlsFile) {
    const args = [run, '--which', which];
    if (isSet(urlsFile))
      args.push('--urls', urlsFile);
    else
      for (const url of urls || []) args.push('--url', url);
    return startJob('refetch', args, onLine);
  },
  backlinks: (run, provider, limit, onLine) =>
      startJob('backlinks', [run, '--provider', provider, '--limit', limit], onLine),
  prompts: (run, names, limit, only, onLine) => startJob(
      'prompts',
      [run, '--names', (names || []).join(','), '--limit', limit, '--only', orEmpty(only)], onLine),
  sfCrawl(o, onLine) {
    const args = [o.url];
    if (isSet(o.config)) args.push('--config', o.config);
    if (o.syncJira) args.push('--sync-jira');
    return startJob('sfcrawl', args, onLine);
  },
  // The engine publishes a whole property: it takes the site's host.
  publish: (host, onLine) => startJob('publish', [host], onLine),
  botView: (run, sample, onLine) =>
      startJob('botview', [run, '--sample', isSet(sample) ? sample : 20], onLine),
  logs(run, path, rdns, onLine) {
    const args = [run, path];
    if (rdns) args.push('--rdns');
    return startJob('logs', args, onLine);
  },
  // The tracker comes first, then the crawl.
  send: (run, target, keys, onLine) =>
      startJob('send', [target, run, '--keys', (keys || []).join(',')], onLine),
  syncPreview: (run, target, onLine) => startJob('send', [target, run, '--preview'], onLine),
  // `target` is the direction, "push" or "pull"; it comes before the crawl.
  syncCrawl: (run, target, onLine) => startJob('sync', [target, run], onLine, true),
  shareMake: (args, onLine) => startJob('share', args || [], onLine, true),
  linkMake: (spec, onLine) => startJob('link', [JSON.stringify(spec)], onLine, true),
  shareInstall: (file, onLine) => startJob('install', [file], onLine, true),

  // The quit flow's answers to the shell.
  quitNow: (background) => invoke('quit_now', {background: !!background}),
  quitCancel: () => invoke('quit_cancel'),
  quitCloseNow: () => invoke('quit_close_now'),

  // The not-yet answer read from an error, or null for any other error.
  notYet,
  // Whether any job this window started is still running.
  jobsRunning: () => handlers.size > 0,

  // For tests and diagnostics: the crawl argument list alone.
  crawlArgs,
};

for (const [method, action] of Object.entries(SIGNALS)) {
  engine[method] = (id) => signal(action, id);
}

window.engine = engine;
})();
