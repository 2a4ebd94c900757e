// robots-analysis.js: the robots.txt Tester's Analysis tab, drawn from the
// engine's reading of a file (`robots explain`): the file's summary
// sentences, what each crawler may fetch (and, for one crawler, the fetched
// URLs the file blocks for it, matched in the page as robots.js matches),
// and the file line by line, each rule with the found URLs it matches (open
// in All URLs) and the fix the engine suggests. Published as
// `ZeltoRobotsAnalysis`; robots.js calls `draw` with the answer.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const ALL_KEY = 'zelto-rb-crawlers-all';
// Crawlers listed while the list is folded, at the least.
const FOLDED_LEAST = 3;
const QUIET_TONES = new Set(['', 'none', 'info']);

// The crawler whose blocked URLs are listed, or ''.
const st = {
  crawler: ''
};

function redraw() {
  if (App.section === 'robots') K.callGlobal('drawAll');
}

function dot(tone) {
  return QUIET_TONES.has(tone || '') ? null : K.el('span', {class: ['kdot', tone]});
}

// ---- Crawlers -----------------------------------------------------------------------

// Most blocked first, then those whose home page is blocked.
function ordered(crawlers) {
  return crawlers.slice().sort(
      (a, b) => (Number(b.blocked) || 0) - (Number(a.blocked) || 0) ||
          (a.home ? 1 : 0) - (b.home ? 1 : 0));
}

// The crawlers shown: those blocked somewhere, topped up to three; all
// when the list is unfolded.
function shownOf(list, all) {
  if (all) return list;
  const blocked = list.filter((c) => Number(c.blocked) > 0 || !c.home);
  return list.slice(0, Math.max(FOLDED_LEAST, blocked.length));
}

function crawlerCell(c) {
  if (!(Number(c.blocked) > 0)) return c.crawler;
  return K.el(
      'button', {
        type: 'button',
        class: 'klink',
        title: `List the fetched URLs ${c.crawler} may not request`,
        on: {
          click: () => {
            st.crawler = c.crawler;
            redraw();
          }
        }
      },
      c.crawler);
}

function foldButton(all, hidden) {
  return K.el(
      'button', {
        type: 'button',
        class: 'klink rbfold',
        on: {
          click: () => {
            K.set(ALL_KEY, !all);
            redraw();
          }
        }
      },
      all ? 'Show Fewer' : `${K.n(hidden)} more allowed everywhere`);
}

function crawlerTable(crawlers) {
  const all = K.getJson(ALL_KEY, false) === true;
  const list = ordered(crawlers).map((c, i) => Object.assign({order: i}, c));
  const shown = shownOf(list, all);
  const hidden = list.length - shown.length;
  return [
    K.el('h3', {}, 'What Each Crawler May Fetch'),
    K.table({
      id: 'rb-crawlers',
      rows: shown,
      count: ['crawler', 'crawlers'],
      // Most blocked first until the user sorts by a column.
      sort: {k: 'order', dir: 1},
      cols: [
        {k: 'crawler', l: 'Crawler', info: 'trCrawler', h: crawlerCell},
        {k: 'what', l: 'For', info: 'trFor'},
        {
          k: 'own_group',
          l: 'Own Group',
          info: 'trOwnGroup',
          h: (c) => (c.own_group ? 'Yes' : 'No: uses the * group')
        },
        {
          k: 'home',
          l: 'Home Page',
          info: 'trHome',
          h: (c) => (c.home ? K.tag('Allowed', 'ok') : K.tag('Blocked', 'bad'))
        },
        {
          k: 'blocked',
          l: 'Found URLs Blocked',
          n: true,
          info: 'trFoundBlocked',
          h: (c) => `${K.n(Number(c.blocked) || 0)} / ${K.n(Number(c.of) || 0)}`
        },
      ],
    }),
    hidden > 0 || all ? foldButton(all, hidden) : null,
  ];
}

// The crawl's pages on the file's origin (every page when it is unknown).
function sitePages(robotsUrl) {
  let origin = '';
  try {
    origin = robotsUrl ? new URL(robotsUrl).origin : '';
  } catch (e) {
    origin = '';
  }
  const pages = (App.data && App.data.pages) || [];
  return origin ? pages.filter((p) => String(p.url).startsWith(`${origin}/`)) : pages;
}

function blockedList(e, text) {
  const c = (e.crawlers || []).find((x) => x.crawler === st.crawler) || {};
  const match = window.ZeltoRobots.match;
  const rows = [];
  for (const p of sitePages(e.robots_url)) {
    const m = match(text, st.crawler, p.url);
    if (!m.allowed) rows.push({url: p.url, status: p.status, rule: m.rule});
  }
  return K.table({
    id: 'rb-cblk',
    file: `robots-blocked-${st.crawler}`,
    rows,
    count: ['fetched URL', 'fetched URLs'],
    sort: {k: 'url', dir: 1},
    attrs: (r) => ({'data-url': r.url}),
    cols: [
      {k: 'url', l: 'URL', w: 420, h: (r) => K.urlCell(r.url)},
      {k: 'status', l: 'Status Code', h: (r) => K.code(r.status)},
      {
        k: 'rule',
        l: 'Line That Blocks It',
        info: 'trRule',
        v: (r) => r.rule.line,
        h: (r) => `Line ${K.n(r.rule.line)}: ${r.rule.text}`,
        csv: (r) => r.rule.text
      },
    ],
    bar: [
      K.el(
          'button', {
            type: 'button',
            class: 'klink',
            on: {
              click: () => {
                st.crawler = '';
                redraw();
              }
            }
          },
          '‹ All Crawlers'),
      K.el('b', {}, st.crawler),
      K.el(
          'span', {class: 'knone'},
          `${K.n(Number(c.blocked) || 0)} / ${
              K.count(Number(c.of) || 0, 'found URL')} blocked; the ones fetched are listed.`)
    ],
  });
}

// ---- Line by line -------------------------------------------------------------------

// The All URLs expression of a rule's line: its path after any origin,
// "*" any run of characters, a final "$" the end.
function urlExpression(line) {
  const value = String(line.text || '').replace(/#.*$/, '').replace(/^[^:]*:/, '').trim();
  const end = value.endsWith('$');
  const body = (end ? value.slice(0, -1) : value)
                   .split('*')
                   .map((part) => part.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&'))
                   .join('.*');
  return `^https?://[^/]+${body}${end ? '$' : ''}`;
}

function matchesButton(line) {
  const extras = window.ZeltoExtras;
  return K.el(
      'button', {
        type: 'button',
        class: 'klink rburls',
        title: 'List the fetched URLs this rule matches in All URLs',
        on: {
          click: () => {
            if (extras && extras.openWith)
              extras.openWith([{k: 'url', op: 'rx', v: urlExpression(line)}]);
          }
        }
      },
      K.count(Number(line.urls), 'found URL'));
}

function fixButton(fix) {
  return K.el(
      'button', {
        type: 'button',
        class: 'btn rbfix',
        'data-rb-fix': '',
        on: {
          click: async () => {
            await K.copy(fix);
            K.toast(`Copied: ${fix}`, 3600);
          }
        }
      },
      'Copy the Fix');
}

function lineItem(l) {
  return K.el(
      'li', {value: l.n}, K.el('code', {}, l.text), ' ', dot(l.tone), K.el('span', {}, l.say),
      Number(l.urls) > 0 ? [' ', matchesButton(l)] : null, l.fix ? [' ', fixButton(l.fix)] : null);
}

// ---- The tab ------------------------------------------------------------------------

function sourceLink(url) {
  if (!url) return null;
  return K.el(
      'button', {
        type: 'button',
        class: 'klink',
        id: 'rb-source',
        on: {click: () => window.engine.openUrl(url)},
      },
      'How Google Reads robots.txt');
}

// The Analysis tab for the answer `e` of the file `of` ("draft" or
// "live") whose text is `text`.
function draw(e, of, text) {
  if (st.crawler && (e.crawlers || []).some((c) => c.crawler === st.crawler))
    return K.el('div', {class: 'rbexplain'}, blockedList(e, text));
  st.crawler = '';
  return K.el(
      'div', {class: 'rbexplain'},
      K.el(
          'p', {class: 'rbbar'},
          of === 'draft'   ? 'The draft' :
              e.robots_url ? `The live file ${e.robots_url}` :
                             'The live file',
          ', against the URLs of this crawl.', ' ', sourceLink(e.source)),
      (e.file || []).map((f) => K.el('p', {class: ['rbsay', f.tone]}, dot(f.tone), f.say)),
      (e.crawlers || []).length ? crawlerTable(e.crawlers) : null, K.el('h3', {}, 'Line by Line'),
      K.el('ol', {class: 'rblines'}, (e.lines || []).map(lineItem)));
}

// Forgets the chosen crawler (a new run or a new tab).
function reset() { st.crawler = ''; }

window.ZeltoRobotsAnalysis = {
  draw,
  reset,
  urlExpression
};
})();
