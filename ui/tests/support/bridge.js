// A stand-in for the framework's injected interface (`window.__ZELTO__`)
// for logic tests: records every invocation, answers from a table, and lets
// a test push the shell's events.
'use strict';

function fakeBridge(answers) {
  const calls = [];
  const listeners = {};
  let nextId = 0;
  const bridge = {
    calls,
    listeners,
    // Set by a test to push events while run_job is still answering.
    onRunJob: null,
    invoke(command, args) {
      calls.push({command, args});
      const answer = (answers || {})[command];
      if (command === 'run_job' && answer === undefined) {
        const id = ++nextId;
        if (bridge.onRunJob) bridge.onRunJob(id, args);
        return Promise.resolve(id);
      }
      if (typeof answer === 'function') {
        try {
          return Promise.resolve(answer(args));
        } catch (e) {
          return Promise.reject(e.message);
        }
      }
      if (answer === undefined) return Promise.resolve('null');
      return Promise.resolve(answer);
    },
    listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {});
    },
    emit(event, payload) {
      for (const h of listeners[event] || []) h(payload);
    },
    dialog: {},
    opener: {},
  };
  return bridge;
}

module.exports = {fakeBridge};
