// The IndexNow toast in Debian's Chromium over the real engine host
// (support/indexnow-site.js) when the endpoint refuses: a loopback site
// hosting its IndexNow key is crawled once, a page changes, and the window
// crawls it again; the loopback stand-in of the IndexNow endpoint answers
// 403, and the second toast after the end toast says the status code in the
// bad tone. The changed pages sent are indexnow-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {skip, state, register, crawlFirst, crawlAgain} = require('./support/indexnow-site');

register(test);

test(
    'changed pages IndexNow refuses are told in a toast with its status code', {skip}, async () => {
      const start = await crawlFirst();
      state.titleOfA = 'A changed';
      state.standinStatus = 403;
      const refused =
          await crawlAgain(start, /^IndexNow refused the changed pages: status code 403\.$/);
      assert.equal(state.submissions.length, 1);
      assert.ok(await refused.page.$('#toast.bad'), 'a refusal is told in the bad tone');
      assert.deepEqual(refused.problems, []);
      await refused.page.close();
    });
