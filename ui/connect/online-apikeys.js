// online-apikeys.js: the account's storage and its REST API keys in
// Settings › Zelto Online (and on the online service's own page): how much
// of its allowance the account uses, the keys with their scope and use, a
// key made (shown this once, with a curl line to try it) and a key revoked.
// The account's password is asked each time a key is made and cleared after
// every answer. Adds `apikeys` to `ZeltoOnlineParts`; publishes
// `ZeltoApiKeys`.
(function() {
'use strict';

const K = window.K;
const el = K.el;

const GB = 1e9;
const LIMIT_DEFAULTS = {
  requests_per_minute: 60,
  crawl_max_urls: 10000,
  crawl_urls_per_second: 10
};
const SCOPES = {
  'read': {
    label: 'Read Only',
    tone: null,
    says:
        'Reads your account, portfolios, properties, crawls, flags, URLs, tickets, schedules and alerts. Changes nothing.'
  },
  'read-write': {
    label: 'Read-Write',
    tone: 'warn',
    says:
        'Also starts crawls in Zelto Online, creates, updates and closes tickets, and adds properties to portfolios.'
  },
};

const A = {
  storage: null,        // the storage record, or {error}, or null while reading
  storageAsked: false,  // read once a sign-in; Try Again reads anew
  keys: null,           // the key list, or {error}, or null before it is read
  reading: false,
  revoking: '',
  dialog: null,
};

function S() { return window.ZeltoOnlineSync.shared; }
function redraw() { S().draw(); }

// GB figures: whole from 10, one decimal from 1, else two; zeros trimmed.
function gb(bytes) {
  const v = (Number(bytes) || 0) / GB;
  if (!v) return '0';
  const text = v >= 10 ? v.toFixed(0) : v >= 1 ? v.toFixed(1) : v.toFixed(2);
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

// ---- Storage -------------------------------------------------------------------

async function readStorage() {
  A.storageAsked = true;
  A.storage = null;
  redraw();
  try {
    A.storage = await S().eng().store('online', 'storage');
  } catch (e) {
    A.storage = {error: S().last(e)};
  }
  redraw();
}

function serverLines(server) {
  if (!server || typeof server.free !== 'number' || !server.total) return null;
  if (!server.low)
    return el(
        'p', {class: 'cn-line'},
        `The server has ${gb(server.free)} GB free of ${gb(server.total)} GB.`);
  const largest = (server.accounts || []).slice(0, 3);
  return el(
      'div', {class: 'cn-line swarn'},
      `The server is low: ${gb(server.free)} GB free of ${gb(server.total)} GB, under ${
          gb(server.low_under)} GB. Largest accounts:`,
      el('ul', {class: 'so-largest'},
         largest.map((a) => el('li', {}, `${a.email}: ${gb(a.used)} GB`))));
}

// The maker's support address, a setting of this copy; none when unset.
function contact() {
  const up = window.ZeltoUpdate;
  const to = up && typeof up.links === 'function' ? (up.links() || {}).support : '';
  if (!to) return null;
  return [' For more room, write to ', el('a', {href: `mailto:${to}`, class: 'klink'}, to), '.'];
}

function storageRow(row) {
  const s = A.storage;
  if (!s && !A.storageAsked) readStorage();
  if (!s)
    return row({
      id: 'so-storage',
      name: 'Storage',
      line: 'Measuring what Zelto Online holds for this account…'
    });
  if (s.error) {
    const again = K.btn('Try Again', {id: 'so-storage-again'});
    again.addEventListener('click', readStorage);
    return row({
      id: 'so-storage',
      name: 'Storage',
      line: el('span', {class: 'swarn'}, s.error),
      controls: again
    });
  }
  const used = Number(s.used) || 0;
  const allowance = Number(s.allowance) || 0;
  const pct = allowance ? Math.round((100 * used) / allowance) : 0;
  const full = allowance > 0 && used >= allowance;
  const tone = full ? 'bad' : pct >= 85 ? 'warn' : 'ok';
  const left = typeof s.left === 'number' ? s.left : Math.max(0, allowance - used);
  return row({
    id: 'so-storage',
    name: 'Storage',
    line: `Zelto Online holds ${gb(used)} GB of the ${gb(allowance)} GB this account may keep. ${
        K.count(s.crawls || 0, 'crawl', 'crawls')}.`,
    controls: K.tag(`${pct}%`, tone),
    below: [
      full          ? el('p', {class: 'cn-line bad'},
                         'This account is full: no crawl goes up or starts online until one is deleted.',
                         contact()) :
          pct >= 85 ? el('p', {class: 'cn-line swarn'}, `Nearly full: ${gb(left)} GB left.`) :
                      null,
      serverLines(s.server),
    ],
  });
}

// ---- Keys ----------------------------------------------------------------------

async function read() {
  if (A.reading) return;
  A.reading = true;
  redraw();
  try {
    A.keys = await S().eng().store('online', 'apikeys');
  } catch (e) {
    A.keys = {error: S().last(e)};
  }
  A.reading = false;
  redraw();
}

function limitsOf(keys) { return Object.assign({}, LIMIT_DEFAULTS, (keys && keys.limits) || {}); }

function scopeTag(scope) {
  const s = SCOPES[scope] || SCOPES.read;
  return K.tag(s.label, s.tone);
}

function summaryOf(list) {
  if (!list.length)
    return 'No key yet. A key lets a script, a spreadsheet or another tool use your account through the REST API.';
  const reads = list.filter((k) => k.scope !== 'read-write').length;
  const writes = list.length - reads;
  const n = list.length;
  if (!writes) return `${K.count(n, 'key', 'keys')} · ${K.n(reads)} Read Only`;
  if (!reads) return `${K.count(n, 'key', 'keys')} · ${K.n(writes)} Read-Write`;
  return `${K.count(n, 'key', 'keys')} · ${K.n(reads)} Read Only · ${K.n(writes)} Read-Write`;
}

// When a key was made and last used, and when it ends: one sentence for
// each case, so that each is translated whole.
function madeLine(key) {
  const madeDate = K.day(key.created);
  const usedDate = key.last_used ? K.day(key.last_used) : '';
  const endDate = key.end ? K.day(key.end) || key.end : '';
  if (usedDate && endDate) return `Made ${madeDate} · Last used ${usedDate} · Ends in ${endDate}`;
  if (usedDate) return `Made ${madeDate} · Last used ${usedDate}`;
  if (endDate) return `Made ${madeDate} · Never used · Ends in ${endDate}`;
  return `Made ${madeDate} · Never used`;
}

function copyButton(text, id) {
  const b = K.btn('Copy', {id: id || null});
  b.addEventListener('click', async () => {
    await K.copy(text);
    K.toast('Copied', 2500);
  });
  return b;
}

async function revoke(key) {
  if (!(await S().eng().confirmDestructive(
          `Revoke the key ${
              key.name}? Every script and tool using it is refused from now on. This cannot be undone.`,
          'Revoke')))
    return;
  A.revoking = key.id;
  redraw();
  try {
    A.keys = await S().eng().store('online', 'apikey-revoke', key.id);
    K.toast(`Key revoked: ${key.name}.`, 5000);
  } catch (e) {
    K.toast(S().last(e), 7000);
  }
  A.revoking = '';
  redraw();
}

function keyRow(row, key) {
  const busy = A.revoking === key.id;
  const revokeBtn =
      K.btn(busy ? 'Revoking…' : 'Revoke…', {'data-ak-revoke': key.id, disabled: busy});
  revokeBtn.addEventListener('click', () => revoke(key));
  const more =
      el('button', {
        type: 'button',
        class: 'btn kmore',
        'aria-label': `More for ${key.name}`,
        'data-ak-more': key.id
      },
         '⋯');
  const items = () =>
      [{l: 'Copy Key ID', fn: () => K.copy(key.id).then(() => K.toast('Copied', 2500))},
       {l: 'Revoke…', danger: true, fn: () => revoke(key)},
  ];
  more.addEventListener('click', () => K.menu(more, key.name, items()));
  const made = madeLine(key);
  const node = row({
    name: key.name,
    line: made,
    controls: [scopeTag(key.scope), revokeBtn, more],
  });
  node.setAttribute('data-ak', key.id);
  node.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    K.menu(more, key.name, items(), ev);
  });
  return node;
}

function rows(row) {
  const create = K.btn('Create Key…', {id: 'ak-create', disabled: !A.keys || !!A.keys.error});
  create.addEventListener('click', openCreate);
  if (!A.keys && !A.reading) read();
  if (!A.keys) return row({name: 'API Keys', line: 'Reading your API keys…', controls: create});
  if (A.keys.error) {
    const again = K.btn('Try Again', {id: 'ak-again'});
    again.addEventListener('click', () => {
      A.keys = null;
      read();
    });
    return row({
      name: 'API Keys',
      line: [
        el('span', {class: 'swarn'}, A.keys.error), ' ', 'Reading the API keys failed.', ' ',
        K.info('apiKeys')
      ],
      controls: again,
    });
  }
  const list = (A.keys.keys || [])
                   .slice()
                   .sort((a, b) => (K.toDate(b.created) || 0) - (K.toDate(a.created) || 0));
  const limits = limitsOf(A.keys);
  return [
    row({
      name: 'API Keys',
      line: [summaryOf(list), ' ', K.info('apiKeys')],
      controls: create,
      below: A.keys.base ?
          el('div', {class: 'cn-acts so-base'}, el('span', {}, 'Address '),
             el('code', {id: 'ak-base'}, A.keys.base), copyButton(A.keys.base, 'ak-base-copy'),
             el('span', {class: 'cn-line'},
                `${K.n(limits.requests_per_minute)} requests a minute per key`)) :
          null,
    }),
    list.map((k) => keyRow(row, k)),
  ];
}

function forget() {
  A.keys = null;
  A.storage = null;
  A.storageAsked = false;
}

// ---- Making a key --------------------------------------------------------------

function forgotLink() {
  const st = S().O.status || {};
  const base = window.ZELTO_ONLINE ? window.location.origin :
                                     (st.server || S().DEFAULT_SERVER).replace(/\/+$/, '');
  const href = `${base}/forgot`;
  return el('a', {href, class: 'klink', 'data-ourl': href}, 'Forgot your password?');
}

function openCreate() {
  if (A.dialog) return;
  const limits = limitsOf(A.keys);
  const name = el('input', {
    id: 'ak-name',
    maxlength: 60,
    placeholder: 'For example: Looker Studio, or a weekly report script',
    autocomplete: 'off'
  });
  const pw = el('input', {id: 'ak-pw', type: 'password', autocomplete: 'current-password'});
  const said = el('p', {class: 'cn-line bad', id: 'ak-said', role: 'alert'});
  const writeNote =
      el('p', {class: 'cn-line', id: 'ak-writes', hidden: true},
         `A crawl started with a key runs in Zelto Online: ${
             K.n(limits.crawl_max_urls)} URLs at most, ${
             K.n(limits.crawl_urls_per_second)} URLs a second, one at a time.`);
  const scopes =
      el('fieldset', {class: 'ak-scopes'}, el('legend', {}, 'Scope ', K.info('apiScope', true)),
         Object.entries(SCOPES).map(
             ([k, s]) =>
                 el('label', {class: 'ak-scope'},
                    el('input', {type: 'radio', name: 'ak-scope', value: k, checked: k === 'read'}),
                    el('b', {}, s.label), el('span', {class: 'cn-line'}, s.says))),
         writeNote);
  scopes.addEventListener('change', () => {
    writeNote.hidden = scopeNow() !== 'read-write';
  });
  const scopeNow = () => {
    const on = scopes.querySelector('input[name="ak-scope"]:checked');
    return on ? on.value : 'read';
  };
  const go = K.btn('Create Key', {id: 'ak-go'}, true);
  const body = el('div', {class: 'sg-form'});
  K.fill(
      body,
      el('div', {class: 'kf cn-f'},
         el('label',
            {for: 'ak-name'
            },
            'Key Name'),
         name),
      scopes,
      el('p', {class: 'cn-line'},
         `Each key: ${K.n(limits.requests_per_minute)} requests a minute.`),
      el('div', {class: 'kf cn-f'},
         el('label',
            {for: 'ak-pw'
            },
            'Your Zelto Online Password'),
         pw),
      el('p', {class: 'cn-line cn-hint'}, 'Asked each time a key is made.'), forgotLink(), said);
  let made = false;
  const d = K.dialog({
    title: 'Create API Key',
    wide: true,
    body,
    actions: [K.btn('Cancel', {'data-kclose': true}), go],
    onclose: () => {
      A.dialog = null;
      if (made) read();
    },
  });
  A.dialog = d;
  name.focus();
  const submit = async () => {
    if (!name.value.trim()) {
      said.textContent = 'Name the key after what will use it, for example Looker Studio.';
      name.focus();
      return;
    }
    if (!pw.value) {
      said.textContent = 'Type the password of your Zelto Online account.';
      pw.focus();
      return;
    }
    go.disabled = true;
    go.textContent = 'Creating the key…';
    said.textContent = '';
    let answer;
    try {
      answer = await S().eng().store(
          'online', 'apikey-create', '',
          {name: name.value.trim(), scope: scopeNow(), password: pw.value});
    } catch (e) {
      const text = S().last(e);
      pw.value = '';
      said.textContent = text;
      go.disabled = false;
      go.textContent = 'Create Key';
      (/password/i.test(text) || name.value ? pw : name).focus();
      return;
    }
    pw.value = '';
    made = true;
    A.keys = answer;
    redraw();
    K.toast('Key made. Copy it now: it is shown once.', 6000);
    showMade(d, answer);
  };
  go.addEventListener('click', submit);
  for (const f of [name, pw]) {
    f.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') submit();
    });
  }
}

function showMade(d, answer) {
  const m = answer.made || {};
  const base = String(answer.base || '').replace(/\/+$/, '');
  const curl = `curl -H "Authorization: Bearer ${m.key}" ${base}/account`;
  const box = d.el.querySelector('.kdlg-box');
  box.querySelector('h2').textContent = 'Your New API Key';
  K.fill(
      box.querySelector('.kdlg-b'),
      el('div', {class: 'sg-form'}, el('p', {}, 'Copy the key now: Zelto shows it this once.'),
         el('p', {class: 'cn-line'},
            'Zelto Online keeps only its fingerprint, so a lost key cannot be shown again: revoke it and make another.'),
         el('p', {}, el('b', {}, m.name || ''), ' ', scopeTag(m.scope)),
         el('div', {class: 'cn-acts'}, el('code', {id: 'ak-key', class: 'ak-secret'}, m.key || ''),
            copyButton(m.key || '', 'ak-key-copy')),
         el('p', {class: 'cn-line'}, 'Try it in Terminal:'),
         el('div', {class: 'cn-acts'}, el('code', {id: 'ak-curl', class: 'ak-secret'}, curl),
            copyButton(curl, 'ak-curl-copy'))));
  K.fill(box.querySelector('.kdlg-f'), K.btn('Done', {'data-kclose': true, id: 'ak-done'}, true));
}

const parts = window.ZeltoOnlineParts || (window.ZeltoOnlineParts = {});
parts.apikeys = {
  readStorage,
  storageRow,
  read,
  rows,
  forget,
  gb,
  state: A
};
window.ZeltoApiKeys = {
  rows,
  reset: forget,
  wire: () => {}
};
})();
