// The property tree's page tests' shared kit: the sites, the projects
// record, an engine data folder of a test's own (build/engine/app/bridge
// answering the page's projects and store requests, as the shell does) and
// the page opened over them. tree-page, tree-propose-page and
// tree-portfolio-page use it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {browserForTests, CHROMIUM} = require('./browser');
const {BRIDGE, engineFolders} = require('./engine-run');
const {loadFixture} = require('./fixtures');
const {testClock} = require('./settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is not built; build the engine first` :
                             false;

const SITES = ['acme.test', 'rival.test', 'shop.test', 'loose.test'].map(
    (host, i) => ({
      host,
      crawls: [{
        run: `2026-10-2${i}_${host}`,
        kind: 'crawl',
        state: host === 'loose.test' ? 'blocked' : 'done',
        urls: 10 + i,
        findings: 1,
        checks: 90,
        started_at: 1793107980 + i * 86400
      }]
    }));

// Past two looks of the switcher's watch (every 400 ms).
const WATCH_TWICE_MS = 900;
// Past the wait before competitors are proposed (1.2 s after the start).
const PROPOSE_AFTER_MS = 1800;

// Store commands the real engine answers in these tests.
const ENGINE_STORE = ['crawldelete', 'crawlsettings', 'plan'];

const RECORD = {
  folders: [
    {id: 'acme', name: 'Acme', color: '#9C90FF', sites: ['acme.test']},
    {
      id: 'acmec',
      name: 'Acme | Competitors',
      color: '#2BB5B5',
      parent: 'acme',
      sites: ['rival.test']
    },
    {id: 'shops', name: 'Shops', color: '#4C8DFF', sites: ['shop.test']},
  ],
  pinned: ['shop.test', 'gone.test'],
  competitors: {'acme.test': ['rival.test']},
};

// Removed when the file's tests are done.
const madeFolders = [];
process.on('exit', () => madeFolders.forEach((done) => done()));

// One engine data folder per test; the page's projects requests run the
// real engine on it, as the shell does.
function engineFolder() {
  const {dir: root, env, done} = engineFolders('zelto-tree-');
  madeFolders.push(done);
  const engineRun = (words, input) => {
    const r = spawnSync(BRIDGE, words, {input: input || '', env, encoding: 'utf8'});
    if (r.status !== 0) throw new Error(String(r.stderr).trim());
    return r.stdout;
  };
  const run = (action, input) => engineRun(['projects', action], input);
  return {root, run, engineRun, record: () => JSON.parse(run('get'))};
}

// The page opened over an engine folder (`open`), and the switcher's tree,
// for the test file `test` (its browser is closed when the file's tests end).
function treeKit(test) {
  const browser = browserForTests(test, skip);

  async function open(engine, noFolders, clock) {
    const fx = loadFixture(path.join(__dirname, '..', 'fixtures', 'bridge.json'));
    fx.answers.sites = SITES;
    const opened = await browser.page(fx, async (page) => {
      await page.exposeFunction('__zeltoEngine', (words, input) => {
        try {
          return {ok: engine.engineRun(words, input)};
        } catch (e) {
          return {error: e.message};
        }
      });
      await page.addInitScript((cmds) => {
        const invoke = window.__ZELTO__.invoke;
        const words = (command, a) => command === 'icon' ? ['icon', a.host] :
            command === 'projects'                       ? ['projects', a.action] :
            command === 'store' && cmds.includes(a.cmd) ? [a.cmd, a.action, a.arg].filter(Boolean) :
                                                          null;
        window.__ZELTO__.invoke = async (command, args) => {
          const w = words(command, args);
          if (!w) return invoke(command, args);
          // Counted while asked, so that a settled page has kept what it sent.
          window.__zeltoRouted = (window.__zeltoRouted || 0) + 1;
          let r;
          try {
            r = await window.__zeltoEngine(w, args.input || '');
          } finally {
            window.__zeltoRouted--;
          }
          if (r.error) throw r.error;
          return r.ok;
        };
      }, ENGINE_STORE);
      // The page's timers run on a clock the test moves on.
      if (clock) await testClock(page);
    });
    await opened.page.waitForFunction(
        (empty) => window.App && window.App.loaded &&
            (empty || window.ZeltoSites.projects().folders.length > 0),
        noFolders);
    // The browser's profile is shared by the tests: each starts with every
    // node open and without presenting.
    await opened.page.evaluate(() => {
      localStorage.removeItem('zelto-tree-closed');
      window.ZeltoTree.present(false);
    });
    return opened;
  }

  async function openSwitcher(page) {
    await page.click('#sw');
    await page.waitForSelector('#tree .tbody');
  }

  // The tree as lines: kind, text and marks of every row and head.
  function treeLines(page) {
    return page.evaluate(
        () => [...document.querySelectorAll('#tree .thead, #tree .trow, #tree .tnone')].map(
            (el) => {
              if (el.classList.contains('thead'))
                return `# ${el.querySelector('span').textContent}`;
              if (el.classList.contains('tnone')) return `- ${el.textContent}`;
              const name = el.querySelector('.tname');
              const count = el.querySelector('.tcount');
              const kind = el.classList.contains('torg') ?
                  (el.classList.contains('tsub') ? 'sub' : 'org') :
                  el.classList.contains('tcomp') ? 'comp' :
                                                   'prop';
              return `${kind} ${name.textContent}${count ? ' ' + count.textContent : ''}`;
            }));
  }

  async function search(page, text) {
    await page.fill('#t-q', text);
    return treeLines(page);
  }
  return {browser, open, openSwitcher, treeLines, search};
}

module.exports = {
  skip,
  SITES,
  WATCH_TWICE_MS,
  PROPOSE_AFTER_MS,
  ENGINE_STORE,
  RECORD,
  engineFolder,
  treeKit,
};
