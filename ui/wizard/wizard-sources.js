// The wizard's data sources (`ZeltoWizardSources`): the connected services
// whose data a crawl reads after it ends (Google Search Console and
// Analytics, Bing Webmaster Tools, the product feed and the Natural
// Language entities in its Data Sources step, the Chrome UX Report with
// Lighthouse) and the server log, on the step "Checks and Data Sources" and
// in the Review. Each row says what the next crawl reads, as the engine
// plans it. The connections and tools are read when the wizard opens.
(function() {
'use strict';

const WATCH_MS = 500;
const SOURCES = {
  google: 'Google Search Console and Google Analytics 4',
  bing: 'Bing Webmaster Tools',
  feed: 'Product Feed',
  entities: 'Google Natural Language Entities',
  crux: 'Chrome UX Report',
};
const LOG_LINE =
    'The raw requests of search engine and AI crawlers, from the access log of the server or CDN. Read on this computer.';
const CLOUDFLARE_LINE =
    'This site is behind Cloudflare. Connect it once and every crawl reads its crawler requests, or choose a log file.';

function el(...a) { return window.K.el(...a); }

// Reads the connections, then (once per opening) the tools; each answer
// redraws. A failure reads as no connections, no tools.
async function load(w) {
  const S = w.state();
  const eng = window.engine;
  if (!eng || typeof eng.connections !== 'function') {
    S.conn = {keys: {}};
    return;
  }
  try {
    S.conn = await eng.connections('status');
    S.connNotYet = null;
  } catch (e) {
    S.conn = {keys: {}};
    S.connNotYet = eng.notYet ? eng.notYet(e) : null;
  }
  if (w.state() !== S) return;
  w.drawSoon();
  if (S.toolsAsked || typeof eng.tools !== 'function') return;
  S.toolsAsked = true;
  try {
    S.tools = await eng.tools('status');
  } catch (e) {
    S.tools = {};
  }
  if (w.state() === S) w.drawSoon();
}

function keys(S) { return (S.conn && S.conn.keys) || {}; }

function googleOf(S, site) {
  const g = (S.conn && S.conn.google) || {};
  // Connections keeps the choice under the site's key ("host_port").
  const chosen = window.K.siteEntry((S.conn && S.conn.sites) || {}, site) || {};
  const account = chosen.account || g.email || '';
  const revoked = !!g.connected && (!!g.expired || (g.revoked || []).includes(account));
  return {g, chosen, account, revoked};
}

// Google data is read when signed in, not revoked, with a property chosen.
function googleMet(S, site) {
  const {g, chosen, revoked} = googleOf(S, site);
  return !!g.connected && !revoked && !!(chosen.gsc || chosen.ga4);
}

// Microsoft Clarity is read when a project is saved for the site: under its
// address, or under its bare host as projects saved before ports were kept.
function clarityMet(S, site) {
  const want = window.K.siteKey(site);
  if (!want) return false;
  const bare = want.replace(/_\d{1,5}$/, '');
  return ((S.conn && S.conn.clarity) || [])
      .some((p) => p && p.host && (window.K.siteKey(p.host) === want || String(p.host) === bare));
}

// The Search Console property the crawl reads: the one chosen, else the
// domain property of the site.
function gscOf(chosen, site) { return chosen.gsc || window.K.gscDomain(site); }

// Whether Lighthouse runs on the crawl being set up (Full Audit runs it).
function lighthouseOn(S) { return !!S.lighthouse || (S.kind === 'site' && S.level === 'full'); }

function crux(S) {
  const builtin = (S.conn && S.conn.builtin) || [];
  return {own: !!keys(S).crux, builtin: builtin.includes('crux')};
}

// The sources this crawl can read: {key, name, state, line, action, reads}
// with `reads` naming what the next crawl reads of it ('' for nothing).
// `lighthouse` is whether Lighthouse runs (the Chrome UX Report is read
// with it); undefined when not known.
function rows(S, site, lighthouse) {
  const out = [];
  const g = googleOf(S, site);
  if (g.g.client || g.g.connected) {
    const ok = googleMet(S, site);
    const signedIn = !!g.g.connected && !g.revoked;
    const gsc = `Google Search Console ${gscOf(g.chosen, site)}`;
    let line = 'Clicks, queries, indexing and sessions. Read-only.';
    if (ok) {
      line =
          [gsc, g.chosen.ga4 && `Google Analytics 4 ${g.chosen.ga4}`].filter(Boolean).join(' · ');
    } else if (g.revoked) {
      line = `Google revoked the sign-in of ${
          g.account}. Sign in again, or this crawl has no Google Search Console or Analytics data.`;
    } else if (g.g.connected) {
      line = `Signed in: the crawl reads ${gsc}. Choose the properties for ${
          site} to read Google Analytics 4 too.`;
    }
    const reads = !signedIn ? '' :
        g.chosen.ga4        ? 'Google Search Console, Google Analytics 4' :
                              'Google Search Console';
    out.push({
      reads,
      key: 'google',
      state: ok         ? 'Connected' :
          g.g.connected ? 'Partial' :
                          'Not Connected',
      line,
      action: ok                      ? 'Manage…' :
          g.g.connected && !g.revoked ? 'Choose Properties…' :
                                        'Connect…',
    });
  }
  const bing = (S.conn && S.conn.bing) || [];
  out.push({
    key: 'bing',
    reads: keys(S).bing ? SOURCES.bing : '',
    state: keys(S).bing ? 'Connected' : 'Not Connected',
    line: bing.length > 1 ?
        `${bing.length} API keys. Each property uses the key of the Bing account that verified it.` :
        'Clicks, queries, crawl errors and indexed URLs from Bing.',
    action: keys(S).bing ? 'Manage…' : 'Connect…',
  });
  if (g.chosen.feed) {
    out.push({
      key: 'feed',
      reads: SOURCES.feed,
      state: 'Connected',
      line: `One row per product, from ${g.chosen.feed}.`,
      action: 'Manage…',
    });
  }
  if (keys(S).entities) {
    out.push({
      key: 'entities',
      reads: SOURCES.entities,
      state: 'Connected',
      line: 'The entities Google finds in the key pages, with your Google Cloud key.',
      action: 'Manage…',
    });
  }
  const c = crux(S);
  const on = c.own || c.builtin;
  let cruxLine = c.builtin && !c.own ?
      'Field Core Web Vitals (CrUX) per origin and URL. Built-in key.' :
      'Field Core Web Vitals (CrUX) per origin and URL.';
  if (on && lighthouse === false) cruxLine += ' Read with Lighthouse, which is off for this crawl.';
  out.push({
    key: 'crux',
    reads: on && lighthouse !== false ? SOURCES.crux : '',
    state: on ? 'Connected' : 'Not Connected',
    line: cruxLine,
    action: on ? 'Manage…' : 'Connect…',
  });
  return out.map((r) => Object.assign(r, {name: SOURCES[r.key]}));
}

// Opens the connections sheet and reads the connections again once it closes.
function connect(w, focus, after) {
  const S = w.state();
  const panel = window.ZeltoConnections;
  if (!panel || typeof panel.open !== 'function') {
    const say = S.connNotYet ?
        S.connNotYet.text :
        'Not available yet: connecting a service comes with the connections module.';
    window.K.toast(say, 6000);
    return;
  }
  panel.open({label: 'New Crawl', host: w.siteOf(), focus});
  const watch = setInterval(() => {
    const open = window.document.getElementById('cm');
    if (open && !open.hidden) return;
    clearInterval(watch);
    if (w.state() !== S) return;
    load(w);
    if (after) after();
  }, WATCH_MS);
}

async function chooseLog(w) {
  const eng = window.engine;
  if (!eng || typeof eng.pickFile !== 'function') return;
  let path = null;
  try {
    path = await eng.pickFile(`The access log file of ${w.siteOf()}`, ['gz', 'log', 'txt']);
  } catch (e) {
    return;
  }
  const S = w.state();
  if (!path || !S) return;
  S.log = path;
  S.dirty = true;
  w.draw();
}

// The Cloudflare logging of the site, asked once per site; a failure
// (among them "not available yet") reads as none set up.
async function loadCloudflare(w, again) {
  const S = w.state();
  const site = w.siteOf();
  const eng = window.engine;
  if (!site || !eng || (S.cfFor === site && !again)) return;
  S.cfFor = site;
  let cf = null;
  try {
    cf = await eng.store('cloudflare', 'status', site);
  } catch (e) {
    cf = null;
  }
  if (w.state() !== S || w.siteOf() !== site) return;
  S.cf = cf;
  w.drawSoon();
}

async function turnOnCloudflare(w, button) {
  const S = w.state();
  const site = w.siteOf();
  button.disabled = true;
  button.textContent = 'Turning on…';
  try {
    const answer = await window.engine.store('cloudflare', 'setup', site);
    if (!answer || !answer.ok) {
      throw new Error((answer && answer.error) || 'Cloudflare did not turn logging on.');
    }
    window.K.toast(
        `Cloudflare logs on for ${answer.zone || site}. Crawler requests are logged from now on.`,
        6000);
    if (w.state() === S) loadCloudflare(w, true);
  } catch (e) {
    window.K.toast(window.K.lastLine(e), 8000);
    button.disabled = false;
    button.textContent = 'Turn On Cloudflare Logs';
  }
}

function cloudflareDay(since) {
  const day = window.K.day ? window.K.day(since) : '';
  return day || String(since || '');
}

// The Server Log row while Cloudflare logs the site's crawler requests.
function cloudflareRow(w, logging, button) {
  const last = logging.last_complete && window.K.dt ? window.K.dt(logging.last_complete) : '';
  const line = `From Cloudflare: the crawler requests logged since ${
      cloudflareDay(
          logging.since)} are read before the checks.${last ? ` Last export ${last}.` : ''}`;
  const tag =
      logging.enabled === false ? window.K.tag('Paused', 'warn') : window.K.tag('Logging', 'live');
  return w.field(
      'Server Log', line,
      el('div', {class: 'wzqb'}, tag,
         button('Manage…', 'wz-cf', () => connect(w, 'cloudflare', () => loadCloudflare(w, true))),
         button('Or choose a log file…', 'wz-log', () => chooseLog(w), true)),
      'wz-log');
}

// The bots' address lists, asked once per opening: when some are not on
// this computer, the Server Log row says how to get them.
async function loadRanges(w) {
  const S = w.state();
  const eng = window.engine;
  if (S.rangesAsked || !eng || typeof eng.ranges !== 'function') return;
  S.rangesAsked = true;
  try {
    S.rangesNote = ((await eng.ranges('status')) || {}).note || '';
  } catch (e) {
    S.rangesNote = '';
  }
  if (w.state() === S && S.rangesNote) w.drawSoon();
}

// A Server Log row's line, with the window's own note when the engine says
// address lists are missing (its note names a terminal command and is in
// English: the window says where a person updates them, in the language
// shown).
function withRanges(S, line) {
  if (!S.rangesNote) return line;
  return [
    line, ' ',
    el('span', {class: 'wzranges'}, 'The bot address lists are not on this computer yet.'), ' ',
    el('span', {},
       'Until they are, bots are not verified by list: Update the Lists in Technical, Logs downloads them.')
  ];
}

function behindCloudflare(S) {
  const names = (S.info && S.info.protection && S.info.protection.names) || [];
  return names.some((n) => /cloudflare/i.test(String(n)));
}

function logRow(w) {
  const S = w.state();
  const later = window.ZeltoWizardRules.NOT_IN_ENGINE.log;
  if (later) {
    return w.field(
        'Server Log', [LOG_LINE, ' ', later],
        el('div', {class: 'wzqb'}, window.K.tag('Not Available', 'off')), 'wz-log');
  }
  const button = (label, id, on, link) =>
      el('button', {type: 'button', class: link ? 'kbtnlink' : 'btn', id, on: {click: on}}, label);
  loadRanges(w);
  if (S.log) {
    return w.field(
        'Server Log', withRanges(S, S.log.split('/').pop()),
        el('div', {class: 'wzqb'}, window.K.tag('File Chosen', 'live'),
           button('Change…', 'wz-log', () => chooseLog(w)),
           button(
               'Remove', 'wz-logx',
               () => {
                 S.log = '';
                 S.dirty = true;
                 w.draw();
               },
               true)),
        'wz-log');
  }
  loadCloudflare(w, false);
  if (S.cf && S.cf.set && S.cfFor === w.siteOf()) return cloudflareRow(w, S.cf, button);
  const cf = behindCloudflare(S);
  const actions = [window.K.tag('By File', 'off')];
  if (cf) {
    actions.push(
        keys(S).cloudflare ?
            button(
                'Turn On Cloudflare Logs', 'wz-cf', (e) => turnOnCloudflare(w, e.currentTarget)) :
            button('Connect Cloudflare…', 'wz-cf', () => connect(w, 'cloudflare')),
        button('Or choose a log file…', 'wz-log', () => chooseLog(w), true));
  } else {
    actions.push(
        button('Choose File…', 'wz-log', () => chooseLog(w)),
        typeof window.K.askLog === 'function' ?
            button('Ask for the Log…', 'wz-asklog', () => window.K.askLog(w.siteOf(), ''), true) :
            null);
  }
  return w.field(
      'Server Log', withRanges(S, cf ? CLOUDFLARE_LINE : LOG_LINE),
      el('div', {class: 'wzqb'}, actions), 'wz-log');
}

// A source's button as a screen reader names it: what it does, to which
// source, one sentence for each action.
function actionLabel(action, name) {
  if (action === 'Manage…') return `Manage ${name}`;
  if (action === 'Choose Properties…') return `Choose the Properties of ${name}`;
  return `Connect ${name}`;
}

// The block "Data Sources" of the checks step.
function block(w) {
  const S = w.state();
  const out = [
    el('h3', {}, 'Data Sources'),
    el('p', {class: 'wzhelp'}, 'API data pulled after the crawl, read-only.')
  ];
  if (!S.conn) {
    out.push(el('p', {role: 'status'}, 'Reading your connections…'));
    return out;
  }
  const site = w.siteOf();
  for (const r of rows(S, site, lighthouseOn(S))) {
    out.push(w.field(
        r.name, r.line,
        el('div', {class: 'wzqb', 'data-source': r.key}, window.K.connStamp(r.key, r.state),
           window.K.svcTag(r.state),
           el('button', {
             type: 'button',
             class: 'btn',
             'aria-label': actionLabel(r.action, r.name),
             on: {click: () => connect(w, r.key === 'google' ? 'google' : r.key)}
           },
              r.action))));
  }
  if (S.connNotYet) out.push(window.K.notYetState(S.connNotYet));
  out.push(logRow(w));
  return out;
}

// The Review's "Data Sources" text.
function reviewText(w) {
  const S = w.state();
  if (!S.conn) return 'Reading your connections…';
  const read = rows(S, w.siteOf(), lighthouseOn(S)).map((r) => r.reads).filter(Boolean);
  return read.length ? read.join(', ') : 'None connected';
}

window.ZeltoWizardSources = {
  SOURCES,
  load,
  rows,
  googleMet,
  clarityMet,
  block,
  reviewText,
  connect,
  chooseLog,
};
})();
