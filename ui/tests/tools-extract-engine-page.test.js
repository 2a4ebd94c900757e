// Extraction on a stored crawl, in Debian's Chromium over the real engine
// host, on a copy of the run's shared demo crawl (support/tools-crawl.js):
// by XPath and CSS selector it gives, page by page, what Chromium's
// document.evaluate and querySelectorAll give on the same stored pages. The
// Link Score and the CSS translations are tools-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {skip, register, storedPages, SELECTORS} = require('./support/tools-crawl');

// XPath expressions over the demo pages: each kind, value and axis the
// tools offer.
const XPATHS = [
  '//h2', '//a/@href', "//meta[@name='description']/@content", '//title', '//li',
  "//script[@type='application/ld+json']", '//img/@alt', '//h1 | //h2'
];

let browser, host;
register(test, (opened) => ({browser, host} = opened));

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
      // The pages where the two readings differ: the brewing chart's text
      // comes before <html lang="en">, whose attributes an HTML5 parser
      // moves onto the html element it already made and libxml2's HTML
      // parser drops; and the two journal posts whose noscript holds an H1,
      // which the engine reads as text, as a browser with scripts on does,
      // where DOMParser, whose documents run no script, reads it as elements.
      assert.deepEqual(differ, [
        'xpath //h1 | //h2 /blog/how-to-brew-green-tea/: engine 4, Chromium 5',
        'xpath //h1 | //h2 /blog/storing-tea/: engine 2, Chromium 3',
        'css [lang|=en] /blog/how-to-brew-green-tea/: engine 1, Chromium 1',
        'css [lang|=en] /blog/storing-tea/: engine 1, Chromium 1',
        'css [lang|=en] /print/brewing-chart/: engine 0, Chromium 1',
        'css a, h1 /blog/how-to-brew-green-tea/: engine 22, Chromium 23',
        'css a, h1 /blog/storing-tea/: engine 18, Chromium 19',
      ]);
    });
