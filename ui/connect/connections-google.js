// connections-google.js: the Google card of the Connections panel: the
// sign-in in the browser (`connections google-connect`) and its cancel,
// the accounts with their test and removal, and the chooser of a site's
// Search Console and Analytics 4 properties with Google's suggestion
// (`connections site-set`). Adds `googleCard`, its clicks and its changes
// to `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;
const {
  card,
  currentHost,
  guarded,
  line,
  message,
  notRunLine,
  readProps,
  readStatus,
  redraw,
  rivalOf,
  say,
  simple,
  siteOf,
  statusLine
} = C;

function eng() { return window.engine; }

// The maker's support address, when this build names one.
function supportAddress() {
  const up = window.ZeltoUpdate;
  const links = up && typeof up.links === 'function' ? up.links() || {} : {};
  return links.support || '';
}

function signInBlock() {
  if (S.signing === 'google')
    return el(
        'div', {class: 'cn-block'}, el('span', {class: 'kspin', 'aria-hidden': 'true'}),
        el('p', {},
           C.online() ? 'Waiting for Google in its window. Finish there, or cancel.' :
                        'Waiting for Google in your browser. Finish there, or cancel.'),
        K.btn('Cancel', {'data-cn-gcancel': true}));
  return el(
      'div', {class: 'cn-block'},
      el('p', {},
         C.online() ?
             'Sign in in the Google window and allow access. Zelto reads clicks, queries, indexing and sessions for the properties you choose, and writes only the exports you send to Google Drive.' :
             'Sign in in your browser and allow access. Zelto reads clicks, queries, indexing and sessions for the properties you choose, and writes only the exports you send to Google Drive.'),
      K.btn('Sign in with Google', {'data-cn-gsign': true}, true));
}

// A GA4 property as the chooser names it: its account, its name and its id.
function ga4Label(answer, id) {
  if (!id) return '';
  const p = (answer.ga4 || []).find((x) => String(x.id) === String(id));
  return p ? `${p.account} › ${p.name} (${p.id})` : String(id);
}

// What the next crawl or recheck of the site reads from Google: the
// properties chosen for it, by name; without a Search Console property,
// the site's domain property, which the engine asks for then.
function nextRead(host, site, p) {
  const parts = [
    `Google Search Console ${site.gsc || K.gscDomain(host)}`,
    site.ga4 && `Google Analytics 4 ${ga4Label(p || {}, site.ga4)}`,
  ].filter(Boolean);
  const more = site.ga4 ? '' : ' Choose its Google Analytics 4 property to read Analytics too.';
  return line(
      `The next crawl or recheck of ${K.siteAddress(host)} reads ${parts.join(' · ')}.${more}`,
      'good');
}

// Where the installation's own OAuth client file goes, as the engine says.
function clientLines(g) {
  const where = g.client_file || 'google-client.json';
  return [
    line('Google sign-in is not configured in this build.'),
    line(`To sign in with your own Google Cloud OAuth client (type Desktop app), save its JSON file as ${
        where}, or name the file in the ZELTO_GOOGLE_CLIENT environment variable. Zelto finds it when you press Check Again, without a restart.`),
  ];
}

function chooser(host, g) {
  const out = [];
  if (!host) {
    out.push(line('Open a crawl to choose the properties of its site.'));
  } else if (S.propsLoading) {
    out.push(K.busy(
        'Reading your Google Search Console and Google Analytics 4 properties from Google…'));
  } else if (S.props && S.props.ok === false) {
    out.push(line(S.props.error || 'Google returned no response.', 'bad'));
  } else if (S.props) {
    const site = siteOf(host);
    const p = S.props;
    out.push(el('h4', {}, `Properties for ${K.siteAddress(host)}`));
    const accounts = g.accounts || [];
    if (accounts.length > 1) {
      const current = site.account || p.account || g.email;
      out.push(
          el('div', {class: 'kf cn-f'},
             el('label',
                {for: 'c-acct'
                },
                'Google account'),
             el('select', {id: 'c-acct'},
                accounts.map((a) => el('option', {value: a, selected: a === current}, a)))));
    }
    out.push(
        el('div', {class: 'kf cn-f'},
           el('label',
              {for: 'c-gsc'
              },
              'Google Search Console property'),
           el('select', {id: 'c-gsc'}, el('option', {value: ''}, 'None'),
              (p.gsc || []).map((v) => el('option', {value: v, selected: v === site.gsc}, v)))));
    out.push(
        el('div', {class: 'kf cn-f'},
           el('label',
              {for: 'c-ga4'
              },
              'Google Analytics 4 property'),
           el('select', {id: 'c-ga4'}, el('option', {value: ''}, 'None'),
              (p.ga4 || [])
                  .map(
                      (v) =>
                          el('option', {value: v.id, selected: String(v.id) === String(site.ga4)},
                             `${v.account} › ${v.name} (${v.id})`)))));
    const sug = p.suggest || {};
    if (!site.gsc && !site.ga4 && (sug.gsc || sug.ga4)) {
      out.push(
          el('p', {class: 'cn-line'},
             'Suggested: ' + [sug.gsc, ga4Label(p, sug.ga4)].filter(Boolean).join(' · '), ' ',
             K.btn('Use Suggestion', {'data-cn-gsuggest': true})));
    }
    if ((p.errors || []).length) out.push(line(p.errors.join('; '), 'bad'));
    out.push(nextRead(host, site, p));
  }
  out.push(message('google'));
  const accounts = g.accounts && g.accounts.length ? g.accounts : [''];
  for (const a of accounts) {
    out.push(
        el('div', {class: 'cn-item'}, el('span', {}, a || 'Your Google account'),
           accounts.length > 1 && a === g.email ? K.tag('default') : null, K.grow(),
           K.btn('Remove', {'data-cn-gremove': a})));
  }
  out.push(
      el('div', {class: 'cn-acts'}, K.btn('Test Connection', {'data-cn-gtest': true}),
         S.signing ? null : K.btn('Add Account…', {'data-cn-gsign': true})));
  return out;
}

function googleCard() {
  const g = (S.status && S.status.google) || {};
  const host = currentHost();
  const site = siteOf(host);
  const revoked = g.revoked || (g.expired ? g.accounts || [] : []);
  const account = site.account || (site.gsc || site.ga4 ? g.email : '');
  const named = account || g.email;
  const desc = 'Clicks, queries, indexing and sessions. Read-only.';
  const chosen = !!(site.gsc || site.ga4);
  const owner = host && !chosen ? rivalOf(host) : '';
  // Nothing was tried yet: the card is not connected, and says how to.
  if (!g.client)
    return card('google', {
      word: 'Not Connected',
      on: false,
      logo: 'google.com',
      lines: [
        ...clientLines(g),
        el('div', {class: 'cn-acts'}, K.btn('Check Again', {'data-cn-gclient': true}),
           supportAddress() ? K.btn('Contact Support', {'data-cn-support': true}) : null),
      ],
      detail: null,
      noButton: true,
    });
  if (owner && g.connected && !g.expired)
    return card('google', {
      word: 'Not Needed',
      on: true,
      logo: 'google.com',
      lines: [
        line(`${K.siteAddress(host)} is a competitor of ${
            owner}: its Google Search Console and Analytics belong to its owner. Nothing to connect for it.`),
        revoked.length ?
            line(`Revoked by Google: ${revoked.join(', ')}. Sign in again with it to use it.`) :
            null
      ],
      detail: chooser(host, g),
    });
  if (g.expired || (account && revoked.includes(account)))
    return card('google', {
      word: 'Error',
      on: false,
      logo: 'google.com',
      lines: [
        line(
            `Google revoked the sign-in of ${
                named ||
                'your Google account'}. Sign in again with that account to read this data.`,
            'bad'),
        notRunLine('google', false)
      ],
      detail: [signInBlock(), message('google')],
    });
  if (!g.connected)
    return card('google', {
      word: 'Not Connected',
      on: false,
      logo: 'google.com',
      lines: [simple() ? null : line(desc), notRunLine('google', false)],
      detail: [signInBlock(), message('google')],
    });
  const many = (g.accounts || []).length > 1;
  const who = many ? `${g.accounts.length} accounts` : g.email || 'Your Google account';
  const rest = host && !chosen ? `. Choose the properties for ${K.siteAddress(host)}.` :
      simple() ? '' :
                 `. ${desc}`;
  const others = revoked.filter((r) => r !== named);
  return card('google', {
    word: host && !chosen ? 'Partial' : 'Connected',
    on: true,
    logo: 'google.com',
    lines: [
      line(who + rest),
      others.length ?
          line(`Revoked by Google: ${others.join(', ')}. Sign in again with it to use it.`) :
          null,
      notRunLine('google', true)
    ],
    detail: chooser(host, g),
  });
}

async function googleSignIn() {
  const n = ++S.signCount;
  S.signing = 'google';
  delete S.said.google;
  redraw();
  const a = await guarded(() => eng().connections('google-connect'));
  if (n !== S.signCount) {
    await readStatus();
    return readProps();
  }
  S.signing = '';
  S.said.google = {
    ok: a.ok !== false,
    text: a.ok !== false ? 'Connected.' : a.error || 'Google returned no response.'
  };
  await readStatus();
  if (a.ok !== false) readProps();
}

function googleCancel() {
  S.signCount++;
  S.signing = '';
  say('google', true, 'Sign-in cancelled. If you already finished in the browser, it counts.');
}

// What Google answered the test, one sentence for each singular and plural.
function responded(n, m) {
  if (n === 1 && m === 1)
    return 'Google responded: 1 Google Search Console property, 1 Google Analytics 4 property.';
  if (n === 1)
    return `Google responded: 1 Google Search Console property, ${
        K.n(m)} Google Analytics 4 properties.`;
  if (m === 1)
    return `Google responded: ${
        K.n(n)} Google Search Console properties, 1 Google Analytics 4 property.`;
  return `Google responded: ${K.n(n)} Google Search Console properties, ${
      K.n(m)} Google Analytics 4 properties.`;
}

async function googleTest() {
  const host = currentHost();
  const a = await guarded(() => eng().connections('google-properties', siteOf(host).account, host));
  if (a.ok === false) return say('google', false, a.error || 'Google returned no response.');
  const n = (a.gsc || []).length;
  const m = (a.ga4 || []).length;
  say('google', true, responded(n, m));
}

async function googleRemove(account) {
  const who = account || 'this Google account';
  const ok = await eng().confirmDestructive(
      `Remove ${
          who}? Zelto's access is removed at Google; properties that used this account read nothing from it until you choose another.`,
      'Remove');
  if (!ok) return;
  await guarded(() => eng().connections('google-disconnect', account));
  S.props = null;
  S.said.google = {
    ok: true,
    text: `Removed ${account || 'the account'}. Zelto's access was removed at Google.`
  };
  await readStatus();
  readProps();
}

async function siteSet(choice, said) {
  const host = currentHost();
  const a = await guarded(() => eng().connections('site-set', host, '', choice));
  if (a && a.ok === false) {
    say('google', false, a.error || 'The choice was not saved.');
    return;
  }
  if (S.status && S.status.ok) {
    S.status.sites = S.status.sites || {};
    S.status.sites[host] = Object.assign({gsc: '', ga4: '', account: ''}, choice);
  }
  say('google', true, said);
  statusLine();
}

// A change of the account or property choosers; true when it was one.
function onChange(t) {
  const host = currentHost();
  if (t.id === 'c-acct') {
    siteSet(
        {gsc: '', ga4: '', account: t.value},
        `${K.siteAddress(host)} now reads from ${t.value}. Choose its properties.`)
        .then(readProps);
    return true;
  }
  if (t.id === 'c-gsc' || t.id === 'c-ga4') {
    const root = S.target.el;
    const acct = root.querySelector('#c-acct');
    siteSet(
        {
          gsc: root.querySelector('#c-gsc').value,
          ga4: root.querySelector('#c-ga4').value,
          account: acct ? acct.value : siteOf(host).account,
        },
        `Saved for ${K.siteAddress(host)}. Read after its next crawl.`);
    return true;
  }
  return false;
}

Object.assign(C, {
  googleCard,
  googleChange: onChange,
  googleClicks: [
    ['data-cn-gsign', () => googleSignIn()],
    [
      'data-cn-support',
      () => {
        const to = supportAddress();
        if (to) eng().openUrl(`mailto:${to}?subject=${encodeURIComponent('Google sign-in')}`);
      }
    ],
    ['data-cn-gcancel', () => googleCancel()],
    ['data-cn-gclient', () => C.reload()],
    ['data-cn-gtest', () => googleTest()],
    ['data-cn-gremove', (v) => googleRemove(v)],
    [
      'data-cn-gsuggest',
      () => {
        const s = (S.props && S.props.suggest) || {};
        const g = (S.status && S.status.google) || {};
        const acct = s.account || siteOf(currentHost()).account || (S.props && S.props.account) ||
            g.email || '';
        siteSet(
            {gsc: s.gsc || '', ga4: s.ga4 || '', account: acct},
            `Saved for ${K.siteAddress(currentHost())}. Read after its next crawl.`);
      }
    ],
  ],
});
})();
