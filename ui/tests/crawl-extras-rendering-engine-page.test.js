// The demo crawl with one page of each page group rendered in Chrome and
// the extra requests after the crawl (support/extras-crawl.js), read in the
// window: the Rendering tool counts the pages Chrome rendered. In a file of
// its own, beside crawl-extras-engine-page, so that each stays well inside
// the per-file time limit on a loaded machine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {extrasCrawl} = require('./support/extras-crawl');
const {shootLooks} = require('./support/shots');

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

const {skip, data, openCrawl} = extrasCrawl(test);

test('the Rendering tool counts the pages Chrome rendered', {skip, timeout: 600000}, async () => {
  const html = data().pages.filter((p) => p.status === 200 && /^text\/html/.test(p.content_type));
  const rendered = data().rendering.pages;
  assert.ok(rendered > 0 && rendered < html.length, `${rendered} of ${html.length}`);
  const {page, problems} = await openCrawl('rendering');
  await page.waitForSelector('#grid .rcard[aria-label="What Only JavaScript Shows"]');
  const card = '#grid .rcard[aria-label="What Only JavaScript Shows"]';
  const said = plain(await page.textContent(`${card} p:not(.rnotbuilt)`));
  assert.match(said, new RegExp(`^Compared on the ${rendered} HTML pages rendered in Chrome:`));
  // None of the rendering checks is built: the card says so first.
  assert.match(plain(await page.textContent(`${card} p.rnotbuilt`)), /^None of these checks ran:/);
  await shootLooks(page, 'extras-rendering');
  assert.deepEqual(problems, []);
  await page.close();
});
