// connections-keys.js: the cards of the services that work by a pasted key
// or webhook: the steps and the form (each field hidden until shown), save
// and remove (`connections key-set|key-delete`), the built-in keys, Bing's
// named keys, IndexNow's Make a Key, and the test line. The Cloudflare card
// holds the site's logging and the Slack and Teams cards their channels,
// each drawn by its own script. Adds `keyCard`, `STEPS` and the cards'
// clicks to `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;
const {
  ENGINE_KEY,
  KEYS,
  LEVEL_WORD,
  WEBHOOKS,
  builtin,
  card,
  currentHost,
  field,
  guarded,
  line,
  message,
  name,
  notRunLine,
  online,
  readStatus,
  redraw,
  rivalOf,
  saved,
  say,
  simple,
  siteOf
} = C;

function eng() { return window.engine; }

const STEPS = {
  slack: [
    'In the Slack developer pages, make a new app from scratch, named Zelto, in your workspace.',
    'Turn on Incoming Webhooks.',
    'Add a webhook to the workspace for the channel you choose, and allow it.',
    'Copy the webhook URL, paste it here and Save. Zelto posts one test message in the channel.',
  ],
  teams: [
    'Open Workflows in Teams.',
    'Find the template that sends webhook alerts to a channel (or to a chat).',
    'Name it Zelto, choose a Teams team and its channel, and save.',
    'Copy the URL it shows, paste it here and Save. Zelto posts one test message.',
  ],
  bing: [
    'Open Bing Webmaster Tools with the account that verified the site.',
    'Settings, API access.',
    'Generate or copy the API key. One key covers every site of that Bing account.',
    'Paste it and Save. Zelto checks it with Bing and says how many sites the account has.',
  ],
  indexnow: [
    'The key is one you make: use Make a Key.',
    'Host a text file named after the key, holding only the key, at the root of the site (or use the key of a site plug-in that already hosts one).',
    'Save, then Test Connection. One key works for Bing, Yandex, Seznam, Naver and Yep.',
  ],
  entities: [
    'Enable the Cloud Natural Language API in a Google Cloud project of your own.',
    'Create an API key under Credentials.',
    'Restrict it to the Cloud Natural Language API, with no application restriction.',
    'Paste it here and Save.',
  ],
};
const WHERE_WORDS = {
  slack: 'Slack\'s own help',
  teams: 'Microsoft\'s own help',
  bing: 'Open Bing Webmaster Tools',
  indexnow: 'IndexNow\'s own help',
  entities: 'Open the Natural Language API',
};

// ---- Key cards -------------------------------------------------------------

function keyForm(k) {
  const [, , fields, hint] = KEYS[k];
  const where = ((S.status && S.status.where) || {})[ENGINE_KEY[k] || k];
  const ids = fields.length > 1 ? fields.map((_, i) => `c-key-${k}-${i}`) : [`c-key-${k}`];
  return [
    STEPS[k] ? el('ol', {class: 'cn-steps'}, STEPS[k].map((s) => el('li', {}, s))) : null,
    fields.map(
        (label, i) =>
            el('div', {class: 'kf cn-f cn-key'},
               el('label',
                  {for: ids[i]
                  },
                  label),
               el('input', {
                 id: ids[i],
                 type: 'password',
                 autocomplete: 'off',
                 spellcheck: 'false',
                 placeholder: label
               }),
               el('button', {
                 type: 'button',
                 class: 'btn cn-eye',
                 'data-cn-eye': ids[i],
                 title: 'Show',
                 'aria-label': `Show ${label}`
               },
                  '👁'))),
    k === 'indexnow' ? K.btn('Make a Key', {'data-cn-make': true}) : null,
    el('div', {class: 'cn-acts'}, K.btn('Save', {'data-cn-save': k}, true)),
    where ? el('a', {href: where, class: 'klink', 'data-ourl': where},
               WHERE_WORDS[k] || 'Where to find this') :
            null,
    hint ? line(hint, 'cn-hint') : null,
  ];
}

function keyCard(k) {
  const [title, desc] = KEYS[k];
  const isSaved = saved(k);
  const isBuiltin = builtin(k);
  const on = isSaved || isBuiltin;
  const test = S.tests[k] || {level: 'saved', text: ''};
  const host = currentHost();
  if (!on) {
    return card(k, {
      word: 'Not Connected',
      on: false,
      lines: [simple() ? null : line(desc), notRunLine(k, false)],
      detail: [k === 'cloudflare' ? K.cfSteps() : null, keyForm(k), message(k)],
    });
  }
  const owner = k === 'bing' && host && !siteOf(host).gsc && !siteOf(host).ga4 ? rivalOf(host) : '';
  if (owner && test.level !== 'bad' && test.level !== 'busy')
    return card(k, {
      word: 'Not Needed',
      on: true,
      lines: line(`${K.siteAddress(host)} is a competitor of ${
          K.siteAddress(owner)}: its Bing data belongs to its owner. Nothing to connect for it.`),
      detail: keyDetail(k, isSaved, isBuiltin, test),
    });
  const word = isBuiltin && !S.tests[k] ? 'Connected' : LEVEL_WORD[test.level];
  const testText = test.level === 'busy' ? 'Testing the connection…' : test.text;
  return card(k, {
    word,
    on: true,
    verifying: word === 'Not verified' && test.level === 'busy',
    lines: [
      simple() ? null : line(desc + (isBuiltin ? ' Built-in key.' : '')),
      simple() && isBuiltin ? line('Built-in key.') : null,
      line(testText, test.level === 'bad' ? 'bad' : ''),
      notRunLine(k, true),
    ],
    detail: keyDetail(k, isSaved, isBuiltin, test),
  });
}

function keyDetail(k, isSaved, isBuiltin, test) {
  const testBtn = K.btn('Test Connection', {'data-cn-test': k, disabled: test.level === 'busy'});
  if (!isSaved && isBuiltin)
    return [
      line('Built-in key, no setup needed. Add your own key to use your own quota.'), keyForm(k),
      message(k), testBtn
    ];
  const out = [];
  if (k === 'bing') {
    for (const n of (S.status && S.status.bing) || [])
      out.push(
          el('div', {class: 'cn-item'}, el('span', {}, n || 'Bing key'), K.grow(),
             K.btn('Remove', {'data-cn-bremove': n})));
    out.push(line('Each site uses the key of the Bing account that verified it.'));
    if (S.addingBing)
      out.push(
          el('ol', {class: 'cn-steps'}, STEPS.bing.map((s) => el('li', {}, s))),
          el('div', {class: 'cn-addrow'}, field('c-bname', 'Account name'),
             field('c-key-bing2', 'API key', 'password'),
             K.btn('Save', {'data-cn-bsave': true}, true),
             K.btn('Cancel', {'data-cn-bcancel': true})));
  } else {
    const hook = WEBHOOKS.includes(k);
    const text = online() ?
        (hook ? 'Webhook saved in your Zelto Online account' :
                'Key saved in your Zelto Online account') :
        (hook ? 'Webhook saved in the system keychain' : 'Key saved in the system keychain');
    out.push(
        el('div', {class: 'cn-item'}, el('span', {}, text), K.grow(),
           K.btn('Remove', {'data-cn-remove': k})));
    if (hook && C.chatBlock) out.push(C.chatBlock(k));
  }
  out.push(message(k));
  out.push(
      el('div', {class: 'cn-acts'}, testBtn,
         k === 'bing' && !S.addingBing ? K.btn('Add Key…', {'data-cn-badd': true}) : null));
  if (k === 'cloudflare' && C.cloudflareBlock) out.push(C.cloudflareBlock());
  return out;
}

async function saveKey(k) {
  const root = S.target && S.target.el;
  const [, , fields] = KEYS[k];
  const ids = fields.length > 1 ? fields.map((_, i) => `c-key-${k}-${i}`) : [`c-key-${k}`];
  const inputs = ids.map((id) => root.querySelector('#' + id));
  const empty = inputs.find((i) => !i || !i.value.trim());
  if (empty) {
    if (empty.focus) empty.focus();
    return say(
        k, false,
        fields.length > 1        ? 'Both fields are needed.' :
            WEBHOOKS.includes(k) ? 'Paste the webhook URL first.' :
                                   'Paste the key first.');
  }
  const value = inputs.map((i) => i.value.trim()).join(':');
  inputs.forEach((i) => {
    i.value = '';
  });
  const a = await guarded(() => eng().connections('key-set', ENGINE_KEY[k] || k, '', value));
  if (a.ok === false) {
    S.said[k] = {ok: false, text: a.error || 'The key was not saved.'};
  } else {
    delete S.said[k];
    if (WEBHOOKS.includes(k))
      S.tests[k] = {
        level: 'ok',
        text: a.said || 'Connected. A test message was posted to the channel.',
        at: Date.now()
      };
    else
      delete S.tests[k];
  }
  await readStatus();
}

async function removeKey(k) {
  if (!(await eng().confirmDestructive(`Remove the ${name(k)} key from this computer?`, 'Remove')))
    return;
  await guarded(() => eng().connections('key-delete', ENGINE_KEY[k] || k));
  delete S.tests[k];
  S.said[k] = {ok: true, text: 'Removed from the keychain.'};
  await readStatus();
}

async function saveBing() {
  const root = S.target.el;
  const key = root.querySelector('#c-key-bing2');
  const nm = root.querySelector('#c-bname');
  if (!key || !key.value.trim()) return key && key.focus();
  const input = {name: nm ? nm.value.trim() : '', key: key.value.trim()};
  key.value = '';
  const a = await guarded(() => eng().connections('key-set', 'bing', '', input));
  if (a.ok === false)
    S.said.bing = {ok: false, text: a.error || 'The key was not saved.'};
  else
    S.addingBing = false;
  delete S.tests.bing;
  await readStatus();
}

async function removeBing(n) {
  if (!(await eng().confirmDestructive(`Remove the Bing key "${n}" from this computer?`, 'Remove')))
    return;
  await guarded(() => eng().connections('key-delete', 'bing', n));
  delete S.tests.bing;
  await readStatus();
}

function makeIndexNowKey() {
  const bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  const key = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const input = S.target.el.querySelector('#c-key-indexnow');
  if (input) {
    input.type = 'text';
    input.value = key;
  }
  const note = `Key made. The file to host: ${key}.txt, holding only ${
      key}. Then Save, and Test Connection once the file is on the site.`;
  S.said.indexnow = {ok: true, text: note};
  redraw();
}

Object.assign(C, {
  keyCard,
  STEPS,
  keyClicks: [
    ['data-cn-save', (v) => saveKey(v)],
    ['data-cn-remove', (v) => removeKey(v)],
    [
      'data-cn-badd',
      () => {
        S.addingBing = true;
        redraw();
      }
    ],
    [
      'data-cn-bcancel',
      () => {
        S.addingBing = false;
        redraw();
      }
    ],
    ['data-cn-bsave', () => saveBing()],
    ['data-cn-bremove', (v) => removeBing(v)],
    ['data-cn-make', () => makeIndexNowKey()],
    [
      'data-cn-eye',
      (v, b) => {
        const i = S.target.el.querySelector('#' + CSS.escape(v));
        if (!i) return;
        i.type = i.type === 'password' ? 'text' : 'password';
        b.title = i.type === 'password' ? 'Show' : 'Hide';
      }
    ],
  ],
});
})();
