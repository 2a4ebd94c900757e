// settings-sections.js: the Settings sections this family draws itself:
// General (language, dates, clock, updates, glossary), Appearance (mode,
// accent, theme, density, URLs, text size and the pets), Notifications, the
// Crawl defaults while Settings › Crawl is missing, and the hosted sections.
// Adds the sections' row builders (`generalRows`, `appearanceRows`,
// `notificationRows`, `crawlRows`, `hostedRows`, each given the sheet's
// state) and `updateState`, `shownAccents`, `langName`, `textSize` to
// `ZeltoSettings`, drawn with its row builders.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoSettings;
if (!base) return;
const {row, rare, sub, toggle, choice, seg, btn} = base;
const el = (...a) => K.el(...a);

// ---- Tables --------------------------------------------------------------

const SOUNDS =
    [['', 'No Sound'], ...['Glass', 'Hero', 'Ping', 'Purr', 'Submarine'].map((s) => [s, s])];

const ACCENT_NAMES =
    Object.assign({theme: 'Theme default'}, (window.ZeltoThemes || {}).ACCENT_NAMES);
// Accents closer than this to the look's own colour are left out.
const ACCENT_NEAR = 80;

// Where a hosted section's pane comes from, and what it says while its
// script is not part of this window yet.
const HOSTED = {
  'Scheduled Crawls': ['the crawl schedule', 'the crawl scheduler'],
  'Branded Report': ['the branded report settings', 'the branded report'],
  Connections: ['the connections panel', 'the connections module'],
  'Zelto Online': ['the online account', 'online sync'],
};

const VENDOR = {
  mail: 'support@zelto.app'
};

// ---- Section General ------------------------------------------------------

function langName(lang, code) {
  const langs = (lang && lang.LANGS) || {en: 'English'};
  return langs[code] || code;
}

function generalRows(S) {
  const lang = window.ZeltoLang;
  const langs = Object.entries((lang && lang.LANGS) || {en: 'English'});
  const current = lang && typeof lang.get === 'function' ? lang.get() : 'en';
  const mail = `mailto:${VENDOR.mail}?subject=Translation`;
  const out = [row({
    name: 'Language',
    line: 'Interface language; also sets number and date formats.',
    controls: choice('s-lang', 'Language', langs, current),
    note: {
      box: el(
          'div', {class: 'snotebox'}, el('h4', {}, 'Translated With AI'),
          el('p', {},
             el('span', {},
                // One sentence a count, so that the number alone is filled in.
                langs.length === 1 ?
                    'Zelto is available in 1 language. Translations were made with AI and may contain errors.' :
                    `Zelto is available in ${
                        langs
                            .length} languages. Translations were made with AI and may contain errors.`),
             ' ', el('span', {}, 'Send corrections to'), ' ',
             el('a', {href: '#', 'data-doc': mail}, VENDOR.mail), '. ',
             el('span', {},
                'We add them in the next release and send a discount code to thank you.'))),
    },
  })];
  out.push(row({
    name: 'Date Format',
    line: 'For every date in the window. Automatic writes them the way the language does.',
    controls: choice('s-datefmt', 'Date Format', K.DATEFMTS || [], K.get('zelto-datefmt', 'auto')),
  }));
  out.push(row({
    name: 'Clock',
    line: 'Automatic follows the date format.',
    controls: choice('s-clock', 'Clock', K.CLOCKS || [], K.get('zelto-clock', 'auto')),
  }));
  out.push(updateRow(S));
  out.push(row({
    name: 'Share Anonymous Glossary Usage',
    line: 'Sends a random ID, the check viewed and the language.',
    controls: toggle(
        's-glossary', K.get('zelto-glossary-optin', 'off') === 'on',
        'Share Anonymous Glossary Usage'),
    note: {
      how:
          'Opening the glossary page of a check can tell Zelto\'s website which check and in which language, with a random ID that is not tied to you, so that the most looked-up explanations get written first. Disabled by default.',
    },
  }));
  if (window.ZELTO_ONLINE) {
    out.push(row({
      name: 'Team Accounts',
      line: 'Today one person per account: each person signs in with their own email and password.',
      soon: true,
    }));
  }
  return out;
}

function updateState(last, up) {
  if (!last) return '';
  if (last.available) return `Version ${last.version} is available. `;
  if (last.said) return `Update check failed: ${last.said}. `;
  if (last.unchecked) return `${up.UNCHECKED} `;
  return last.current ? `You have the latest version, ${last.current}. ` : '';
}

function updateRow(S) {
  const up = window.ZeltoUpdate;
  const last = up && typeof up.last === 'function' ? up.last() : null;
  const on = up && typeof up.on === 'function' ? up.on() : K.get('zelto-updates', 'on') !== 'off';
  return row({
    name: 'Check for Updates',
    // Without an update address nothing is sent, so nothing is said of it.
    line: [
      updateState(last, up),
      last && last.unchecked ?
          null :
          'Only the version number of this copy is sent to Zelto\'s update address.'
    ],
    controls: [
      last && last.available ? btn('Download', {id: 's-download'}, true) : null,
      btn(S.checking ? 'Checking…' : 'Check Now', {id: 's-checknow', disabled: S.checking}),
      toggle('s-autoupd', on, 'Check for Updates Automatically'),
    ],
    note: {
      how:
          'Every 30 minutes and each time you come back to the window, Zelto asks its update address for the latest version number and tells you when a newer one exists: at the top left, in the Help menu and here. Nothing else is sent: no name, no properties, no crawls. With the switch off, Check Now still works. Without an update address set, no check leaves this computer.',
    },
  });
}

// ---- Section Appearance ---------------------------------------------------

function rgb(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex || '').trim());
  if (!m) return null;
  const n = parseInt(m[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function colourDistance(a, b) {
  const x = rgb(a);
  const y = rgb(b);
  if (!x || !y) return Infinity;
  return Math.hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}

// The accents shown: the look's own first, then those far enough from it,
// and always the current one.
function shownAccents(pairs, current) {
  const theme = pairs.find(([k]) => k === 'theme');
  const own = theme ? theme[1] : null;
  return pairs.filter(
      ([k, c]) => k === 'theme' || k === current || colourDistance(c, own) >= ACCENT_NEAR);
}

const accentName = (key) => ACCENT_NAMES[key] || key;

function textSize() {
  const el = window.document.getElementById('ts-val');
  const t = el ? el.textContent.replace(/^Text\s*/, '').trim() : '';
  return t || '100%';
}

function appearanceRows() {
  const d = window.ZeltoDesign;
  const out = [];
  if (d && typeof d.get === 'function') {
    const st = d.get() || {};
    const accents = shownAccents(typeof d.accents === 'function' ? d.accents() : [], st.accent);
    const current = st.accent || 'theme';
    out.push(row({
      name: 'Mode',
      controls:
          seg('data-smode-look', [['light', 'Light'], ['dark', 'Dark'], ['system', 'System']],
              st.mode || 'system'),
    }));
    out.push(row({
      name: 'Accent Color',
      line: [
        'Buttons, the selected row in the sidebar, links. Current:', ' ', accentName(current), '.'
      ],
      controls: el('div', {class: 'sswatches'}, accents.map(([k, c]) => {
        const swatch = el('button', {
          type: 'button',
          class: ['sswatch', k === current && 'on'],
          'data-accent': k,
          'aria-pressed': String(k === current),
          title: accentName(k),
          'aria-label': accentName(k),
        });
        swatch.style.background = c;
        return swatch;
      })),
    }));
    out.push(row({
      name: 'Theme',
      controls: choice('s-look', 'Theme', typeof d.looks === 'function' ? d.looks() : [], st.theme),
      note: {
        how:
            'A theme changes the colors, the font, the corners and the glass effect; the data and the layout stay the same. Liquid Glass follows Apple’s glass design, the others follow the system they are named after.',
      },
    }));
    out.push(row({
      name: 'Density',
      controls:
          seg('data-density-k', [['comfortable', 'Comfortable'], ['compact', 'Compact']],
              typeof d.density === 'function' ? d.density() : 'comfortable'),
    }));
  }
  out.push(row({
    name: 'Home in the Sidebar',
    line: 'The Zelto name at the top left opens Home too.',
    controls: toggle('s-navhome', K.get('zelto-nav-home', 'on') !== 'off', 'Home in the Sidebar'),
  }));
  out.push(row({
    name: 'URLs',
    line:
        'As a path (/blog/post/) or in full, with the protocol and host. The same switch sits above every URL table.',
    controls: K.urlSeg(),
  }));
  out.push(row({
    name: 'Text Size',
    line: 'Scales all text. ⌘+ and ⌘− also work.',
    controls:
        el('div', {class: 'sstep'},
           btn('−', {id: 's-tsminus', title: 'Smaller text', 'aria-label': 'Smaller text'}),
           el('span', {id: 's-tsval'}, textSize()),
           btn('+', {id: 's-tsplus', title: 'Larger text', 'aria-label': 'Larger text'})),
  }));
  out.push(petRows());
  return out;
}

function petRows() {
  const pets = window.ZeltoPets;
  if (!pets || typeof pets.settingsRows !== 'function') return null;
  return [sub('Pets'), pets.settingsRows(row)];
}

// ---- Section Notifications ------------------------------------------------

function notificationRows() {
  const conn = window.ZeltoConnections;
  const chat = (key, name, line) => {
    const connected = conn && typeof conn.connected === 'function' ? !!conn.connected(key) : null;
    const label = !conn ? 'Open Connections' : connected ? 'Manage…' : 'Connect…';
    return row({
      name,
      line,
      controls: [
        conn ? el('span', {class: ['ktag', connected && 'ok']},
                  connected ? 'Connected' : 'Not Connected') :
               null,
        btn(label, {'data-sconn': key}),
      ],
    });
  };
  return [
    row({
      name: 'Notify When a Crawl Ends',
      line:
          'A system notification when Zelto is not the active app. Scheduled crawls have their own setting.',
      controls: [
        btn('Send Test', {id: 's-notifytest'}),
        toggle('s-notify', K.get('zelto-notify', 'on') !== 'off', 'Notify When a Crawl Ends'),
      ],
      note: {
        how:
            'The system shows the notification. If Send Test shows nothing, allow Zelto in your system\'s notification settings and check Focus or Do Not Disturb. A crawl that ends while Zelto is in front shows its result in the window instead.',
      },
    }),
    row({
      name: 'Sound When a Crawl Ends',
      line: 'Plays even when Zelto is the active app.',
      controls: choice('s-sound', 'Sound When a Crawl Ends', SOUNDS, K.get('zelto-sound', '')),
    }),
    sub('Alerts and Messages'),
    chat(
        'slack', 'Slack',
        'Alerts about your properties and how each crawl ends, posted to a Slack channel.'),
    chat(
        'teams', 'Microsoft Teams',
        'Alerts about your properties and how each crawl ends, posted to a Teams channel.'),
    row({
      name: 'Email Alerts',
      line:
          'Today alerts come by system notification, Zelto Go on your phone, Slack and Microsoft Teams.',
      soon: true,
    }),
  ];
}

// ---- Section Crawl (the defaults this script keeps) ------------------------

function crawlRows(S) {
  const crawl = window.ZeltoCrawlSettings;
  if (crawl && typeof crawl.rows === 'function') return crawl.rows(row, rare, S);
  return [
    row({
      name: 'JavaScript Rendering',
      line: 'How many HTML pages of each page group new crawls open in Chrome.',
      controls:
          choice('s-render', 'JavaScript Rendering', window.ZeltoRenderMenu, window.ZeltoRender()),
    }),
    row({
      name: 'Check External Links',
      line: 'New crawls ask each link to another site whether it answers.',
      controls: toggle('s-external', window.ZeltoExternal(), 'Check External Links'),
    }),
    row({
      name: 'Lighthouse',
      line: 'New crawls measure a page of each page group with Lighthouse.',
      controls: toggle('s-lighthouse', window.ZeltoLighthouse(), 'Lighthouse'),
    }),
  ];
}

// ---- Hosted sections -----------------------------------------------------

function hostedRows(name, S) {
  const extras = window.ZeltoExtras;
  if (name === 'Scheduled Crawls' && extras && typeof extras.schedulePane === 'function')
    return extras.schedulePane(row);
  if (name === 'Branded Report' && extras && typeof extras.brandPane === 'function')
    return extras.brandPane(row);
  if (name === 'Connections' && window.ZeltoConnections) return el('div', {id: 's-conn'});
  const online = window.ZeltoOnlineSync;
  if (name === 'Zelto Online' && online && typeof online.pane === 'function') {
    return online.pane({
      row,
      btn,
      sub,
      toggle,
      expert: S.mode === 'expert',
      team: row({
        name: 'Team Accounts',
        line:
            'Today one person per account: each person signs in with their own email and password.',
        soon: true,
      }),
    });
  }
  const [what, comes] = HOSTED[name];
  return K.notYetState({what: what[0].toUpperCase() + what.slice(1), capability: comes});
}

Object.assign(base, {
  langName,
  generalRows,
  updateState,
  shownAccents,
  textSize,
  appearanceRows,
  notificationRows,
  crawlRows,
  hostedRows
});
})();
