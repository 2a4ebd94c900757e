// category-actions.js: what a check's Not Run reason offers to do so that it
// runs: the AI review, the AI bot test then the checks, the checks again
// (with DataForSEO within the cap asked for), the connections panel, New
// Crawl with rendering or for the whole site, Resume, the server log and
// the crawl settings. Adds `needGo` and `capOf` to `ZeltoShell`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const CAP_DEFAULT = 5;
const CAP_MIN = 0.5;
const CAP_MAX = 50;
// The pages the AI bot test asks for, as the AI Bots view's own test.
const BOT_SAMPLE = 20;

function anyRunning() { return !!(App.busy || (App.lives || []).length); }

// The DataForSEO cap: the field's value clamped to 0.5-50 US dollars, 5
// when empty or not a number.
function capOf(value) {
  const text = String(value === undefined || value === null ? '' : value).trim();
  const n = Number(text);
  if (!text || Number.isNaN(n)) return CAP_DEFAULT;
  return Math.min(CAP_MAX, Math.max(CAP_MIN, n));
}

function crawlHost() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
  return K.siteAddress(meta.host || (App.data && App.data.site) || '');
}

function startAddress() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
  return meta.start || (crawlHost() ? `https://${crawlHost()}/` : '');
}

function recheck(extra) {
  return window.run(
      'recheck', 'Reading the connected services and running the checks again',
      (onLine) => window.engine.recheck(App.run, onLine, ['--sources', ...(extra || [])]));
}

// The AI bot test of the open crawl, then its checks again, which read it.
async function botTestThenChecks() {
  const run = App.run;
  const end = await window.run(
      'botview', `Checking AI bots for ${crawlHost()}`,
      (onLine) => window.engine.botView(run, BOT_SAMPLE, onLine));
  if (!end || !end.ok || App.run !== run) return end;
  return window.run(
      'recheck', 'Running the checks again on this crawl',
      (onLine) => window.engine.recheck(run, onLine));
}

function askCap() {
  const dlg = K.dialog({
    title: 'Read DataForSEO for This Crawl',
    body: [
      K.el(
          'p', {},
          'DataForSEO charges your own account for each request. Zelto stops at the cap below, then runs the checks again on this crawl.'),
      K.el(
          'label', {class: 'kfield'}, 'Cap in US dollars ',
          K.el(
              'input',
              {id: 'dfs-cap', type: 'number', min: '0.5', max: '50', step: '0.5', value: '5'})),
    ],
    actions: [
      K.btn('Cancel', {'data-kclose': true}),
      K.btn('Read and Run', {id: 'dfs-run'}, true),
    ],
  });
  dlg.el.querySelector('#dfs-run').addEventListener('click', () => {
    const cap = capOf(dlg.el.querySelector('#dfs-cap').value);
    dlg.close();
    recheck(['--dataforseo', String(cap)]);
  });
  return dlg;
}

function notYet(what, capability) {
  if (typeof window.notYetPanel === 'function') window.notYetPanel(what, capability);
}

// Performs the action that lets a check run.
function needGo(key) {
  if (key === 'ai') {
    if (anyRunning()) return K.toast('A crawl is running: run AI review when it ends');
    return window.run(
        'aireview', `AI review of ${crawlHost()}`,
        (onLine) => window.engine.aiReview(App.run, onLine));
  }
  if (key === 'botview') {
    if (anyRunning()) return K.toast('A crawl is running: run the AI bot test when it ends');
    return botTestThenChecks();
  }
  if (String(key).startsWith('recheck-')) {
    if (anyRunning()) return K.toast('A crawl is running: run the checks when it ends');
    return key === 'recheck-dataforseo' ? askCap() : recheck();
  }
  if (key === 'connect') {
    const conns = window.ZeltoConnections;
    if (conns && typeof conns.open === 'function') return conns.open();
    return notYet('The connections panel', 'connections to outside services');
  }
  if (key === 'render' || key === 'renderleft') {
    K.set('zelto-render', 'all');
    K.set('zelto-render-on', 'all');
    if (window.ZeltoRendering) window.ZeltoRendering.draw();
    return window.newCrawl(startAddress());
  }
  if (key === 'lhstopped') return K.callGlobal('resumeCrawl', App.run, {focus: true});
  if (key === 'full') return window.newCrawl();
  if (key === 'stopped' || key === 'compare') return window.newCrawl(startAddress());
  if (key === 'log') return window.ZeltoShell.go('log');
  if (key === 'bingai') {
    const conns = window.ZeltoConnections;
    if (conns && typeof conns.open === 'function') return conns.open({focus: 'dataimport'});
  }
  const settings = window.ZeltoSettings;
  if (settings && typeof settings.open === 'function') return settings.open('Crawl', crawlHost());
  return notYet('Settings, Crawl', 'the settings panel');
}

const shell = window.ZeltoShell || (window.ZeltoShell = {});
Object.assign(shell, {needGo, capOf});
})();
