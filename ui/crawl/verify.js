// verify.js: Verify Fix on a check's page. The URLs a check flags are
// fetched again (the refetch job with "--which list"), every check runs
// again on the crawl, and when the crawl is read back the page says on how
// many of them the check no longer flags. Publishes `ZeltoVerify`:
// `button` (a check) → the nodes of the check's head, `start` (a check id),
// `loaded` (a run, called by the crawl loader), `result`, `summary`.
//
// Results live for the page's life, in `App.verifyRes`; a verification
// whose crawl is switched before the job ends is dropped without a result.
(function() {
'use strict';

const K = window.K;

// Up to this many URLs go on the job's command line; more are stored as a
// list file first.
const LIST_MAX = 150;

let pending = null;  // {check, urls, run} while a verification runs

function app() { return window.App || {}; }

function results() {
  const a = app();
  if (!a.verifyRes) a.verifyRes = {};
  return a.verifyRes;
}

// The distinct URLs a check flags in the open crawl, in finding order.
function flaggedUrls(check) {
  const found = (app().byCheck || {})[check] || [];
  return [...new Set(found.map((f) => f && f.url).filter(Boolean))];
}

function crawlMeta() {
  return typeof window.crawlMeta === 'function' ? window.crawlMeta() || {} : {};
}

function crawling() { return (app().lives || []).length > 0; }

// The words of a finished verification.
function summary(check, r) {
  if (r.still > 0) {
    return `Fixed on ${K.n(r.fixed)} / ${K.n(r.checked)} URLs; ${K.n(r.still)} still flagged`;
  }
  return `Fixed on all ${K.n(r.checked)} URLs`;
}

function toastText(check, r) {
  if (r.still > 0) {
    return `${check}: fixed on ${K.n(r.fixed)} / ${K.n(r.checked)} URLs, ${
        K.n(r.still)} still flagged`;
  }
  return `${check}: fixed on every URL it flagged`;
}

// The result badge, then the button when the check flags a URL, no crawl
// runs and the open crawl is not an import.
function button(issue) {
  const check = issue && issue.check_id;
  if (!check) return null;
  const r = results()[check];
  const out = [];
  if (r) {
    out.push(
        K.el(
            'span', {
              class: ['ktag', r.still > 0 ? 'warn' : 'good', 'vres'],
              title: `Checked ${K.time(r.at)}`
            },
            summary(check, r)),
        ' ');
  }
  const meta = crawlMeta();
  if (flaggedUrls(check).length && !crawling() && meta.kind !== 'import') {
    out.push(K.el(
        'button', {
          type: 'button',
          class: 'btn small',
          id: 't-verify',
          'data-id': check,
          title: 'Re-fetch the URLs this check flags, then run every check again'
        },
        'Verify Fix'));
  }
  return out.length ? out : null;
}

async function storeList(urls) {
  try {
    const answer = await window.engine.store('urllist', 'put', '', urls.join('\n'));
    if (answer && answer.path) return answer.path;
    K.toast(K.lastLine((answer && answer.error) || 'The URL list could not be stored.'), 3600);
  } catch (e) {
    const notYet = window.engine.notYet(e);
    K.toast(notYet ? notYet.text : K.lastLine(e), 3600);
  }
  return null;
}

async function start(check) {
  const a = app();
  const urls = flaggedUrls(check);
  if (!urls.length || a.busy || !window.engine) return;
  const n = urls.length;
  const ok = await window.engine.confirm(
      `Re-fetch the ${K.count(n, 'URL')} this check flags, then run every check again on ` +
          'this crawl?',
      'Verify Fix');
  if (!ok) return;
  let file = null;
  if (n > LIST_MAX) {
    file = await storeList(urls);
    if (!file) return;
  }
  const run = a.run;
  pending = {check, urls, run};
  const title = `Verifying the fix of ${check} on ${K.count(n, 'URL')}`;
  const start = (onLine) => window.engine.refetch(run, 'list', urls, onLine, file || undefined);
  const end = await window.run('refetch', title, start);
  if (!end || !end.ok) pending = null;
}

// After a crawl is read: a verification of that run gets its result; one
// of another run is dropped.
function loaded(run) {
  if (!pending) return null;
  const p = pending;
  pending = null;
  if (p.run !== run) return null;
  const flagged = new Set(flaggedUrls(p.check));
  const still = p.urls.filter((u) => flagged.has(u)).length;
  const r = {checked: p.urls.length, fixed: p.urls.length - still, still, at: Date.now()};
  results()[p.check] = r;
  K.toast(toastText(p.check, r), 3600);
  return r;
}

function onClick(ev) {
  const el = ev.target && ev.target.closest && ev.target.closest('#t-verify');
  if (!el) return;
  ev.preventDefault();
  start(el.getAttribute('data-id'));
}

if (window.document && window.document.addEventListener)
  window.document.addEventListener('click', onClick);

window.ZeltoVerify = {
  LIST_MAX,
  button,
  start,
  loaded,
  summary,
  result: (check) => results()[check] || null,
  pending: () => pending,
};
})();
