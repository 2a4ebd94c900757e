// The Link Score and the CSS selectors' translations on a stored crawl, in
// Debian's Chromium over the real engine host, on a copy of the run's shared
// demo crawl (support/tools-crawl.js):
//   - Link Score before its log scale equals networkx.pagerank (Debian's
//     python3-networkx) over the crawl's followed internal links, within 1e-6;
//   - each CSS selector's translation to XPath selects what cssselect's does.
// Extraction held to Chromium is tools-extract-engine-page; the tools'
// screens, staging and history are in tools-more-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {skip, register, store, python, storedPages, PYTHON, SELECTORS} =
    require('./support/tools-crawl');

let host, runDir;
register(test, (opened) => ({host, runDir} = opened));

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
