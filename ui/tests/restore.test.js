// The page as it loads: the crawls the shell holds followed again on their
// live screen, after a lost web process the Overview of a crawl that ended
// meanwhile, and the one line that says what happened.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');
const {fakeBridge} = require('./support/bridge');

const plain = (v) => JSON.parse(JSON.stringify(v));
const ENGLISH = require('../i18n/lang/en.json');

// A window with the engine facade and restore.js over a shell that holds
// `held`; the crawl controls, the screens and the end banner are recorded.
function setup(held) {
  const seen = {lives: [], opened: [], went: [], banners: [], sitesRead: 0};
  const bridge = fakeBridge({jobs_held: () => held});
  const App = {};
  const win = loadWindow([...KIT, 'engine.js', 'crawl/restore.js'], {
    __ZELTO__: bridge,
    App,
    dom: true,
    siteKey: (url) => String(url || '').replace(/^https?:\/\//, '').replace(/\/.*$/, ''),
    crawlMeta: (run) => (run === 'r6' ? {run, host: 'shop.test'} : null),
    loadSites: async () => {
      seen.sitesRead += 1;
    },
    loadCrawl: async (run) => {
      seen.opened.push(run);
    },
    showEnd: (banner) => {
      seen.banners.push(banner);
      const el = win.document.createElement('div');
      el.id = 'endbanner';
      win.document.body.appendChild(el);
    },
    ZeltoShell: {go: (section) => seen.went.push(section)},
    ZeltoControls: {
      newRecord: (fields) => Object.assign({ticks: [1, 2]}, fields),
      startLive: (record, focus, starter) => {
        seen.lives.push({record, focus, end: starter(() => {}, () => {})});
      },
    },
  });
  return {win, App, seen};
}

const RUNNING = {
  id: 7,
  kind: 'crawl',
  args: ['https://shop.test/', '--rps=2', '--max=50'],
  started: 1000,
  count: 1,
  lines: ['@RUN r7'],
  end: null
};
const ENDED = {
  id: 6,
  kind: 'crawl',
  args: ['https://shop.test/'],
  started: 900,
  count: 1,
  lines: ['@RUN r6'],
  end: {id: 6, ok: true, result: {run: 'r6'}, error: null}
};

test('the page as it loads', async (t) => {
  await t.test('a running crawl is followed on its live screen, without a word', async () => {
    const {win, App, seen} = setup({lost: null, jobs: [RUNNING]});
    await win.restoreJobs();
    assert.equal(seen.lives.length, 1);
    const {record, focus} = seen.lives[0];
    assert.deepEqual(
        plain({
          url: record.url,
          kind: record.kind,
          t0: record.t0,
          asked: record.asked,
          max: record.max,
          ticks: record.ticks
        }),
        {url: 'https://shop.test/', kind: 'crawl', t0: 1000, asked: 2, max: 50, ticks: []});
    assert.equal(focus, true);
    assert.equal(App.restored, null);
    assert.deepEqual(seen.banners, []);
  });

  await t.test('after a loss a crawl that ended meanwhile opens on its Overview', async () => {
    const {win, App, seen} = setup({lost: {reason: 'ended', at: 950}, jobs: [ENDED]});
    await win.restoreJobs();
    assert.equal(seen.lives.length, 0);
    assert.deepEqual(seen.opened, ['r6']);
    assert.deepEqual(seen.went, ['overview']);
    assert.equal(seen.banners.length, 1);
    assert.equal(seen.banners[0].title, 'Zelto\'s page stopped working and was loaded again.');
    assert.equal(
        seen.banners[0].text, 'The crawl of shop.test ended meanwhile: this is its Overview.');
    // The line is one text of the translated list, so it is drawn whole in
    // the window's language.
    assert.ok(ENGLISH.includes(seen.banners[0].text.replace('shop.test', '{name}')));
    assert.deepEqual(plain(App.restored), {reason: 'ended', at: 950, running: 0, ended: 'r6'});
  });

  await t.test('a page that stopped answering says so; the line goes with the crawl', async () => {
    const {win, App, seen} = setup({lost: {reason: 'unresponsive', at: 5}, jobs: [RUNNING]});
    const follow = win.restoreJobs();
    await follow;
    assert.equal(seen.banners[0].title, 'Zelto\'s page stopped answering and was loaded again.');
    assert.equal(seen.banners[0].text, 'The crawl of shop.test went on: this is its live screen.');
    assert.equal(App.restored.reason, 'unresponsive');
    assert.ok(win.document.getElementById('endbanner'));
    // The crawl's end removes the line that spoke of it.
    win.__ZELTO__.emit('job-end', {id: 7, ok: true, result: {run: 'r7'}, error: null});
    await seen.lives[0].end;
    assert.equal(win.document.getElementById('endbanner'), null);
  });
});
