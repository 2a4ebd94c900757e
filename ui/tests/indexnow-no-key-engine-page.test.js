// The IndexNow toast in Debian's Chromium over the real engine host
// (support/indexnow-site.js) when the site no longer hosts its key file: a
// loopback site is crawled once, a page changes and the key file goes, and
// the window crawls it again; nothing is sent to the loopback stand-in of
// the IndexNow endpoint, and the second toast after the end toast says why
// in the job's own sentence. The changed pages sent are
// indexnow-engine-page. With ZELTO_UI_SHOTS set to a folder, the toast is
// photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {shoot} = require('./support/shots');
const {skip, state, register, sitePort, crawlFirst, crawlAgain} =
    require('./support/indexnow-site');

register(test);

test('a site without its key file is told why nothing was sent to IndexNow', {skip}, async () => {
  const start = await crawlFirst();
  state.titleOfA = 'A changed';
  state.keyFileHosted = false;
  const noFile = await crawlAgain(
      start,
      new RegExp(
          '^IndexNow was not used: the key file ' +
          `http://127\\.0\\.0\\.1:${sitePort()}/<your key>\\.txt answered 404`));
  assert.equal(state.submissions.length, 0, 'nothing is sent without the key file');
  assert.ok(await noFile.page.$('#toast.bad'), 'why nothing was sent is told in the bad tone');
  await shoot(noFile.page, 'indexnow-no-key-file');
  assert.deepEqual(noFile.problems, []);
  await noFile.page.close();
});
