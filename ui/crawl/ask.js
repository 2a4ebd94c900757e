// ask.js: the question box of the toolbar ("ask", "b-ask", "ask-said"): a
// question in plain words answered by opening the tab, filter, sort and
// search of the open crawl that show it, with one sentence saying what is
// shown. The page builds a menu of every view it can open, the engine's
// `ask` picks one item of it (and the words that name a part of the
// site), and the page applies the item itself; nothing of the crawl is
// sent. Publishes `ZeltoAsk` (question, echo) and `ZeltoAskParts`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const BUDGET = 16000;
const ITEM_COST = 24;
const SLOW_S = 60;
const GIVE_UP_S = 150;
const UNSURE = 0.5;
const STOP =
    new Set(('the and for are with what which that this have has not any all how many pages ' +
             'page urls url show list site our their there from into does too who where when ' +
             'why can get see')
                .split(' '));
const NARROW_STOP =
    new Set(('the a an of on in my our all only section sections folder part area page ' +
             'pages post posts url urls site website')
                .split(' '));
const CHANGE_WORDS =
    /\b(rewrite|write|edit|generate|create|delete|remove|send|submit|improve|optimise|optimize)\b/i;
const HINTS = {
  'codes:3': 'redirects, 301, 302',
  'codes:4': 'broken pages, not found, 404, 410',
  'codes:5': 'server errors, 500, 503',
  'dir:noindex': 'pages kept out of search results',
};
const SORT_UNITS = {
  inlinks: 'inlinks',
  size: 'bytes',
  bot_visits: 'verified bot visits',
  log_refused: 'blocked bot requests'
};
const CODES = {
  'no-ollama': [
    'Ollama is not running on this computer.', 'Start it, or give your own AI key, then ask again.'
  ],
  'no-model': [
    'Ollama is running, but has none of the models Zelto uses.',
    'In Terminal: ollama pull llama3.1:8b, then ask again.'
  ],
  timeout: [
    'The AI model on this computer gave no answer in time: it may still be loading, or busy.',
    'Ask again in a moment.'
  ],
  stopped: ['Ollama stopped answering on this computer.', 'Start it again, then ask again.'],
  online: [
    'The Ask box needs the AI model of the desktop app: Zelto Online has none yet.',
    'Find a check, a page or a view with the same box: type its name.'
  ],
  key: ['Your own AI key did not work.', 'Check it, then ask again.'],
};
const ONLINE = /not available in zelto online|only in the desktop app|not_online/i;

let asked = 0;
let warmedRun = null;

function tabs() { return window.ZeltoTabs; }
function tabLabel(key) {
  const t = tabs() && tabs().TABS.find((x) => x[0] === key);
  return t ? t[1] : key;
}
function data() { return App.data || {}; }

// ---- The menu -------------------------------------------------------------------------------

function familyOf(agent) { return String(agent.assistant || agent.name || '').split(/\s+/)[0]; }

function askMenu() {
  const T = tabs();
  const d = data();
  if (!App.data || !T) return [];
  const items = [];
  const prev = d.changes && d.changes.compared_with;
  const prevLabel = prev ?
      (K.callGlobal('crawlMeta', prev) || {}).label || 'the newest earlier crawl' :
      'the newest earlier crawl';
  const listed = new Set();
  for (const tab of Object.keys(T.URL_TABS)) {
    const unit = T.URL_TABS[tab].unit;
    const plural = Array.isArray(unit) ? unit[1] : `${unit}s`;
    for (const [filter, label] of T.filtersOf(tab, d)) {
      if (tab === 'internal' && ['2', '3', '4', '5'].includes(filter)) continue;
      if (tab === 'codes' && filter === 'all') continue;
      if (filter.startsWith('c:')) listed.add(filter.slice(2));
      let text =
          `${tabLabel(tab)} tab: ${filter === 'all' ? `all ${plural.toLowerCase()}` : label}`;
      if (filter === 'chg' || filter === 'new' || filter.startsWith('chg:'))
        text += ` (compared with the earlier crawl, ${prevLabel})`;
      const hint = HINTS[`${tab}:${filter}`];
      if (hint) text += ` (${hint})`;
      items.push({id: `${tab}:${filter}`, text, go: {tab, filter}});
    }
  }
  items.push(
      {
        id: 'internal:all:most-linked',
        text: 'Internal tab: all URLs, the most linked first (sorted by inlinks)',
        go: {tab: 'internal', filter: 'all', sort: 'inlinks'}
      },
      {
        id: 'internal:html:largest',
        text: 'Internal tab: HTML pages, the largest first (sorted by size in bytes)',
        go: {tab: 'internal', filter: 'html200', sort: 'size'}
      });
  const log = d.logs;
  if (log)
    items.push(
        {
          id: 'internal:all:most-visited',
          text:
              'Internal tab: all URLs, the most visited by verified bots first, from the server log',
          go: {tab: 'internal', filter: 'all', sort: 'bot_visits'}
        },
        {
          id: 'internal:all:most-refused',
          text: 'All URLs: the most blocked bot requests first, from the server log',
          go: {tab: 'internal', filter: 'all', sort: 'log_refused'}
        });
  const bv = d.bot_view;
  if (bv) {
    items.push({
      id: 'bots',
      text:
          'AI bots tab: what the AI assistants\' crawlers (ChatGPT, Claude, Perplexity, Meta AI) may take under robots.txt and what the server hands them',
      go: {tab: 'bots'}
    });
    const fams = new Map();
    for (const a of bv.agents || []) {
      const f = familyOf(a);
      if (!fams.has(f)) fams.set(f, []);
      fams.get(f).push(a.name);
    }
    for (const [fam, names] of fams)
      items.push({
        id: `bots:${fam}`,
        text: `AI bots tab, ${fam}'s crawlers selected (${
            names.join(', ')}): what they may take and what they get`,
        go: {tab: 'bots', fam, agents: names}
      });
  } else {
    items.push({
      id: 'bots',
      text:
          'AI bots tab: not checked yet on this crawl; it has the button that checks what ChatGPT, Claude, Perplexity and Meta AI get',
      go: {tab: 'bots'}
    });
  }
  if (log) {
    items.push({
      id: 'logs',
      text:
          'Logs tab: what the verified bots really got, from the server access log: requests and refusals (429 or 403) per bot, pages Googlebot never visited, orphan URLs the bots asked for that the crawl does not have',
      go: {tab: 'logs'}
    });
    for (const b of log.bots || [])
      items.push({
        id: `logs:${b.name}`,
        text: `Logs tab, ${b.name} selected (${
            b.who || 'a bot'}): its verified visits, refusals and last visit${
            b.name === 'Googlebot' ? ', and the pages it never visited' : ''}`,
        go: {tab: 'logs', bot: b.name}
      });
  } else {
    items.push({
      id: 'logs',
      text: 'Logs tab: no server access log read on this crawl yet; a log file can be read there',
      go: {tab: 'logs'}
    });
  }
  items.push({
    id: 'issues',
    text: 'All flags: every check with its count of URLs, Must fix first',
    go: {tab: 'issues'}
  });
  for (const c of d.checks || [])
    if (!listed.has(c.check_id))
      items.push({
        id: `issues:${c.check_id}`,
        text: `All flags, check ${c.check_id}: ${c.title}`,
        go: {tab: 'issues', issue: c.check_id}
      });
  items.push(
      {
        id: 'tickets',
        text: 'Tickets tab: the work list, one ticket per check and page template, open or closed',
        go: {tab: 'tickets'}
      },
      {
        id: 'alerts',
        text: 'Alerts tab: alert events from comparing a watch crawl with the previous crawl',
        go: {tab: 'alerts'}
      },
      {
        id: 'compare',
        text:
            'Compare crawlers tab: every crawl of this site side by side, with the Screaming Frog and Sitebulb imports',
        go: {tab: 'compare'}
      });
  if (!prev)
    items.push({
      id: 'gap:changes',
      text:
          'Changes since an earlier crawl or since last week (lost, gained or changed titles, canonicals, H1, status, new pages): not on this crawl, it was not compared with an earlier crawl',
      go: {
        gap:
            'this crawl was not compared with an earlier crawl, so it cannot say what changed since then; a new crawl of this site is compared with it as it runs'
      }
    });
  items.push(
      {
        id: 'gap:traffic',
        text: 'Traffic, clicks, impressions, rankings, keywords or visitors: not in a crawl',
        go: {gap: 'a crawl holds what the site serves, not its traffic, rankings or visitors'}
      },
      {
        id: 'gap:write',
        text:
            'Writing or rewriting titles, descriptions or content, or fixing pages: the box finds pages, it does not write',
        go: {
          gap:
              'the box finds pages in the crawl, it does not write or change them; the Tickets tab holds the fixes as a work list'
        }
      });
  return items;
}

// ---- Fitting the menu to the question --------------------------------------------------

function reduce(w) {
  if (w.length <= 4) return w;
  return w.replace(/(ings|ing|ies|es|ed|s)$/, '');
}
function wordsOf(text) {
  return (String(text).toLowerCase().match(/[\p{L}\p{N}]+/gu) || [])
      .filter((w) => (w.length > 2 || /\d/.test(w)) && !STOP.has(w))
      .map(reduce);
}
function cost(item) { return String(item.id).length + String(item.text).length + ITEM_COST; }

function askFit(question, menu) {
  const q = new Set(wordsOf(question));
  const low = String(question).toLowerCase();
  const kept = menu.filter((it) => !String(it.id).startsWith('issues:'));
  let size = kept.reduce((n, it) => n + cost(it), 0);
  const scored = [];
  for (const it of menu) {
    if (!String(it.id).startsWith('issues:')) continue;
    const id = it.id.slice(7);
    let score = new RegExp(`(^|[^a-z0-9])${id.toLowerCase().replace(/[-]/g, '\\-')}([^a-z0-9]|$)`)
                    .test(low) ?
        100 :
        0;
    const own = wordsOf(String(it.text).replace(/^All flags, check [^:]*: /, ''));
    score += own.filter((w) => q.has(w)).length;
    if (score > 0) scored.push([score, it]);
  }
  scored.sort((a, b) => b[0] - a[0]);
  for (const [, it] of scored) {
    if (size + cost(it) > BUDGET) continue;
    kept.push(it);
    size += cost(it);
  }
  return kept.map((it) => ({id: it.id, text: it.text, go: it.go}));
}

// ---- Applying an item -----------------------------------------------------------------------

function nameMatches(name, question) {
  const pattern =
      String(name).toLowerCase().split('').map((c) => (/[a-z0-9]/.test(c) ? c : '.?')).join('');
  return new RegExp(`(^|[^a-z0-9])${pattern}([^a-z0-9]|$)`).test(String(question).toLowerCase());
}

// The pick widened to its tab's own item when the question names none of its bots.
function widen(item, question, menu) {
  const go = item.go || {};
  let named = true;
  if (go.bot)
    named = [go.bot, ...String(go.bot).split('-')].some((n) => n && nameMatches(n, question));
  if (go.fam) named = [go.fam, ...(go.agents || [])].some((n) => nameMatches(n, question));
  if (named) return null;
  return menu.find((m) => m.id === go.tab) || null;
}

function segmentsOf() {
  const out = new Set();
  for (const p of data().pages || []) {
    try {
      for (const s of new URL(p.url).pathname.split('/'))
        if (s) out.add(s.toLowerCase());
    } catch (e) {
      // A URL that does not parse has no segments.
    }
  }
  return out;
}

// The search a part of the question narrows to: {q} or {missing} or {}.
function narrow(part, item) {
  const words = String(part || '')
                    .toLowerCase()
                    .split(/[^\p{L}\p{N}-]+/u)
                    .filter((w) => w && !NARROW_STOP.has(w));
  if (!words.length) return {};
  const text = String(item.text || '').toLowerCase();
  if (words.every((w) => text.includes(w.slice(0, 4)))) return {};
  const segs = segmentsOf();
  const tries = [words.join('-'), ...[...words].sort((a, b) => b.length - a.length)].filter(
      (w) => w.length > 2);
  const found = tries.find((w) => segs.has(w));
  const urlTab = tabs() && tabs().URL_TABS[(item.go || {}).tab];
  if (!found || !urlTab) return {missing: part};
  return {q: `/${found}/`};
}

// The picked bot (Logs) or the first picked agent (AI Bots), as if its row
// were clicked.
function selectPicked(go) {
  const d = data();
  let sel = null;
  if (go.tab === 'logs' && go.bot && d.logs) {
    const b = (d.logs.bots || []).find((x) => x.name === go.bot);
    if (b) sel = {kind: 'bot', key: b.name, row: b};
  }
  if (go.tab === 'bots' && go.agents && d.bot_view && window.ZeltoBots) {
    const row = window.ZeltoBots.agentRows(d.bot_view).find((r) => r.name === go.agents[0]);
    if (row) sel = {kind: 'agent', key: row.name, row};
  }
  if (!sel) return;
  App.sel = sel;
  const shell = window.ZeltoShell;
  if (shell && typeof shell.place === 'function') shell.place();
  K.callGlobal('drawDetail');
}

function askApply(item, answer) {
  const go = item && item.go;
  if (!go || go.gap || item.id === 'none') return {};
  if (K.get('zelto-view', '') !== 'technical') K.set('zelto-view', 'technical');
  const T = tabs();
  const urlTab = T && T.URL_TABS[go.tab];
  const n = narrow(answer && answer.part, item);
  const shell = window.ZeltoShell;
  const goto = (section, o) =>
      (shell ? shell.go(section, o) : (Object.assign(App, {section}, o), K.callGlobal('drawAll')));
  if (urlTab) {
    if (go.sort) K.set(`zelto-sort:urls:${go.tab}:url`, {k: go.sort, dir: -1});
    goto('urls', {
      urlset: go.tab,
      tab: go.tab,
      filter: go.filter || 'all',
      q: n.q || '',
      issue: null,
      sel: null
    });
  } else if (go.tab === 'logs') {
    goto('log', {});
  } else if (go.tab === 'bots') {
    if (window.ZeltoIntl) window.ZeltoIntl.setView('ai', 'bots');
    goto('ai', {});
  } else if (go.tab === 'compare') {
    goto('compare', {});
  } else if (go.issue) {
    const topic = window.ZeltoShell && window.ZeltoShell.topicOf ?
        window.ZeltoShell.topicOf({check_id: go.issue}) :
        null;
    goto(topic || 'issues', {issue: go.issue});
  } else {
    goto('issues', {tab: go.tab === 'issues' ? 'issues' : go.tab});
  }
  selectPicked(go);
  return {
    missing: urlTab ? n.missing : n.missing || (n.q ? answer.part : undefined),
    search: n.q || ''
  };
}

// ---- The answer sentence --------------------------------------------------------------------

function urlSummary(go, search) {
  const T = tabs();
  const filters = T.filtersOf(go.tab, data());
  const label = (filters.find(([k]) => k === (go.filter || 'all')) || [null, 'All'])[1];
  let text = `${tabLabel(go.tab)}, ${go.filter && go.filter !== 'all' ? label : 'all'}`;
  if (search) text += `, search "${search}"`;
  const rows = T.rowsOf(go.tab, go.filter || 'all', search || '');
  const total = T.totalOf(go.tab, go.filter || 'all');
  if (go.sort) text += `, ${SORT_UNITS[go.sort] || go.sort} highest first`;
  text += `: ${T.countLine(go.tab, go.filter || 'all', rows.length, total, !search)}`;
  if (go.sort && rows.length) {
    const top = [...rows].sort((a, b) => (Number(b[go.sort]) || 0) - (Number(a[go.sort]) || 0))[0];
    text += `, first ${top.url} with ${K.n(Number(top[go.sort]) || 0)} ${
        SORT_UNITS[go.sort] || go.sort}`;
  }
  return text;
}

function summary(item, applied) {
  const go = item.go || {};
  const d = data();
  if (tabs() && tabs().URL_TABS[go.tab]) return urlSummary(go, applied.search);
  if (go.tab === 'issues' && go.issue) {
    const c = (d.checks || []).find((x) => x.check_id === go.issue) || {};
    const n =
        new Set((d.findings || []).filter((f) => f.check_id === go.issue).map((f) => f.url)).size;
    return `All flags, ${c.title || go.issue}: ${K.n(n)} of ${
        K.n(Number(c.pages_judged) || 0)} checked`;
  }
  if (go.tab === 'issues') {
    const checks = d.checks || [];
    return `All flags: ${K.n(checks.filter((c) => Number(c.findings) > 0).length)} of ${
        K.count(checks.length, 'check')} with flags, Must fix first`;
  }
  if (go.tab === 'bots') {
    const bv = d.bot_view;
    if (!bv)
      return 'AI bots: not checked yet on this crawl, the button there checks it in about a minute';
    const agents = (bv.agents || []).filter((a) => !go.agents || go.agents.includes(a.name));
    let text = `AI Bots${go.fam ? `, ${go.fam}'s crawlers` : ''}, checked ${bv.checked_on || ''}: `;
    const all = agents.length > 1 && agents.every((a) => Number(a.gets_page) === Number(a.sampled));
    if (all) {
      text += `${
          go.fam ? `${agents.map((a) => a.name).join(', ')} each get` :
                   `all ${agents.length} agents get`} the page on ${K.n(agents[0].sampled)} of ${
          K.n(agents[0].sampled)} sampled pages`;
    } else {
      text += agents
                  .map(
                      (a) => `${a.name} full page served on ${K.n(a.gets_page)} of ${
                          K.n(a.sampled)} sampled pages`)
                  .join(', ');
    }
    const same = agents.length &&
        agents.every(
            (a) => a.robots_allowed === agents[0].robots_allowed &&
                a.robots_of === agents[0].robots_of);
    if (same && agents[0].robots_of !== null && agents[0].robots_of !== undefined)
      text += `, and robots.txt allows ${agents.length > 1 ? 'each of them' : 'it'} on ${
          K.n(agents[0].robots_allowed)} of ${K.n(agents[0].robots_of)} HTML pages`;
    return text;
  }
  if (go.tab === 'logs') {
    const log = d.logs;
    if (!log) return 'Logs: no server log read on this crawl yet, a log file can be read there';
    const shareOf = (a, b) => `${K.n(Number(a) || 0)} of ${K.n(Number(b) || 0)}`;
    if (go.bot) {
      const b = (log.bots || []).find((x) => x.name === go.bot) || {};
      let text = `Logs, ${go.bot}: ${K.n(Number(b.verified) || 0)} verified requests, blocked on ${
          shareOf(b.refused, b.verified)}, last visit ${b.last_visit || 'none'}`;
      const nv = log.never_visited || {};
      if (go.bot === 'Googlebot')
        text += `; it never visited ${
            shareOf(nv.count, nv.of)} HTML pages with status 200 in the log window`;
      return text;
    }
    const w = log.window || {};
    const refused = (log.bots || []).filter((b) => Number(b.refused) > 0);
    return `Logs, ${w.first || '?'} to ${w.last || '?'}: ${
        refused.length ? `${
                             refused
                                 .map(
                                     (b) => `${b.name} blocked on ${
                                         shareOf(b.refused, b.verified)} verified requests`)
                                 .join(', ')}, every other bot on 0` :
                         'no verified bot was blocked'}`;
  }
  if (go.tab === 'tickets') {
    const t = d.tickets || [];
    return `Tickets: ${K.n(t.filter((x) => x.state === 'open').length)} open of ${K.n(t.length)}`;
  }
  if (go.tab === 'alerts') {
    const a = d.alerts || [];
    return a.length ?
        `Alerts: ${K.n(a.length)} alert events on this crawl` :
        'Alerts: no alert events on this crawl, they come from comparing a watch crawl with the previous crawl';
  }
  if (go.tab === 'compare') {
    const meta = K.callGlobal('crawlMeta') || {};
    const site = (App.sites || []).find((s) => s.host === meta.host) || {};
    return `Compare crawlers: the ${
        K.n((site.crawls || []).length)} crawls of this site side by side`;
  }
  return item.text;
}

function askSaid(question, item, answer, applied) {
  if (!item || item.id === 'none')
    return `I could not answer "${
        question}": nothing in the tabs and filters of this crawl shows it.`;
  if (item.go && item.go.gap) return `I could not do that: ${item.go.gap}.`;
  let text = summary(item, applied || {});
  const change = CHANGE_WORDS.exec(question);
  if (change)
    text += `; I could not ${
        change[1]
            .toLowerCase()} anything: the box finds URLs in the crawl, it does not change them`;
  if (applied && applied.missing) {
    const urlTab = tabs() && tabs().URL_TABS[(item.go || {}).tab];
    text += `; I could not narrow it to "${applied.missing}", ${
        urlTab ?
            'no folder of this crawl has that name and the window has no filter for a kind of page' :
            'this tab cannot be narrowed'}`;
  }
  const sure = answer && typeof answer.sure === 'number' ? answer.sure : 1;
  if (sure < UNSURE) text = `I could not be sure what you meant, so this is my best guess: ${text}`;
  return `${text}.`;
}

// ---- Asking ---------------------------------------------------------------------------------

function byId(id) { return window.document.getElementById(id); }

// The screen an answer was said on: it stays while that screen shows.
function screenKey() { return `${App.section || 'home'}|${App.run || ''}`; }

function say(parts, cls, echo) {
  const line = byId('ask-said');
  if (line) {
    line.className = cls || '';
    line.__screen = screenKey();
    K.fill(line, parts.map((p, i) => (i ? [' ', K.el('span', {class: 'knone'}, p)] : p)));
  }
  if (echo) echo(parts, cls);
}

// Clears the answer line once another screen shows (or at once).
function forgetSaid(always) {
  const line = byId('ask-said');
  if (!line || !line.firstChild || (!always && line.__screen === screenKey())) return;
  line.className = '';
  line.__screen = null;
  K.fill(line);
}

function errorOf(e) {
  const text = K.lastLine(e);
  return {error: text, code: ONLINE.test(text) ? 'online' : undefined};
}

async function askNow(question, echo) {
  const q = String(question || '').trim();
  if (!q) return;
  if (App.live && !App.data)
    return say(
        ['Ask when the crawl has ended: the answers come from a stored crawl.'], 'askbad', echo);
  if (!App.data) return say(['Choose a crawl first.'], 'askbad', echo);
  if (App.live)
    return say(
        ['Ask when the crawl has ended: the answers come from a stored crawl.'], 'askbad', echo);
  const me = ++asked;
  const run = App.run;
  const button = byId('b-ask');
  if (button) button.disabled = true;
  const started = Date.now();
  let done = false;
  const tick = () => {
    if (done || me !== asked) return;
    const s = Math.floor((Date.now() - started) / 1000);
    if (s >= GIVE_UP_S) {
      done = true;
      if (button) button.disabled = false;
      say(
          [
            `No answer from the AI model after ${s} s.`,
            'Check that Ollama is running, or your own AI key, then ask again.'
          ],
          'askbad', echo);
      return;
    }
    say(s < SLOW_S ?
            [
              `Asking the AI model (${s} s).`,
              'The first question loads it, which can take a minute.'
            ] :
            [
              `Still waiting for the AI model (${s} s).`,
              'It may be loading or busy: the answer, or the reason, comes here.'
            ],
        'askwait', echo);
    setTimeout(tick, 1000);
  };
  tick();
  const menu = askMenu();
  const fitted = askFit(q, menu);
  let answer;
  try {
    const got = await window.engine.ask(q, fitted.map(({id, text}) => ({id, text})));
    answer = typeof got === 'string' ? JSON.parse(got) : got;
  } catch (e) {
    answer = errorOf(e);
  }
  const gaveUp = done;
  done = true;
  if (me !== asked) return;
  if (button) button.disabled = false;
  const ms = Date.now() - started;
  if (App.run !== run) {
    say([''], '', null);
    return;
  }
  if (!answer || answer.error) {
    const err = (answer && answer.error) || 'the engine gave no answer';
    const known = CODES[(answer && answer.code) || ''];
    const said = known ? `I could not ask: ${known[0]} ${known[1]}` :
                         `I could not ask: ${String(err).replace(/\.$/, '')}.`;
    App.lastAsk = {q, a: answer, said, ms};
    say(known ? ['I could not ask:', ...known] : [said], 'askbad', echo);
    return;
  }
  void gaveUp;
  let item = answer.pick === 'none' ? {id: 'none'} :
                                      menu.find((m) => m.id === answer.pick) || {id: 'none'};
  const wide = item.go ? widen(item, q, menu) : null;
  if (wide) {
    answer = Object.assign({}, answer, {widened: item.id, sure: undefined});
    item = wide;
  }
  const applied = askApply(item, answer);
  const said = askSaid(q, item, answer, applied);
  App.lastAsk = {
    q,
    a: answer,
    said,
    item: item.id,
    ms,
    tab: item.go && item.go.tab,
    filter: App.filter,
    search: App.q,
    sort: item.go && item.go.sort,
    issue: App.issue,
    sel: App.sel,
    items: fitted.length
  };
  say([said], (answer.sure !== undefined && answer.sure < UNSURE) ? 'askunsure' : 'askok', echo);
}

function warm() {
  if (!App.data || warmedRun === App.run || !window.engine.askWarm) return;
  warmedRun = App.run;
  const at = Date.now();
  Promise.resolve()
      .then(() => window.engine.askWarm(askFit('', askMenu()).map(({id, text}) => ({id, text}))))
      .then((a) => (App.warmed = {answer: a, ms: Date.now() - at}), () => {});
}

function wire() {
  const box = byId('ask');
  const button = byId('b-ask');
  if (!box) return;
  box.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || ev.isComposing || ev.defaultPrevented) return;
    askNow(box.value);
  });
  box.addEventListener('focus', warm);
  const line = byId('ask-said');
  if (line) line.addEventListener('click', () => forgetSaid(true));
  if (button) {
    button.hidden = false;
    button.addEventListener('click', () => askNow(box.value));
  }
}

window.ZeltoAsk = (question, echo) => askNow(question, echo);
window.ZeltoAskParts = {
  forgetSaid,
  askMenu,
  askFit,
  askApply,
  askSaid,
  narrow,
  widen,
  wordsOf
};

if (window.document) {
  if (window.document.readyState === 'loading')
    window.document.addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
