// problem.js: the problem report. The engine makes one ZIP file with the
// versions, one crawl's log and state files and the scheduler's log, its
// secrets masked, and saves it in Downloads; the window shows what goes in
// before, and the file after. Nothing leaves the computer by itself: the
// user sends the file. Publishes `ZeltoProblem`.
(function() {
'use strict';

const FILES = {
  'crawl.log': 'The crawl\'s log: the lines the Crawler Log showed, errors and tracebacks',
  'crawl.log.1': 'The earlier part of that log',
  'job.json': 'The engine process that ran it',
  'phase.json': 'The step it was at',
  'ledger.json': 'How many URLs it found, fetched and left',
  'checks_progress.json': 'How far the checks went',
};
const STATES = {
  stopped: 'Stopped',
  interrupted: 'Interrupted',
  limit: 'URL Limit',
  blocked: 'Blocked',
  empty: 'Empty',
  running: 'Running',
};
const NO_CRAWL = '';
const ERROR_MS = 8000;

const K = () => window.K;
const el = (...a) => window.K.el(...a);

function lastLine(e) { return window.K.lastLine(e); }

function online() { return !!window.ZELTO_ONLINE; }

function crawlLabel(c) {
  const parts = [c.host || c.run];
  if (c.started_at) parts.push(K().dt(c.started_at));
  if (c.state && c.state !== 'done') parts.push(STATES[c.state] || c.state);
  return parts.join(' · ');
}

function sendLine() {
  const up = window.ZeltoUpdate;
  const mail = up && typeof up.links === 'function' ? up.links().support : '';
  return mail ? `Send it to ${mail}, or to the person who invited you.` :
                'Send it to the person who invited you, or to Zelto\'s support.';
}

function contents(c) {
  const li = (name, text) => el('li', {}, el('code', {}, name), text ? ` ${text}` : null);
  const out = [li(
      'about.txt', 'The versions of the app, the engine, the engine\'s runtime and the system')];
  if (c) {
    for (const f of c.files || []) out.push(li(`crawl/${f}`, FILES[f] || ''));
    out.push(li('crawl/result.txt', 'How the crawl ended (its RESULT line)'));
    if (!c.log)
      out.push(
          el('li', {},
             'This crawl has no crawl.log: it ran before version 0.10.33, which writes one.'));
  }
  out.push(li('scheduler-last-500-lines.log', 'The last 500 lines of the scheduler\'s log'));
  out.push(li('README.txt', 'What is inside, in plain words'));
  return el('ul', {class: 'pfiles'}, out);
}

async function open(preselect) {
  const en = window.engine;
  let list;
  try {
    list = await en.store('problem', 'list', '', '');
  } catch (e) {
    K().toast(lastLine(e), ERROR_MS);
    return null;
  }
  const crawls = Array.isArray(list && list.crawls) ? list.crawls : [];
  const app = window.App || {};
  const wanted = preselect || app.run || (crawls[0] && crawls[0].run) || NO_CRAWL;
  const chosen = crawls.some((c) => c.run === wanted) ? wanted : NO_CRAWL;
  const options = [
    ...crawls.map((c) => el('option', {value: c.run, selected: c.run === chosen}, crawlLabel(c))),
    el('option', {value: '', selected: chosen === NO_CRAWL},
       'No crawl: the versions and the scheduler\'s log only'),
  ];
  const body = () => {
    const c = crawls.find((x) => x.run === pick.value);
    return [
      el('p', {}, 'Zelto makes one ZIP file for you to send. It holds:'),
      contents(c),
      el('p', {},
         'Never inside: the crawl\'s pages and its database, its stored HTML, any other crawl, your keys, passwords, tokens and cookies. Anything in the text that looks like a secret reads [masked].'),
      el('p', {},
         `${online() ? 'It downloads in your browser.' : 'It is saved in Downloads.'} ${
             sendLine()}`),
    ];
  };
  const dlg = K().dialog({
    title: 'Report a Problem',
    wide: true,
    body: [
      el('label', {}, 'Crawl ', el('select', {id: 'p-crawl'}, options)),
      el('div', {id: 'p-what'}),
      el('div', {id: 'p-done'}),
    ],
    actions: [
      el('button', {type: 'button', class: 'btn', 'data-kclose': true}, 'Cancel'),
      el('button', {type: 'button', class: 'btn go', id: 'p-make'},
         online() ? 'Download the Report' : 'Save to Downloads'),
    ],
  });
  const pick = dlg.el.querySelector('#p-crawl');
  const what = dlg.el.querySelector('#p-what');
  const make = dlg.el.querySelector('#p-make');
  K().fill(what, body());
  pick.addEventListener('change', () => K().fill(what, body()));
  make.addEventListener('click', async () => {
    const label = make.textContent;
    make.disabled = true;
    pick.disabled = true;
    make.textContent = 'Making the ZIP…';
    const lang = window.ZeltoLang;
    const ver = (window.document.getElementById('st-ver') || {}).textContent || '';
    const input = JSON.stringify({
      app: ver.replace(/^v/, ''),
      lang: (lang && lang.get && lang.get()) || 'en',
      online: online()
    });
    try {
      const made = await en.store('problem', 'make', pick.value, input);
      app.lastProblem = made;
      make.hidden = true;
      pick.closest('label').hidden = true;
      what.hidden = true;
      const kb = Math.max(1, Math.round((Number(made && made.bytes) || 0) / 1024));
      K().fill(
          dlg.el.querySelector('#p-done'),
          el('p', {}, el('span', {class: 'ktag ok'}, online() ? 'Downloaded' : 'Saved'), ' ',
             el('b', {}, (made && made.name) || ''), ` ${kb} KB`),
          el('p', {},
             `${online() ? 'In your browser\'s downloads.' : 'In Downloads.'} ${sendLine()}`),
          made && made.path && !online() ?
              el('button', {type: 'button', class: 'btn', id: 'p-reveal'}, 'Show in Finder') :
              null);
      const reveal = dlg.el.querySelector('#p-reveal');
      if (reveal) reveal.addEventListener('click', () => en.reveal(made.path).catch(() => {}));
    } catch (e) {
      make.disabled = false;
      pick.disabled = false;
      make.textContent = label;
      K().fill(
          dlg.el.querySelector('#p-done'),
          el('p', {class: 'swarn'}, `The report could not be made: ${lastLine(e)}`));
    }
  });
  return dlg;
}

window.ZeltoProblem = {
  open,
  crawlLabel
};
})();
