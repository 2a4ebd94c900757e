#!/usr/bin/env node
// Filter conditions over 100,000 page rows through the grid tools
// (ZeltoGrid.apply: a text condition and a numeric one, all must hold), in
// Debian's Chromium, against the bare peer measured in the same run: a
// hand-written Array.prototype.filter with the same two tests over the
// same rows. Prints the median times of several rounds and their ratio.
//
//   node bench/ui/conditions_bench.js [ROWS]      (default 100000)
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
    await page.waitForFunction(() => window.ZeltoGrid && window.ZeltoGrid.apply);
    const result = await page.evaluate(({rows, rounds}) => {
      const G = window.ZeltoGrid;
      const WORDS = ['tea', 'Green', 'oolong', 'Matcha', 'black', 'Sencha', 'chai', 'Earl'];
      let seed = 7;
      const rand = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
      const pages = [];
      for (let i = 0; i < rows; i++) {
        const words = [];
        for (let w = 0; w < 4; w++) words.push(WORDS[Math.floor(rand() * WORDS.length)]);
        pages.push({
          url: `https://shop.test/p/${i}`,
          title: words.join(' '),
          ms: Math.floor(rand() * 2000)
        });
      }
      const id = 'bench:conditions';
      G.state(id).list = [{k: 'title', op: 'has', v: 'matcha'}, {k: 'ms', op: '>=', v: '500'}];
      const median = (list) => list.slice().sort((a, b) => a - b)[Math.floor(list.length / 2)];
      const ours = [];
      const peer = [];
      let kept = 0;
      for (let r = 0; r < rounds; r++) {
        let t = performance.now();
        kept = G.apply(id, pages).length;
        ours.push(performance.now() - t);
        t = performance.now();
        const bare = pages.filter(
            (p) => String(p.title).toLowerCase().includes('matcha') && Number(p.ms) >= 500);
        peer.push(performance.now() - t);
        if (bare.length !== kept)
          throw new Error(`the grid kept ${kept} rows, the bare filter ${bare.length}`);
      }
      return {rows, kept, ours: median(ours), peer: median(peer)};
    }, {rows: ROWS, rounds: ROUNDS});
    process.stdout.write(
        `${result.rows} rows, ${result.kept} kept: grid conditions ${result.ours.toFixed(1)} ms, ` +
        `bare filter ${result.peer.toFixed(1)} ms, ratio ${
            (result.ours / result.peer).toFixed(2)}\n`);
    await page.close();
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  process.stderr.write(`${e.stack || e}\n`);
  process.exit(1);
});
