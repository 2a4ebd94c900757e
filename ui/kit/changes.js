// changes.js: the Overview's Changes vs. Previous Crawl card: the
// crawl it is compared with, what part of the site the comparison stands
// on, the checks newly flagged and resolved (the engine's one comparison,
// App.diff), and the Changed and New URLs the crawl stored. Publishes
// `ZeltoChangesCard`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// The newly flagged and the resolved checks the card lists.
const CHANGES_SHOWN = 5;

function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}

// A link under the change rows to All Flags with the filter.
function moreLink(text, filter) {
  return K.el(
      'button', {
        type: 'button',
        class: 'klink',
        'data-more': filter,
        on: {click: () => go('issues', {filter})}
      },
      text);
}

function changesCard(data) {
  const nodes = [];
  const diff = App.diff;
  if (diff && App.prevMeta) {
    nodes.push(K.el(
        'p', {class: 'ovwith', 'data-figure': 'compared'},
        `Compared with the crawl of ${
            K.crawlDate(App.prevMeta)}, the newest earlier crawl that ran to its end.`));
  }
  if (diff && diff.partial) {
    const pages = Number(diff.was_html_pages) || 0;
    nodes.push(K.el(
        'p', {class: 'ovwith', 'data-figure': 'ground'},
        pages === 1 ? `This crawl reached part of the site: the comparison stands on the ${
                          K.n(pages)} page both crawls reached.` :
                      `This crawl reached part of the site: the comparison stands on the ${
                          K.n(pages)} pages both crawls reached.`));
  }
  if (diff) {
    const fresh = (diff.new || []).slice(0, CHANGES_SHOWN);
    const fixed = (diff.fixed || []).slice(0, CHANGES_SHOWN);
    const allNew = (diff.new || []).length;
    const allFixed = (diff.fixed || []).length;
    for (const [id, title, urls] of fresh) {
      nodes.push(K.el(
          'div', {class: 'ovrow', 'data-check': id}, K.tag('New', 'bad'), ' ', title, ' ',
          K.count(urls, 'URL')));
    }
    if (allNew > fresh.length)
      nodes.push(moreLink(`All ${K.n(allNew)} newly flagged checks ›`, 'new'));
    for (const [id, title, urls] of fixed) {
      nodes.push(K.el(
          'div', {class: 'ovrow', 'data-check': id}, K.tag('Resolved', 'ok'), ' ', title, ' ',
          K.count(urls, 'URL')));
    }
    if (allFixed > fixed.length)
      nodes.push(moreLink(`All ${K.n(allFixed)} checks resolved ›`, 'resolved'));
    if (!fresh.length && !fixed.length) {
      // One sentence each, so that each is translated whole.
      // Both flag counts stand on the checks both crawls judged.
      const text = diff.flags === diff.was_flags ?
          'The same checks have flags as in the previous crawl.' :
          `The same checks have flags as in the previous crawl, with ${
              K.count(Number(diff.flags) || 0, 'flag')} now against ${K.n(diff.was_flags)}.`;
      nodes.push(K.el('p', {class: 'knone'}, text));
    }
    for (const text of apartSentences(diff.set_apart))
      nodes.push(K.el('p', {class: 'ovwith', 'data-figure': 'apart'}, text));
  }
  const changes = data.changes || {};
  const changed = Object.keys(changes.changed || {}).length;
  const added = Array.isArray(changes.new) ? changes.new.length : 0;
  if (changes.compared_with && (changed || added || !diff)) {
    nodes.push(
        K.el(
            'div', {class: 'ovrow'}, 'Changed URLs ',
            K.el('b', {'data-figure': 'changed'}, K.n(changed))),
        K.el('div', {class: 'ovrow'}, 'New URLs ', K.el('b', {'data-figure': 'new'}, K.n(added))));
  }
  if (!nodes.length) nodes.push(K.el('p', {class: 'knone'}, nothingCompared()));
  return nodes;
}

// How many flags the comparison set apart, and why: those standing on a
// page one crawl did not read (`set_apart` rows [id, title, flags, why],
// why "unread"), then those of checks that judge a page by the other pages
// when a crawl reached part of the site (why "partial").
function apartSentences(rows) {
  const unread = {flags: 0, checks: 0};
  let partial = 0;
  for (const [, , flags, why] of rows || []) {
    const n = Number(flags) || 0;
    if (n <= 0) continue;
    if (why === 'partial') {
      partial += n;
    } else {
      unread.flags += n;
      unread.checks += 1;
    }
  }
  return [unreadSentence(unread), partialSentence(partial)].filter(Boolean);
}

function unreadSentence({flags, checks}) {
  if (!flags) return null;
  if (flags === 1)
    return '1 flag is neither new nor resolved: one crawl could not read a page it stands on.';
  return checks === 1 ?
      `${K.n(flags)} flags of 1 check are neither new nor resolved: one crawl could not read a page they stand on.` :
      `${K.n(flags)} flags of ${
          K.n(checks)} checks are neither new nor resolved: one crawl could not read a page they stand on.`;
}

function partialSentence(partial) {
  if (!partial) return null;
  return partial === 1 ?
      '1 flag of a check that judges a page by the other pages of the site is neither new nor resolved: a crawl of part of the site lacks the pages it reads.' :
      `${K.n(partial)} flags of checks that judge a page by the other pages of the site are neither new nor resolved: a crawl of part of the site lacks the pages they read.`;
}

// Why the card holds no change: the crawl is the property's first, or the
// crawls before it did not run to their end, and only a crawl that did is
// compared with (K.comparedCrawl, as on Home and Historical Data).
function nothingCompared() {
  const meta = call('crawlMeta') || {run: App.run};
  const site = (App.sites || []).find((s) => s.host === meta.host);
  const earlier = ((site && site.crawls) || [])
                      .filter(
                          (c) => c.run !== meta.run && !K.liveCrawl(c) &&
                              Number(c.started_at) < Number(meta.started_at));
  if (!earlier.length || App.prevMeta)
    return 'The first crawl of this property: the next one shows what changed.';
  return 'No earlier crawl of this property ran to its end, so this one is compared with none: the next crawl shows what changed.';
}

window.ZeltoChangesCard = {changesCard};
})();
