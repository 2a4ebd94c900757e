// not-run.js: what a list of flags shows in its place when the open crawl's
// checks did not run (All Flags and the category screens): why, as the
// kit words it for the crawl; what the crawl's status says in place of its
// flags; and the status's actions. Publishes `ZeltoNotRun`: `applies`, `state`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Whether the open crawl has no flags to list: its checks did not run, or
// it fetched nothing for them to judge.
function applies() {
  const ran = typeof window.checksRan !== 'function' || window.checksRan(App.data);
  const meta = K.callGlobal('crawlMeta') || null;
  return !ran || Boolean(meta && meta.state === 'empty');
}

function state() {
  const meta = K.callGlobal('crawlMeta') || null;
  const status = meta ? K.callGlobal('crawlStatus', App.data, meta) : null;
  const acts = (status && K.callGlobal('crawlActions', status, false)) || [];
  return K.el(
      'div', {class: 'kstate', 'data-state': 'notrun'},
      K.el('h3', {}, K.notRun(meta) || 'Not run: this crawl holds no checks'),
      K.el('p', {}, (status && status.none) || 'Flags appear here once the checks have run.'),
      acts.length ? K.el('p', {}, acts.flatMap((b, i) => (i ? [' ', b] : [b]))) : null);
}

window.ZeltoNotRun = {
  applies,
  state
};
})();
