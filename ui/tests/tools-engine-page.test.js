// The tools on a stored crawl, in Debian's Chromium over the real engine
// host, on a crawl of the demo site (served by zelto-serve on 127.0.0.1):
//   - Link Score before its log scale equals networkx.pagerank (Debian's
//     python3-networkx) over the crawl's followed internal links, within 1e-6;
//   - extraction by XPath and CSS selector gives, page by page, what
//     Chromium's document.evaluate and querySelectorAll give on the same
//     stored pages, and each CSS translation selects what cssselect's does.
// The tools' screens, staging and history are in tools-more-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {skip, register, store, python, PYTHON} = require('./support/tools-crawl');

// Expressions over the demo pages: each kind, value and axis the tools offer.
const XPATHS = [
  '//h2', '//a/@href', "//meta[@name='description']/@content", '//title', '//li',
  "//script[@type='application/ld+json']", '//img/@alt', '//h1 | //h2'
];
const SELECTORS = [
  'h2', 'a[href^="http"]', 'meta[property="og:image"]', 'ul > li', 'h1 + p', 'li:first-child',
  'nav a', 'p:empty', 'a[href$=".pdf"]', 'div:not(.x) > p', 'li:nth-child(2n+1)', '[lang|=en]',
  'img[alt]', 'h2 ~ p', 'a, h1'
];

let browser, host, runDir;
register(test, (opened) => ({browser, host, runDir} = opened));

// The followed internal links of the crawl, as the user would pick them
// out of crawl.sqlite: from HTML pages answering 200, to URLs of the
// crawl, without rel=nofollow, each pair once, no link to the page itself.
const PAGERANK = `
import sys, json, sqlite3, networkx as nx
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
urls = [r[0] for r in db.execute('SELECT url FROM urls')]
known = set(urls)
ok = {r[0] for r in db.execute("SELECT url FROM responses WHERE status = 200 AND lower(content_type) LIKE 'text/html%'")}
G = nx.DiGraph()
G.add_nodes_from(urls)
for src, dst, rel in db.execute('SELECT src, dst, coalesce(rel, "") FROM links'):
    if src in ok and dst in known and src != dst and 'nofollow' not in rel.lower():
        G.add_edge(src, dst)
pr = nx.pagerank(G, alpha=0.85, tol=1e-13, max_iter=10000)
print(json.dumps({'rank': pr, 'edges': G.number_of_edges()}))
`;

test(
    'Link Score before its log scale is networkx PageRank of the followed internal links', {skip},
    async () => {
      const before = await store('linkscore', 'get', host.runs[0]);
      assert.equal(before.made, true, 'the crawl job made it at its end');
      const made = await store('linkscore', 'make', host.runs[0]);
      const want = python(PAGERANK, path.join(runDir, 'crawl.sqlite'));
      assert.ok(want.edges > 50, `the demo crawl has links to rank (${want.edges})`);
      assert.equal(made.links, want.edges);
      assert.deepEqual(Object.keys(made.ranks).sort(), Object.keys(want.rank).sort());
      for (const [url, rank] of Object.entries(want.rank))
        assert.ok(Math.abs(made.ranks[url] - rank) < 1e-6, `${url}: ${made.ranks[url]} vs ${rank}`);
      const scores = Object.values(made.scores);
      assert.equal(Math.max(...scores), 100);
      assert.equal(Math.min(...scores), 0);
      const again = await store('linkscore', 'get', host.runs[0]);
      assert.deepEqual(again.scores, made.scores, 'the made score is kept in the crawl');
    });

// The stored HTML of the pages the search reads, as the engine reads them.
async function storedPages() {
  const pages = [];
  const data = JSON.parse((await host.answer('crawl_data', {run: host.runs[0]})).text);
  for (const p of data.pages) {
    if (Number(p.status) !== 200 || !/^text\/html/i.test(p.content_type || '')) continue;
    const got = await host.answer('page_data', {run: host.runs[0], url: p.url});
    const page = JSON.parse(got.text);
    if (typeof page.source === 'string' && page.source) pages.push({url: p.url, html: page.source});
  }
  return pages;
}

// What Chromium selects on one page: the node texts (blanks collapsed) or
// attribute values, in document order.
async function inChromium(page, html, kind, expr) {
  return page.evaluate(([h, k, e]) => {
    const doc = new DOMParser().parseFromString(h, 'text/html');
    const clean = (s) => String(s).replace(/[ \t\n\r\f]+/g, ' ').trim();
    const out = [];
    if (k === 'css') {
      for (const n of doc.querySelectorAll(e)) out.push(clean(n.textContent));
      return out;
    }
    const it = doc.evaluate(e, doc, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    for (let i = 0; i < it.snapshotLength; i++) {
      const n = it.snapshotItem(i);
      out.push(clean(n.nodeType === 2 ? n.value : n.textContent));
    }
    return out;
  }, [html, kind, expr]);
}

test(
    'extraction by XPath and CSS selector gives what Chromium selects on the same pages', {skip},
    async () => {
      const pages = await storedPages();
      assert.ok(pages.length > 20, 'the demo crawl stored its pages');
      const opened = await browser.page({answers: {}, jobs: {}});
      const differ = [];
      try {
        for (const [kind, list] of [['xpath', XPATHS], ['css', SELECTORS]]) {
          for (const expr of list) {
            const got =
                JSON.parse((await host.answer('source_search', {
                             run: host.runs[0],
                             spec: JSON.stringify({mode: 'extract', kind, expr, out: 'text'})
                           })).text);
            assert.equal(got.failed, 0, `${expr}: no page failed`);
            const byUrl = new Map(got.hits.map((h) => [h.url, h]));
            let seen = 0;
            for (const p of pages) {
              const texts = await inChromium(opened.page, p.html, kind, expr);
              const hit = byUrl.get(p.url) || {count: 0, values: []};
              // A value longer than the engine keeps ends in "…" after its first 2,000 bytes.
              const kept = texts.slice(0, 5).map((t, i) => {
                const v = hit.values[i];
                return typeof v === 'string' && v.endsWith('…') && t.startsWith(v.slice(0, -1)) ?
                    v :
                    t;
              });
              const same =
                  hit.count === texts.length && JSON.stringify(hit.values) === JSON.stringify(kept);
              if (!same)
                differ.push(`${kind} ${expr} ${new URL(p.url).pathname}: engine ${
                    hit.count}, Chromium ${texts.length}`);
              seen += texts.length;
            }
            assert.ok(
                seen > 0 || ['p:empty', 'a[href$=".pdf"]'].includes(expr),
                `${expr} selects something on the demo`);
          }
        }
      } finally {
        await opened.page.close();
      }
      // The one page where the two parsers build different trees: its text
      // comes before <html lang="en">, whose attributes an HTML5 parser
      // moves onto the html element it already made and libxml2's HTML
      // parser drops.
      assert.deepEqual(differ, ['css [lang|=en] /print/brewing-chart/: engine 0, Chromium 1']);
    });

const CSSSELECT = `
import sys, json
from cssselect import HTMLTranslator
from lxml import html as H
pages, selectors, ours = json.load(sys.stdin).values()
t = HTMLTranslator()
out = {}
for css, mine in zip(selectors, ours):
    theirs = t.css_to_xpath(css)
    diff = []
    for url, text in pages:
        doc = H.document_fromstring(text)
        a = [doc.getroottree().getpath(n) for n in doc.xpath(theirs)]
        b = [doc.getroottree().getpath(n) for n in doc.xpath(mine)]
        if a != b: diff.append(url)
    out[css] = diff
print(json.dumps(out))
`;

test('each CSS translation selects what cssselect selects', {skip}, async () => {
  const pages = (await storedPages()).map((p) => [p.url, p.html]);
  const ours = [];
  for (const css of SELECTORS) {
    // The XPath the engine ran for the selector, which its answer names.
    const got = JSON.parse((await host.answer('source_search', {
                             run: host.runs[0],
                             spec: JSON.stringify({mode: 'extract', kind: 'css', expr: css})
                           })).text);
    assert.ok(got.xpath, `${css}: the answer names its XPath`);
    ours.push(got.xpath);
  }
  const r = spawnSync(PYTHON, ['-c', CSSSELECT], {
    input: JSON.stringify({pages, selectors: SELECTORS, ours}),
    encoding: 'utf8',
    maxBuffer: 1 << 28
  });
  assert.equal(r.status, 0, r.stderr);
  const diff = JSON.parse(r.stdout);
  for (const css of SELECTORS) assert.deepEqual(diff[css], [], `${css} differs on these pages`);
});
