// The screens a language walk visits on the demo crawl: every entry of the
// side navigation and every Settings section. A screen is a navigation key,
// or what opens it in the page. Screens whose data needs a connection or a
// later engine are walked as they draw without it.
'use strict';
const {demoHost, answerWith, missing} = require('./engine-host');
const {settled} = require('./settle');

// The side navigation, group by group, as the shell lists it.
const NAVIGATION = [
  // Everywhere
  'home',
  'progress',
  'calendar',
  // This Property
  'property',
  'overview',
  'dashboard',
  'searchconsole',
  'analytics',
  'aivisibility',
  'issues',
  'urls',
  'history',
  'compare',
  // Tools
  'structure',
  'rendering',
  'map',
  'search',
  'robots',
  'migrate',
  'external',
  'linkops',
  'backlinks',
  'prompts',
  'log',
  // Categories
  'indexability',
  'redirects',
  'sitemaps',
  'hreflang',
  'local',
  'links',
  'content',
  'images',
  'accessibility',
  'performance',
  'security',
  'structured',
  'ai',
  'gsc',
  'ux',
  // Zelto Quoril
  'audit',
  'analysis',
  'competitors',
  'plan',
];

// Settings › section name, by the key the walk reports it under.
const SETTINGS = {
  settings: 'General',
  appearance: 'Appearance',
  notifications: 'Notifications',
  go: 'Zelto Go',
  crawlDefaults: 'Crawl',
  scheduled: 'Scheduled Crawls',
  branded: 'Branded Report',
  connections: 'Connections',
  online: 'Zelto Online',
  cli: 'CLI and AI Assistants',
  data: 'Data and Backups',
};
// Sections walked again with the rarer settings shown.
const EXPERT = {
  crawlExpert: 'Crawl',
};

// How the page is asked for a screen the navigation opens with options.
const OPENED = {
  // The Portfolios entry opens every portfolio at once.
  org: () => window.ZeltoShell.go('org', {org: '*'}),
};


function settingsOpener(section, mode) {
  // Runs in the page: the section and mode come in as the evaluate argument.
  const open = ([s, m]) => {
    window.ZeltoSettings.open({section: s});
    window.ZeltoSettings.setMode(m);
  };
  return [open, [section, mode]];
}

const SCREENS = Object.assign(
    Object.fromEntries(NAVIGATION.map((key) => [key, key])), OPENED,
    Object.fromEntries(
        Object.entries(SETTINGS).map(([key, s]) => [key, settingsOpener(s, 'simple')])),
    Object.fromEntries(
        Object.entries(EXPERT).map(([key, s]) => [key, settingsOpener(s, 'expert')])));

// Shows one screen and lets it settle.
async function showScreen(page, how) {
  if (typeof how === 'string')
    await page.evaluate((key) => window.ZeltoShell.go(key), how);
  else if (Array.isArray(how))
    await page.evaluate(how[0], how[1]);
  else
    await page.evaluate(how);
  // The stand-in's answers, the engine host's, what they start, and the
  // translator's pass.
  await settled(page);
}

// The note an answer carries for the page to show as it stands, or ''.
function noteOf(text) {
  try {
    const a = JSON.parse(text || '');
    return a && typeof a.note === 'string' ? a.note : '';
  } catch (e) {
    return '';
  }
}

// The real engine host, on a data folder of its own without crawls, behind
// the walk: it answers every command the demo fixture does not hold, as it
// answers on a computer with nothing connected. `page(fx)` gives the
// arguments of the browser's `page()` for that fixture; `said()` the texts
// of the engine's refusals and notes so far, which the page draws as the
// engine words them.
function engineBehind(test, skip) {
  const why = skip || missing();
  const said = new Set();
  let host = null;
  const asked = {
    answer: async (command, args) => {
      const got = await host.answer(command, args);
      const note = noteOf(got.text);
      for (const text of [got.error, note])
        if (text) said.add(String(text).replace(/\s+/g, ' ').trim());
      return got;
    },
    job: (kind, args) => host.job(kind, args),
  };
  test.before(async () => {
    if (!why) host = await demoHost([]);
  });
  test.after(() => host && host.close());
  return {
    skip: why,
    said: () => [...said],
    page: (fx) => {
      fx.engine = 'commands';
      return [fx, (p) => answerWith(p, asked)];
    },
  };
}

module.exports = {
  engineBehind,
  NAVIGATION,
  SETTINGS,
  SCREENS,
  showScreen
};
