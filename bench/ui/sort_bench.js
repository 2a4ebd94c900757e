#!/usr/bin/env node
// Sorting and filtering 100,000 page rows by title in the page's table
// maker, in Debian's Chromium, against the bare peer measured in the same
// run: Array.prototype.sort with the same Intl.Collator over the same
// strings. Prints the median times of several rounds and their ratio.
//
//   node bench/ui/sort_bench.js [ROWS]      (default 100000)
'use strict';
const path = require('node:path');
const UI = path.resolve(__dirname, '..', '..', 'ui');
const {openBrowser} = require(path.join(UI, 'tests', 'support', 'browser'));
const {loadFixture} = require(path.join(UI, 'tests', 'support', 'fixtures'));

const ROWS = Number(process.argv[2]) || 100000;
const ROUNDS = 7;

async function main() {
  const browser = await openBrowser();
  try {
    const {page} =
        await browser.page(loadFixture(path.join(UI, 'tests', 'fixtures', 'bridge.json')));
    await page.waitForFunction(() => window.K && window.K.orderRows);
    const result = await page.evaluate(({rows, rounds}) => {
      const K = window.K;
      const WORDS = [
        'tea', 'Green', 'oolong', 'Matcha', 'black', 'Sencha', 'chai', 'Earl', 'grey', 'Darjeeling',
        'herbal', 'rooibos', 'Pu-erh', 'white', 'jasmine', 'éclair'
      ];
      let seed = 7;
      const rand = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
      const pages = [];
      for (let i = 0; i < rows; i++) {
        const n = 3 + Math.floor(rand() * 6);
        const words = [];
        for (let w = 0; w < n; w++) words.push(WORDS[Math.floor(rand() * WORDS.length)]);
        words.push(String(Math.floor(rand() * 1000)));
        pages.push({url: `https://shop.test/p/${i}`, title: words.join(' ')});
      }
      const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
      const q = 'tea';
      const ours = [];
      const peer = [];
      for (let r = 0; r < rounds; r++) {
        let t = performance.now();
        const shown = pages.filter((p) => p.title.toLowerCase().includes(q));
        K.orderRows({
          id: `bench-${r}`,
          cols: [{k: 'url', l: 'URL'}, {k: 'title', l: 'Title'}],
          rows: shown,
          sort: {k: 'title', dir: 1}
        });
        ours.push(performance.now() - t);
        const strings = shown.map((p) => p.title);
        t = performance.now();
        strings.sort(K.collator.compare);
        peer.push(performance.now() - t);
      }
      return {
        rows,
        shown: pages.filter((p) => p.title.toLowerCase().includes(q)).length,
        ours: median(ours),
        peer: median(peer)
      };
    }, {rows: ROWS, rounds: ROUNDS});
    const ratio = result.ours / result.peer;
    process.stdout.write(
        `${result.rows} rows, ${result.shown} shown by the filter: table sort and filter ` +
        `${result.ours.toFixed(1)} ms, bare sort ${result.peer.toFixed(1)} ms, ratio ${
            ratio.toFixed(2)} ` +
        `(target at most 2)\n`);
    await page.close();
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  process.stderr.write(`${e.stack || e}\n`);
  process.exit(1);
});
