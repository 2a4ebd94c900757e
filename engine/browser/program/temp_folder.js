// playwright-core keeps a profile and an artifacts folder of its own in the
// temporary folder for each launch, and removes them only once a browser it
// started has closed: a launch that fails leaves both, and a browser killed
// at the end leaves its profile. This program gives playwright a temporary
// folder of its own and removes it, whole, when the program ends. The
// browser itself keeps the system's temporary folder: Chromium puts its
// singleton socket there, and a socket's path must stay short.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');

const REMOVE_TRIES = 5;
const REMOVE_DELAY_MS = 100;

function removeQuietly(target, note) {
  try {
    fs.rmSync(
        target,
        {recursive: true, force: true, maxRetries: REMOVE_TRIES, retryDelay: REMOVE_DELAY_MS});
  } catch (e) {
    note(`the temporary folder ${target} could not be removed: ${e.message}`);
  }
}

// Makes the folder, points this program's TMPDIR at it and removes it when
// the program exits. Returns {browserEnv(), clear()}.
function takeTemporaryFolder(note) {
  const system = process.env.TMPDIR;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-browser-'));
  process.env.TMPDIR = folder;
  process.on('exit', () => removeQuietly(folder, note));
  return {
    // The environment the browser starts with: this program's, with the
    // system's temporary folder.
    browserEnv() {
      const env = Object.assign({}, process.env);
      if (system === undefined)
        delete env.TMPDIR;
      else
        env.TMPDIR = system;
      return env;
    },
    // Empties the folder; only while no browser of this program runs.
    clear() {
      for (const name of fs.readdirSync(folder)) removeQuietly(path.join(folder, name), note);
    },
  };
}

module.exports = {takeTemporaryFolder};
