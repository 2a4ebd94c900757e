// Follows the engine that started this program. The engine is stopped and
// continued by the shell as one job; the browser runs in a process group of
// its own (playwright-core starts it as a group leader), so this program
// stops and continues that group when its parent's state changes, and
// closes everything when the parent is gone.
'use strict';

const fs = require('fs');

const POLL_MS = 100;

// {pid, state, ppid, pgrp} from /proc/<pid>/stat, or null.
function stat(pid) {
  let text;
  try {
    text = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
  } catch (e) {
    return null;
  }
  const close = text.lastIndexOf(')');
  const fields = text.slice(close + 2).split(' ');
  return {pid: Number(pid), state: fields[0], ppid: Number(fields[1]), pgrp: Number(fields[2])};
}

function allStats() {
  const out = [];
  for (const name of fs.readdirSync('/proc')) {
    if (/^\d+$/.test(name)) {
      const s = stat(name);
      if (s) out.push(s);
    }
  }
  return out;
}

class ProcessWatch {
  constructor(parentPid, hooks) {
    this.parentPid = parentPid;
    this.hooks = hooks;
    this.browserGroup = 0;
    this.frozen = false;
    this.timer = null;
  }

  start() { this.timer = setInterval(() => this.tick(), POLL_MS); }

  stopWatching() {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    if (this.frozen) this.signal('SIGCONT');
    this.frozen = false;
  }

  // The browser is the child of this program that leads its own group.
  findBrowser() {
    const mine = allStats().filter((s) => s.ppid === process.pid && s.pgrp === s.pid);
    this.browserGroup = mine.length ? mine[mine.length - 1].pid : 0;
    return this.browserGroup;
  }

  browserPids() {
    if (!this.browserGroup) return [];
    return allStats()
        .filter((s) => s.pgrp === this.browserGroup)
        .map((s) => s.pid)
        .sort((a, b) => a - b);
  }

  signal(name) {
    if (!this.browserGroup) return;
    try {
      process.kill(-this.browserGroup, name);
    } catch (e) {
      // The group is gone already.
    }
  }

  killBrowser() { this.signal('SIGKILL'); }

  tick() {
    const parent = stat(this.parentPid);
    if (!parent || process.ppid !== this.parentPid || parent.state === 'Z') {
      this.stopWatching();
      this.hooks.onParentGone();
      return;
    }
    const stopped = parent.state === 'T' || parent.state === 't';
    if (stopped && !this.frozen) {
      this.frozen = true;
      this.signal('SIGSTOP');
    } else if (!stopped && this.frozen) {
      this.frozen = false;
      this.signal('SIGCONT');
    }
  }
}

module.exports = {
  ProcessWatch,
  stat
};
