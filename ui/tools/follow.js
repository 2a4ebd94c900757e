// follow.js: Share Progress, a link that lets anyone follow one running
// crawl (its stage and counts, not its pages or flags) on any phone. The
// engine host keeps the shares and sends them (store "follow" get, start
// RUN, stop ID, tick); this script holds its last answer, draws the share
// dialog, keeps the two share buttons current and brands the sidebar's
// Zelto Go button. Publishes `ZeltoFollow`.
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);
const engine = () => window.engine;

const DEFAULT_DAYS = 7;
const FAIL_MS = 6000;
const STARTING = 'The crawl is starting: Share Progress is ready in a moment';
const TITLES = {
  side: {
    on: 'Shared: anyone with the link follows it',
    off: 'A link that shows this crawl’s progress only, on any phone',
    none:
        'Share Progress: a link that shows a running crawl, on any phone. Start or resume a crawl, or Run the Checks, first',
  },
  bar: {
    on: 'Shared: anyone with the link follows this crawl',
    off: 'A link that shows this crawl’s progress only, for anyone',
    none: STARTING,
  },
};

let record = {shares: [], days: DEFAULT_DAYS};

function byId(id) { return window.document ? window.document.getElementById(id) : null; }
function app() { return window.App || {}; }

function lastLine(e) {
  const text = String((e && (e.message || e.error || e)) || '').trim();
  const lines = text.split('\n').filter((l) => l.trim() !== '');
  return lines.length ? lines[lines.length - 1].trim().replace(/^Error: /, '') : '';
}

// A site as people write it: without "www.", a port after ":" (the engine
// keys "127.0.0.1:8000" as "127.0.0.1_8000").
function bareHost(h) { return K.siteAddress(h); }

function keep(answer) {
  if (!answer || typeof answer !== 'object' || !Array.isArray(answer.shares)) return;
  record = {
    shares: answer.shares,
    days: Number(answer.days) > 0 ? Number(answer.days) : DEFAULT_DAYS,
  };
}

function shares() { return record.shares.slice(); }

function sharedLive(run) {
  return !!run && record.shares.some((s) => s.run === run && s.state === 'live');
}

// ---- Which run ----------------------------------------------------------------------

// The run of the crawl on screen while it runs, else null.
function screenRun() {
  const live = app().live;
  return live && live.run ? live.run : null;
}

// The run whose checks this window runs, else null.
function checksRun() {
  const a = app();
  return a.busy && a.busyKind === 'recheck' && a.busyRun ? a.busyRun : null;
}

// A crawl of this window that runs with a run: the one on screen first.
function anyRun() {
  if (screenRun()) return screenRun();
  const lives = app().lives || [];
  const withRun = lives.find((r) => r && r.run);
  return withRun ? withRun.run : checksRun();
}

function nameOf(run) {
  const a = app();
  const live = (a.lives || []).find((r) => r && r.run === run);
  const site = window.siteKey;
  if (live && live.url) return bareHost(typeof site === 'function' ? site(live.url) : live.url);
  const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta(run) : null;
  // The start address names the site as the window does, port and all.
  if (meta && meta.start && typeof site === 'function') return bareHost(site(meta.start));
  if (meta && meta.host) return bareHost(meta.host);
  if (a.live && a.live.url) return bareHost(typeof site === 'function' ? site(a.live.url) : '');
  return 'this crawl';
}

// ---- The buttons --------------------------------------------------------------------

function setButton(b, enabled, on, titles) {
  if (!b) return;
  b.disabled = !enabled;
  b.classList.toggle('on', !!on);
  b.setAttribute('aria-pressed', on ? 'true' : 'false');
  b.title = !enabled ? titles.none : on ? titles.on : titles.off;
}

function button() {
  const side = anyRun();
  setButton(byId('b-goshare'), !!side, sharedLive(side), TITLES.side);
  const live = app().live;
  const bar = screenRun();
  setButton(byId('b-share'), !!bar, sharedLive(bar), TITLES.bar);
  const b = byId('b-share');
  if (b && live && !bar) b.title = STARTING;
}

// ---- Requests -----------------------------------------------------------------------

async function get() {
  try {
    keep(await engine().store('follow', 'get'));
  } catch (e) {
    // A failed read keeps the shares as they were.
  }
  button();
  return record;
}

async function tick() {
  try {
    keep(await engine().store('follow', 'tick'));
  } catch (e) {
    // Errors are ignored: the next tick tries again.
  }
  button();
  return record;
}

async function stop(share, after) {
  const s = typeof share === 'string' ? record.shares.find((x) => x.id === share) : share;
  if (!s) return false;
  const who = s.host ? bareHost(s.host) : s.run;
  const yes = await confirmStop(who);
  if (!yes) return false;
  try {
    keep(await engine().store('follow', 'stop', s.id));
  } catch (e) {
    K.toast(`Not stopped: ${lastLine(e)}`, FAIL_MS);
    return false;
  }
  K.toast('Sharing stopped. The link now says so.');
  button();
  if (typeof after === 'function') after();
  return true;
}

function confirmStop(who) {
  const ask =
      `Stop sharing ${who}? The link then says the sharing stopped, and it opens nothing more.`;
  const en = engine();
  if (en && typeof en.confirm === 'function')
    return Promise.resolve(en.confirm(ask, 'Stop sharing')).then((v) => !!v, () => false);
  return new Promise((resolve) => {
    let answered = false;
    const answer = (v) => {
      if (answered) return;
      answered = true;
      resolve(v);
    };
    const d = K.dialog({
      title: 'Stop Sharing',
      body: el('p', {}, ask),
      actions: [
        K.btn('Cancel', {'data-kclose': true}),
        K.btn(
            'Stop sharing', {
              id: 'fw-stop-yes',
              on: {
                click: () => {
                  answer(true);
                  d.close();
                }
              }
            },
            true),
      ],
      onclose: () => answer(false),
    });
  });
}

// ---- The dialog ---------------------------------------------------------------------

function signInButton(d) {
  return K.btn('Sign In to Zelto Online', {
    id: 'fw-signin',
    on: {
      click: () => {
        d.close();
        const settings = window.ZeltoSettings;
        if (settings && typeof settings.open === 'function')
          settings.open({section: 'Zelto Online'});
      }
    }
  });
}

function failed(d, error) {
  const body = d.el.querySelector('.kdlg-b');
  const foot = d.el.querySelector('.kdlg-f');
  body.replaceChildren(
      el('p', {class: 'kdanger', role: 'alert', id: 'fw-said'}, `Not shared: ${error}`));
  foot.replaceChildren(
      /Zelto Online/.test(error) ? signInButton(d) : '',
      K.btn('Close', {'data-kclose': true}, true));
}

function shown(d, share) {
  const body = d.el.querySelector('.kdlg-b');
  const foot = d.el.querySelector('.kdlg-f');
  const field = el('input', {
    type: 'text',
    readonly: true,
    id: 'fw-link',
    value: share.link,
    'aria-label': 'The shared link',
    class: 'fw-link',
  });
  field.addEventListener('focus', () => field.select());
  const qr = K.qr(share.link, 'QR code of the shared link');
  body.replaceChildren(el(
      'div', {class: 'fw-body'},
      el('p', {},
         'Anyone with this link sees this crawl only: the site, its stage, URLs fetched and still to fetch, HTML pages, and how it ends. No page, no flag, no other property.'),
      el('div', {class: 'fw-qr'}, qr,
         el('p', {class: 'muted'}, 'Scan it with a phone’s camera, or send the link.')),
      field,
      el('p', {class: 'muted'},
         `It updates every 30 seconds, also with Zelto’s window closed. After the end it stays readable for ${
             K.count(record.days, 'day', 'days')}, then closes.`),
      el('p', {class: 'muted'},
         'It is locked on this Mac before it leaves: the mirror cannot read it. The key is the part after the #.'),
      share.error ? el('p', {class: 'kwarn', role: 'status'}, `Not sent: ${share.error}.`) : ''));
  const copyBtn = K.btn(
      'Copy link', {
        id: 'fw-copy',
        on: {
          click: async () => {
            await K.copy(share.link);
            K.toast('Copied. Anyone with the link follows this crawl.');
          }
        }
      },
      true);
  foot.replaceChildren(
      K.btn('Stop sharing', {
        id: 'fw-stop',
        on: {
          click: async () => {
            if (await stop(share)) d.close();
          }
        }
      }),
      K.btn('Close', {'data-kclose': true}), copyBtn);
  copyBtn.focus();
}

async function open(run) {
  const which = run || screenRun() || checksRun();
  if (!which) {
    K.toast(STARTING);
    return;
  }
  const gate = window.ZeltoShareGate;
  if (gate && typeof gate.ensure === 'function' && !(await gate.ensure('Share Progress'))) return;
  const d = K.dialog({
    title: `Share the Progress of ${nameOf(which)}`,
    body: el('p', {class: 'muted', id: 'fw-said'}, 'Locking and sending…'),
    actions: K.btn('Close', {'data-kclose': true}),
  });
  d.el.querySelector('.kdlg-box').classList.add('fw-dialog');
  let answer;
  try {
    answer = await engine().store('follow', 'start', which);
  } catch (e) {
    failed(d, lastLine(e) || 'the engine gave no reason');
    return;
  }
  keep(answer);
  button();
  const share = answer && answer.share;
  if (!share || !share.link) {
    failed(d, (share && share.error) || 'no link came back');
    return;
  }
  if (share.error && !share.sent) {
    failed(d, share.error);
    return;
  }
  shown(d, share);
}

// ---- Zelto Go's sidebar button --------------------------------------------------------

function brand() {
  const b = byId('b-companion');
  if (!b || b.classList.contains('gobrand')) return;
  b.classList.add('gobrand');
  b.replaceChildren(
      el('span', {class: 'gobrand-icon', 'aria-hidden': 'true'}),
      el('span', {class: 'gobrand-t'}, el('b', {}, 'Zelto Go'),
         el('small', {}, 'Your crawls on your phone')));
}

function wire() {
  for (const id of ['b-goshare', 'b-share']) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => open(id === 'b-goshare' ? anyRun() : screenRun()));
  }
  brand();
  button();
  get();
}

window.ZeltoFollow = {
  open,
  get,
  stop,
  tick,
  button,
  shares
};

if (window.document && window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', wire);
else if (window.document)
  setTimeout(wire, 0);
})();
