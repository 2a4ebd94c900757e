// wizard-start.js: the New Crawl wizard's saved site access (kept in the
// system keyring through `siteaccess`) and the start of the crawl: every
// step checked, the setup remembered, the platform, portfolio and queue
// applied. Adds `begin`, `loadAccess`, `saveAccess` and `removeAccess` to
// `ZeltoWizard`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const PLATFORM = window.ZeltoWizardPlatform;
const PORTFOLIO = window.ZeltoWizardPortfolio;
const W = window.ZeltoWizard;
if (!W || typeof W.state !== 'function') return;
const {siteOf, keepSetup, ctx, steps, draw, drawSoon, showError, close} = W;
const {field} = window.ZeltoWizardFields;

function S() { return W.state(); }
function $(id) { return window.document.getElementById(id); }
function lastLine(e) { return window.K.lastLine(e); }

// ---- Site access -------------------------------------------------------------------

async function loadAccess() {
  const eng = window.engine;
  const site = siteOf();
  if (!eng || !site) return;
  try {
    const a = await eng.store('siteaccess', 'get', site);
    if (S() && siteOf() === site) {
      S().acc = a;
      drawSoon();
    }
  } catch (e) {
    // A failed load reads as nothing stored.
  }
}

async function saveAccess() {
  const site = siteOf();
  const e = S().acc2;
  const a = S().acc || {header_lines: '', user: '', cookies: false};
  const form = {
    headers: 'headers' in e ? e.headers : a.header_lines,
    user: String('user' in e ? e.user : a.user || '').trim(),
    password: e.password || '',
  };
  // An empty cookie field keeps the stored cookies.
  if (e.cookies || !a.cookies) form.cookies = e.cookies || '';
  try {
    S().acc = await window.engine.store('siteaccess', 'put', site, form);
    S().acc2 = {};
    S().accOpen = false;
    S().accErr = '';
  } catch (err) {
    S().accErr = lastLine(err);
  }
  draw();
}

async function removeAccess() {
  try {
    S().acc = await window.engine.store('siteaccess', 'delete', siteOf());
  } catch (e) {
    // A failed delete is ignored.
  }
  S().acc2 = {};
  draw();
}

// ---- Start -------------------------------------------------------------------------

// A crawl at an audit level: the audit goes on when it ends, with the
// competitors picked for a Full Audit kept on the property.
async function auditAfterCrawl() {
  const A = window.ZeltoAudit;
  const app = window.App;
  if (S().kind !== 'site' || S().level === 'crawl' || !A || !app) return;
  const pending = {
    host: siteOf().replace(/^www\./, ''),
    level: S().level === 'full' ? 'full' : 'audit'
  };
  const p =
      S().level === 'full' && typeof W.competitorPick === 'function' ? W.competitorPick() : null;
  if (p && typeof A.keepPick === 'function') {
    const pick = await A.keepPick(p);
    pending.o = {comps: pick.primary, secondary: pick.secondary, discover: pick.discover};
  }
  app.pendingAudit = pending;
}

async function begin(queueOnly) {
  for (const step of steps()) {
    const err = R.validate(S(), step);
    if (err) {
      S().step = step;
      showError(err.text ? err : {field: null, text: R.blocking(S(), step)});
      return;
    }
  }
  const eng = window.engine;
  if (S().kind === 'list' && !S().list && S().paste.trim()) {
    const p = R.pastedUrls(S().paste, siteOf());
    try {
      const saved = await eng.store('urllist', 'put', '', p.urls.join('\n'));
      S().list = saved.path;
      S().listTitle = false;
    } catch (e) {
      S().error = lastLine(e);
      draw();
      return;
    }
  }
  if (S().kind === 'site' && !S().seeds && S().seedsPaste.trim()) {
    try {
      const saved = await eng.store('urllist', 'put', '', S().seedsPaste);
      S().seeds = saved.path;
      S().seedsTitle = false;
    } catch (e) {
      S().error = lastLine(e);
      draw();
      return;
    }
  }
  const platformError = await PLATFORM.applyAtStart(ctx);
  if (platformError) {
    S().error = platformError;
    draw();
    return;
  }
  const picked = S().kind === 'site' ? S().picked : new Set();
  const portfolioError = await PORTFOLIO.applyAtStart(ctx, [siteOf(), ...picked]);
  if (portfolioError) window.K.toast(portfolioError, 8000, null, 'bad');
  await auditAfterCrawl();
  const request = R.requestOf(S());
  W.opts = R.optsOf(S());
  keepSetup();
  const queue = window.ZeltoQueue;
  close();
  if (queue && typeof queue.add === 'function') {
    const job = queue.fromForm(request);
    const subJobs = [...picked].map((host) => queue.fromForm(request, {url: `https://${host}/`}));
    W.opts = null;
    if (queueOnly) {
      const added = [job, ...subJobs].filter((j) => queue.add(j));
      if (added.length) {
        const follow = added.length > 1 ?
            ` ${R.plural(added.length - 1, 'subdomain', 'subdomains')} follow it.` :
            '';
        window.K.toast(queue.said(added[0]) + follow, 7000);
      }
    } else {
      queue.begin(job, {focus: true});
      for (const j of subJobs) queue.add(j);
    }
    return;
  }
  if (typeof window.startCrawl === 'function') window.startCrawl(request);
  W.opts = null;
}

Object.assign(W, {loadAccess, saveAccess, removeAccess, begin});
})();
