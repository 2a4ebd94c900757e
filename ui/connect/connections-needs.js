// connections-needs.js: the needs strip at the top of the Connections panel:
// the checks that run from the crawl alone, with a setting or local tool,
// with a connection, or with the user's own file, each tile opening the
// dialog of its family's checks. Adds to `ZeltoConnections`.
(function() {
'use strict';

const K = window.K;
const el = K.el;
const C = window.ZeltoConnections;
if (!C) return;
const S = C.state;

// The sub-lines of two tiles: the checks ready now with the crawl settings
// and with the connections.
function readyCounts(N) {
  const on = {
    lighthouse: typeof window.ZeltoLighthouse === 'function' && !!window.ZeltoLighthouse(),
    render: typeof window.ZeltoRender === 'function' && window.ZeltoRender() !== 'off',
    external: typeof window.ZeltoExternal === 'function' && !!window.ZeltoExternal(),
  };
  let setting = 0;
  let connect = 0;
  for (const [, row] of N.counted()) {
    const need = row[1];
    if (on[need]) setting++;
    if (N.bucket(need) === 'connect' && S.status && S.status.ok && C.connected(need)) connect++;
  }
  return {setting, connect};
}

function needsStrip() {
  const N = window.ZeltoNeeds;
  if (!N || !window.ZELTO_NEEDS || typeof N.outOfBox !== 'function') return null;
  const c = N.outOfBox() || {};
  const n = (v) => Number(v) || 0;
  const ready = readyCounts(N);
  const known = S.status && S.status.ok;
  const connectTone = !known || !ready.connect ? null :
      ready.connect >= n(c.connect)            ? 'ok' :
                                                 'warn';
  return el('div', {class: 'cn-needs'}, K.strip([
    {
      v: n(c.crawl),
      l: FAMILY_LABEL.crawl,
      info: 'chkFree',
      sub: 'Nothing to connect or turn on',
      tone: 'ok',
      go: 'needs:crawl'
    },
    {
      v: n(c.setting) + n(c.ai),
      l: FAMILY_LABEL.setting,
      info: 'cnSetting',
      sub: `${K.n(ready.setting)} run with your crawl settings now`,
      go: 'needs:setting'
    },
    {
      v: n(c.connect),
      l: FAMILY_LABEL.connect,
      info: 'cnConnect',
      sub: known ? `${K.n(ready.connect)} ready with your connections` : null,
      tone: connectTone,
      go: 'needs:connect'
    },
    {
      v: n(c.yours),
      l: FAMILY_LABEL.yours,
      info: 'cnYours',
      sub: 'Given crawl by crawl',
      go: 'needs:yours'
    },
  ]));
}

// The checks of one family of needs, grouped (by category for the crawl
// family, by need for the others), largest group first.
const FAMILY_TEXT = {
  crawl:
      'These checks need nothing connected, turned on, installed or given: they read only what the crawl fetches. Most run on every crawl; those that judge the whole site wait for a Full Site Crawl that ends on its own.',
  setting:
      'These checks run once their setting is on (New Crawl › Speed and Rendering, Checks and Data Sources) or the local tool is installed. Otherwise they say Not run, and why.',
  connect:
      'These checks read a service you connect, with your own account or key. Until it is connected they say Not run, and why. Nothing else waits for it.',
  yours:
      'These checks read a file or an answer only you can give: a server log, a decision written in the check.',
};
const FAMILY_LABEL = {
  crawl: 'Run From the Crawl Alone',
  setting: 'Need a Setting or a Local Tool',
  connect: 'Need a Connection',
  yours: 'Need Your Own File or Configuration',
};
// The needs dialog's title: the count and the tile's label as one sentence.
const FAMILY_TITLE = {
  crawl: (num) => `${num} Checks That Run From the Crawl Alone`,
  setting: (num) => `${num} Checks That Need a Setting or a Local Tool`,
  connect: (num) => `${num} Checks That Need a Connection`,
  yours: (num) => `${num} Checks That Need Your Own File or Configuration`,
};
const CONNECT_LABEL = {
  google: 'Google Search Console and Google Analytics 4',
  bing: 'Bing Webmaster Tools',
  dataforseo: 'DataForSEO',
  entities: 'Google Natural Language',
  indexnow: 'IndexNow',
};

function familyDialog(fam) {
  const N = window.ZeltoNeeds;
  if (!N || !FAMILY_LABEL[fam]) return;
  const lib = window.ZELTO_LIBRARY || {};
  const cats = Object.fromEntries((N.CATEGORIES || []).map(([k, v]) => [k, v]));
  const groups = new Map();
  for (const [id, row] of N.counted()) {
    const need = row[1];
    if (N.bucket(need) !== fam) continue;
    const key = fam === 'crawl' ? row[2] : need;
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push({
      id,
      title: (lib[id] && lib[id][0]) || id,
      small: fam === 'crawl' ? id : cats[row[2]] || row[2]
    });
  }
  const collator = new Intl.Collator();
  const list = [...groups.entries()].sort((a, b) => b[1].length - a[1].length);
  const total = list.reduce((n, [, c]) => n + c.length, 0);
  const label = (key) =>
      (fam === 'crawl'       ? cats[key] || key :
           fam === 'connect' ? CONNECT_LABEL[key] || N.short(key) :
                               N.label(key));
  const tag = (key) => {
    if (fam !== 'connect' || !S.status || !S.status.ok) return null;
    return K.svcTag(C.connected(key) ? 'Connected' : 'Not Connected');
  };
  K.dialog({
    title: FAMILY_TITLE[fam](K.n(total)),
    wide: true,
    body: [
      el('p', {}, FAMILY_TEXT[fam]),
      list.map(
          ([key, checks]) =>
              el('details', {class: 'cn-fam'},
                 el('summary', {}, el('b', {}, K.n(checks.length)), ' ', label(key), ' ', tag(key)),
                 el('ul', {},
                    checks.sort((a, b) => collator.compare(a.title, b.title))
                        .map(
                            (c) =>
                                el('li', {}, c.title, ' ', K.checkLink ? K.checkLink(c.id) : null,
                                   ' ', el('small', {class: 'knone'}, c.small)))))),
    ],
    actions: [K.btn('Close', {'data-kclose': true}, true)],
  });
}

function summaryText() {
  const N = window.ZeltoNeeds;
  if (!N || !window.ZELTO_NEEDS || typeof N.checksCounted !== 'function') return '';
  return `What each of the ${
      K.n(N.checksCounted())} checks needs, and the services that give it. Each one is optional.`;
}

Object.assign(C, {
  summaryText,
  needsStrip,
  needsClicks: [
    [
      'data-go',
      (v) => {
        if (String(v).startsWith('needs:')) familyDialog(v.slice(6));
      }
    ],
  ],
});
})();
