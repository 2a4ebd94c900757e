// online-sync.js: Settings › Zelto Online: signing this computer in to the
// online account and out, syncing now, and the account's storage. The
// server field takes https addresses only (plain http only to this
// computer), and the host the password goes to is shown before it is
// sent. Publishes `ZeltoOnlineSync`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const DEFAULT_SERVER = 'https://online.zelto.app';
const GB = 1e9;

const O = {
  status: null,
  error: '',
  busy: false,
  syncing: false,
  storage: null,
  node: null,
  typed: {email: '', server: ''},
  ctx: null
};

function eng() { return window.engine; }
function last(e) { return K.lastLine(e) || 'Zelto Online did not answer'; }

// The server typed: {ok, url, host, why}. https only, or http to this computer.
function serverOf(text) {
  const raw = String(text || '').trim().replace(/\/+$/, '') || DEFAULT_SERVER;
  let u;
  try {
    u = new URL(raw);
  } catch (e) {
    return {ok: false, why: 'Type the address of Zelto Online, starting with https://'};
  }
  const loopback = u.protocol === 'http:' && ['127.0.0.1', 'localhost'].includes(u.hostname);
  if ((u.protocol !== 'https:' && !loopback) || u.username || u.password || u.search || u.hash ||
      (u.pathname && u.pathname !== '/'))
    return {
      ok: false,
      why: 'The address of Zelto Online starts with https:// and holds only its host.'
    };
  return {ok: true, url: `${u.protocol}//${u.host}`, host: u.host};
}

function hostOf(server) {
  const s = serverOf(server);
  return s.ok ? s.host : String(server || '').replace(/^[a-z]+:\/\//i, '');
}

async function read() {
  try {
    O.status = await eng().store('online', 'status');
    O.error = '';
  } catch (e) {
    O.status = {linked: false, server: DEFAULT_SERVER};
    O.error = last(e);
  }
  if (O.status.linked) readStorage();
  draw();
}

async function readStorage() {
  try {
    O.storage = await eng().store('online', 'storage');
  } catch (e) {
    O.storage = {error: last(e)};
  }
  draw();
}

function forgotLink(server) {
  const base =
      (window.ZELTO_ONLINE ? window.location.origin : serverOf(server).url || DEFAULT_SERVER);
  const href = base.replace(/\/$/, '') + '/forgot';
  return el('a', {href, class: 'klink', 'data-ourl': href}, 'Forgot your password?');
}

function signInForm(expert) {
  const st = O.status || {};
  const server = O.typed.server || st.server || DEFAULT_SERVER;
  const s = serverOf(server);
  const where =
      el('p', {class: ['cn-line', !s.ok && 'bad'], id: 'so-where', role: 'status'},
         s.ok ?
             [
               'Your password goes to ', el('span', {class: 'cn-host'}, s.host),
               ' and is not kept on this computer.'
             ] :
             s.why);
  const serverField =
      el('input',
         {id: 'so-server', type: 'url', value: server, spellcheck: 'false', autocomplete: 'off'});
  serverField.addEventListener('input', () => {
    O.typed.server = serverField.value;
    const now = serverOf(serverField.value);
    K.fill(
        where,
        now.ok ?
            [
              'Your password goes to ', el('span', {class: 'cn-host'}, now.host),
              ' and is not kept on this computer.'
            ] :
            now.why);
    where.className = now.ok ? 'cn-line' : 'cn-line bad';
  });
  const email = el('input', {
    id: 'so-email',
    type: 'email',
    value: O.typed.email || st.email || '',
    autocomplete: 'username'
  });
  email.addEventListener('input', () => {
    O.typed.email = email.value;
  });
  const pw = el(
      'input',
      {id: 'so-pw', type: 'password', autocomplete: 'current-password', value: O.typed.pw || ''});
  pw.addEventListener('input', () => {
    O.typed.pw = pw.value;
  });
  pw.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') signIn();
  });
  const go = K.btn(O.busy ? 'Signing In…' : 'Sign In', {id: 'so-go', disabled: O.busy}, true);
  go.addEventListener('click', signIn);
  return el(
      'div', {class: 'sg-form'},
      el('div', {class: 'kf cn-f'},
         el('label',
            {for: 'so-email'
            },
            'Email'),
         email),
      el('div', {class: 'kf cn-f'},
         el('label',
            {for: 'so-pw'
            },
            'Password'),
         pw),
      forgotLink(server),
      expert ? el('div', {class: 'kf cn-f'},
                  el('label',
                     {for: 'so-server'
                     },
                     'Server'),
                  serverField) :
               null,
      where, el('div', {class: 'cn-acts'}, go),
      O.error ? el('p', {class: 'cn-line bad', role: 'alert'}, O.error) : null);
}

async function signIn() {
  const root = O.node;
  const email = (root.querySelector('#so-email') || {}).value || '';
  const pwBox = root.querySelector('#so-pw');
  const password = pwBox ? pwBox.value : '';
  const field = root.querySelector('#so-server');
  const server = field ? field.value : (O.status && O.status.server) || '';
  if (!email.trim() || !password) {
    O.error = 'Type the email and the password of your Zelto Online account.';
    return draw();
  }
  const s = serverOf(server);
  if (!s.ok) {
    // The line under the server field already says why, in red.
    O.error = '';
    draw();
    const box = O.node.querySelector('#so-server');
    if (box) box.focus();
    return;
  }
  O.busy = true;
  O.error = '';
  O.typed.pw = '';
  draw();
  try {
    O.status =
        await eng().store('online', 'link', '', {email: email.trim(), password, server: s.url});
    O.typed = {email: '', server: ''};
    K.toast('This Mac is signed in to Zelto Online.', 4000);
    if (typeof window.loadSites === 'function') window.loadSites();
    readStorage();
  } catch (e) {
    O.error = last(e).replace(/^Error: /, '');
  }
  O.busy = false;
  draw();
}

async function signOut() {
  if (!(await eng().confirm(
          'Sign this Mac out of Zelto Online? Nothing is deleted on either side; they stop syncing until you sign in again.',
          'Sign Out')))
    return;
  try {
    O.status = await eng().store('online', 'unlink');
  } catch (e) {
    O.error = last(e);
  }
  O.storage = null;
  draw();
}

async function syncNow() {
  O.syncing = true;
  draw();
  try {
    O.status = Object.assign({}, O.status, await eng().store('online', 'sync'));
  } catch (e) {
    O.status = Object.assign({}, O.status, {last_error: last(e)});
  }
  O.syncing = false;
  draw();
}

function storageRow(row) {
  const s = O.storage;
  if (!s)
    return row({name: 'Storage', line: 'Measuring what Zelto Online holds for this account…'});
  if (s.error) return row({name: 'Storage', line: s.error});
  const pct = s.allowance ? Math.round((100 * s.used) / s.allowance) : 0;
  const tone = s.allowance && s.used >= s.allowance ? 'bad' : pct >= 85 ? 'warn' : 'ok';
  return row({
    name: 'Storage',
    line: `Zelto Online holds ${(s.used / GB).toFixed(1)} GB of the ${
        (s.allowance /
         GB).toFixed(1)} GB this account may keep. ${K.count(s.crawls || 0, 'crawl', 'crawls')}.`,
    controls: K.tag(`${pct}%`, tone),
  });
}

function paneBody(ctx) {
  const {row, sub} = ctx;
  const st = O.status;
  if (!st) return [K.busy('Reading the Zelto Online account of this Mac…'), ctx.team];
  const host = hostOf(st.server);
  if (!st.linked)
    return [
      row({
        name: 'Account',
        line: `Sign in with your Zelto Online account to keep this Mac and ${host} in step.`,
        full: true,
        below: el(
            'p', {class: 'cn-hint cn-line'},
            'Zelto keeps a key for this Mac in the keychain, never your password. Sign Out here forgets it.'),
      }),
      signInForm(ctx.expert),
      ctx.team,
    ];
  const out = el('button', {type: 'button', class: 'btn', id: 'so-out'}, 'Sign Out');
  out.addEventListener('click', signOut);
  const sync = K.btn(O.syncing ? 'Syncing…' : 'Sync Now', {id: 'so-sync', disabled: O.syncing});
  sync.addEventListener('click', syncNow);
  return [
    row({
      name: 'Account',
      line: `${st.email} · ${host}`,
      controls: [K.tag('Signed In', 'ok'), out]
    }),
    ctx.team,
    storageRow(row),
    row({
      name: 'Sync',
      line:
          'Portfolios, competitors, your order, Google Search Console and Google Analytics 4 choices, property colors and codes. Both ways, on their own.',
      controls: sync,
    }),
    el('p', {class: 'cn-line'},
       st.last_sync ? `Last synced ${K.dt(st.last_sync)}.` : 'Not synced yet.'),
    st.last_error ? el('p', {class: 'cn-line bad'}, st.last_error) : null,
    sub ? sub('Crawls, Connections and API Keys') : null,
    K.notYetState({
      what: 'Moving crawls, connections and API keys from this window',
      capability: 'a later version of Zelto'
    }),
  ];
}

function draw() {
  if (!O.node || !O.node.isConnected || !O.ctx) return;
  K.fill(O.node, paneBody(O.ctx));
  K.wire(O.node);
}

function pane(ctx) {
  O.ctx = ctx;
  O.node = el('div', {class: 'so-pane'});
  if (!O.status) read();
  K.fill(O.node, paneBody(ctx));
  return O.node;
}

window.ZeltoOnlineSync = {
  pane,
  serverOf,
  status: () => O.status,
  banner: () => null,
  keys: () =>
      K.toast('Not available yet: moving connections comes with a later version of Zelto.', 5000),
  DEFAULT_SERVER,
};
})();
