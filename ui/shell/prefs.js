// prefs.js: the page's preferences (every local-storage key that begins
// with "zelto") mirrored to the engine's preference store 800 ms after the
// last change, and put back into a local storage that is empty at start.
// Publishes `ZeltoPrefs` inside the desktop window. The window never
// reloads to restore while a job of this window runs: the restore waits
// for the next start.
(function() {
'use strict';

const QUIET_MS = 800;
const FEW_KEYS = 2;
const RESTORED = 'zelto-restored';

const engine = window.engine;
if (!engine || !engine.available()) return;

let version = '';
let timer = null;
let quiet = false;  // our own writes schedule no send

function store() {
  try {
    return window.localStorage;
  } catch (e) {
    return null;
  }
}

function snapshot() {
  const s = store();
  const out = {};
  if (!s) return out;
  try {
    for (let i = 0; i < s.length; i++) {
      const k = s.key(i);
      if (k && k.startsWith('zelto')) out[k] = s.getItem(k);
    }
  } catch (e) {
    return {};
  }
  return out;
}

function send() {
  timer = null;
  const prefs = snapshot();
  if (!Object.keys(prefs).length) return;
  const input = JSON.stringify({version, prefs});
  engine.invoke('store', {cmd: 'prefs', action: 'put', arg: '', input}).catch(() => {});
}

function schedule() {
  if (quiet) return;
  clearTimeout(timer);
  timer = setTimeout(send, QUIET_MS);
}

// Every write or removal of a "zelto" key, by any script, schedules a send.
function watchStorage() {
  const s = store();
  if (!s) return;
  const set = s.setItem;
  const remove = s.removeItem;
  s.setItem = function(k, v) {
    set.call(this, k, v);
    if (String(k).startsWith('zelto')) schedule();
  };
  s.removeItem = function(k) {
    remove.call(this, k);
    if (String(k).startsWith('zelto')) schedule();
  };
}

function jobsRunning() {
  const engine = window.engine;
  const app = window.App;
  return !!(
      (engine && engine.jobsRunning && engine.jobsRunning()) ||
      (app && app.lives && app.lives.length));
}

function reload() {
  if (jobsRunning()) return false;
  window.location.reload();
  return true;
}

function writeAll(prefs, clearFirst) {
  const s = store();
  quiet = true;
  try {
    if (clearFirst) Object.keys(snapshot()).forEach((k) => s.removeItem(k));
    for (const [k, v] of Object.entries(prefs || {}))
      if (k.startsWith('zelto')) s.setItem(k, String(v));
  } finally {
    quiet = false;
  }
}

async function ask(action, arg) {
  const text = await engine.invoke('store', {cmd: 'prefs', action, arg: arg || '', input: ''});
  return JSON.parse(text);
}

async function startMirror() {
  try {
    version = await engine.version();
  } catch (e) {
    version = '';
  }
  let answer;
  try {
    answer = await ask('get');
  } catch (e) {
    return;
  }
  // A damaged file was kept aside by the engine: the window says where.
  if (answer && answer.damaged && window.K && window.K.toast) window.K.toast(answer.damaged, 12000);
  const stored = answer && answer.prefs && typeof answer.prefs === 'object' ? answer.prefs : {};
  const here = Object.keys(snapshot()).length;
  let restoredBefore = false;
  try {
    restoredBefore = window.sessionStorage.getItem(RESTORED) === '1';
  } catch (e) {
    restoredBefore = true;
  }
  if (here <= FEW_KEYS && Object.keys(stored).length > here && !restoredBefore && !jobsRunning()) {
    writeAll(stored, false);
    try {
      window.sessionStorage.setItem(RESTORED, '1');
    } catch (e) {
      // A second restore in this window is then possible, never harmful.
    }
    reload();
    return;
  }
  schedule();
}

window.ZeltoPrefs = {
  backups: async () => {
    const answer = await ask('get');
    return Array.isArray(answer && answer.backups) ? answer.backups : [];
  },
  restore: async (name) => {
    if (jobsRunning()) {
      throw new Error(
          'Preferences are restored when no crawl or job runs: stop it or wait for it to end, then restore again.');
    }
    const answer = await ask('restore', name);
    writeAll(answer && answer.prefs, true);
    reload();
  },
  location: async (action, folder) => {
    const text =
        await engine.invoke('store', {cmd: 'location', action, arg: folder || '', input: ''});
    return JSON.parse(text);
  },
};

watchStorage();
startMirror();
})();
