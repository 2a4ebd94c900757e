// The stand-in for the framework's injected interface in the real page. It
// runs in the browser before the page's scripts (as an init script) and
// answers from the fixtures it is given: command answers, and recorded job
// output that it replays through the job-line and job-end events, the
// first lines before run_job has answered with the id. An answer
// {"$error": text} rejects the call with that text, as the shell does;
// {"$echo": field} answers with that argument of the call.
//
// This function is serialised into the page; it may use nothing outside it.
function installStandIn(fx) {
  const listeners = {};
  const calls = [];
  let nextId = 0;
  // Calls the real engine host has not answered yet.
  let asking = 0;
  // One line a task, as the shell's events arrive: a message channel's
  // task in the browser, since chained timers wait at least 4 ms each and a
  // recorded crawl of hundreds of lines then outlasts a page test's patience
  // under load. Without a channel (a test's bare window), a timer.
  const nextTask = (() => {
    if (typeof MessageChannel !== 'function') return () => new Promise((r) => setTimeout(r, 0));
    const channel = new MessageChannel();
    const waiting = [];
    channel.port1.onmessage = () => waiting.shift()();
    return () => new Promise((r) => {
             waiting.push(r);
             channel.port2.postMessage(0);
           });
  })();

  function emit(event, payload) {
    for (const h of listeners[event] || []) h(payload);
  }

  // Left to the real engine host (a fixture marked "engine").
  const TO_ENGINE = {};

  // An answer by argument may itself be by another argument.
  function answerOf(command, args) {
    let a = fx.answers[command];
    while (a && typeof a === 'object' && a.$by) {
      const key = args[a.$by];
      // "commands": only the commands the fixture lacks go to the engine.
      if (!(key in a.$of) && fx.engine === true) return TO_ENGINE;
      if (!(key in a.$of)) throw new Error(`no fixture for ${command} ${a.$by}=${key}`);
      a = a.$of[key];
    }
    return a;
  }

  // A job the fixture has no recording of, run by the real engine host to
  // its end, then replayed.
  async function engineJob(args) {
    const id = ++nextId;
    (async () => {
      const rec = await window.__zeltoEngineJob(args.kind, args.args || []);
      for (const line of rec.lines) {
        emit('job-line', {id, line});
        await nextTask();
      }
      emit('job-end', {id, ok: rec.ok, result: rec.result, error: rec.error});
    })();
    return id;
  }

  async function runJob(args) {
    const rec = fx.jobs[args.kind];
    if (!rec && fx.engine) return engineJob(args);
    if (!rec) throw new Error(`unknown job: ${args.kind}`);
    const id = ++nextId;
    // Lines printed before run_job answers, and a line of a job this page
    // never started.
    rec.lines.slice(0, rec.early).forEach((line) => emit('job-line', {id, line}));
    emit('job-line', {id: id + 1000, line: 'a line of another window'});
    (async () => {
      await nextTask();
      for (const line of rec.lines.slice(rec.early)) {
        emit('job-line', {id, line});
        await nextTask();
      }
      emit('job-end', {id, ok: rec.ok, result: rec.result, error: rec.ok ? null : rec.error});
    })();
    return id;
  }

  // A long engine answer as the window's bridge reads it, as it comes: the
  // answer invoke gives (the fixture's, or the real engine host's lines)
  // as a response's body, ended by the shell's {"error": text} line when
  // it failed. Offered where the real engine host answers the crawl's data
  // (a fixture of its own reads it as one answer).
  async function read(command, args) {
    const at = calls.length;
    let text;
    try {
      text = await window.__ZELTO__.invoke(command, args);
    } catch (e) {
      text = JSON.stringify({error: String(e && e.message ? e.message : e)}) + '\n';
    }
    if (calls[at]) calls[at].read = true;
    return new Response(text);
  }
  const reads = fx.engine && !('crawl_data' in fx.answers) ? {read} : {};

  const picks = (fx.picks || []).slice();
  window.__ZELTO__ = {
    ...reads,
    calls,
    picks,
    emit,
    get asking() { return asking; },
    async invoke(command, args) {
      const a = JSON.parse(JSON.stringify(args || {}));
      calls.push({command, args: a});
      if (command === 'run_job') return runJob(a);
      // A fixture marked "engine" leaves what it does not answer to the
      // real engine host (tests/support/engine-host.js).
      const answer = command in fx.answers ? answerOf(command, a) :
          fx.engine                        ? TO_ENGINE :
                                             undefined;
      if (answer === TO_ENGINE) {
        asking++;
        let got;
        try {
          got = await window.__zeltoEngine(command, a);
        } finally {
          asking--;
        }
        if (got.error !== undefined) throw got.error;
        return got.text;
      }
      if (!(command in fx.answers)) throw new Error(`unknown command: ${command}`);
      // {"$error": text} stands for the shell's rejection with that text.
      if (answer && typeof answer === 'object' && typeof answer.$error === 'string')
        throw answer.$error;
      // {"$echo": field} answers with that argument, as a store that keeps
      // what it is given answers with what it now holds.
      if (answer && typeof answer === 'object' && typeof answer.$echo === 'string')
        return a[answer.$echo];
      return typeof answer === 'string' ? answer : JSON.stringify(answer);
    },
    async listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return () => {};
    },
    dialog: {
      async message(text, opts) {
        calls.push({command: 'dialog.message', args: {text, opts}});
        return fx.dialogAnswer === undefined ? opts.buttons.ok : fx.dialogAnswer;
      },
      // The paths of `picks` (the fixture's, and what a test pushes), one
      // per dialog in turn, then none.
      async open(opts) {
        calls.push({command: 'dialog.open', args: opts});
        return picks.length ? picks.shift() : null;
      },
      async save(opts) {
        calls.push({command: 'dialog.save', args: opts});
        return null;
      },
    },
    // The program's version; a fixture without one has none.
    app: {
      async version() { return fx.version || ''; },
    },
    opener: {
      async openUrl(url) { calls.push({command: 'openUrl', args: {url}}); },
      async openPath(path) { calls.push({command: 'openPath', args: {path}}); },
      async revealItemInDir(path) { calls.push({command: 'reveal', args: {path}}); },
    },
  };
}

module.exports = {installStandIn};
