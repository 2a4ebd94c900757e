// online-sync.js: Settings › Zelto Online: this computer signed in to the
// online account and out, the first sync's choice, and the settings sync
// both ways (Sync Now, 20 s after the page loads, every 5 minutes, and 4 s
// after a property's settings change). The crawl list and its transfers
// (online-crawls.js), the connections moved between the keychain and the
// account (online-keys.js), and the storage and API key rows
// (online-apikeys.js) draw into the same section from the state kept here.
// The server field takes https addresses only (plain http only to this
// computer), and the host the password goes to is shown before it is sent.
// Every answer comes from the engine's `online` word; the page never talks
// to the service itself. Publishes `ZeltoOnlineSync`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const DEFAULT_SERVER = 'https://online.zelto.app';
const SYNC_SOON_MS = 4000;
const FIRST_READ_MS = 20000;
const TICK_MS = 5 * 60 * 1000;
const PART_NAMES = {
  projects: 'Portfolios',
  connections: 'Google Choices',
  crawlsettings: 'Colors and Codes'
};
// What the last sync did with each part, one whole text for each part and
// direction so that each is translated as it stands.
const MOVED = {
  projects: {
    'to Zelto Online': 'Portfolios: Sent to Zelto Online',
    'from Zelto Online': 'Portfolios: Received from Zelto Online',
    'merged': 'Portfolios: Merged'
  },
  connections: {
    'to Zelto Online': 'Google Choices: Sent to Zelto Online',
    'from Zelto Online': 'Google Choices: Received from Zelto Online',
    'merged': 'Google Choices: Merged'
  },
  crawlsettings: {
    'to Zelto Online': 'Colors and Codes: Sent to Zelto Online',
    'from Zelto Online': 'Colors and Codes: Received from Zelto Online',
    'merged': 'Colors and Codes: Merged'
  },
};
// The first sync's three choices: the start word, the button, what it asks.
const FIRST_CHOICES = [
  [
    'online', 'Keep Zelto Online\'s',
    'Replace the portfolios, Google choices, colors and codes on this Mac with Zelto Online\'s? This Mac\'s copy is saved in sync-backups first.'
  ],
  [
    'mac', 'Keep This Mac\'s',
    'Replace the portfolios, Google choices, colors and codes in Zelto Online with this Mac\'s? Zelto Online\'s copy is saved in sync-backups on this Mac first.'
  ],
  [
    'merge', 'Merge Both (Recommended)',
    'Merge both? Everything either side has is kept; a property moved on one side may show in both places.'
  ],
];

// The state every part of the section shares (page memory only).
const O = {
  status: null,
  error: '',
  busy: false,
  syncing: false,
  again: false,
  moved: null,
  starting: '',
  node: null,
  typed: {email: '', server: '', pw: ''},
  ctx: null,
  soonTimer: null,
};

function eng() { return window.engine; }
function hasStore() { return !!(eng() && typeof eng().store === 'function'); }
function last(e) { return K.lastLine(e) || 'Zelto Online did not answer'; }
function parts() { return window.ZeltoOnlineParts || {}; }
function part(name, fn, ...args) {
  const p = parts()[name];
  return p && typeof p[fn] === 'function' ? p[fn](...args) : null;
}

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

function signedIn() { return !!(O.status && O.status.linked); }
function past() { return signedIn() && !O.status.first; }

// ---- Reading -------------------------------------------------------------------

async function readStatus() {
  try {
    O.status = await eng().store('online', 'status');
    O.error = '';
  } catch (e) {
    O.status = {linked: false, server: DEFAULT_SERVER};
    O.error = last(e);
  }
  return O.status;
}

// The section's first read: the status, then what a signed-in account holds.
async function read() {
  await readStatus();
  draw();
  if (past()) afterStatus();
}

function afterStatus() {
  part('apikeys', 'readStorage');
  part('crawls', 'read');
}

// ---- Sync --------------------------------------------------------------------

// Reloads what the sync brought in from the account.
async function reloadAfter(moved) {
  const from = (w) => w === 'from Zelto Online' || w === 'merged';
  const sites = window.ZeltoSites || {};
  if (from(moved.projects) && typeof sites.reload === 'function') await sites.reload();
  if (from(moved.crawlsettings) && typeof sites.reloadSettings === 'function')
    await sites.reloadSettings();
}

async function sync() {
  if (!hasStore()) return;
  if (O.syncing) {
    O.again = true;
    return;
  }
  O.syncing = true;
  draw();
  try {
    if (!O.status) await readStatus();
    if (!past()) return;
    const answer = await eng().store('online', 'sync');
    O.status = Object.assign({}, O.status, answer, {last_error: ''});
    O.moved = answer.moved || {};
    await reloadAfter(O.moved);
    if (O.status.auto_upload || O.status.auto_download) await part('crawls', 'auto');
  } catch (e) {
    O.status = Object.assign({}, O.status, {last_error: last(e)});
  } finally {
    O.syncing = false;
    draw();
    if (O.again) {
      O.again = false;
      setTimeout(sync, SYNC_SOON_MS);
    }
  }
}

// A sync 4 s after the last call, unless this computer is known signed out.
function soon() {
  if (O.status && !O.status.linked) return;
  clearTimeout(O.soonTimer);
  O.soonTimer = setTimeout(sync, SYNC_SOON_MS);
}

async function syncNow() {
  await sync();
  await part('crawls', 'read');
  draw();
}

// ---- Sign in and out -----------------------------------------------------------

function forgotLink(server) {
  const base =
      (window.ZELTO_ONLINE ? window.location.origin : serverOf(server).url || DEFAULT_SERVER);
  const href = base.replace(/\/$/, '') + '/forgot';
  return el('a', {href, class: 'klink', 'data-ourl': href}, 'Forgot your password?');
}

function whereLine(s) {
  return s.ok ?
      [
        'Your password goes to ', el('span', {class: 'cn-host'}, s.host),
        ' and is not kept on this computer.'
      ] :
      s.why;
}

function field(id, label, input) {
  return el('div', {class: 'kf cn-f'}, el('label', {for: id
            }, label), input);
}

function signInForm(expert) {
  const st = O.status || {};
  const server = O.typed.server || st.server || DEFAULT_SERVER;
  const s = serverOf(server);
  const where =
      el('p', {class: ['cn-line', !s.ok && 'bad'], id: 'so-where', role: 'status'}, whereLine(s));
  const serverField =
      el('input',
         {id: 'so-server', type: 'url', value: server, spellcheck: 'false', autocomplete: 'off'});
  serverField.addEventListener('input', () => {
    O.typed.server = serverField.value;
    const now = serverOf(serverField.value);
    K.fill(where, whereLine(now));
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
      'div', {class: 'sg-form'}, field('so-email', 'Email', email), field('so-pw', 'Password', pw),
      forgotLink(server), expert ? field('so-server', 'Server', serverField) : null, where,
      el('div', {class: 'cn-acts'}, go),
      O.error ? el('p', {class: 'cn-line bad', role: 'alert'}, O.error) : null);
}

async function signIn() {
  const root = O.node;
  const email = (root.querySelector('#so-email') || {}).value || '';
  const pwBox = root.querySelector('#so-pw');
  const password = pwBox ? pwBox.value : '';
  const box = root.querySelector('#so-server');
  const server = box ? box.value : (O.status && O.status.server) || '';
  if (!email.trim() || !password) {
    O.error = 'Type the email and the password of your Zelto Online account.';
    return draw();
  }
  const s = serverOf(server);
  if (!s.ok) {
    // The line under the server field already says why, in red.
    O.error = '';
    draw();
    const again = O.node.querySelector('#so-server');
    if (again) again.focus();
    return;
  }
  O.busy = true;
  O.error = '';
  O.typed.pw = '';
  draw();
  try {
    const answer =
        await eng().store('online', 'link', '', {email: email.trim(), password, server: s.url});
    O.status = answer;
    O.moved = answer.synced || null;
    O.typed = {email: '', server: '', pw: ''};
    K.toast('This Mac is signed in to Zelto Online.', 4000);
    if (O.moved) await reloadAfter(O.moved);
    if (!answer.first) {
      afterStatus();
      part('keys', 'offer');
    }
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
  part('crawls', 'forget');
  part('keys', 'forget');
  part('apikeys', 'forget');
  draw();
}

// ---- First sync ----------------------------------------------------------------

function whenChanged(first, side) {
  let latest = null;
  for (const k of Object.keys(PART_NAMES)) {
    const p = first[k];
    const t = p && p.differ ? K.toDate(p[`${side}_changed`]) : null;
    if (t && (!latest || t > latest)) latest = t;
  }
  return latest ? K.dt(latest) : '–';
}

function firstTable(first) {
  const cell = (p, side, what) => {
    const v = p && p[side] ? p[side][what] : null;
    return v === null || v === undefined ? '–' : K.n(v);
  };
  const rows = [
    ['Portfolios', 'projects', 'portfolios'],
    ['Properties in Portfolios', 'projects', 'properties'],
    ['Google Choices', 'connections', 'properties'],
    ['Colors and Codes', 'crawlsettings', 'properties'],
  ];
  return el(
      'table', {class: 'ktbl so-first'},
      el('thead', {},
         el('tr', {}, el('th', {}, ''), el('th', {}, 'This Mac'), el('th', {}, 'Zelto Online'))),
      el('tbody', {}, rows.map(([name, k, what]) => {
        const p = first[k] || {};
        const differ = cell(p, 'mac', what) !== cell(p, 'online', what) || !!p.differ;
        return el(
            'tr', {class: differ ? 'so-differ' : null}, el('th', {scope: 'row'}, name),
            el('td', {}, cell(p, 'mac', what)), el('td', {}, cell(p, 'online', what)));
      }),
         el('tr', {}, el('th', {scope: 'row'}, 'Last Changed'),
            el('td', {}, whenChanged(first, 'mac')), el('td', {}, whenChanged(first, 'online')))));
}

function firstRow(row) {
  const first = O.status.first || {};
  const buttons = FIRST_CHOICES.map(([word, label]) => {
    const b = K.btn(
        O.starting === word ? 'Starting the first sync…' : label,
        {'data-so-first': word, disabled: !!O.starting}, word === 'merge');
    b.addEventListener('click', () => startFirst(word));
    return b;
  });
  return row({
    name: 'First Sync',
    full: true,
    line:
        'This Mac and Zelto Online both hold portfolios, and they differ. Choose where the first sync starts from.',
    below: [
      el('p', {class: 'cn-hint cn-line'},
         'Keep Zelto Online\'s replaces what both sides hold differently with Zelto Online\'s; Keep This Mac\'s does the opposite. What only one side holds is added to the other either way. Merge Both keeps everything either side has, so a property moved on one side may show in both places. The copy set aside is saved in sync-backups first, in the data folder.'),
      firstTable(first),
      el('div', {class: 'cn-acts so-firstacts'}, buttons),
      O.firstError ? el('p', {class: 'cn-line bad', role: 'alert'}, O.firstError) : null,
    ],
  });
}

async function startFirst(word) {
  const choice = FIRST_CHOICES.find((c) => c[0] === word);
  const label = choice[1].replace(' (Recommended)', '');
  if (!(await eng().confirm(choice[2], label))) return;
  O.starting = word;
  O.firstError = '';
  draw();
  try {
    const answer = await eng().store('online', 'start', word);
    O.status = Object.assign({}, O.status, answer);
    O.moved = answer.moved || {};
    const sites = window.ZeltoSites || {};
    if (typeof sites.reload === 'function') await sites.reload();
    if (typeof sites.reloadSettings === 'function') await sites.reloadSettings();
    K.toast('The first sync is done. From now on, both sides stay in step.', 5000);
    afterStatus();
    part('keys', 'offer');
  } catch (e) {
    O.firstError = last(e);
  }
  O.starting = '';
  draw();
}

// ---- The section ---------------------------------------------------------------

function movedLine() {
  const m = O.moved || {};
  const said = Object.keys(PART_NAMES)
                   .filter((k) => m[k])
                   .map((k) => MOVED[k][m[k]] || `${PART_NAMES[k]}: ${m[k]}`);
  if (!said.length) return null;
  const parts = said.flatMap((t, i) => (i ? [' · ', el('span', {}, t)] : [el('span', {}, t)]));
  return el('p', {class: 'cn-line', id: 'so-moved'}, parts);
}

function accountRow(row, st, host) {
  const out = el('button', {type: 'button', class: 'btn', id: 'so-out'}, 'Sign Out');
  out.addEventListener('click', signOut);
  return row(
      {name: 'Account', line: `${st.email} · ${host}`, controls: [K.tag('Signed In', 'ok'), out]});
}

function syncRow(row, st) {
  const b = K.btn(O.syncing ? 'Syncing…' : 'Sync Now', {id: 'so-sync', disabled: O.syncing});
  b.addEventListener('click', syncNow);
  return row({
    name: 'Sync',
    line:
        'Portfolios, competitors, your order, Google Search Console and Google Analytics 4 choices, property colors and codes. Both ways, on their own.',
    controls: b,
    below: [
      el('p', {class: 'cn-hint cn-line'},
         'Each side keeps a fingerprint of what it last saw. A change made on one side goes to the other. A change made on both sides is merged: everything either side has is kept, and where both changed the same thing, this Mac wins. Both copies are saved in sync-backups first, in the data folder.'),
      el('p', {class: 'cn-line', id: 'so-last'},
         st.last_sync ? `Last synced ${K.dt(st.last_sync)}.` : 'Not synced yet.'),
      movedLine(),
      st.last_error ? el('p', {class: 'cn-line bad', role: 'alert'}, st.last_error) : null,
    ],
  });
}

function paneBody(ctx) {
  const {row} = ctx;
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
  if (st.first) return [accountRow(row, st, host), ctx.team, firstRow(row)];
  return [
    accountRow(row, st, host),
    ctx.team,
    part('apikeys', 'storageRow', row),
    syncRow(row, st),
    part('keys', 'row', row),
    part('apikeys', 'rows', row),
    part('crawls', 'switchRows', row),
    part('crawls', 'list', ctx),
  ];
}

function draw() {
  if (!O.node || !O.node.isConnected || !O.ctx) return;
  K.keepFocus(O.node, () => {
    K.fill(O.node, (window.ZELTO_ONLINE ? onlineBody : paneBody)(O.ctx));
    K.wire(O.node);
  });
}

function pane(ctx) {
  O.ctx = ctx;
  O.node = el('div', {class: 'so-pane'});
  if (!O.status && hasStore()) read();
  K.fill(O.node, paneBody(ctx));
  return O.node;
}

// ---- Timers --------------------------------------------------------------------

// 20 s after the page has loaded: the status, a sync and the comparison of
// connections; then a sync every 5 minutes while signed in.
function startTimers() {
  if (window.ZELTO_ONLINE || !hasStore()) return;
  setTimeout(async () => {
    if (!O.status) await readStatus();
    if (!signedIn()) return draw();
    await sync();
    part('keys', 'compare');
  }, FIRST_READ_MS);
  setInterval(() => {
    if (signedIn()) sync();
  }, TICK_MS);
}

if (typeof window.addEventListener === 'function') window.addEventListener('load', startTimers);

// ---- Online mode ---------------------------------------------------------------

// Served by the online account itself: the account row, storage and keys.
function onlineBody(ctx) {
  const me = window.ZELTO_ONLINE || {};
  return [
    ctx.row({
      name: 'Account',
      line: `${me.email || ''} · ${window.location.host}`,
      controls: K.tag('Signed In', 'ok')
    }),
    part('apikeys', 'storageRow', ctx.row),
    part('apikeys', 'rows', ctx.row),
  ];
}

function onlinePane(ctx) {
  O.ctx = ctx;
  O.node = el('div', {class: 'so-pane'});
  O.status = {linked: true};
  K.fill(O.node, onlineBody(ctx));
  return O.node;
}

const shared = {
  O,
  eng,
  last,
  draw,
  sync,
  signedIn,
  past,
  hostOf,
  readStatus,
  DEFAULT_SERVER
};

// Served by the online account itself, only the account row, storage and
// API keys run; the rest does nothing there.
const ONLINE_MODE = {
  pane: onlinePane,
  soon: () => {},
  sync: () => {},
  banner: () => null,
  keys: () => {},
};

window.ZeltoOnlineSync = Object.assign(
    {
      pane,
      serverOf,
      soon,
      sync,
      status: () => O.status,
      banner: () => part('keys', 'banner'),
      keys: (kind) => part('keys', 'open', kind),
      shared,
      DEFAULT_SERVER,
    },
    window.ZELTO_ONLINE ? ONLINE_MODE : {});
})();
