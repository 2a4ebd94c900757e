// title-line.js: the toolbar's line of where the screens are: the open
// property's portfolio, its host and the crawl every screen of it shows,
// with that crawl's state. It stands beside the screen's own title, and is
// empty on the global screens, with no property open and while a crawl
// runs live (the title then names the live crawl). Published as
// `ZeltoTitleLine`; the navigation shell draws it on every redraw.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The sections of every property at once: no property line.
const GLOBAL = new Set(['home', 'progress', 'calendar', 'org']);

function byId(id) { return window.document.getElementById(id); }
function call(name, ...args) { return K.callGlobal(name, ...args); }
function bare(host) { return String(host || '').replace(/^www\./, ''); }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}

// The element the line is drawn in: made once, after the screen's title.
function line() {
  let el = byId('vtpath');
  if (el) return el;
  const vt = byId('vt');
  if (!vt) return null;
  el = K.el('div', {id: 'vtpath', class: 'vtpath', hidden: true});
  vt.after(el);
  return el;
}

function portfolioOf(host) {
  const sites = window.ZeltoSites;
  return sites && typeof sites.orgOf === 'function' ? sites.orgOf(host) : null;
}

// The crawl's own part: when it started, with the time zone, else its
// date as the kit writes it.
function crawlPart(meta) {
  const date = meta.started_at ? K.dtz(meta.started_at) : '';
  return K.el(
      'span', {class: 'vtcrawl', title: 'The crawl every screen of this property is showing'},
      date ? `Started ${date}` : K.crawlDate(meta));
}

// The tag after it: the checks running again on this crawl, else its state.
function stateTag(meta) {
  if (App.busy && App.busyKind === 'recheck' && App.busyRun === meta.run)
    return K.el('span', {class: 'ktag live'}, 'Running the Checks');
  return K.crawlTag(meta);
}

function separator() { return K.el('span', {class: 'vtsep', 'aria-hidden': 'true'}, '›'); }

function parts(section, meta) {
  const host = bare(meta.host);
  const out = [];
  const f = portfolioOf(host);
  if (f) {
    out.push(
        K.el(
            'button', {type: 'button', class: 'vtorg', on: {click: () => go('org', {org: f.id})}},
            f.name),
        separator());
  }
  if (section !== 'property') {
    out.push(
        K.el(
            'button', {type: 'button', class: 'vthostb', on: {click: () => go('property')}},
            K.siteAddress(host)),
        separator());
  }
  out.push(crawlPart(meta), stateTag(meta));
  return out;
}

function draw(section) {
  const el = line();
  if (!el) return;
  const meta = App.live || GLOBAL.has(section) ? null : call('crawlMeta');
  el.hidden = !meta;
  K.fill(el, meta ? parts(section, meta) : []);
}

window.ZeltoTitleLine = {draw};
})();
