// connections-more.js: the cards of the Connections panel that do not work
// by a pasted key: Jira Cloud with its automatic ticket update, the export
// server and its form (also used by Export), the drive folders and Google
// Drive sign-ins exports may go to, the import of exported Search Console,
// Analytics, Bing and Clarity files and the by-file cards (the needs strip
// at the top of the panel is connections-needs.js's). Adds to
// `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;

const DRIVES = {
  proton: ['Proton Drive', 'Proton Drive', 'Get Proton Drive', 'https://proton.me/drive/download'],
  kdrive: ['kDrive', 'kDrive', 'Get kDrive', 'https://www.infomaniak.com/en/apps/download-kdrive'],
  gdrive: [
    'Google Drive', 'Google Drive', 'Get Google Drive', 'https://www.google.com/drive/download/'
  ],
  onedrive: [
    'OneDrive', 'OneDrive', 'Get OneDrive',
    'https://www.microsoft.com/microsoft-365/onedrive/download'
  ],
  dropbox: ['Dropbox', 'Dropbox', 'Get Dropbox', 'https://www.dropbox.com/install'],
  icloud: ['iCloud Drive', 'iCloud', '', ''],
};
const SOURCES = {
  gsc: 'Google Search Console',
  ga4: 'Google Analytics 4',
  bing: 'Bing Webmaster Tools',
  clarity: 'Microsoft Clarity',
};
// The engine's word for a source whose live read on the crawl brought
// every kind an import holds: the crawl keeps the read's rows.
const LIVE_READ_KEPT = 'kept the live read';
const PROTOCOLS = [['sftp', 'SFTP'], ['ftps', 'FTPS'], ['ftp', 'FTP (unencrypted)']];
const JIRA_TOKEN_PAGE = 'https://id.atlassian.com/manage-profile/security/api-tokens';
const AUTO_KEY = 'zelto-jira-autosync';

const M = {
  jira: null,
  preview: null,
  list: null,
  imports: null,
  // The export server form's answer, kept apart from its nodes so that a
  // redraw of the panel (another card's late answer) draws it again: the
  // test under way, its failure, the key to trust. Null for none.
  serverSaid: null
};

function eng() { return window.engine; }
function App() { return window.App || {}; }
function redraw() { C.redraw(); }
function isMac() { return window.ZeltoOS === 'mac'; }

async function trackerJson(action, name, input) {
  const text = await eng().tracker(action, name, input);
  return typeof text === 'string' ? JSON.parse(text) : text;
}

// ---- Reads -----------------------------------------------------------------

function readMore(all) {
  C.guarded(() => eng().exportList()).then((a) => {
    M.list = a.ok === false ? {} : a;
    if (a.server) App().lastServer = a.server;
    redraw();
  });
  if (!all) return;
  C.guarded(() => trackerJson('status', 'jira', {host: C.currentHost()})).then((a) => {
    M.jira = a.ok === false ? {connected: false} : a;
    App().jira = M.jira;
    redraw();
  });
}

function resetMore() {
  M.serverSaid = null;
  M.jira = null;
  M.preview = null;
  M.list = null;
  M.imports = null;
}

function places() {
  const l = M.list || {};
  return l.all_places || l.places || [];
}

function server() { return (M.list && M.list.server) || {}; }

function drivePlaces(k) {
  return places().filter(
      (p) => p.id !== 'downloads' && String(p.name || '').startsWith(DRIVES[k][1]));
}

function moreState(k) {
  if (k === 'jira') return M.jira ? !!M.jira.connected : null;
  if (k === 'sftp') return !!server().connected;
  if (DRIVES[k]) {
    if (k === 'icloud' && !isMac()) return null;
    return drivePlaces(k).some((p) => p.on);
  }
  return null;
}

// ---- Jira ------------------------------------------------------------------

function jiraCard() {
  const j = M.jira || {};
  if (j.connected) {
    return C.card('jira', {
      word: 'Connected',
      on: true,
      logo: 'atlassian.com',
      lines: C.line(`Project ${j.project}. Send tickets from the Action Plan.`),
      detail: [
        el('div', {class: 'cn-item'}, el('span', {}, `Project ${j.project}`), K.grow(),
           K.btn('Remove', {'data-cn-jremove': true})),
        C.message('jira'),
        autoBlock(),
      ],
    });
  }
  return C.card('jira', {
    word: 'Not Connected',
    on: false,
    logo: 'atlassian.com',
    lines: C.line('Send one Jira issue per ticket from Action plan. Nothing is sent on its own.'),
    detail: [
      C.field('jc-site', 'Jira site URL', 'url', '', 'https://your-team.atlassian.net'),
      C.field('jc-project', 'Project key', 'text', '', 'SEO'),
      C.field('jc-email', 'Email', 'email'),
      C.field('jc-token', 'API token', 'password'),
      el('div', {class: 'cn-acts'}, K.btn('Test and Save', {'data-cn-jsave': true}, true),
         el('a', {href: '#', class: 'klink', 'data-ourl': JIRA_TOKEN_PAGE}, 'Create an API token')),
      C.line('Kept in the system keychain.', 'cn-hint'),
      C.message('jira'),
    ],
  });
}

function autoBlock() {
  const on = K.get(AUTO_KEY, 'off') === 'on';
  return el(
      'div', {class: 'cn-block'},
      el('h4', {}, 'Update the tickets Zelto sent, after each full crawl'),
      C.line(
          'One way, Zelto to Jira, and only the tickets Zelto created. A ticket is closed when its URLs pass, reopened when they fail again, and its URL count updated. Disabled by default.'),
      el('label', {class: 'cn-check'}, el('input', {
           type: 'checkbox',
           role: 'switch',
           id: 'jc-auto',
           checked: on,
           'aria-label': 'Update the tickets Zelto sent'
         }),
         ' Update the tickets Zelto sent'),
      previewBox());
}

const GROUP_WORDS = {
  'would close': ['Close 1 issue', 'Close {n} issues'],
  'would reopen': ['Reopen 1 issue', 'Reopen {n} issues'],
  'would update': ['Update the URL count of 1 issue', 'Update the URL count of {n} issues'],
};

function previewBox() {
  const p = M.preview;
  if (!p) return null;
  if (p.busy) return K.busy('Reading Jira to preview the changes (read-only).');
  if (p.error) return C.line(p.error, 'bad');
  const lines = p.lines || [];
  const groups = Object.keys(GROUP_WORDS)
                     .map((w) => [w, lines.filter((l) => l[2] === w)])
                     .filter(([, ls]) => ls.length);
  let head;
  if (p.why)
    head = [C.line('No Jira changes for this crawl:'), C.line(p.why)];
  else if (!lines.length)
    head =
        C.line('No ticket of this property was sent to Jira yet, so there is nothing to update.');
  else if (!groups.length)
    head = C.line(`Nothing: the ${lines.length} issues sent already match this crawl.`);
  else
    head = C.line('With this crawl, Jira would change like this:');
  return el(
      'div', {class: 'cn-block cn-preview'}, head,
      groups.length ? el('ul', {},
                         groups.map(
                             ([w, ls]) => el(
                                 'li', {},
                                 (ls.length === 1 ? GROUP_WORDS[w][0] : GROUP_WORDS[w][1])
                                     .replace('{n}', ls.length),
                                 el('div', {class: 'knone'},
                                    ls.map((l) => `${l[1]} (${String(l[0]).split('|').join(', ')})`)
                                        .join('; '))))) :
                      null,
      el('div', {class: 'cn-acts'}, K.btn('Cancel', {'data-cn-jpcancel': true}),
         K.btn('Enable', {'data-cn-jenable': true}, true)));
}

async function jiraSave() {
  const root = S.target.el;
  const v = (id) => (root.querySelector('#' + id) || {}).value || '';
  const input = {
    site: v('jc-site').trim(),
    email: v('jc-email').trim(),
    token: v('jc-token'),
    project: v('jc-project').trim()
  };
  C.say('jira', true, 'Testing the connection with Jira…');
  let a;
  try {
    a = await trackerJson('connect', 'jira', input);
  } catch (e) {
    a = {ok: false, error: K.lastLine(e)};
  }
  const token = root.querySelector('#jc-token');
  if (token) token.value = '';
  if (!a || a.ok === false)
    return C.say('jira', false, (a && a.error) || 'Jira returned no response.');
  App().jiraHost = '';
  const st = await C.guarded(() => trackerJson('status', 'jira', {host: C.currentHost()}));
  M.jira = st.ok === false ? {connected: true, project: a.project, sent: {}} : st;
  App().jira = M.jira;
  C.say('jira', true, `Connected to project ${a.project}.`);
}

async function jiraRemove() {
  if (!(await eng().confirmDestructive(
          'Remove the Jira connection from this computer? Issues already sent stay in Jira.',
          'Remove')))
    return;
  const a = await C.guarded(() => trackerJson('forget', 'jira', {}));
  M.jira = a.ok === false ? {connected: false} : a;
  App().jira = M.jira;
  App().jiraHost = '';
  K.set(AUTO_KEY, 'off');
  M.preview = null;
  C.say('jira', true, 'Removed.');
}

async function autoSwitch(box) {
  if (!box.checked) {
    K.set(AUTO_KEY, 'off');
    M.preview = null;
    K.toast('Jira is no longer changed after a crawl');
    return redraw();
  }
  box.checked = false;
  const app = App();
  if (!app.run)
    return C.say(
        'jira', false,
        'Open a crawl first: Zelto shows what would change in Jira before this is enabled.');
  if (app.busy) return C.say('jira', false, 'Another job is running. Try again when it ends.');
  M.preview = {busy: true};
  app.busy = {title: 'Jira preview'};
  redraw();
  const lines = [];
  const end = await eng().syncPreview(app.run, 'jira', (line) => {
    const text = String(line && line.line !== undefined ? line.line : line);
    if (text.startsWith('@PLAN\t')) lines.push(text.split('\t').slice(1, 4));
  });
  app.busy = null;
  if (!end || !end.ok) {
    const why = end && end.error ? K.lastLine(end.error) : '';
    M.preview = {error: why ? `Not enabled: ${why}` : 'Jira returned no response.'};
  } else {
    // The job's result holds the tracker's own record under `result`; its
    // reason counts only for a crawl refused (a record with `dry_run`), not
    // when no ticket of the site was sent yet.
    const said = (end.result && end.result.result) || {};
    M.preview = {lines, why: 'dry_run' in said ? said.why : ''};
  }
  redraw();
}

// ---- The export server -----------------------------------------------------

function serverLine(s) {
  const folder = String(s.folder || '').replace(/^\//, '');
  return `${s.protocol}://${s.host}${folder ? '/' + folder : ''}`;
}

function serverFields(s) {
  const proto = s.protocol || 'sftp';
  return [
    el('div', {class: 'kf cn-f'},
       el('label',
          {for: 'xs-proto'
          },
          'Protocol'),
       el('select', {id: 'xs-proto'},
          PROTOCOLS.map(([v, l]) => el('option', {value: v, selected: v === proto}, l)))),
    C.field('xs-host', 'Host', 'text', s.host, 'files.example.com'),
    C.field(
        'xs-port', 'Port', 'text', s.port ? String(s.port) : '', proto === 'sftp' ? '22' : '21'),
    C.field('xs-user', 'Username', 'text', s.user),
    C.field('xs-pass', 'Password', 'password'),
    C.field('xs-key', 'SSH key file (SFTP)', 'text', '', '~/.ssh/id_ed25519'),
    C.field('xs-folder', 'Folder', 'text', s.folder, 'exports'),
  ];
}

// The SFTP key a test trusted, said once as it is trusted: the person can
// compare it with the one the server's administrator gives.
function sayTrusted(a, host) {
  const key = a.fingerprint;
  if (a.trusted === 'first') {
    K.toast(
        `Zelto now trusts the key of ${host}: ${
            key}. Compare it with the key your server's administrator gives you; exports stop if it changes.`,
        20000);
  } else if (a.trusted === 'changed') {
    K.toast(
        `The key of ${host} changed: Zelto trusts ${
            key} from now on. Compare it with the key your server's administrator gives you.`,
        20000, null, 'bad');
  }
}

// One test of the server. A server whose SFTP key is not the pinned one
// fails it with both keys shown; Trust the New Key tests again with the key
// the person was shown, and only that one is pinned.
async function testServer(input, o) {
  M.serverSaid = {busy: true, text: `Testing ${input.host}…`};
  paintServerSaid(o);
  const a = await C.guarded(() => eng().server('connect', input));
  App().lastServer = a;
  if (a.ok === false) {
    M.serverSaid = {
      bad: true,
      text: a.error || 'The server returned no response.',
      trust: a.pinned && a.fingerprint ? {...input, trust: a.fingerprint} : null,
    };
    paintServerSaid(o);
    return;
  }
  M.serverSaid = null;
  paintServerSaid(o);
  sayTrusted(a, input.host);
  if (typeof o.onDone === 'function') o.onDone(a);
}

// Draws the server form's answer in `root`, by default the form shown now:
// the panel's form that a redraw put in place of `o.node` when that one is
// gone.
function paintServerSaid(o, root = o.node.isConnected ? o.node : window.document) {
  const go = root.querySelector('#xs-go');
  const said = root.querySelector('#xs-said');
  if (!go || !said) return;
  const a = M.serverSaid;
  go.disabled = Boolean(a && a.busy);
  said.className = a && a.bad ? 'cn-said bad' : 'cn-said';
  said.textContent = a ? a.text : '';
  if (a && a.trust) {
    said.append(
        ' ',
        K.btn('Trust the New Key', {id: 'xs-trust', on: {click: () => testServer(a.trust, o)}}));
  }
}

// Draws the export server form in `node`; on-done gets the answer after a
// test that worked or a removal. Export calls it with {saved} alone.
function serverForm(node, srv, onDone, onCancel) {
  if (node && !node.nodeType && typeof node === 'object') return serverDialog(node);
  const s = srv || server();
  K.fill(
      node,
      el('div', {class: 'cn-server'}, serverFields(s),
         el('div', {class: 'cn-acts'}, K.btn('Test and Save', {id: 'xs-go'}, true),
            onCancel ? K.btn('Cancel', {id: 'xs-cancel'}) : null,
            s.connected ? K.btn('Remove Server', {id: 'xs-forget'}) : null,
            el('span', {id: 'xs-said', class: 'cn-said', role: 'status'}))));
  const q = (id) => node.querySelector('#' + id);
  q('xs-proto').addEventListener('change', () => {
    q('xs-port').placeholder = q('xs-proto').value === 'sftp' ? '22' : '21';
  });
  const o = {node, onDone};
  q('xs-go').addEventListener('click', async () => {
    const input = {
      protocol: q('xs-proto').value,
      host: q('xs-host').value.trim(),
      port: q('xs-port').value.trim(),
      user: q('xs-user').value.trim(),
      password: q('xs-pass').value,
      key: q('xs-key').value.trim(),
      folder: q('xs-folder').value.trim(),
    };
    q('xs-pass').value = '';
    await testServer(input, o);
  });
  paintServerSaid(o, node);
  if (onCancel) q('xs-cancel').addEventListener('click', () => onCancel());
  if (s.connected)
    q('xs-forget').addEventListener('click', async () => {
      if (!(await eng().confirmDestructive(
              'Remove the export server from this computer?', 'Remove')))
        return;
      const a = await C.guarded(() => eng().server('forget', {}));
      if (typeof onDone === 'function') onDone(a);
    });
}

// The form in a dialog of its own, for the export sheet.
function serverDialog(o) {
  M.serverSaid = null;
  const body = el('div', {});
  const d = K.dialog({title: o.title || 'Export Server', body, wide: true});
  const finish = (ok) => {
    d.close();
    if (typeof o.saved === 'function') o.saved(ok);
  };
  serverForm(
      body, App().lastServer || server(),
      (a) => finish(a && a.ok !== false && a.connected !== false), () => finish(false));
}

function serverCard() {
  const s = server();
  const node = el('div', {class: 'cn-serverslot'});
  const c = C.card('sftp', {
    title: 'SFTP, FTPS or FTP',
    word: s.connected ? 'Connected' : 'Not Connected',
    on: !!s.connected,
    lines: [
      C.line(s.connected ? serverLine(s) : 'Upload exports to your server.'),
      s.connected && s.fingerprint ? C.line(`Server key: ${s.fingerprint}`) : null,
    ],
    detail: node,
  });
  // Drawn with the card, so that a redraw of the panel finds what was
  // typed in it and puts it back.
  if (S.open.has('sftp')) {
    serverForm(node, s, () => {
      S.open.delete('sftp');
      readMore(false);
    });
  } else {
    M.serverSaid = null;
  }
  return c;
}

// ---- Drives ----------------------------------------------------------------

function home(path) { return String(path || '').replace(/^\/(Users|home)\/[^/]+/, '~'); }
function account(p, k) {
  const m = /\(([^)]+)\)/.exec(p.name || '');
  return m ? m[1] : DRIVES[k][0];
}

function placeRow(p, k) {
  return el(
      'div', {class: 'cn-item'}, el('span', {}, account(p, k)),
      el('small', {class: 'knone'}, ' ' + home(p.path)), K.grow(), el('input', {
        type: 'checkbox',
        role: 'switch',
        'data-cn-place': p.id,
        checked: !!p.on,
        title: p.on ? 'Turned on for exports' : 'Not used by Zelto',
        'aria-label': `${account(p, k)}: ${p.on ? 'Turned on for exports' : 'Not used by Zelto'}`
      }));
}

// The places of a drive app not turned on, folded under their count.
function unusedPlaces(off, k, someOn) {
  if (!off.length) return null;
  const n = off.length;
  const head = someOn ?
      (n === 1 ? '1 other account on this computer, not used' :
                 `${K.n(n)} other accounts on this computer, not used`) :
                 (n === 1 ? '1 account on this computer' : `${K.n(n)} accounts on this computer`);
  return el('details', {class: 'cn-fam'}, el('summary', {}, head), off.map((p) => placeRow(p, k)));
}

// The Google Drive app's own folders, beside the sign-ins: those turned on,
// then the others folded, which Zelto saves in for the app to upload.
function gdriveAppPlaces(all) {
  const app = all.filter((p) => !p.api);
  const on = app.filter((p) => p.on);
  const off = app.filter((p) => !p.on);
  if (!app.length) return null;
  const n = off.length;
  return [
    on.length ?
        [el('h4', {}, 'Google Drive App on This Computer'), on.map((p) => placeRow(p, 'gdrive'))] :
        null,
    n ? el('details', {class: 'cn-fam'},
           el('summary', {},
              n === 1 ?
                  '1 other account synced by the Google Drive app on this computer, not used' :
                  `${K.n(n)} other accounts synced by the Google Drive app on this computer, not used`),
           C.line(
               'For these, Zelto saves in the folder the Google Drive app keeps on this computer, and the app uploads it.',
               'cn-hint'),
           off.map((p) => placeRow(p, 'gdrive'))) :
                  null,
  ];
}

function driveCard(k) {
  if (k === 'icloud' && !isMac()) return null;
  if (k === 'gdrive') return gdriveCard();
  const [title, , get, url] = DRIVES[k];
  const list = drivePlaces(k);
  if (!list.length)
    return C.card(k, {
      title,
      word: 'Not Connected',
      on: false,
      lines: C.line('Exports are saved in the folder its app keeps on this computer.'),
      detail: [
        C.line(
            k === 'icloud' ?
                'Enable iCloud Drive in System Settings, then open Connections again. Zelto needs no permission on the account.' :
                `Install the ${
                    title} app and sign in, then open Connections again. Zelto needs no permission on the account.`),
        get ? el('a', {href: '#', class: 'btn', 'data-ourl': url}, get) : null,
      ],
    });
  const on = list.filter((p) => p.on);
  const lineText = on.length === 1 ?
      `Exports can be saved in ${home(on[0].path)}.` :
      on.length > 1 ?
      `${on.length} accounts turned on for exports.` :
      list.length === 1 ?
      'Turn it on to save exports in it.' :
      `${list.length} accounts on this computer. Zelto uses none of them until you turn one on.`;
  return C.card(k, {
    title,
    word: on.length ? 'Connected' : 'Choose an Account',
    on: on.length > 0,
    lines: C.line(lineText),
    detail: [
      on.map((p) => placeRow(p, k)),
      unusedPlaces(list.filter((p) => !p.on), k, on.length > 0),
      C.line(`Only the accounts turned on here appear in Export. The ${
          title} app on this computer uploads what Zelto saves in their folder; Zelto needs no permission on the account.`),
      on.length ?
          K.btn(isMac() ? 'Show in Finder' : 'Show in Folder', {'data-cn-reveal': on[0].path}) :
          null,
    ],
  });
}

function gdriveCard() {
  const all = drivePlaces('gdrive');
  const api = all.filter((p) => p.api);
  const on = all.filter((p) => p.on);
  const g = (S.status && S.status.google) || {};
  const revoked = g.revoked || [];
  return C.card('gdrive', {
    title: 'Google Drive',
    word: on.length ? 'Connected' : 'Choose an Account',
    on: on.length > 0,
    lines: C.line(
        on.length === 1 ? '1 account turned on for exports.' :
            on.length   ? `${on.length} accounts turned on for exports.` :
              api.length ? 'Turn on an account to send exports to its Drive.' :
                           'Sign in with Google: the account\'s Drive is added here.'),
    detail: [
      el('h4', {}, 'Your Google Sign-Ins in Zelto'),
      api.length ?
          api.map((p) => {
            const who = String(p.path || '').replace(/^gdrive:/, '');
            return el(
                'div', {}, placeRow(p, 'gdrive'),
                C.line(
                    revoked.includes(who) ?
                        'Google ended this sign-in: Sign in with Google again with it, in Google Search Console and Google Analytics 4 above.' :
                        'Exports are uploaded to its folder "Zelto exports". Zelto sees only the files it sends.',
                    revoked.includes(who) ? 'bad' : 'cn-hint'));
          }) :
          [
            C.line(
                'No Google account is signed in to Zelto yet. One sign-in gives Google Drive, Google Search Console and Google Analytics 4.'),
            K.btn('Sign in with Google', {'data-cn-gsign': true}, true)
          ],
      gdriveAppPlaces(all),
      C.line('Only the accounts turned on here appear in Export and in the Client Pack.'),
    ],
  });
}

async function flipPlace(box) {
  const id = box.getAttribute('data-cn-place');
  const ids =
      places().filter((p) => p.on && p.id !== 'downloads').map((p) => p.id).filter((p) => p !== id);
  if (box.checked) ids.push(id);
  try {
    await eng().store('drives', 'put', '', {on: ids});
  } catch (e) {
    K.toast(K.lastLine(e), 6000);
  }
  readMore(false);
}

// ---- Imports ---------------------------------------------------------------

function importCard() {
  const host = C.currentHost();
  if (!M.imports || M.imports.host !== host) {
    M.imports = {host, files: null};
    if (host)
      C.guarded(() => eng().store('dataimport', 'get', host)).then((a) => {
        // The panel may have opened afresh meanwhile, forgetting the list.
        if (!M.imports || M.imports.host !== host) return;
        M.imports.files = a.ok === false ? [] : a.files || [];
        redraw();
      });
  }
  const files = M.imports.files || [];
  const noCrawl = !App().run;
  return C.card('dataimport', {
    title: 'Search Console, Analytics, Bing and Clarity by File',
    word: 'By File',
    on: files.length > 0,
    lines: C.line(
        'When your company\'s rules keep Zelto from connecting: an export of each, used for this site until you remove it.'),
    detail: [
      files.map(
          (f) =>
              el('div', {class: 'cn-item'},
                 el('div', {}, el('b', {}, f.file),
                    el('div', {class: 'knone'},
                       (f.sources || []).map((s) => SOURCES[s] || s).join(', ') + ': ' +
                           (f.found || []).map((x) => `${K.n(x.rows)} ${x.what}`).join(', '))),
                 K.grow(), K.btn('Remove', {'data-cn-iremove': f.id, 'data-name': f.file}))),
      onCrawlLines(files),
      el('div', {class: 'cn-acts'}, K.btn('Import a File…', {
        'data-cn-import': true,
        disabled: noCrawl,
        title: noCrawl ? 'Open a crawl first' : null
      }),
         el('a', {href: '#', class: 'klink', 'data-ourl': 'https://zelto.app/help/import-data'},
            'How to Export Each')),
    ],
  });
}

// What the open crawl holds of each source the kept files give, in the
// crawl's own words ("imported from ga4.csv, 90 days: 5 organic landing
// pages"), so a crawl made before a file was kept says so too.
function onCrawlLines(files) {
  const data = App().data;
  const words = (data && data.connected) || {};
  const given = [...new Set(files.flatMap((f) => f.sources || []))];
  return given.map((s) => {
    const said = words[s] && words[s].said;
    return said ? el('p', {class: 'cn-line', 'data-cn-oncrawl': s},
                     `On the open crawl, ${SOURCES[s] || s}: ${said}.`) :
                  null;
  });
}

async function importRemove(id, file) {
  const host = C.currentHost();
  if (!(await eng().confirmDestructive(
          `Remove ${file} from ${
              K.siteAddress(
                  host)}? Its data leaves the open crawl and the next crawls; the file you chose stays where it is.`,
          'Remove')))
    return;
  const run = App().run || '';
  const a = await C.guarded(() => eng().store('dataimport', 'forget', id, {host, run}));
  if (a.ok === false) K.toast(a.error || 'Not removed.', 6000);
  M.imports = null;
  // Its rows left the open crawl: the checks run again without them, as
  // they run again with an import's.
  const changed = a.ok !== false && a.applied && Object.keys(a.applied).length > 0;
  if (changed && run && App().run === run && typeof window.recheckCrawl === 'function')
    window.recheckCrawl(run, 'Running the checks again without the removed file');
  redraw();
}

async function importFile() {
  let file;
  try {
    file = await eng().pickFile(
        'Export from Search Console, Analytics 4, Bing Webmaster Tools or Microsoft Clarity',
        ['csv', 'tsv', 'txt', 'xlsx', 'zip', 'gz', 'json']);
  } catch (e) {
    K.toast('Choosing the file failed: ' + K.lastLine(e), 6000);
    return;
  }
  if (!file) return;
  const base = String(file).split(/[\\/]/).pop();
  const choice = {run: App().run || '', source: '', traffic: ''};
  const body = el('div', {class: 'cn-import'}, K.busy(`Reading ${base}…`));
  const go = K.btn('Import and Run the Checks', {id: 'di-go', disabled: true}, true);
  const d = K.dialog({
    title: 'Import Instead of Connecting',
    wide: true,
    body,
    actions: [
      el('a', {href: '#', class: 'klink', 'data-ourl': 'https://zelto.app/help/import-data'},
         'How to Export Each'),
      K.btn('Cancel', {'data-kclose': true}),
      go,
    ],
  });
  const detect = async () => {
    const a = await C.guarded(() => eng().store('dataimport', 'detect', file, choice));
    // Read again after each choice: the choice made keeps the focus.
    K.keepFocus(body, () => K.fill(body, detection(a, base, choice)));
    go.disabled = !(a.found || []).length;
    body.querySelectorAll('select').forEach((s) => s.addEventListener('change', () => {
      choice[s.id === 'di-src' ? 'source' : 'traffic'] = s.value;
      detect();
    }));
  };
  go.addEventListener('click', async () => {
    go.textContent = 'Importing…';
    go.disabled = true;
    const a = await C.guarded(() => eng().store('dataimport', 'add', file, choice));
    if (a.ok === false) {
      go.textContent = 'Import and Run the Checks';
      go.disabled = false;
      K.toast(a.error || 'The import failed.', 8000);
      return;
    }
    d.close();
    M.imports = null;
    const done = importedLine(a.applied, !!choice.run);
    K.toast(done.text, 6000);
    if (done.recheck && App().run === choice.run && typeof window.recheckCrawl === 'function')
      window.recheckCrawl(choice.run, 'Running the checks with the imported data');
    redraw();
  });
  detect();
}

// The engine answers an import with `applied`: each source the file gave
// to the open crawl, to its note there ("removed" when its rows left).
// The line the window says, and whether the checks run again on that crawl.
// A source whose live read on that crawl brought every kind the file holds
// keeps the read's rows there ("kept the live read").
function importedLine(applied, toCrawl) {
  const given = applied && typeof applied === 'object' ? applied : {};
  const named = (keep) => Object.keys(given).filter(keep).map((s) => SOURCES[s] || s);
  const names = named((s) => given[s] !== 'removed' && given[s] !== LIVE_READ_KEPT);
  const live = named((s) => given[s] === LIVE_READ_KEPT);
  // One sentence each, so each is worded in the window's language.
  const said =
      (first) => [first,
                  live.length ?
                      `The open crawl keeps what its live read of ${live.join(', ')} brought.` :
                      '']
                     .filter(Boolean)
                     .join(' ');
  if (!toCrawl || !names.length)
    return {text: said('Kept for this site: the next crawl reads it.'), recheck: false};
  return {text: said(`Imported: ${names.join(', ')}. Running the checks again.`), recheck: true};
}

function detection(a, base, choice) {
  if (a.ok === false) return C.line(a.error || 'The file could not be read.', 'bad');
  const dates = a.dates && a.dates.length === 2 ? `, ${a.dates[0]} to ${a.dates[1]}` : '';
  const out = [C.line(`From ${a.file || base}${a.days ? `, ${a.days} days` : ''}${
      dates}. Check what Zelto read before you import.`)];
  out.push(
      el('div', {class: 'kf cn-f'},
         el('label',
            {for: 'di-src'
            },
            'The file comes from'),
         el('select', {id: 'di-src'}, el('option', {value: ''}, 'Found from its columns'),
            Object.entries(SOURCES).map(
                ([k, n]) => el('option', {value: k, selected: choice.source === k}, n)))));
  if ((a.needs || []).length || choice.traffic)
    out.push(
        el('div', {class: 'kf cn-f'},
           el('label',
              {for: 'di-tr'
              },
              'Its sessions are'),
           el('select', {id: 'di-tr'}, el('option', {value: ''}, 'Choose…'),
              el('option', {value: 'organic', selected: choice.traffic === 'organic'},
                 'Organic Search only (filtered in Analytics)'),
              el('option', {value: 'ai', selected: choice.traffic === 'ai'},
                 'From AI assistants only'))));
  for (const t of a.tables || [])
    out.push(
        t.used ? el('div', {}, el('b', {}, t.table),
                    ` ${SOURCES[t.source] || t.source || ''}, ${K.n(t.rows)} ${t.what || ''}`,
                    el('div', {class: 'knone'},
                       'Columns read: ' + Object.values(t.columns || {}).join(', '))) :
                 el('div', {class: 'knone'}, `${t.table}: not used, ${t.why || ''}`));
  if ((a.found || []).length)
    out.push(C.line(
        'Zelto will write: ' +
        a.found.map((f) => `${K.n(f.rows)} ${f.what} (${SOURCES[f.source] || f.source})`)
            .join(', ') +
        `. Kept for ${
            K.siteAddress(C.currentHost()) ||
            'this site'} and used by its next crawls while that source is not connected.`));
  return out;
}

// ---- By-file cards ---------------------------------------------------------

function byFile(k, title, desc, label, action) {
  const noCrawl = !App().run;
  return C.card(k, {
    title,
    word: 'By File',
    on: false,
    noButton: true,
    lines: [
      C.line(desc),
      el('div', {class: 'cn-acts'},
         K.btn(
             label,
             {[action]: true, disabled: noCrawl, title: noCrawl ? 'Open a crawl first' : null}))
    ],
  });
}

function moreCard(k) {
  if (k === 'jira') return jiraCard();
  if (k === 'sftp') return serverCard();
  if (DRIVES[k]) return driveCard(k);
  if (k === 'dataimport') return importCard();
  if (k === 'trackers')
    return byFile(
        'trackers', 'Linear, Asana, ClickUp, Notion, Trello and Others',
        'CSV or Markdown file from Export.', 'Export…', 'data-cn-export');
  if (k === 'tables')
    return byFile(
        'tables', 'CSV, Excel, Google Sheets, Looker Studio',
        'URLs, flags and tickets, one file each.', 'Export…', 'data-cn-export');
  if (k === 'logs')
    return byFile(
        'logs', 'Server Log',
        'Access log file: verified Googlebot and AI crawler requests, read on this computer.',
        'Open', 'data-cn-log');
  return null;
}

function leave() {
  C.close();
  if (window.ZeltoSettings && window.ZeltoSettings.close) window.ZeltoSettings.close();
}

// ---- Wiring ----------------------------------------------------------------

function moreChange(t) {
  if (t.id === 'jc-auto') return autoSwitch(t);
  if (t.matches('[data-cn-place]')) return flipPlace(t);
}

Object.assign(C, {
  importedLine,
  serverForm,
  moreCard,
  moreState,
  readMore,
  resetMore,
  moreChange,
  isDrive: (k) => !!DRIVES[k],
  moreClicks: [
    ['data-cn-jsave', () => jiraSave()],
    ['data-cn-jremove', () => jiraRemove()],
    [
      'data-cn-jpcancel',
      () => {
        M.preview = null;
        redraw();
      }
    ],
    [
      'data-cn-jenable',
      () => {
        K.set(AUTO_KEY, 'on');
        M.preview = null;
        K.toast('Jira is updated after every full crawl');
        redraw();
      }
    ],
    [
      'data-cn-reveal',
      (path) => {
        const parent = String(path).replace(/\/[^/]*\/?$/, '') || path;
        Promise.resolve(eng().reveal(parent)).catch((e) => K.toast(K.lastLine(e), 6000));
      }
    ],
    ['data-cn-iremove', (id, b) => importRemove(id, b.getAttribute('data-name'))],
    ['data-cn-import', () => importFile()],
    [
      'data-cn-export',
      () => {
        leave();
        const x = window.ZeltoExport;
        if (x && typeof x.open === 'function')
          x.open(
              {label: 'Settings', go: () => window.ZeltoSettings.open({section: 'Connections'})});
      }
    ],
    [
      'data-cn-log',
      () => {
        leave();
        if (window.ZeltoShell) window.ZeltoShell.go('log');
      }
    ],
  ],
});
})();
