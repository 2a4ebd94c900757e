// grow-news.js: the live screen's Links & News box: the search engine's
// documentation pages that apply to this crawl (faceted navigation, crawl
// budget, sitemaps, JavaScript) and its news (ranking updates, the blog and
// documentation updates of the last 45 days, asked at most every 30 minutes
// through the store command "news"). Adds to `ZeltoGrow`.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoGrow;
if (!base) return;
const {TRAP_FLAGS, GOOGLE_DOCS, outLink, refresh, rendered, stageOf} = base;

function num(v) { return Number(v) || 0; }

const NEWS_EVERY_MS = 30 * 60 * 1000;
const NEWS_DAYS = 45;
const NEWS_QUIET_DAYS = 14;
const NEWS_MOST = 6;
const NEWS_OPEN_KEY = 'zelto-news-open';
const DAY_MS = 86400000;
const BIG_CRAWL = 10000;
// The search engine's lists the box links.
const GOOGLE_LISTS = [
  ['All ranking updates', 'https://status.search.google.com/summary'],
  ['All documentation updates', 'https://developers.google.com/search/updates'],
  ['Search Central blog', 'https://developers.google.com/search/blog'],
];

const newsState = {
  at: 0,
  answer: null,
  asking: false
};

// Asks for the news at most every 30 minutes; redraws the box when it comes.
function askNews(r) {
  if (newsState.asking || Date.now() - newsState.at < NEWS_EVERY_MS) return;
  newsState.asking = true;
  Promise.resolve()
      .then(() => window.engine.store('news', 'get', ''))
      .then((answer) => answer || {}, (e) => ({error: K.lastLine(e)}))
      .then((answer) => {
        Object.assign(newsState, {at: Date.now(), answer, asking: false});
        refresh(r);
      });
}

// A "YYYY-MM-DD" day at noon, or null.
function noon(day) {
  const m = /^(\d{4})-(\d\d)-(\d\d)$/.exec(String(day || ''));
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12) : null;
}

// The news items: live ranking updates and items of the last 45 days, live
// first, newest first, at most 6; and the day the last update ended when
// none is live and it ended more than 14 days ago.
function newsItems(answer, now) {
  const a = answer || {};
  const items = [];
  for (const u of a.updates || []) {
    const live = !u.end;
    items.push({
      title: u.title,
      url: u.url,
      live,
      date: noon(live ? u.begin : u.end || u.begin),
      source: 'Ranking update'
    });
  }
  for (const [key, source] of [['blog', 'Search Central blog'], ['docs', 'Documentation update']])
    for (const x of a[key] || [])
      items.push({title: x.title, url: x.url, live: false, date: noon(x.date), source});
  const since = now - NEWS_DAYS * DAY_MS;
  const shown = items.filter((x) => x.live || (x.date && x.date.getTime() >= since))
                    .sort(
                        (x, y) => (y.live - x.live) ||
                            ((y.date ? y.date.getTime() : 0) - (x.date ? x.date.getTime() : 0)))
                    .slice(0, NEWS_MOST);
  const updates = items.filter((x) => x.source === 'Ranking update');
  let quietSince = null;
  if (updates.length && !updates.some((x) => x.live)) {
    const last = updates.map((x) => x.date).filter(Boolean).sort((x, y) => y - x)[0];
    if (last && now - last.getTime() > NEWS_QUIET_DAYS * DAY_MS) quietSince = last;
  }
  return {shown, quietSince, updates: updates.length};
}

// The documentation pages that apply to this crawl.
function crawlDocs(r) {
  const k = r.kq || {};
  const trap =
      ((r.grow && r.grow.groups) || []).some((g) => (g.flags || []).some((f) => TRAP_FLAGS.has(f)));
  const sm = stageOf(r, 'sitemaps').state;
  return [
    trap ? 'faceted' : null,
    num(k.pd) + num(k.pq) > BIG_CRAWL ? 'budget' : null,
    sm === 'wait' || sm === 'run' ? 'sitemap' : null,
    rendered(r) ? 'js' : null,
  ].filter(Boolean)
      .map((key) => GOOGLE_DOCS[key]);
}

function newsBody(r) {
  const docs = crawlDocs(r);
  const parts = [];
  if (docs.length)
    parts.push(
        K.el('h4', {}, 'For This Crawl'),
        K.el('ul', {class: 'newslinks'}, docs.map(([label,
                                                    url]) => K.el('li', {}, outLink(label, url)))));
  parts.push(K.el('h4', {}, 'Google Search News'));
  const answer = newsState.answer;
  if (!answer) {
    parts.push(K.el('p', {class: 'knone'}, 'Reading Google Search news'));
  } else if (answer.error && !(answer.updates || []).length) {
    parts.push(K.el(
        'p', {class: 'knone'}, 'Google Search news could not be read. Zelto tries again later.'));
  } else {
    const {shown, quietSince} = newsItems(answer, Date.now());
    if (quietSince)
      parts.push(K.el('p', {}, `No Google ranking update since ${K.dayY(quietSince)}`));
    parts.push(
        shown.length ?
            K.el(
                'ul', {class: 'newsitems'},
                shown.map(
                    (x) => K.el(
                        'li', {}, outLink(x.title || x.source, x.url),
                        K.el(
                            'span', {class: 'knone'}, ' ',
                            x.live ? `Rolling out since ${K.dayY(x.date)}` : K.dayY(x.date), ' · ',
                            x.source),
                        x.live ? [' ', K.tag('Now', 'warn')] : null))) :
                                     K.el('p', {class: 'knone'}, 'Nothing new from Google in the last 45 days.'));
  }
  parts.push(K.el(
      'p', {class: 'newsall'},
      GOOGLE_LISTS.map(([label, url], i) => [i ? ' · ' : '', outLink(label, url)])));
  return parts;
}

// The Links & News box of the live screen.
function newsHtml(r) {
  if (!r) return null;
  askNews(r);
  const open = K.get(NEWS_OPEN_KEY, '1') !== '0';
  const head = K.el(
      'button', {
        type: 'button',
        class: 'rbh',
        'aria-expanded': open ? 'true' : 'false',
        on: {
          click: () => {
            K.set(NEWS_OPEN_KEY, open ? '0' : '1');
            refresh(r);
          }
        }
      },
      K.el('h3', {}, 'Links & News'));
  return K.el(
      'section',
      {class: ['box', 'vnews', open ? '' : 'folded'], id: 'vl-news', 'aria-label': 'Links & News'},
      head, open ? newsBody(r) : null);
}

Object.assign(base, {newsHtml, newsItems});
})();
