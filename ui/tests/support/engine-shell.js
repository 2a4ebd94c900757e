// The desktop shell's command bridge for page tests that run the real
// engine host (`<build>/engine/app/bridge`): the page's commands become the
// engine's words as the shell makes them, requests answer with the engine's
// output (an exit status other than 0 rejects with its last error lines),
// and jobs stream their lines back as the shell's job-line and job-end
// events, the "RESULT " line becoming the end's result. Job signals reach
// the job's process group, as the shell sends them.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const {runEngine} = require('./engine-run');
const {wordsOf} = require('./shell-words');

// The shell's signal words.
const SIGNALS = {
  pause: 'SIGSTOP',
  resume: 'SIGCONT',
  stop: 'SIGTERM',
  next: 'SIGUSR1'
};
const ERROR_TAIL = 20;
// How often the desktop shell tells a quitting window the seconds passed.
const QUITTING_EVERY_MS = 1000;

class EngineShell {
  // `bridge`: the engine host; `env`: its environment (ZELTO_HOME, ZELTO_DATA,
  // ZELTO_RUNS pointing at the test's folders).
  constructor(bridge, env) {
    this.bridge = bridge;
    this.env = env;
    this.jobs = new Map();
    this.nextId = 0;
    this.emit = () => {};
    this.log = [];
    // What the shell holds of each job for a page loaded again: its words,
    // lines and end; and why the page was loaded again, once the test says
    // (`lose`), as the desktop shell answers `jobs_held`.
    this.held = new Map();
    this.lost = null;
    // While set, a promise the jobs' ends wait for before they are told.
    this.endsHeld = null;
    // The commands whose answers wait, each for its promise.
    this.answersHeld = new Map();
  }

  // Jobs that end from now on are told to the window only once the
  // function returned is called: the window stays in what it shows while
  // a job's last lines are read.
  holdEnds() {
    let release;
    this.endsHeld = new Promise((resolve) => {
      release = resolve;
    });
    return () => {
      this.endsHeld = null;
      release();
    };
  }

  // Requests named `command` from now on are answered only once the
  // function returned is called: the window goes on while that answer is
  // still to come.
  holdAnswers(command) {
    let release;
    this.answersHeld.set(command, new Promise((resolve) => {
                           release = resolve;
                         }));
    return () => {
      this.answersHeld.delete(command);
      release();
    };
  }

  // The page's web process is taken as lost: the next page asking for the
  // jobs held is told so.
  lose(reason) { this.lost = {reason: reason || 'ended', at: Date.now()}; }

  jobsHeld() {
    const jobs = [...this.held.values()].map((h) => ({
                                               id: h.id,
                                               kind: h.kind,
                                               args: h.args,
                                               started: h.started,
                                               lines: h.lines.slice(),
                                               count: h.lines.length,
                                               end: h.end
                                             }));
    const lost = this.lost;
    this.lost = null;
    return {lost, jobs: lost ? jobs : jobs.filter((j) => !j.end)};
  }

  // Runs the engine host once: {status, out, err}.
  request(words, input) { return runEngine(this.env, words, input, {bridge: this.bridge}); }

  async invoke(command, args) {
    const a = args || {};
    if (command === 'run_job') return this.runJob(String(a.kind), (a.args || []).map(String));
    if (command === 'signal_job') return this.signal(a);
    if (command === 'jobs_held') return this.jobsHeld();
    if (command === 'quit_now') return this.quitNow();
    if (command === 'quit_cancel') return 'null';
    if (this.answersHeld.has(command)) await this.answersHeld.get(command);
    const call = wordsOf(command, a);
    if (!call) throw new Error(`The test shell does not carry "${command}".`);
    const r = await this.request(call.words, call.input);
    this.log.push({words: call.words, status: r.status});
    if (r.status !== 0) throw new Error(r.err.trim().split('\n').slice(-ERROR_TAIL).join('\n'));
    return r.out;
  }

  runJob(kind, args) {
    const id = ++this.nextId;
    const child = spawn(this.bridge, [kind, ...args], {
      env: this.env,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,  // its own process group, as the shell starts jobs
    });
    this.jobs.set(id, child);
    this.log.push({job: id, words: [kind, ...args]});
    const held = {id, kind, args, started: Date.now(), lines: [], end: null};
    this.held.set(id, held);
    let result = null;
    const tail = [];
    readline.createInterface({input: child.stderr}).on('line', (line) => {
      tail.push(line);
      if (tail.length > ERROR_TAIL) tail.shift();
    });
    const lines = readline.createInterface({input: child.stdout});
    lines.on('line', (line) => {
      if (line.startsWith('RESULT ')) {
        try {
          result = JSON.parse(line.slice(7));
        } catch (e) {
          result = null;
        }
        return;
      }
      held.lines.push(line);
      this.emit('job-line', {id, line, n: held.lines.length - 1});
    });
    const closed = new Promise((r) => lines.once('close', r));
    child.on('exit', async (code) => {
      await closed;
      if (this.endsHeld) await this.endsHeld;
      this.jobs.delete(id);
      const ok = code === 0;
      held.end = {id, ok, result, error: ok ? null : tail.join('\n')};
      this.emit('job-end', held.end);
    });
    return id;
  }

  signal(a) {
    const child = this.jobs.get(Number(a.id));
    const sig = SIGNALS[a.action];
    if (!child || !sig) throw new Error('No job of that number is running.');
    if (a.action === 'stop') process.kill(-child.pid, 'SIGCONT');
    process.kill(-child.pid, sig);
    return 'null';
  }

  // Save and quit as the desktop shell does it: the window is told at once,
  // each job's process group gets its quitting marker in the data folder and
  // the stop signal, and the window hears the seconds passed until every
  // job ended; then the markers go. `this.quit` settles once all ended.
  quitNow() {
    if (this.quit) return 'null';
    this.emit('zelto-quitting', '0');
    const markers = [];
    for (const child of this.jobs.values()) {
      const marker = path.join(this.env.ZELTO_DATA, `quitting-${child.pid}`);
      fs.writeFileSync(marker, '');
      markers.push(marker);
      process.kill(-child.pid, 'SIGCONT');
      process.kill(-child.pid, 'SIGTERM');
    }
    const start = Date.now();
    this.quit = new Promise((resolve) => {
      const tick = setInterval(() => {
        if (this.jobs.size) {
          this.emit('zelto-quitting', String(Math.floor((Date.now() - start) / 1000)));
          return;
        }
        clearInterval(tick);
        for (const m of markers) fs.rmSync(m, {force: true});
        resolve();
      }, QUITTING_EVERY_MS);
    });
    return 'null';
  }

  // Ends every job still running (the test's cleanup).
  stopAll() {
    for (const child of this.jobs.values()) {
      try {
        process.kill(-child.pid, 'SIGCONT');
        process.kill(-child.pid, 'SIGTERM');
      } catch (e) {
        // Already gone.
      }
    }
  }

  // Ends every job still running and waits until their processes are gone.
  async stopAllEnded() {
    const ends = [...this.jobs.values()].map(
        (child) => child.exitCode !== null ? null : new Promise((r) => child.once('exit', r)));
    this.stopAll();
    await Promise.all(ends);
  }
}

// The page's side: `window.__ZELTO__` over the exposed function
// `zeltoShell`; events arrive through `window.__zeltoEvent`. Serialised into
// the page as an init script.
function installEngineBridge() {
  const listeners = {};
  window.__zeltoEvent = (event, payload) => {
    for (const h of listeners[event] || []) h(payload);
  };
  window.__ZELTO__ = {
    async invoke(command, args) {
      const answer = await window.zeltoShell(command, JSON.parse(JSON.stringify(args || {})));
      if (answer.error !== undefined) throw answer.error;
      return answer.json !== undefined ? answer.json : answer.ok;
    },
    async listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return () => {};
    },
    dialog: {
      async message(text, opts) { return opts && opts.buttons ? opts.buttons.ok : 'Ok'; },
      async open() { return null; },
      async save() { return null; },
    },
    app: {async version() { return ''; }},
    opener: {async openUrl() {}, async openPath() {}, async revealItemInDir() {}},
    emit() {},
  };
}

// Connects a Playwright page to an EngineShell: call before page.goto.
async function connect(page, shell) {
  await page.exposeFunction('zeltoShell', async (command, args) => {
    try {
      const ok = await shell.invoke(command, args);
      // An answer the desktop shell gives as an object (the jobs held)
      // reaches the page as one.
      if (ok && typeof ok === 'object') return {json: ok};
      return {ok: typeof ok === 'string' ? ok : JSON.stringify(ok)};
    } catch (e) {
      return {error: e && e.message ? e.message : String(e)};
    }
  });
  shell.emit = (event, payload) => {
    page.evaluate(([e, p]) => window.__zeltoEvent && window.__zeltoEvent(e, p), [event, payload])
        .catch(() => {});
  };
  await page.addInitScript(installEngineBridge);
}

module.exports = {
  EngineShell,
  connect,
  installEngineBridge
};
