// The port a stand-in or server the tests start writes to a file once it
// listens: waited for until it is there or the program has ended, however
// long a loaded machine takes to start it.
'use strict';
const fs = require('node:fs');

const POLL_MS = 25;

// Resolves with the port `file` holds once `child` has written it (digits,
// then an optional newline); rejects, naming `what`, when `child` ends
// first.
function portFrom(child, file, what) {
  return new Promise((resolve, reject) => {
    let ended = null;
    child.once('exit', (code, signal) => (ended = signal || `status ${code}`));
    const look = () => {
      let text = '';
      try {
        text = fs.readFileSync(file, 'utf8');
      } catch (e) {
        // Not written yet.
      }
      if (/^\d+\n?$/.test(text)) return resolve(text.trim());
      if (ended) return reject(new Error(`${what} ended (${ended}) before it said its port.`));
      setTimeout(look, POLL_MS);
    };
    look();
  });
}

module.exports = {portFrom};
