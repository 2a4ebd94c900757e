// connections-clarity.js: the Microsoft Clarity card of the Connections
// panel: the projects whose Data Export tokens are saved, whether the open
// site is one, adding a project's token and removing one
// (`connections key-set|key-delete clarity`). Adds `clarityCard` and its
// clicks to `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;
const {
  LEVEL_WORD,
  card,
  currentHost,
  guarded,
  line,
  message,
  notRunLine,
  readStatus,
  redraw,
  say,
  simple
} = C;

function eng() { return window.engine; }

function clarityForm(hasProjects) {
  return [
    el('ol', {class: 'cn-steps'},
       [
         'Open the site\'s project in Microsoft Clarity.',
         'Settings, Data Export, Generate New API Token (only a project admin can make one).',
         'Name it, copy the token and paste it here: Clarity shows it once.',
       ].map((s) => el('li', {}, s))),
    el('div', {class: 'kf cn-f cn-key'},
       el('label',
          {for: 'c-key-clarity'
          },
          'Paste the Data Export token'),
       el('input',
          {id: 'c-key-clarity', type: 'password', autocomplete: 'off', spellcheck: 'false'})),
    el('div', {class: 'cn-acts'}, K.btn('Save', {'data-cn-csave': true}, true),
       hasProjects ? K.btn('Cancel', {'data-cn-ccancel': true}) : null),
    el('a', {
      href: '#',
      class: 'klink',
      'data-ourl':
          'https://learn.microsoft.com/en-us/clarity/setup-and-installation/clarity-data-export'
    },
       'How to Connect Clarity'),
  ];
}

function clarityCard() {
  const projects = (S.status && S.status.clarity) || [];
  // The site as its folder key and as people write it, port and all.
  const key = K.siteKey(currentHost());
  const site = key ? K.siteAddress(key) : '';
  const desc =
      'Visits, dead and rage clicks, quick backs, scrolling and script errors per page, with pages cited in AI answers and AI bot requests. They change what Zelto flags and which tickets come first.';
  if (!projects.length)
    return card('clarity', {
      word: 'Not Connected',
      on: false,
      logo: 'clarity.microsoft.com',
      lines: [simple() ? null : line(desc), notRunLine('clarity', false)],
      detail: [clarityForm(false), message('clarity')],
    });
  const test = S.tests.clarity || {level: 'saved', text: ''};
  const mine = !!key && projects.some((p) => K.siteKey(p.host) === key);
  const text = test.text ||
      (mine ? `${site} is connected.` :
           site ? `No Clarity project is connected for ${site}.` :
                  '');
  const word =
      test.level === 'saved' ? (site && !mine ? 'Partial' : 'Connected') : LEVEL_WORD[test.level];
  return card('clarity', {
    word,
    on: true,
    logo: 'clarity.microsoft.com',
    lines: [simple() ? null : line(desc), line(text, test.level === 'bad' ? 'bad' : '')],
    detail: [
      projects.map(
          (p) =>
              el('div', {class: 'cn-item'}, el('span', {}, p.host || p.name),
                 p.name && p.name !== p.host ? el('small', {class: 'knone'}, ' ' + p.name) : null,
                 K.grow(),
                 K.btn(
                     'Remove',
                     {'data-cn-cremove': p.name || p.host, 'data-cn-chost': p.host || p.name}))),
      line(
          'One token per Clarity project. Zelto reads each project once a day, keeps the days on this computer, and each crawl uses the last 28.'),
      S.addingClarity ? clarityForm(true) : null,
      message('clarity'),
      el('div', {class: 'cn-acts'}, K.btn('Test Connection', {'data-cn-test': 'clarity'}),
         S.addingClarity ? null : K.btn('Add a Project…', {'data-cn-cadd': true})),
    ],
  });
}

async function saveClarity() {
  const input = S.target.el.querySelector('#c-key-clarity');
  if (!input || !input.value.trim()) return say('clarity', false, 'Paste the token first.');
  const key = input.value.trim();
  input.value = '';
  const a = await guarded(() => eng().connections('key-set', 'clarity', '', {key}));
  if (a.ok === false) {
    S.said.clarity = {ok: false, text: a.error || 'The token was not saved.'};
  } else {
    S.addingClarity = false;
    S.tests.clarity = {level: 'ok', text: a.said || 'Connected.', at: Date.now()};
  }
  await readStatus();
}

// A project goes by its token's name; a token kept by an earlier version
// has none, and goes by its site's host, which the engine matches too.
// Never an empty word: that would forget every project's token.
async function removeClarity(project, host) {
  if (!project) return;
  if (!(await eng().confirmDestructive(
          `Remove the Clarity token of "${
              host || project}" from this computer? The days already read stay.`,
          'Remove')))
    return;
  const a = await guarded(() => eng().connections('key-delete', 'clarity', project));
  delete S.tests.clarity;
  if (a && a.ok === false)
    S.said.clarity = {ok: false, text: a.error || 'The token was not removed.'};
  await readStatus();
}

Object.assign(C, {
  clarityCard,
  clarityClicks: [
    ['data-cn-csave', () => saveClarity()],
    [
      'data-cn-cadd',
      () => {
        S.addingClarity = true;
        redraw();
      }
    ],
    [
      'data-cn-ccancel',
      () => {
        S.addingClarity = false;
        redraw();
      }
    ],
    ['data-cn-cremove', (v, b) => removeClarity(v, b.getAttribute('data-cn-chost'))],
  ],
});
})();
