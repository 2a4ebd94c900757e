// The crawl queue: where an entry stands, the slot and site tests against
// the engine's slots answer, and a start the engine refused because the
// site is crawling elsewhere waiting in the queue instead of failing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadWindow} = require('./support/window');

function queueWindow(slots, storage) {
  const started = [];
  const toasts = [];
  const win = loadWindow(['home.js'], {
    storage,
    App: {lives: [], queue: undefined},
    siteKey: (u) => String(u || '')
                        .toLowerCase()
                        .replace(/^[a-z]+:\/\//, '')
                        .replace(/[/?#].*$/, '')
                        .replace(/^www\./, ''),
    K: {toast: (text) => toasts.push(text)},
    engine: {store: async (cmd, action, arg) => Object.assign({at_once: Number(arg)}, slots)},
    startCrawl: (o) => {
      started.push(o.url);
      win.App.lives.push({url: o.url, run: `${o.url}-run`, queueEntry: o.queueEntry});
      return Promise.resolve(true);
    },
  });
  return {win, Q: win.ZeltoQueue, started, toasts};
}

const entry = (Q, url) => Q.fromForm({url, kind: 'all', wizard: {fromSitemaps: true}});

test('crawls at once comes from the setting, clamped, 2 by default', () => {
  for (const [stored, want] of [[undefined, 2], ['3', 3], ['9', 4], ['0', 1], ['many', 2]]) {
    const {Q} = queueWindow({}, stored === undefined ? {} : {'zelto-crawls-at-once': stored});
    assert.equal(Q.atOnce(), want, String(stored));
  }
});

test('an entry is queued once per site and says its place', () => {
  const {Q, win, toasts} = queueWindow({running: []}, {'zelto-crawls-at-once': '1'});
  win.App.lives.push({url: 'https://busy.example/', run: 'r0'});
  const first = entry(Q, 'https://a.example/');
  assert.equal(Q.add(first), true);
  assert.equal(Q.add(entry(Q, 'https://b.example/')), true);
  assert.equal(Q.add(entry(Q, 'https://www.a.example/')), false);
  assert.equal(
      toasts.pop(), 'a.example is already in the queue, number 1. In Progress shows the queue.');
  assert.equal(Q.add(entry(Q, 'https://busy.example/')), false);
  assert.equal(toasts.pop(), 'busy.example is crawling now.');
  const second = win.App.queue[1];
  assert.equal(
      Q.said(second),
      'Added to the queue (2nd): b.example. It starts when the crawl running now ends.');
  // Kept in local storage, without anything but the crawl request.
  const kept = JSON.parse(win.localStorage.getItem('zelto-queue'));
  assert.deepEqual(kept.map((e) => e.host), ['a.example', 'b.example']);
});

test('with two crawls at once, a site crawling elsewhere waits while another starts', async () => {
  // A scheduled crawl of a.example runs in the background.
  const {Q, win, started} = queueWindow(
      {running: [{run: 'a-sched', host: 'a.example'}], free_mb: null},
      {'zelto-crawls-at-once': '2'});
  assert.equal(await Q.begin(entry(Q, 'https://a.example/')), null);
  assert.deepEqual(started, []);
  await Q.begin(entry(Q, 'https://b.example/'));
  assert.deepEqual(started, ['https://b.example/']);
  // Two slots in use now (the schedule's and b): a third site waits for a slot.
  await Q.begin(entry(Q, 'https://c.example/'));
  assert.deepEqual(started, ['https://b.example/']);
  win.App.queueStarted = true;
  await Q.fill(false);
  assert.equal(win.App.queueWait.why, 'slots');
  assert.equal(
      Q.waitSay(win.App.queueWait),
      'Waiting for a free slot: 2 crawls running, Crawls at Once is 2. It starts when one ends.');
  // b ends: c starts, a still waits for its own site.
  win.App.lives = [];
  await Q.fill(false);
  assert.deepEqual(started, ['https://b.example/', 'https://c.example/']);
  assert.deepEqual([...win.App.queue.map((e) => e.host)], ['a.example']);
});

test('a start the engine refused for a running site waits with the reason', async () => {
  const {Q, win, started} = queueWindow({running: []});
  await Q.begin(entry(Q, 'https://a.example/'));
  assert.deepEqual(started, ['https://a.example/']);
  const record = win.App.lives.pop();
  const error =
      'A crawl of a.example is already running (run a.example-terminal); wait for it to end or stop it before starting another one.';
  assert.equal(Q.refused(record, error), true);
  assert.deepEqual(
      JSON.parse(JSON.stringify(win.App.queue.map((e) => [e.host, e.reason]))),
      [['a.example', error]]);
  assert.equal(win.App.queueWait.why, 'site');
  // Any other failure is the crawl's own.
  assert.equal(Q.refused(record, 'The crawl ended without a word.'), false);
  assert.equal(Q.refused({}, error), false);
});

test('memory that is short keeps the entry first with its wait', async () => {
  const {Q, win, started} =
      queueWindow({running: [], free_mb: 1200, need: {on: 1500, off: 700}, reserve_mb: 400});
  assert.equal(await Q.begin(Q.fromForm({url: 'https://a.example/', render: 'g5'})), null);
  assert.deepEqual(started, []);
  assert.equal(win.App.queueWait.why, 'memory');
  assert.match(
      Q.waitSay(win.App.queueWait),
      /^Waiting for memory: 1200 MB free, this crawl needs about 1500 MB/);
  // Without rendering it fits.
  await Q.begin(Q.fromForm({url: 'https://b.example/', render: 'off'}));
  assert.deepEqual(started, ['https://b.example/']);
});
