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
  const win = loadWindow(['queue/queue.js', 'queue/queue-rows.js'], {
    storage,
    App: {lives: [], queue: undefined},
    siteKey: (u) => String(u || '')
                        .toLowerCase()
                        .replace(/^[a-z]+:\/\//, '')
                        .replace(/[/?#].*$/, '')
                        .replace(/^www\./, ''),
    K: {
      toast: (text, ms, action) =>
          toasts.push(action ? Object.assign(new String(text), {action}) : text),
      callGlobal: (name, ...args) =>
          (typeof win[name] === 'function' ? win[name](...args) : undefined),
    },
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
      String(toasts.pop()),
      'a.example is already in the queue, number 1. In Progress shows the queue.');
  assert.equal(Q.add(entry(Q, 'https://busy.example/')), false);
  assert.equal(String(toasts.pop()), 'busy.example is crawling now.');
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

test('the entry menu offers what its place and state allow', async () => {
  const {Q, win} = queueWindow({running: [{run: 'c-cli', host: 'c.example'}]});
  win.App.lives.push({url: 'https://busy.example/', run: 'r0'});
  for (const host of ['a', 'b', 'c', 'd']) Q.add(entry(Q, `https://${host}.example/`));
  await Q.refreshSlots();
  const labels = (i) => [...Q.menu(win.App.queue[i].id).map((m) => m.l)];
  // Crawls at once 2: one slot is the window's crawl, one the terminal's.
  assert.deepEqual(labels(0), ['Move Down', 'Remove From the Queue']);
  assert.deepEqual(labels(1), ['Move Up', 'Move Down', 'Remove From the Queue']);
  assert.deepEqual(labels(2), ['Move to Top', 'Move Up', 'Move Down', 'Remove From the Queue']);
  assert.deepEqual(labels(3), ['Move to Top', 'Move Up', 'Remove From the Queue']);
  assert.equal(Q.menu(win.App.queue[0].id).pop().danger, true);
  // A free slot offers Start Now, except to the site crawling elsewhere.
  win.App.lives = [];
  await Q.refreshSlots();
  assert.equal(labels(0)[0], 'Start Now');
  assert.notEqual(labels(2)[0], 'Start Now');
  assert.deepEqual({...Q.rowWait(win.App.queue[2])}, {why: 'site', host: 'c.example'});
});

test('moving, removing with undo and clearing keep the stored queue', () => {
  const {Q, win, toasts} = queueWindow({running: []});
  for (const host of ['a', 'b', 'c']) Q.add(entry(Q, `https://${host}.example/`));
  const hosts = () => [...JSON.parse(win.localStorage.getItem('zelto-queue')).map((e) => e.host)];
  const id = (host) => win.App.queue.find((e) => e.host === host).id;
  assert.equal(Q.move(id('c.example'), 0), true);
  assert.deepEqual(hosts(), ['c.example', 'a.example', 'b.example']);
  assert.equal(Q.move(id('c.example'), -1), false);
  Q.move(id('a.example'), 9);
  assert.deepEqual(hosts(), ['c.example', 'b.example', 'a.example']);
  Q.removeWithUndo(id('b.example'));
  assert.deepEqual(hosts(), ['c.example', 'a.example']);
  const said = toasts.pop();
  assert.equal(String(said), 'b.example is out of the queue. Nothing crawled is deleted.');
  said.action.fn();
  assert.deepEqual(hosts(), ['c.example', 'b.example', 'a.example']);
  // A second Undo does not add it twice.
  said.action.fn();
  assert.deepEqual(hosts(), ['c.example', 'b.example', 'a.example']);
});

test('the queue explains itself by crawls at once and whether it runs', () => {
  for (const [atOnce, live, want] of [
           ['1', false, /^Queued crawls start one after the other.* so the queue waits for you\.$/],
           ['1', true, /^The first one starts when the crawl running now ends/],
           [
             '3', false,
             /^Up to 3 crawls run at once .* never two of one site\. Nothing is running now/
           ],
           [
             '3', true,
             /^Up to 3 crawls run at once .*: the next one starts as soon as a slot is free/
           ],
  ]) {
    const {Q, win} = queueWindow({running: []}, {'zelto-crawls-at-once': atOnce});
    if (live) win.App.lives.push({url: 'https://busy.example/', run: 'r0'});
    assert.match(Q.why(), want);
  }
  const {Q} = queueWindow({});
  assert.equal(
      Q.waitSay({why: 'gate', host: 'a.example'}),
      'Waiting for you: the connections of a.example need a look. Start Now tries again.');
  assert.match(Q.memLowSay({free_mb: 311.6}), /^Memory is low: 312 MB free\./);
});

test('a run folder\'s host with its port reads as the address with the port', async () => {
  // The engine's slots answer names the terminal's crawl of 127.0.0.1:8123
  // by its folder host.
  const {Q} = queueWindow({running: [{run: 'x', host: '127.0.0.1_8123'}]});
  await Q.refreshSlots();
  assert.equal(Q.siteBusy('http://127.0.0.1:8123/'), true);
  assert.equal(Q.siteBusy('http://127.0.0.1:8124/'), false);
});

test('the start row starts through the queue, and a bad address queues nothing', async () => {
  const {Q, win, started, toasts} = queueWindow({running: []});
  win.ZeltoControls = {ADDRESS: /^https?:\/\/[a-z0-9.-]+\.[a-z]{2,}(:\d+)?\//i};
  let row = {url: 'https://nodot/', kind: 'all'};
  win.startRow = () => row;
  assert.equal(await Q.startForm(), null);
  assert.equal(String(toasts.pop()), 'Type the site\'s name, for example example.com');
  assert.equal(Q.list().length, 0);
  row = {url: 'https://a.example/', kind: 'all'};
  await Q.startForm();
  assert.deepEqual(started, ['https://a.example/']);
  // Added, not started, while nothing else asks the queue to run.
  row = {url: 'https://b.example/', kind: 'all'};
  win.App.lives = [];
  Q.addForm();
  assert.deepEqual([...win.App.queue.map((e) => e.host)], ['b.example']);
  assert.deepEqual(started, ['https://a.example/']);
  assert.equal(
      String(toasts.pop()),
      'Added to the queue (1st): b.example. Start the queue when you are ready.');
});
