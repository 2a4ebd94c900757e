// settings-tools.js: two sections of the Settings sheet, drawn with its row
// builders (`ZeltoSettings.row`, `btn`, …) and registered with
// `ZeltoSettings.register`:
// - "Zelto Go": what keeps working while the window is closed (opening at
//   login, the alerts, the phone summary and the shared crawls), over the
//   engine's "alerts" and "companion" records. Linux has no menu bar icon
//   and no Dock, so those two rows say so there instead of switching.
// - "CLI and AI Assistants": the terminal command, Zelto in the AI
//   assistants, the local model and the REST API, over the engine's tools
//   status.
// A record the engine does not keep yet shows the one neutral not-yet
// state in its place; the rest of the section still works.
(function() {
'use strict';

const K = window.K;
const settings = window.ZeltoSettings;
if (!settings || typeof settings.register !== 'function') return;
const {row, btn, sub, toggle, choice} = settings;
const el = (...a) => K.el(...a);
const tag = (text, tone) => el('span', {class: ['ktag', tone]}, text);
const copyable = (text) =>
    el('div', {class: 'scopy'}, el('code', {}, text), btn('Copy', {'data-copy': text}));

// ---- Tables --------------------------------------------------------------

const ALERT_TAGS = {
  poor: ['Poor', 'bad'],
  warn: ['Alert', 'warn'],
  good: ['Good News', 'live']
};
const ALERTS_SHOWN = 12;
const FAIL_MS = 6000;
const KEEP = 'Keep Zelto Running When Its Window Closes';
const NO_FOLLOW = {
  what: 'Sharing a crawl while it runs',
  capability: 'shared progress'
};

// Where the program runs decides what the menu bar and Dock rows can do.
const LINUX_WORDS = {
  intro:
      'Linux has no menu bar icon for Zelto. Zelto Go on this computer is Zelto opening at login with its window closed, and the alerts its checks raise.',
  keep:
      'Linux has no menu bar icon for Zelto, so closing the window quits it, asking first while a crawl runs. This switch works on macOS only.',
  dock:
      'Linux has no Dock: the window shows in the taskbar while it is open. This switch works on macOS only.',
  login:
      'An autostart entry in your user\'s autostart folder (~/.config/autostart/app.zelto.companion.desktop) that starts Zelto with its window closed. Turning this off removes it.',
};

const ASSISTANTS = [
  ['claude-desktop', 'Claude Desktop'],
  ['claude-code', 'Claude Code'],
  ['codex', 'Codex (OpenAI)'],
  ['cursor', 'Cursor'],
  ['vscode', 'VS Code (Copilot)'],
  ['gemini', 'Gemini CLI'],
  ['lmstudio', 'LM Studio'],
  ['windsurf', 'Windsurf'],
  ['chatgpt', 'ChatGPT'],
];
const TERMINAL = 'Run this command once in Terminal.';
// Instruction and what the copy button copies (a status field, or a
// function of the status), per assistant.
const ASSISTANT_HOW = {
  'claude-code': [TERMINAL, 'Copy Command', (s) => s.claude_code],
  codex: [TERMINAL, 'Copy Command', (s) => s.codex],
  cursor: ['Paste into ~/.cursor/mcp.json.', 'Copy JSON', (s) => s.snippet],
  vscode: ['Paste into .vscode/mcp.json in your project.', 'Copy JSON', vscodeJson],
  gemini: ['Paste into ~/.gemini/settings.json.', 'Copy JSON', (s) => s.snippet],
  lmstudio: ['In LM Studio: Program, Edit mcp.json, then paste.', 'Copy JSON', (s) => s.snippet],
  windsurf: ['Paste into ~/.codeium/windsurf/mcp_config.json.', 'Copy JSON', (s) => s.snippet],
};
// The question asked before a tool action: its text, its button, and
// whether it removes something (then it opens on Cancel).
const TOOL_ASKS = {
  'claude-add': [
    'Zelto adds one entry to Claude Desktop\'s settings file, keeps the file as it was beside it, and changes nothing else. Then quit and reopen Claude Desktop. Add Zelto?',
    'Add'
  ],
  'cli-remove': ['Remove the Zelto CLI from this computer?', 'Remove', true],
  'claude-remove': ['Remove Zelto from Claude Desktop?', 'Remove', true],
};
const TOOL_DONE = {
  'cli-install': 'The Zelto CLI is installed. Run zelto --help in Terminal.',
  'cli-remove': 'The Zelto CLI is removed.',
  'claude-add': 'Zelto is added to Claude Desktop. Quit and reopen Claude.',
  'claude-remove': 'Zelto is removed from Claude Desktop.',
};
const AI_CHECKS_FALLBACK = 45;
const LARGE_MODEL = /32b|27b|70b/i;

// ---- State ---------------------------------------------------------------

const G = {
  go: null,  // {companion, alerts, shares, notYet} once read; {loading} while read
  goBusy: '',
  alertBusy: '',
  toolError: '',
  toolBusy: '',
};

function engine() { return window.engine || null; }
function mac() { return window.ZeltoOS === 'mac'; }
const paint = () => settings.repaint();
const lastLine = (e) => K.lastLine(e);

function notYetOf(e) {
  const en = engine();
  return en && typeof en.notYet === 'function' ? en.notYet(e) : null;
}

// The neutral not-yet state, its sentence starting with a capital.
function notYetHtml(ny) {
  const what = String((ny && ny.what) || '');
  return K.notYetState(Object.assign({}, ny, {what: what.charAt(0).toUpperCase() + what.slice(1)}));
}

function errorNode(title, text) {
  return el(
      'div', {class: 'kstate kerr', role: 'alert'}, title ? el('h3', {}, title) : null,
      text ? el('p', {}, text) : null);
}

const fail = (prefix) => (e) => K.toast(`${prefix}${lastLine(e)}`, FAIL_MS);

// ---- Section Zelto Go: reading -------------------------------------------

const settle = (p) => Promise.resolve().then(() => p).then((v) => ({v}), (e) => ({e}));

async function loadGo() {
  const en = engine();
  G.go = {loading: true};
  if (!en || typeof en.store !== 'function') {
    G.go = {error: 'Not available in this window.'};
    paint();
    return;
  }
  const follow = window.ZeltoFollow;
  const [c, a, f] = await Promise.all([
    settle(en.store('companion', 'get')),
    settle(en.store('alerts', 'get')),
    follow && typeof follow.get === 'function' ? settle(follow.get()) : Promise.resolve({}),
  ]);
  G.go = {
    companion: companionOf(c),
    alerts: a.e ? {alerts: [], notYet: notYetOf(a.e)} : a.v || {alerts: []},
    shares: f.e ? [] : sharesNow(),
  };
  // A failed read is said; the section still draws what it has.
  if (a.e && !G.go.alerts.notYet) K.toast(lastLine(a.e), FAIL_MS);
  const unread = !a.e && a.v && Number(a.v.unread) > 0;
  if (unread) en.store('alerts', 'read').catch(() => {});
  paint();
}

function companionOf(c) {
  if (!c.e) return c.v || {};
  const ny = notYetOf(c.e);
  return ny ? {on: false, notYet: ny} : {on: false, error: lastLine(c.e)};
}

function sharesNow() {
  const follow = window.ZeltoFollow;
  if (!follow || typeof follow.shares !== 'function') return null;
  const list = follow.shares();
  return Array.isArray(list) ? list : [];
}

// The alert list's own not-yet line, when the engine keeps the switches
// but not the list.
function pendingOf(al) {
  if (al.notYet) return al.notYet;
  return al.pending ? notYetOf(al.pending) : null;
}

// ---- Section Zelto Go: drawing -------------------------------------------

function goRows() {
  if (!G.go || G.go.loading) {
    if (!G.go) setTimeout(loadGo, 0);
    return row({name: KEEP, line: 'Reading Zelto Go\'s state on this computer.'});
  }
  if (G.go.error) return errorNode('Reading Zelto Go Failed', G.go.error);
  const al = G.go.alerts || {};
  // Without the switches' record there is nothing of this section to show.
  if (al.notYet) return notYetHtml(al.notYet);
  return [
    el('p', {class: 'spara'},
       mac() ?
           'The spider in your Mac’s menu bar is Zelto Go on this computer: the crawl’s progress beside it, the latest alerts, Check Now and Show Zelto.' :
           LINUX_WORDS.intro),
    sub('On This Computer'),
    mac() ? macRows(al) : linuxRows(),
    loginRow(al),
    alertRows(al),
    phoneRows(G.go.companion || {}),
    shareRows(G.go.shares),
  ];
}

function macRows(al) {
  const out = [row({
    name: KEEP,
    line:
        'Closing the window keeps Zelto open, with its menu bar icon. Quit with ⌘Q or from the menu bar.',
    controls: toggle('s-menubar', !!al.menubar, KEEP),
    note: {
      how:
          'The menu bar icon shows the latest alerts, Check Now and Show Zelto. Scheduled crawls and checks run on their own either way, every 10 minutes, even when Zelto is quit.',
    },
  })];
  if (al.menubar) {
    out.push(row({
      name: 'Keep the Dock Icon',
      line: al.dock !== false ?
          'Zelto stays in the Dock with its window closed, as most Mac apps do.' :
          'Menu bar only: no Dock icon while the window is closed.',
      controls: toggle('s-dock', al.dock !== false, 'Keep the Dock Icon'),
    }));
  }
  return out;
}

function linuxRows() {
  return [
    row({name: KEEP, line: LINUX_WORDS.keep, controls: tag('Not on Linux', '')}),
    row({name: 'Keep the Dock Icon', line: LINUX_WORDS.dock, controls: tag('Not on Linux', '')}),
  ];
}

function loginRow(al) {
  return row({
    name: 'Open at Login',
    line: 'Zelto starts when you log in, with its window closed.',
    controls: toggle('s-login', !!al.login, 'Open at Login'),
    note: {
      how: mac() ?
          'A login item in your user\'s LaunchAgents folder (app.zelto.companion). Turning this off removes it.' :
          LINUX_WORDS.login,
    },
  });
}

function alertRows(al) {
  const line = 'After each scheduled run and each Check now: what changed from the previous look.';
  const pending = pendingOf(al);
  if (pending) return row({name: 'Alerts', line, full: true, below: notYetHtml(pending)});
  const list = Array.isArray(al.alerts) ? al.alerts : [];
  const checked = al.checked ? ` Last checked ${K.dt(al.checked)}.` : '';
  const items = list.slice(0, ALERTS_SHOWN).map((a) => {
    const [text, tone] = ALERT_TAGS[a.level] || ALERT_TAGS.warn;
    return el(
        'li', {}, tag(text, tone), ' ', el('b', {}, a.host || ''), ` ${a.text || ''} `,
        el('span', {class: 'sdate'}, a.ts ? K.dt(a.ts) : ''));
  });
  const older = list.length > ALERTS_SHOWN ?
      el('p', {}, `${K.count(list.length - ALERTS_SHOWN, 'older alert', 'older alerts')} kept.`) :
      null;
  return [
    row({
      name: 'Alerts',
      line: line + checked,
      controls: [
        G.alertBusy ? tag(G.alertBusy, '') : null,
        btn('Check Now', {id: 's-alertcheck'}),
        toggle('s-alertnotify', al.notify !== false, 'Notify on alerts'),
      ],
      note: {
        how:
            'Core Web Vitals on phones (your site as a whole) getting a worse grade, or coming back to Good, with Google\'s limits: LCP 2.5 s and 4 s, INP 200 and 500 ms, CLS 0.1 and 0.25. Google Search Console clicks of the last 7 days 20% or more below the 7 days before (when there were at least 50). A tracked search leaving or entering the top 10, or losing 3 positions or more. A new crawl with checks that have new flags. Check now reads Core Web Vitals for the properties already followed (at most once in 20 hours, with your own key) and the tracked searches, then looks for changes. Nothing else is fetched.',
      },
    }),
    list.length ?
        [el('ul', {class: 'salerts'}, items), older, btn('Clear Alerts', {id: 's-alertclear'})] :
        el('p', {class: 'knone'},
           'No alerts yet. The first look records how each property is; an alert comes when something changes.'),
  ];
}

function phoneLine(co) {
  if (!co.on) return 'Off. Turn it on, then scan the code with the phone\'s camera.';
  const sent = K.toDate(co.sent);
  if (!sent) return 'Nothing sent yet.';
  let line = `Last sent ${K.dt(sent)} (${K.ago(sent.getTime() / 1000)})`;
  if (Number(co.bytes) > 0)
    line += `, ${Math.max(1, Math.round(Number(co.bytes) / 1024))} KB locked`;
  return `${line}.`;
}

function phoneRows(co) {
  if (co.notYet) return [sub('On Your Phone'), notYetHtml(co.notYet)];
  const out = [
    sub('On Your Phone'),
    row({
      name: 'Zelto Go on Your Phone',
      line: phoneLine(co),
      controls: [
        G.goBusy ? tag(G.goBusy, '') : null, toggle('s-phone', !!co.on, 'Zelto Go on Your Phone')
      ],
      note: {
        warn: co.error ? [`Not sent: ${co.error}.`] : [],
        how:
            'This computer sends one small summary of every property: its name and color, the latest crawl (date, URLs, flags, new and resolved), Core Web Vitals, Google Search Console clicks and impressions, the tracked searches and the next scheduled run. No page content and no URL lists. It is locked on this computer before it leaves (AES-256-GCM). The mirror stores a copy it cannot read; the key is only in the QR code and on your phone. It is sent when you turn it on, after each crawl and after each scheduled run. Turning it off makes the old code open nothing.',
      },
    }),
  ];
  if (co.on && co.link) {
    out.push(
        el('div', {class: 'sqr'}, K.qr(co.link, 'QR code of the Zelto Go link'),
           el('p', {},
              'Scan with the phone\'s camera. On the phone: Share, then Add to Home Screen.')));
    out.push(row({
      name: 'Send Now',
      line: 'The phone shows the new summary when it is next opened.',
      controls: [btn('Copy Link', {'data-copy': co.link}), btn('Send Now', {id: 's-phonesend'})],
      note: {
        how:
            'The link holds the key after the #: keep it to yourself. Anyone with the link can read the summary.',
      },
    }));
  }
  return out;
}

function shareLine(s) {
  if (s.state === 'live') {
    return s.sent ? `Shared while it runs. Last sent ${K.dt(s.sent)}.` : 'Shared while it runs.';
  }
  return `Ended ${K.dt(s.ended)}. The link closes ${K.dt(s.until)}.`;
}

function shareRows(shares) {
  if (shares === null || shares === undefined) {
    return [sub('Shared Crawls'), notYetHtml(NO_FOLLOW)];
  }
  if (!shares.length) {
    return [
      sub('Shared Crawls'),
      row({
        name: 'No Shared Crawl',
        line:
            'While a crawl runs, Share Progress in the toolbar makes a link that shows that crawl only: its progress and how it ends.',
        controls: tag('None', ''),
      }),
    ];
  }
  return [
    sub('Shared Crawls'),
    shares.map((s) => row({
                 name: s.host ? K.siteAddress(s.host) : String(s.run || ''),
                 line: shareLine(s),
                 controls: [
                   s.link ? btn('Copy Link', {'data-copy': s.link}) : null,
                   btn('Stop Sharing', {'data-sstop': s.id}),
                 ],
                 note: {warn: s.error ? [`Not sent: ${s.error}.`] : []},
               })),
  ];
}

// ---- Section Zelto Go: actions -------------------------------------------

async function busyStore(cmd, action, arg, busyKey, busyText) {
  G[busyKey] = busyText;
  paint();
  try {
    return await engine().store(cmd, action, arg || '', '');
  } finally {
    G[busyKey] = '';
  }
}

function alertSwitch(action, now, say) {
  return async () => {
    try {
      G.go.alerts = await engine().store('alerts', action, now ? 'off' : 'on', '');
      say(!now);
    } catch (e) {
      fail(action === 'login' ? 'Open at login: ' : '')(e);
    }
    paint();
  };
}

function wireGo(panes) {
  if (!G.go || !G.go.alerts || G.go.loading) return;
  const en = engine();
  const al = G.go.alerts;
  const on = (sel, fn) =>
      panes.querySelectorAll(sel).forEach((el) => el.addEventListener('click', () => fn(el)));
  on('#s-menubar', alertSwitch('menubar', !!al.menubar, (v) => {
       if (typeof window.ZeltoStay === 'function') window.ZeltoStay(v);
       K.toast(
           v ? 'Zelto keeps running when its window closes' :
               'Closing the window quits Zelto again');
     }));
  on('#s-dock', alertSwitch('dock', al.dock !== false, (v) => {
       settings.invokeQuiet('keep_dock', {on: v});
       K.toast(v ? 'The Dock icon stays' : 'Menu bar only when the window is closed');
     }));
  on('#s-login', alertSwitch('login', !!al.login, (v) => {
       K.toast(v ? 'Zelto opens at login, its window closed' : 'Zelto no longer opens at login');
     }));
  on('#s-alertnotify', async () => {
    try {
      await en.store('companion', al.notify === false ? 'notify-on' : 'notify-off', '', '');
      G.go.alerts = await en.store('alerts', 'get', '', '');
    } catch (e) {
      fail('')(e);
    }
    paint();
  });
  on('#s-alertcheck', checkNow);
  on('#s-alertclear', clearAlerts);
  on('#s-phone', phoneSwitch);
  on('#s-phonesend', sendNow);
  on('[data-sstop]', (el) => stopShare(el.getAttribute('data-sstop')));
}

async function checkNow() {
  const en = engine();
  try {
    const a = await busyStore('alerts', 'check', '', 'alertBusy', 'Checking');
    G.go.alerts = a || G.go.alerts;
    const n = Number(a && a.unread) || 0;
    K.toast(n ? K.count(n, 'new alert', 'new alerts') : 'Checked: nothing changed');
    en.store('alerts', 'read', '', '').catch(() => {});
  } catch (e) {
    fail('Check failed: ')(e);
  }
  paint();
}

async function clearAlerts() {
  const en = engine();
  if (!(await en.confirmDestructive(
          'Clear the alerts kept on this computer? New ones still come.', 'Clear')))
    return;
  try {
    G.go.alerts = await en.store('alerts', 'clear', '', '');
  } catch (e) {
    fail('')(e);
  }
  paint();
}

async function phoneSwitch() {
  const en = engine();
  if (G.goBusy) return;
  const turningOn = !(G.go.companion && G.go.companion.on);
  if (!turningOn &&
      !(await en.confirmDestructive(
          'Turn Zelto Go off? The phone\'s copy is replaced by a note that it was turned off, and the old code opens nothing.',
          'Turn off')))
    return;
  const gate = window.ZeltoShareGate;
  if (turningOn && gate && typeof gate.ensure === 'function' &&
      !(await gate.ensure('Zelto Go on your phone')))
    return;
  try {
    const c = await busyStore(
        'companion', turningOn ? 'on' : 'off', '', 'goBusy',
        turningOn ? 'Locking and sending' : 'Turning off');
    G.go.companion = c || G.go.companion;
    if (!turningOn)
      K.toast('Zelto Go off');
    else
      K.toast(
          c && c.error ? `Zelto Go on, not sent: ${c.error}` :
                         'Zelto Go on: scan the code with your phone');
  } catch (e) {
    K.toast(`Zelto Go: ${lastLine(e)}`, FAIL_MS);
  }
  paint();
}

async function sendNow() {
  try {
    const c = await busyStore('companion', 'send', '', 'goBusy', 'Sending');
    G.go.companion = c || G.go.companion;
    K.toast(c && c.error ? `Not sent: ${c.error}` : 'Sent to your phone');
  } catch (e) {
    fail('Not sent: ')(e);
  }
  paint();
}

async function stopShare(id) {
  const follow = window.ZeltoFollow;
  if (!follow || typeof follow.stop !== 'function') return;
  try {
    await follow.stop(id);
  } catch (e) {
    fail('')(e);
  }
  G.go.shares = sharesNow();
  paint();
}

// ---- Section CLI and AI Assistants -----------------------------------------

function vscodeJson(s) {
  const entry = Object.assign({type: 'stdio'}, s.entry || {});
  return JSON.stringify({servers: {zelto: entry}}, null, 2);
}

async function loadTools(st) {
  const en = engine();
  if (!en || typeof en.tools !== 'function') {
    st.tools = {error: 'Not available in this window.'};
  } else {
    try {
      st.tools = await en.tools('status');
    } catch (e) {
      st.tools = {error: lastLine(e), notYet: notYetOf(e)};
    }
  }
  if (st.section === 'CLI and AI Assistants' || st.section === 'Crawl') paint();
}

function toolRows(st) {
  const s = st.tools;
  if (!s) return el('p', {class: 'knone'}, 'Reading what is installed on this computer…');
  if (s.notYet) return notYetHtml(s.notYet);
  if (s.error) return errorNode('Reading the Tools Failed', s.error);
  const out = [];
  if (G.toolError) out.push(el('p', {class: 'swarn', role: 'alert'}, G.toolError));
  out.push(cliRow(s.cli || {}));
  const asst = K.get('zelto-assistant', 'claude-desktop');
  const key = ASSISTANTS.some(([k]) => k === asst) ? asst : 'claude-desktop';
  const [instruction, control] = assistantParts(key, s);
  out.push(row({
    name: 'AI Assistants (MCP)',
    line: 'Read-only access to your crawls, flags and tickets. Data stays on this computer.',
    controls: choice('s-asst', 'AI Assistant', ASSISTANTS, key),
    below: [el('p', {class: 'sinstr'}, instruction), el('div', {class: 'sasst'}, control)],
  }));
  out.push(ollamaRow(s.ollama || {}));
  out.push(row({
    name: 'REST API',
    line:
        'Scripts and other tools read your Zelto Online account and start crawls there, at the online service\'s address under /api/v1, each with an API key of its own.',
    controls: btn('API Keys…', {'data-sgo': 'Zelto Online'}),
  }));
  return out;
}

function cliRow(cli) {
  // Without the terminal command on this computer its row says so.
  const missing = cli.available === false;
  return row({
    name: 'Zelto CLI',
    line: missing     ? 'The zelto terminal command comes with the terminal command.' :
        cli.installed ? '' :
                        'Crawl, import and export from Terminal or scripts.',
    controls: missing ? tag('Not Available Yet', '') :
        cli.installed ? [tag('Installed', 'ok'), toolBtn('Remove', 'cli-remove')] :
                        toolBtn('Install…', 'cli-install'),
    below: cli.installed ?
        [copyable('zelto crawl example.com'), copyable('zelto sites'), copyable('zelto --help')] :
        null,
    note: {
      how:
          'A command named zelto, on your PATH, that drives the same engine and the same crawls as the app. Useful in scripts and from a server over SSH.',
    },
  });
}

function toolBtn(label, action) {
  const busy = G.toolBusy === action;
  return btn(busy ? 'Working…' : label, {'data-tool': action, disabled: Boolean(G.toolBusy)});
}

function assistantParts(key, s) {
  if (key !== 'chatgpt' && s.cli && s.cli.available === false)
    return ['Zelto\'s MCP server comes with the terminal command.', tag('Not Available Yet', '')];
  if (key === 'claude-desktop') {
    const added = s.claude && s.claude.added;
    return [
      added ? 'Added. Quit and reopen Claude Desktop to see it.' :
              'Zelto adds itself to Claude Desktop\'s settings.',
      added ? [tag('Added', 'ok'), toolBtn('Remove', 'claude-remove')] :
              toolBtn('Add…', 'claude-add'),
    ];
  }
  if (key === 'chatgpt') {
    return [
      'Not available: ChatGPT accepts only internet-hosted MCP servers; Zelto\'s runs on this computer.',
      tag('Not available', ''),
    ];
  }
  const [instruction, label, text] = ASSISTANT_HOW[key];
  const value = text(s);
  return [instruction, value ? btn(label, {'data-copy': value}) : null];
}

function aiCheckCount() {
  const needs = window.ZELTO_NEEDS;
  if (!needs || typeof needs !== 'object') return AI_CHECKS_FALLBACK;
  // An entry is [title, need, category]; older tables held the need alone.
  const needOf = (v) => (Array.isArray(v) ? v[1] : v && (v.need || v.kind || v));
  const n = Object.values(needs).filter((v) => String(needOf(v)) === 'ai').length;
  return n || AI_CHECKS_FALLBACK;
}

function ollamaRow(o) {
  if (window.ZELTO_ONLINE) {
    return row({
      name: 'AI Review (Ollama)',
      line: 'Ollama runs on your own computer, in the desktop app: Zelto Online does not run it.',
      controls: tag('Desktop App Only', ''),
    });
  }
  const base = `${
      K.count(
          aiCheckCount(), 'check',
          'checks')} use it for content analysis. Data stays on this computer.`;
  const pull = (m) => (m ? copyable(`ollama pull ${m}`) : null);
  if (!o.running) {
    return row({
      name: 'AI on This Computer (Ollama)',
      line: base,
      controls:
          [tag('Not Running', ''), btn('Get Ollama', {'data-doc': 'https://ollama.com/download'})],
      below: [el('p', {}, 'Install it, then run in Terminal:'), pull(o.wants), pull(o.wants_embed)],
    });
  }
  const below = [];
  if (!o.reader) {
    below.push(
        el('p', {class: 'swarn'}, 'Ollama is running, but has none of the models Zelto uses:'),
        pull(o.wants));
  } else {
    if (LARGE_MODEL.test(o.reader) && o.reader !== o.wants) {
      below.push(
          el('p', {class: 'swarn'}, 'Large model: slow on most computers. Recommended model:'),
          pull(o.wants));
    }
    if (!o.embed) below.push(el('p', {}, 'For the duplicate checks:'), pull(o.wants_embed));
  }
  const model = o.reader ? `Model: ${String(o.reader).replace(/-q[\w.]*$/i, '')}. ` : '';
  return row({
    name: 'AI on This Computer (Ollama)',
    line: model + base,
    controls: tag('Running', 'ok'),
    below,
  });
}

async function toolAction(st, action) {
  const en = engine();
  if (!en || typeof en.tools !== 'function' || G.toolBusy) return;
  const ask = TOOL_ASKS[action];
  // A removal (the third member) opens on Cancel.
  if (ask && !(await (ask[2] ? en.confirmDestructive : en.confirm)(ask[0], ask[1]))) return;
  G.toolBusy = action;
  paint();
  try {
    st.tools = await en.tools(action);
    G.toolError = '';
    K.toast(TOOL_DONE[action]);
  } catch (e) {
    const ny = notYetOf(e);
    G.toolError = ny ? ny.text : lastLine(e);
  }
  G.toolBusy = '';
  paint();
}

function wireTools(panes, st) {
  panes.querySelectorAll('[data-tool]')
      .forEach(
          (el) => el.addEventListener('click', () => toolAction(st, el.getAttribute('data-tool'))));
  const pick = panes.querySelector('#s-asst');
  if (pick) {
    pick.addEventListener('change', () => {
      K.set('zelto-assistant', pick.value);
      paint();
    });
  }
}

// ---- Registration ------------------------------------------------------------

settings.register('Zelto Go', {
  rows: goRows,
  wire: wireGo,
  // Each opening on this section reads the records afresh.
  opened: (st) => {
    if (st.section === 'Zelto Go') G.go = null;
  },
});

settings.register('CLI and AI Assistants', {
  rows: toolRows,
  wire: wireTools,
  // The tools status is read at every opening: the Crawl section reads it too.
  opened: (st) => loadTools(st),
});
})();
