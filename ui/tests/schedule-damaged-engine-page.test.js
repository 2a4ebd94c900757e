// The Schedule screen over a damaged schedule list, in Debian's Chromium
// over the real engine host: schedules.json cut off mid-write. The line
// under the strip says the schedules were not read and why, the strip's
// cells that count schedules say "Read Failed" (with that reason as their
// tip), never "Reading" under that line, and the file is left as it was.
// They used to stay at "Reading" for good.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {engineFolders} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

// A schedule list cut off in the middle of its first schedule.
const DAMAGED = '{"schedules": [{"id": "a1", "host": "example.com", "kind": "crawl", "ev';

let browser;
let folders;
let host;
let file;

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-schedule-damaged-');
  host = hostFor(folders.env);
  file = path.join(folders.env.ZELTO_DATA, 'schedules.json');
  fs.writeFileSync(file, DAMAGED);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (folders) folders.done();
});

test(
    'a damaged schedule list leaves no cell of the Schedule screen reading',
    {skip, timeout: 120000}, async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(() => window.ZeltoShell.go('calendar'));
      await page.waitForSelector('[data-screen="calendar"] .kerr[role="alert"]');
      await settled(page);
      const error = plain(await page.innerText('[data-screen="calendar"] .kerr[role="alert"]'));
      assert.match(error, /^Scheduled crawls were not read: The schedule list .* is damaged;/);
      const cells = await page.$$eval(
          '[data-screen="calendar"] .kstrip .k',
          (list) => list.map((k) => ({
                               value: k.querySelector('b').textContent,
                               label: k.querySelector('span').textContent,
                               tip: k.getAttribute('title') || ''
                             })));
      for (const label of ['Schedules', 'Next Run']) {
        const cell = cells.find((c) => c.label.startsWith(label));
        assert.ok(cell, `${label} among ${JSON.stringify(cells)}`);
        assert.equal(cell.value, 'Read Failed', label);
        assert.match(cell.tip, /^Scheduled crawls were not read: The schedule list/, label);
      }
      const runsLeft = cells.find((c) => /^Scheduled Runs Left in /.test(c.label));
      assert.ok(runsLeft, JSON.stringify(cells));
      assert.equal(runsLeft.value, 'Read Failed');
      assert.doesNotMatch(
          plain(await page.innerText('[data-screen="calendar"] .kstrip')), /Reading/);
      await shootSizes(page, 'schedule-damaged', AT_960);
      // Nothing the user had is lost: the damaged file stays for them to mend.
      assert.equal(fs.readFileSync(file, 'utf8'), DAMAGED);
      assert.deepEqual(problems, []);
      await page.close();
    });
