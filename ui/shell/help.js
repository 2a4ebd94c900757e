// help.js: the Help menu at the foot of the sidebar (`b-help`, `helpmenu`):
// the check library and help pages on Zelto's website, the keyboard
// shortcuts, the update check, the videos, What's New, a problem report and
// a bug report by mail. The website addresses come with the engine's update
// answer (its links); an entry whose address is not set is hidden.
// Publishes `ZeltoHelp`.
(function() {
'use strict';

const SHORTCUTS = [
  ['⌘N', 'New Crawl'],
  ['⌘K', 'Search Properties'],
  ['⌘/', 'Find a View, Check, Page or Site'],
  ['⌘,', 'Settings'],
  ['⌘[', 'Back'],
  ['⇧⌘P', 'Presentation Mode'],
  ['⌘+ / ⌘−', 'Larger or Smaller Text'],
  ['Esc', 'Close the Sheet or Menu in Front'],
];
// Entries that open an address, and the link that holds it.
const LINKED = {
  checks: 'library',
  help: 'help'
};
const PRODUCT = 'Zelto SEO Platform';

const K = () => window.K;

function version() {
  const el = window.document.getElementById('st-ver');
  return el ? el.textContent.replace(/^v/, '').trim() : '';
}

function systemName() {
  const os = window.ZeltoPlatform && window.ZeltoPlatform.os;
  return {linux: 'Linux', windows: 'Windows', mac: 'macOS'}[os] || 'macOS';
}

function links() {
  const up = window.ZeltoUpdate;
  return up && typeof up.links === 'function' ? up.links() : {};
}

function openUrl(url) {
  if (!/^https?:\/\//i.test(String(url || ''))) return false;
  const en = window.engine;
  if (en && typeof en.openUrl === 'function')
    Promise.resolve(en.openUrl(url)).catch(() => {});
  else
    window.open(url, '_blank', 'noopener');
  return true;
}

function menu() { return window.document.getElementById('helpmenu'); }

function closeMenu() {
  const m = menu();
  const b = window.document.getElementById('b-help');
  if (m) m.hidden = true;
  if (b) b.setAttribute('aria-expanded', 'false');
}

// Hides the entries whose address or service is missing.
function fitEntries() {
  const l = links();
  const m = menu();
  if (!m) return;
  m.querySelectorAll('[data-help]').forEach((b) => {
    const key = b.getAttribute('data-help');
    if (LINKED[key]) b.hidden = !l[LINKED[key]];
    if (key === 'bug') b.hidden = !l.support;
  });
}

function openMenu() {
  const m = menu();
  const b = window.document.getElementById('b-help');
  if (!m) return;
  fitEntries();
  const ver = window.document.getElementById('help-ver');
  const v = version();
  if (ver) ver.textContent = v ? `${PRODUCT}, version ${v}` : PRODUCT;
  m.hidden = false;
  if (b) b.setAttribute('aria-expanded', 'true');
}

function shortcuts() {
  const el = K().el;
  const rows = SHORTCUTS.map(
      ([k, what]) => el('tr', {}, el('th', {}, el('kbd', {}, k)), el('td', {}, what)));
  K().dialog({
    title: 'Keyboard Shortcuts',
    body: el('table', {class: 'hkeys'}, rows),
    actions: el('button', {type: 'button', class: 'btn go', 'data-kclose': true}, 'Close'),
  });
}

// The bug report: a new mail to the support address, with the versions and
// the last failed job's error.
function bugMail() {
  const to = links().support;
  if (!to) return '';
  const v = version();
  const app = window.App;
  const last = app && app.lastJob;
  let body = `What happened:\n\n\nWhat I expected:\n\n\n---\n${PRODUCT} ${v}, ${systemName()}\n`;
  if (last && last.ok === false && last.error) {
    const lines = String(last.error).trim().split('\n');
    body += `Last error: ${lines[lines.length - 1]}\n`;
  }
  const subject = `${PRODUCT} ${v}: bug report`;
  return `mailto:${to}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

function bug() {
  const mail = bugMail();
  const en = window.engine;
  if (!mail) {
    K().toast('No support address is set for this copy of Zelto.', 6000);
    return '';
  }
  if (en && typeof en.openUrl === 'function') Promise.resolve(en.openUrl(mail)).catch(() => {});
  return mail;
}

function act(name) {
  const key = String(name || '')
                  .replace(/^zelto-/, '')
                  .replace(/^help-/, '')
                  .replace(/^updates2$/, 'updates');
  closeMenu();
  const call = (global, fn, ...args) => {
    const g = window[global];
    if (g && typeof g[fn] === 'function') return g[fn](...args);
    return undefined;
  };
  switch (key) {
    case 'videos':
      return call('ZeltoVideos', 'open');
    case 'crawl-saveall':
      return call('ZeltoSaved', 'saveAll');
    case 'crawl-resumesaved':
      return call('ZeltoSaved', 'resumeAll');
    case 'settings':
      return call('ZeltoSettings', 'open');
    case 'companion':
      return call('ZeltoSettings', 'open', {section: 'Zelto Go'});
    case 'bug':
      return bug();
    case 'problem':
      return call('ZeltoProblem', 'open');
    case 'shortcuts':
      return shortcuts();
    case 'updates':
      return call('ZeltoUpdate', 'check', true);
    case 'download':
      return call('ZeltoUpdate', 'download');
    case 'whatsnew':
      return call('ZeltoUpdate', 'whatsNew');
    case 'checks':
      return openUrl(links().library);
    case 'help':
    case 'glossary':
    case 'faq':
      return openUrl(links().help);
    default:
      return undefined;
  }
}

function start() {
  const doc = window.document;
  const b = doc.getElementById('b-help');
  const m = menu();
  if (!b || !m) return;
  b.setAttribute('aria-haspopup', 'menu');
  b.setAttribute('aria-expanded', 'false');
  b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (m.hidden)
      openMenu();
    else
      closeMenu();
  });
  m.addEventListener('click', (ev) => {
    const entry = ev.target.closest('[data-help]');
    if (entry) act(entry.getAttribute('data-help'));
  });
  doc.addEventListener('click', (ev) => {
    if (!m.hidden && !m.contains(ev.target) && ev.target !== b) closeMenu();
  });
  doc.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && !m.hidden) closeMenu();
  });
  const engine = window.engine;
  if (engine && engine.available())
    engine.listen('zelto-menu', (payload) => act(payload)).catch(() => {});
  fitEntries();
}

window.ZeltoHelp = {
  act,
  bug,
  bugMail,
  SHORTCUTS
};
if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
