// Verify Fix: the button shows only where a verification can run, the job
// gets each flagged URL or one stored list, and the result counts the URLs
// the check still flags once the same crawl is read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));
// The text of what the button draws (the result badge, the button), or ''.
const textOf = (parts) => Array.from(parts || [], (p) => p.textContent || p).join('');
const urlsOf = (n) => Array.from({length: n}, (_, i) => `https://shop.test/p${i}`);

function load(o) {
  const opts = o || {};
  const jobs = [];
  const stored = [];
  const App = {
    run: 'run-1',
    busy: false,
    lives: opts.lives || [],
    byCheck: {'ON-001': (opts.flagged || urlsOf(3)).map((url) => ({url, check_id: 'ON-001'}))},
  };
  const engine = {
    confirm: async () => opts.confirm !== false,
    store: async (cmd, action, arg, input) => {
      stored.push({cmd, action, arg, input});
      if (opts.storeFails)
        throw new Error(
            'Traceback\nNot available yet: storing a URL list ' +
            'comes with URL list crawls.');
      return {path: '/tmp/list.txt'};
    },
    notYet: (e) => /^Not available yet/.test(String(e.message || e).split('\n').pop()) ?
        {text: String(e.message || e).split('\n').pop()} :
        null,
    refetch: async (run, which, urls, onLine, file) => ({run, which, urls: plain(urls), file}),
  };
  const win = loadWindow([...KIT, 'crawl/verify.js'], {
    dom: true,
    engine,
    App,
    crawlMeta: () => ({host: 'shop.test', kind: opts.kind || 'crawl'}),
    run: async (kind, title, start) => {
      const args = await start(() => {});
      jobs.push({kind, title, args});
      return {ok: true};
    },
  });
  const toasts = [];
  win.K.toast = (text) => toasts.push(text);
  return {win, App, jobs, stored, toasts};
}

test('the button shows only with flagged URLs, no crawl running and no import', () => {
  const cases = [
    ['a check with flags', {}, true],
    ['no flagged URL', {flagged: []}, false],
    ['a crawl running', {lives: [{run: 'other'}]}, false],
    ['an imported crawl', {kind: 'import'}, false],
  ];
  for (const [name, opts, want] of cases) {
    const {win} = load(opts);
    const parts = Array.from(win.ZeltoVerify.button({check_id: 'ON-001'}) || []);
    assert.equal(parts.some((p) => p.id === 't-verify'), want, name);
  }
});

test('up to 150 URLs go on the command line; 151 go in one stored list', async () => {
  for (const [n, file] of [[150, undefined], [151, '/tmp/list.txt']]) {
    const {win, jobs, stored} = load({flagged: urlsOf(n)});
    await win.ZeltoVerify.start('ON-001');
    assert.equal(jobs.length, 1, `${n} URLs start one job`);
    assert.equal(jobs[0].kind, 'refetch');
    assert.equal(jobs[0].title, `Verifying the fix of ON-001 on ${n} URLs`);
    assert.equal(jobs[0].args.which, 'list');
    assert.equal(jobs[0].args.file, file, `${n} URLs`);
    assert.equal(stored.length, n > 150 ? 1 : 0);
    if (stored.length) {
      assert.deepEqual([stored[0].cmd, stored[0].action], ['urllist', 'put']);
      assert.deepEqual(stored[0].input.split('\n'), urlsOf(n));
    }
  }
});

test('a list that cannot be stored starts no job and says why', async () => {
  const {win, jobs, toasts} = load({flagged: urlsOf(151), storeFails: true});
  await win.ZeltoVerify.start('ON-001');
  assert.equal(jobs.length, 0);
  assert.deepEqual(toasts, ['Not available yet: storing a URL list comes with URL list crawls.']);
  assert.equal(win.ZeltoVerify.pending(), null);
});

test('a declined question or a busy job starts nothing', async () => {
  const declined = load({confirm: false});
  await declined.win.ZeltoVerify.start('ON-001');
  assert.equal(declined.jobs.length, 0);
  const busy = load();
  busy.App.busy = true;
  await busy.win.ZeltoVerify.start('ON-001');
  assert.equal(busy.jobs.length, 0);
});

test('the same crawl read back gives the result; another crawl drops it', async () => {
  const urls = urlsOf(3);
  const {win, App, toasts} = load({flagged: urls});
  await win.ZeltoVerify.start('ON-001');
  App.byCheck = {'ON-001': [{url: urls[2]}, {url: urls[2]}]};
  const r = win.ZeltoVerify.loaded('run-1');
  assert.deepEqual([r.checked, r.fixed, r.still], [3, 2, 1]);
  assert.deepEqual(toasts, ['ON-001: fixed on 2 / 3 URLs, 1 still flagged']);
  assert.match(
      textOf(win.ZeltoVerify.button({check_id: 'ON-001'})),
      /Fixed on 2 \/ 3 URLs; 1 still flagged/);

  App.byCheck = {'ON-001': urls.map((url) => ({url}))};
  await win.ZeltoVerify.start('ON-001');
  App.byCheck = {};
  assert.equal(win.ZeltoVerify.loaded('run-2'), null);
  assert.equal(toasts.length, 1, 'a switched crawl gives no toast');
  assert.equal(win.ZeltoVerify.loaded('run-1'), null, 'the dropped request stays dropped');

  App.byCheck = {'ON-001': urls.map((url) => ({url}))};
  await win.ZeltoVerify.start('ON-001');
  App.byCheck = {};
  win.ZeltoVerify.loaded('run-1');
  assert.equal(toasts[1], 'ON-001: fixed on every URL it flagged');
  assert.match(textOf(win.ZeltoVerify.button({check_id: 'ON-001'})), /Fixed on all 3 URLs/);
});
