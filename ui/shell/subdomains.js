// subdomains.js: the property switcher's subdomain box (`sw-subs`). For
// the open crawl's host it offers a lookup (the engine's `subdomains`
// word: the names on the site's certificate and the hosts its crawls link
// to, each asked for its home page), then lists the subdomains that answer
// with HTML pages, each marked crawled when it is a property already; a
// click on one opens New Crawl for it. The answer, or the failure, is kept
// per host for the page's life, so a failed lookup is tried again only
// after the page reloads. Drawn each time the switcher opens.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// host -> {state: 'busy' | 'done' | 'failed', answer, error}
const looked = new Map();

function byId(id) { return window.document.getElementById(id); }
function bare(host) { return String(host || '').replace(/^www\./, ''); }
function noPort(host) { return String(host || '').replace(/:\d{1,5}$/, ''); }

// The open crawl's host as the user writes it, without "www.", or ''.
function openHost() {
  const meta = K.callGlobal('crawlMeta');
  return meta && meta.host ? bare(K.siteAddress(meta.host)) : '';
}

// Whether a property of exactly that host (on any port) exists.
function crawled(host) {
  return (App.sites || []).some((s) => noPort(K.siteAddress(s.host)) === host);
}

function lastLine(e) {
  const text = String((e && e.message) || e || '').trim();
  return text.split('\n').pop() || 'the engine gave no reason';
}

async function lookUp(host) {
  looked.set(host, {state: 'busy'});
  draw();
  try {
    const answer = await window.engine.subdomains(host);
    looked.set(host, {state: 'done', answer: answer || {}});
  } catch (e) {
    looked.set(host, {state: 'failed', error: lastLine(e)});
  }
  draw();
}

// New Crawl for a subdomain, on the port of the site it was found under.
function crawlSubdomain(sub, host) {
  const pop = byId('swpop');
  if (pop) pop.hidden = true;
  const port = (/:(\d{1,5})$/.exec(host) || [])[1];
  const start = port ? `${sub}:${port}` : sub;
  if (window.ZeltoWizard && typeof window.ZeltoWizard.open === 'function')
    window.ZeltoWizard.open({host: start});
}

function subRow(sub, host) {
  const done = crawled(sub);
  return K.el(
      'button', {
        type: 'button',
        class: ['swsub', done ? 'done' : ''],
        'data-sub': sub,
        on: {click: () => crawlSubdomain(sub, host)}
      },
      K.el('span', {class: 'swsubh', translate: 'no'}, sub),
      K.el('span', {class: 'swsubs'}, done ? 'Crawled' : 'Not crawled'));
}

function answered(host, answer) {
  const site = noPort(host);
  const subs = (Array.isArray(answer.sites) ? answer.sites : [])
                   .map((s) => String((s && s.host) || ''))
                   .filter((h) => h && bare(h) !== site);
  const others = Array.isArray(answer.others) ? answer.others.length : 0;
  return [
    K.el(
        'div', {class: 'swsubhead'}, K.el('b', {}, `Subdomains of ${host}`),
        K.el('span', {class: 'nc'}, K.n(subs.length))),
    subs.length ? subs.map((h) => subRow(h, host)) :
                  K.el('p', {class: 'knone'}, 'None with HTML pages.'),
    others ?
        K.el('p', {class: 'knone'}, `${K.n(others)} more: APIs, staging, admin or no response`) :
        ''
  ];
}

function body(host) {
  const now = looked.get(host);
  if (!now) {
    return K.el(
        'button', {type: 'button', class: 'klink swfind', on: {click: () => lookUp(host)}},
        `Find subdomains of ${host}`);
  }
  if (now.state === 'busy')
    return K.el('p', {class: 'knone kbusy-line'}, `Finding subdomains of ${host}…`);
  if (now.state === 'failed') {
    const why = now.error;
    return K.el('p', {class: 'kerrline swfail'}, `Subdomain lookup failed: ${why}`);
  }
  return answered(host, now.answer);
}

function draw() {
  const box = byId('sw-subs');
  if (!box) return;
  const host = openHost();
  K.fill(box, host ? body(host) : []);
}

// The box is drawn whenever the switcher opens, whichever way it opened.
function wire() {
  const pop = byId('swpop');
  if (!pop) return;
  new window
      .MutationObserver(() => {
        if (!pop.hidden) draw();
      })
      .observe(pop, {attributes: true, attributeFilter: ['hidden']});
  if (!pop.hidden) draw();
}

window.ZeltoSubdomains = {draw};

if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', wire);
else
  wire();
})();
