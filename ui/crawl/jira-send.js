// jira-send.js: tickets sent to Jira from the window: the ticket pane's
// Send to Jira, the tickets chosen in the Tickets table (its first column)
// and the Action Plan item's open tickets, each through the busy job
// `send jira RUN --keys K`; the Jira column of the tickets already sent.
// The Jira status of the open crawl's site is read once per host
// (`App.jira`, `App.jiraHost`, which the Connections panel clears when the
// connection changes). Publishes `ZeltoJiraSend`.
(function() {
'use strict';

const K = window.K;
const App = window.App;
if (!K || !App) return;

// The ticket keys chosen in the Tickets table, for the crawl in `run`.
const chosen = {
  run: null,
  keys: new Set()
};
let reading = null;
// Held by grids.js, reached when called.
const redrawGrid = K.later('ZeltoApp', 'redraw');

function doc() { return window.document; }
function hostOf() {
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  return K.siteKey((meta && meta.host) || (App.data && App.data.site) || '');
}
function keysChosen() {
  if (chosen.run !== App.run) {
    chosen.run = App.run;
    chosen.keys.clear();
  }
  return chosen.keys;
}
function connected() { return !!(App.jira && App.jiraHost === hostOf() && App.jira.connected); }
function sentOf(key) {
  const sent = connected() && App.jira.sent ? App.jira.sent[key] : null;
  return sent && sent.issue ? sent : null;
}
function redraw() {
  redrawGrid();
  if (App.sel && App.sel.kind === 'ticket') K.callGlobal('drawDetail');
}

// Reads the site's Jira status again (after a send, or when the open
// crawl's site is not the one last read); a failed read counts as not
// connected. Draws again when the answer is in.
function readStatus() {
  const host = hostOf();
  if (reading && reading.host === host) return reading.promise;
  const promise = window.engine.tracker('status', 'jira', {host})
                      .then((text) => JSON.parse(text))
                      .catch(() => ({connected: false}))
                      .then((answer) => {
                        if (hostOf() === host) {
                          App.jira = answer && typeof answer === 'object' ? answer : {};
                          App.jiraHost = host;
                        }
                        reading = null;
                        redraw();
                        return App.jira;
                      });
  reading = {host, promise};
  return promise;
}

// The status in hand for the open crawl's site; read when it is not.
function known() {
  if (App.jiraHost !== hostOf() || !App.jira) {
    readStatus();
    return false;
  }
  return true;
}

// The issue link of a sent ticket: its key, opening the issue in the browser.
function issueLink(sent) {
  return K.el('a', {href: '#', class: 'klink', translate: 'no', 'data-ourl': sent.url}, sent.issue);
}

// Sends the tickets `keys` of the open crawl; Jira not connected opens its
// card in Connections instead.
async function send(keys) {
  if (!keys.length) return null;
  if (!connected()) {
    if (window.ZeltoConnections) window.ZeltoConnections.open({focus: 'jira'});
    return null;
  }
  if (App.busy) {
    K.toast('Available when the current job ends');
    return null;
  }
  const run = App.run;
  const end = await K.callGlobal(
      'run', 'send', 'Sending to Jira', (onLine) => window.engine.send(run, 'jira', keys, onLine));
  keysChosen().clear();
  await readStatus();
  return end;
}

// ---- The ticket pane ---------------------------------------------------------------

function paneBar(t) {
  if (!known()) return null;
  const sent = sentOf(t.key);
  return K.el(
      'div', {class: 'dbar'}, K.btn('Send to Jira', {'data-jira-send': t.key}),
      sent ?
          [
            ' ', K.el('span', {class: 'tkjira'}, K.el('b', {}, 'Jira Issue'), ' ', issueLink(sent))
          ] :
          null);
}

// ---- The Tickets table -------------------------------------------------------------

// The columns Jira adds while it is connected: the choice first, the
// issue of a ticket already sent last.
function columns() {
  if (!known() || !App.jira.connected) return {first: [], last: []};
  const keys = keysChosen();
  return {
    first: [{
      k: 'pick',
      l: '',
      nosort: true,
      nocsv: true,
      w: 34,
      h: (r) => K.el('input', {
        type: 'checkbox',
        'data-jira-pick': r.key,
        'aria-label': `Choose the ticket ${r.check_id} to send to Jira`,
        checked: keys.has(r.key)
      })
    }],
    last: [{
      k: 'jira',
      l: 'Jira',
      v: (r) => (sentOf(r.key) || {}).issue || '',
      h: (r) => {
        const sent = sentOf(r.key);
        return sent ? issueLink(sent) : '';
      }
    }]
  };
}

// The bar over the table: Send to Jira with the tickets chosen.
function tableBar(rows) {
  if (!known() || !App.jira.connected) return null;
  const keys = keysChosen();
  const n = rows.filter((r) => keys.has(r.key)).length;
  return n ? K.btn(`Send ${K.count(n, 'ticket')} to Jira`, {'data-jira-chosen': true}, true) :
             K.btn('Send to Jira', {
               'data-jira-chosen': true,
               disabled: true,
               title: 'Choose the tickets to send in the first column.'
             });
}

// ---- The Action Plan ---------------------------------------------------------------

// The open tickets of the item's check in the open crawl.
function openTicketsOf(check) {
  return ((App.data || {}).tickets || [])
      .filter((t) => t.check_id === check && t.state === 'open')
      .map((t) => t.key);
}

// The item menu's entry, while Jira is connected and the check has open tickets.
function planEntry(it) {
  if (!it.check || !known() || !App.jira.connected) return null;
  const keys = openTicketsOf(it.check);
  if (!keys.length) return null;
  return {l: `Send ${K.count(keys.length, 'ticket')} to Jira`, fn: () => send(keys)};
}

// ---- Wiring ----------------------------------------------------------------------

function onClick(ev) {
  const one = ev.target.closest('[data-jira-send]');
  if (one) {
    ev.preventDefault();
    send([one.getAttribute('data-jira-send')]);
    return;
  }
  const all = ev.target.closest('[data-jira-chosen]');
  if (all && !all.disabled) {
    const rows = ((App.data || {}).tickets || []).map((t) => t.key);
    send(rows.filter((k) => keysChosen().has(k)));
  }
}

function onChange(ev) {
  const box = ev.target.closest('[data-jira-pick]');
  if (!box) return;
  const key = box.getAttribute('data-jira-pick');
  if (box.checked)
    keysChosen().add(key);
  else
    keysChosen().delete(key);
  redrawGrid();
  K.focusAgain(() => doc().querySelector(`[data-jira-pick="${CSS.escape(key)}"]`));
}

if (doc()) {
  doc().addEventListener('click', onClick);
  doc().addEventListener('change', onChange);
}

window.ZeltoJiraSend = {
  send,
  readStatus,
  known,
  paneBar,
  columns,
  tableBar,
  planEntry
};
})();
