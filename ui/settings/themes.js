// themes.js: the looks of the window (colours, font, corners and glass of
// each, light and dark), the accent colours, the status colours, and the
// stored appearance state. Publishes `ZeltoThemes`; design.js turns a state
// into the page's style tokens.
(function() {
'use strict';

const KEY = 'zelto-design';
const MARBLE_ONCE = 'zelto-look-d185';
const DEFAULTS = {
  theme: 'marble',
  mode: 'system',
  accent: 'theme'
};

const SANS = 'Inter, -apple-system, system-ui, sans-serif';
const APPLE = '-apple-system, BlinkMacSystemFont, "SF Pro Text", system-ui, sans-serif';

// Key, name, font stack, corner radius, effect, and the browser
// identification of the system whose look it is.
const LOOKS = [
  ['zelto', 'Zelto', SANS, 16, '', null],
  ['marble', 'Zelto Marble', SANS, 16, 'glass', null],
  ['macos', 'macOS', APPLE, 10, '', /Mac/],
  ['glass', 'Liquid Glass', APPLE, 18, 'glass', null],
  [
    'windows', 'Windows 11', '"Segoe UI Variable Text", "Segoe UI", system-ui, sans-serif', 8, '',
    /Win/
  ],
  ['gnome', 'Linux', '"Adwaita Sans", Inter, Cantarell, system-ui, sans-serif', 12, '', /Linux/],
  [
    'terminal', 'Terminal',
    'ui-monospace, "SF Mono", Menlo, "Cascadia Mono", Consolas, "DejaVu Sans Mono", monospace', 0,
    'square', null
  ],
  ['contrast', 'High Contrast', 'system-ui, -apple-system, sans-serif', 4, '', null],
];

// The values of each look, light then dark, in the order of LOOKS. A value
// left out takes its fallback when the tokens are computed.
const VALUES = [
  // zelto light
  {
    frame: '#F3F1FB',
    frame2: '#E9E6F7',
    frameFg: '#1C1645',
    frameMuted: '#5B5876',
    frameLine: '#DCD8EE',
    go: '#5B4BDB',
    goFg: '#FFFFFF',
    url: '#FFFFFF',
    urlLine: '#DCD8EE',
    bg: '#F5F4FB',
    panel: '#FFFFFF',
    panel2: '#F0EEF9',
    fg: '#1C1645',
    muted: '#5B5876',
    line: '#DCD8EE',
    lineSoft: '#EAE7F5',
    track: '#E7E4F3',
    hover: '#F3F1FB',
    chart: '#5B4BDB'
  },
  // zelto dark
  {
    frame: '#1C1645',
    frame2: '#261F58',
    frameFg: '#F1EFFF',
    frameMuted: '#B3ADDB',
    frameLine: '#3A3277',
    go: '#4FE8B0',
    goFg: '#0B2A20',
    url: '#241F55',
    urlFg: '#F1EFFF',
    urlLine: '#3A3277',
    bg: '#120F2B',
    panel: '#1C1845',
    panel2: '#241F55',
    fg: '#F1EFFF',
    muted: '#B3ADDB',
    line: '#3A3277',
    lineSoft: '#2C2662',
    track: '#2E2866',
    hover: '#241F55',
    chart: '#9C90FF'
  },
  // marble light
  {
    frame: 'rgba(250,248,255,.58)',
    frame2: 'rgba(255,255,255,.44)',
    frameFg: '#1C1645',
    frameMuted: '#57537A',
    frameLine: 'rgba(255,255,255,.7)',
    go: '#5B4BDB',
    goFg: '#FFFFFF',
    url: 'rgba(255,255,255,.78)',
    urlFg: '#1C1645',
    urlLine: 'rgba(91,75,219,.18)',
    solid: '#FAF9FF',
    bg: 'rgba(255,255,255,.24)',
    panel: 'rgba(255,255,255,.7)',
    panel2: 'rgba(255,255,255,.52)',
    fg: '#1C1645',
    muted: '#57537A',
    line: 'rgba(40,30,110,.11)',
    lineSoft: 'rgba(40,30,110,.06)',
    track: 'rgba(40,30,110,.08)',
    hover: 'rgba(91,75,219,.07)',
    chart: '#5B4BDB'
  },
  // marble dark
  {
    frame: 'rgba(22,16,58,.52)',
    frame2: 'rgba(36,29,85,.42)',
    frameFg: '#F1EFFF',
    frameMuted: '#BDB7E6',
    frameLine: 'rgba(190,180,255,.16)',
    go: '#4FE8B0',
    goFg: '#0B2A20',
    url: 'rgba(255,255,255,.08)',
    urlFg: '#F1EFFF',
    urlLine: 'rgba(190,180,255,.18)',
    solid: '#1A1542',
    bg: 'rgba(12,9,34,.34)',
    panel: 'rgba(30,24,74,.56)',
    panel2: 'rgba(42,34,96,.48)',
    fg: '#F1EFFF',
    muted: '#BDB7E6',
    line: 'rgba(190,180,255,.15)',
    lineSoft: 'rgba(190,180,255,.08)',
    track: 'rgba(255,255,255,.10)',
    hover: 'rgba(255,255,255,.06)',
    chart: '#9C90FF'
  },
  // macos light
  {
    frame: '#E8E8EC',
    frameFg: '#1D1D1F',
    frameMuted: '#6E6E73',
    frameLine: '#D2D2D7',
    go: '#007AFF',
    goFg: '#FFFFFF',
    url: '#FFFFFF',
    urlLine: '#D2D2D7',
    bg: '#F5F5F7',
    panel: '#FFFFFF',
    panel2: '#F2F2F7',
    fg: '#1D1D1F',
    muted: '#6E6E73',
    line: '#D2D2D7',
    lineSoft: '#E5E5EA',
    track: '#E5E5EA',
    hover: '#F2F2F7',
    chart: '#007AFF'
  },
  // macos dark
  {
    frame: '#2B2A2F',
    frameFg: '#F5F5F7',
    frameMuted: '#98989D',
    frameLine: '#3A3A3C',
    go: '#0A84FF',
    goFg: '#FFFFFF',
    url: '#3A3A3C',
    urlLine: '#48484A',
    bg: '#1E1E1E',
    panel: '#2C2C2E',
    panel2: '#3A3A3C',
    fg: '#F5F5F7',
    muted: '#98989D',
    line: '#3A3A3C',
    lineSoft: '#2F2F31',
    track: '#3A3A3C',
    hover: '#333336',
    chart: '#0A84FF'
  },
  // glass light
  {
    frame: 'rgba(250,250,252,.62)',
    frame2: 'rgba(255,255,255,.48)',
    frameFg: '#1D1D1F',
    frameMuted: '#55555D',
    frameLine: 'rgba(255,255,255,.65)',
    go: '#007AFF',
    goFg: '#FFFFFF',
    url: 'rgba(255,255,255,.75)',
    urlLine: 'rgba(255,255,255,.9)',
    solid: '#F7F8FB',
    bg: 'rgba(255,255,255,.26)',
    panel: 'rgba(255,255,255,.74)',
    panel2: 'rgba(255,255,255,.56)',
    fg: '#1D1D1F',
    muted: '#55555D',
    line: 'rgba(0,0,0,.08)',
    lineSoft: 'rgba(0,0,0,.05)',
    track: 'rgba(0,0,0,.08)',
    hover: 'rgba(255,255,255,.55)',
    chart: '#007AFF'
  },
  // glass dark
  {
    frame: 'rgba(28,28,34,.55)',
    frame2: 'rgba(40,40,48,.45)',
    frameFg: '#F5F5F7',
    frameMuted: '#A1A1AA',
    frameLine: 'rgba(255,255,255,.14)',
    go: '#0A84FF',
    goFg: '#FFFFFF',
    url: 'rgba(255,255,255,.12)',
    urlFg: '#F5F5F7',
    urlLine: 'rgba(255,255,255,.18)',
    solid: '#17181E',
    bg: 'rgba(20,20,26,.30)',
    panel: 'rgba(44,44,52,.55)',
    panel2: 'rgba(60,60,70,.45)',
    fg: '#F5F5F7',
    muted: '#A1A1AA',
    line: 'rgba(255,255,255,.10)',
    lineSoft: 'rgba(255,255,255,.06)',
    track: 'rgba(255,255,255,.10)',
    hover: 'rgba(255,255,255,.08)',
    chart: '#0A84FF'
  },
  // windows light
  {
    frame: '#F3F3F3',
    frameFg: '#1A1A1A',
    frameMuted: '#5D5D5D',
    frameLine: '#E5E5E5',
    go: '#005FB8',
    goFg: '#FFFFFF',
    url: '#FFFFFF',
    urlLine: '#E5E5E5',
    bg: '#F9F9F9',
    panel: '#FFFFFF',
    panel2: '#F6F6F6',
    fg: '#1A1A1A',
    muted: '#5D5D5D',
    line: '#E5E5E5',
    lineSoft: '#EDEDED',
    track: '#E5E5E5',
    hover: '#F5F5F5',
    chart: '#0067C0'
  },
  // windows dark
  {
    frame: '#202020',
    frameFg: '#FFFFFF',
    frameMuted: '#C5C5C5',
    frameLine: '#3A3A3A',
    go: '#60CDFF',
    goFg: '#000000',
    url: '#2D2D2D',
    urlLine: '#3A3A3A',
    bg: '#272727',
    panel: '#2D2D2D',
    panel2: '#323232',
    fg: '#FFFFFF',
    muted: '#C5C5C5',
    line: '#3B3B3B',
    lineSoft: '#333333',
    track: '#3B3B3B',
    hover: '#323232',
    chart: '#60CDFF'
  },
  // gnome light (muted text darkened from #6E6E73, which reads below 4.5:1
  // on the frame)
  {
    frame: '#EBEBED',
    frameFg: '#333338',
    frameMuted: '#5E5E63',
    frameLine: '#DEDDE2',
    go: '#3584E4',
    goFg: '#FFFFFF',
    url: '#FFFFFF',
    urlLine: '#DEDDE2',
    bg: '#FAFAFB',
    panel: '#FFFFFF',
    panel2: '#F2F2F4',
    fg: '#333338',
    muted: '#5E5E63',
    line: '#DEDDE2',
    lineSoft: '#EBEBED',
    track: '#E6E6EA',
    hover: '#F0F0F3',
    chart: '#3584E4'
  },
  // gnome dark
  {
    frame: '#2E2E32',
    frameFg: '#FFFFFF',
    frameMuted: '#A9A9AE',
    frameLine: '#3D3D42',
    go: '#3584E4',
    goFg: '#FFFFFF',
    url: '#38383D',
    urlLine: '#45454A',
    bg: '#222226',
    panel: '#2E2E32',
    panel2: '#38383D',
    fg: '#FFFFFF',
    muted: '#A9A9AE',
    line: '#3D3D42',
    lineSoft: '#333338',
    track: '#3D3D42',
    hover: '#333338',
    chart: '#78AEED'
  },
  // terminal light
  {
    frame: '#ECE8DA',
    frame2: '#E2DDCC',
    frameFg: '#1F1A14',
    frameMuted: '#5E5646',
    frameLine: '#1F1A14',
    go: '#1F1A14',
    goFg: '#F4F1E6',
    url: '#FFFDF6',
    urlLine: '#1F1A14',
    bg: '#F4F1E6',
    panel: '#FFFDF6',
    panel2: '#ECE8DA',
    fg: '#1F1A14',
    muted: '#5E5646',
    line: '#1F1A14',
    lineSoft: '#CFC9B6',
    track: '#DCD6C3',
    hover: '#ECE8DA',
    chart: '#1F1A14'
  },
  // terminal dark
  {
    frame: '#000000',
    frame2: '#071009',
    frameFg: '#5CF28B',
    frameMuted: '#3DB866',
    frameLine: '#1E5A32',
    go: '#5CF28B',
    goFg: '#000000',
    url: '#000000',
    urlFg: '#5CF28B',
    urlLine: '#5CF28B',
    bg: '#000000',
    panel: '#000000',
    panel2: '#07140B',
    fg: '#5CF28B',
    muted: '#3DB866',
    line: '#1E5A32',
    lineSoft: '#143D22',
    track: '#143D22',
    hover: '#0B1F11',
    chart: '#5CF28B'
  },
  // contrast light
  {
    frame: '#FFFFFF',
    frameFg: '#000000',
    frameMuted: '#1A1A1A',
    frameLine: '#000000',
    go: '#000000',
    goFg: '#FFFFFF',
    url: '#FFFFFF',
    urlLine: '#000000',
    bg: '#FFFFFF',
    panel: '#FFFFFF',
    panel2: '#FFFFFF',
    fg: '#000000',
    muted: '#1A1A1A',
    line: '#000000',
    lineSoft: '#000000',
    track: '#BBBBBB',
    hover: '#FFFF99',
    chart: '#0000CC'
  },
  // contrast dark
  {
    frame: '#000000',
    frameFg: '#FFFFFF',
    frameMuted: '#F0F0F0',
    frameLine: '#FFFFFF',
    go: '#FFFF00',
    goFg: '#000000',
    url: '#000000',
    urlLine: '#FFFFFF',
    bg: '#000000',
    panel: '#000000',
    panel2: '#000000',
    fg: '#FFFFFF',
    muted: '#F0F0F0',
    line: '#FFFFFF',
    lineSoft: '#FFFFFF',
    track: '#555555',
    hover: '#333333',
    chart: '#7FD4FF'
  }
];

// The wall behind the frame, where a look has one.
const WALLS = {
  zelto: {
    light:
        'radial-gradient(circle at 12% 8%, rgba(124,104,238,.18), transparent 42%), radial-gradient(circle at 88% 92%, rgba(255,121,198,.14), transparent 40%), radial-gradient(circle at 70% 20%, rgba(255,255,255,.7), transparent 35%), radial-gradient(circle at 30% 75%, rgba(124,104,238,.12), transparent 40%), linear-gradient(160deg, #F6F4FD, #EEEAF9 55%, #F3F1FB)',
    dark:
        'radial-gradient(circle at 12% 8%, rgba(124,104,238,.28), transparent 42%), radial-gradient(circle at 88% 92%, rgba(255,121,198,.16), transparent 40%), radial-gradient(circle at 30% 75%, rgba(79,232,176,.10), transparent 40%), linear-gradient(160deg, #1F1850, #160F3E 55%, #1C1645)',
  },
  macos: {
    light: 'linear-gradient(135deg, #DCE8FF, #EADFF7 40%, #FFE3EC 75%, #DFF3F0)',
    dark: 'linear-gradient(135deg, #1B2340, #2A1F3D 40%, #3A2030 75%, #1B2E33)',
  },
};

const ACCENTS = {
  violet: ['#5B4BDB', '#9C90FF'],
  plum: ['#8E3FB0', '#C38BF0'],
  blue: ['#0A6CFF', '#4C9BFF'],
  teal: ['#0E8A8A', '#3CC6C6'],
  green: ['#2F9E5B', '#5FD38D'],
  graphite: ['#5C5C66', '#A4A4AE'],
};

// Each accent's name, as the swatches are labelled.
const ACCENT_NAMES = {
  violet: 'Violet',
  plum: 'Plum',
  blue: 'Blue',
  teal: 'Teal',
  green: 'Green',
  graphite: 'Graphite',
};

const STATE = {
  light: {
    fail: '#B4233F',
    failBg: '#FBE7EB',
    failFg: '#9A1D36',
    review: '#E8761E',
    reviewBg: '#FDEBDD',
    reviewFg: '#9A4A0C',
    ok: '#13794A',
    okBg: '#E4F4EA',
    okFg: '#0F5F3A',
  },
  dark: {
    fail: '#E8506E',
    failBg: 'rgba(232,80,110,.16)',
    failFg: '#FF9DB0',
    review: '#FB923C',
    reviewBg: 'rgba(251,146,60,.16)',
    reviewFg: '#FDBA74',
    ok: '#4ADE80',
    okBg: 'rgba(74,222,128,.16)',
    okFg: '#9BF0B9',
  },
};

const T = {};
LOOKS.forEach(([key, name, font, radius, effect, system], i) => {
  T[key] = {
    key,
    name,
    font,
    radius,
    glass: effect === 'glass',
    square: effect === 'square',
    system,
    light: Object.assign({wall: WALLS[key] && WALLS[key].light}, VALUES[i * 2]),
    dark: Object.assign({wall: WALLS[key] && WALLS[key].dark}, VALUES[i * 2 + 1]),
  };
});

function storage() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}

function read(key) {
  try {
    return storage().getItem(key);
  } catch (e) {
    return null;
  }
}

function save(state) {
  try {
    storage().setItem(KEY, JSON.stringify(state));
    return true;
  } catch (e) {
    return false;
  }
}

// The stored state over the defaults. A stored "Zelto" look becomes "Zelto
// Marble" once, the first start that knows Marble as the default.
function load() {
  const marked = read(MARBLE_ONCE) === '1';
  try {
    storage().setItem(MARBLE_ONCE, '1');
  } catch (e) {
    // Without storage the defaults hold anyway.
  }
  let stored = null;
  try {
    stored = JSON.parse(read(KEY));
  } catch (e) {
    stored = null;
  }
  if (!stored || typeof stored !== 'object' || !T[stored.theme]) return Object.assign({}, DEFAULTS);
  const state = Object.assign({}, DEFAULTS, stored);
  if (!marked && state.theme === 'zelto') {
    state.theme = 'marble';
    save(state);
  }
  if (!['light', 'dark', 'system'].includes(state.mode)) state.mode = DEFAULTS.mode;
  if (state.accent !== 'theme' && !ACCENTS[state.accent]) state.accent = 'theme';
  return state;
}

function systemDark() {
  try {
    return !!(window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
  } catch (e) {
    return false;
  }
}

function isDark(state) {
  const mode = state && state.mode;
  return mode === 'dark' || (mode !== 'light' && systemDark());
}

// The look, whether dark, and its values for that mode with the accent in.
function resolve(state) {
  const look = T[state && state.theme] || T.zelto;
  const dark = isDark(state);
  const values = Object.assign({}, dark ? look.dark : look.light);
  const accent = ACCENTS[state && state.accent];
  if (accent) {
    values.go = accent[dark ? 1 : 0];
    values.goFg = dark ? '#0B0B12' : '#FFFFFF';
    values.chart = accent[dark ? 1 : 0];
  }
  return {look, dark, values};
}

function thisComputer() {
  const ua = String((window.navigator && window.navigator.userAgent) || '');
  const hit = LOOKS.find(([, , , , , system]) => system && system.test(ua));
  return hit ? hit[0] : null;
}

window.ZeltoThemes = {
  T,
  ACCENTS,
  ACCENT_NAMES,
  STATE,
  DEFAULTS,
  load,
  save,
  resolve,
  isDark,
  thisComputer
};
})();
