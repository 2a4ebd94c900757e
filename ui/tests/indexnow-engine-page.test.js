// The IndexNow toast in Debian's Chromium over the real engine host
// (support/indexnow-site.js): a loopback site hosting its IndexNow key is
// crawled once, a page changes, and the window crawls it again; the crawl
// job sends the changed page to a loopback stand-in of the IndexNow
// endpoint, and the window says so in a second toast after the end toast.
// A refusal is indexnow-refused-engine-page; a site without its key file is
// indexnow-no-key-engine-page. With ZELTO_UI_SHOTS set to a folder, the
// toast is photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {shoot} = require('./support/shots');
const {skip, state, register, crawlFirst, crawlAgain} = require('./support/indexnow-site');

register(test);

test('the changed pages sent to IndexNow are told in a toast', {skip}, async () => {
  const start = await crawlFirst();
  state.titleOfA = 'A changed';
  const sent = await crawlAgain(start, /^IndexNow: 1 changed or new HTML page sent\.$/);
  assert.equal(state.submissions.length, 1);
  assert.deepEqual(JSON.parse(state.submissions[0].body).urlList, [`${start}a`]);
  assert.ok(await sent.page.$('#toast.ok'), 'the sent pages are told in the good tone');
  await shoot(sent.page, 'indexnow-toast');
  assert.deepEqual(sent.problems, []);
  await sent.page.close();
});
