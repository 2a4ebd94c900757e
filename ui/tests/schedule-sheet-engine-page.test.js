// The schedule sheet's row menu in Debian's Chromium over the real engine
// host, with two schedules of the demo property in its store:
//   - a new schedule starts where the property's crawls started (the demo
//     is served over http, not the https a bare host would suggest);
//   - a row disabled while a new schedule's form is open keeps what was
//     typed in the form;
//   - a row whose schedule was deleted elsewhere (by the terminal command)
//     says that nothing was changed and why, and leaves the list; Run Now
//     on one says that it did not start.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;
let key;
let ids;

// Stores a weekly schedule of the demo property on `day`; answers its id.
async function putSchedule(day) {
  const put = await host.words(['schedule', 'put'], JSON.stringify({
    host: key,
    kind: 'crawl',
    every: 'weekly',
    day,
    time: '06:00',
    url: host.start,
    args: [host.start, '--max=5'],
  }));
  assert.equal(put.status, 0, put.err);
  const made = JSON.parse(put.out).schedules.find((s) => Number(s.day) === day);
  assert.ok(made, put.out);
  return made.id;
}

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  key = `127.0.0.1_${host.port}`;
  ids = [await putSchedule(2), await putSchedule(4), await putSchedule(5)];
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openSheet() {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((k) => window.ZeltoSchedule.open(null, k), key);
  await page.waitForSelector(`#panel .schsheet [data-schid="${ids[0]}"]`);
  return opened;
}

// Whether the element lies whole within the window and the panel it is in.
function inSight(page, selector) {
  return page.$eval(selector, (el) => {
    const r = el.getBoundingClientRect();
    const p = document.getElementById('panel').getBoundingClientRect();
    return r.top >= Math.max(0, p.top) && r.bottom <= Math.min(window.innerHeight, p.bottom);
  });
}

async function chooseFromRowMenu(page, id, item) {
  await page.click(`#panel .schsheet [data-kmenu="sch:${id}"]`);
  await page.click(`#kmenu button[role="menuitem"]:has-text("${item}")`);
}

test(
    'a new schedule starts at the crawled address and keeps it typed through a row change', {skip},
    async () => {
      const {page, problems} = await openSheet();
      try {
        await page.click('#panel .schsheet [data-schnew]');
        assert.equal(await page.inputValue('#sch-url'), host.start);
        const typed = `${host.start}blog/`;
        await page.fill('#sch-url', typed);
        await chooseFromRowMenu(page, ids[0], 'Disable');
        await page.waitForFunction(
            (id) => window.ZeltoSchedule.state().list.find((s) => s.id === id).on === false,
            ids[0]);
        assert.equal(await page.inputValue('#sch-url'), typed);
        assert.ok(await page.isVisible('#sch-save'), 'the form is still open');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test('a row deleted elsewhere says the change was not made', {skip}, async () => {
  const {page, problems} = await openSheet();
  try {
    // With a new schedule's form open, in a window too short for the form
    // and the error under it.
    await page.setViewportSize({width: 960, height: 600});
    await page.click('#panel .schsheet [data-schnew]');
    const gone = await host.words(['schedule', 'delete', ids[1]]);
    assert.equal(gone.status, 0, gone.err);
    await chooseFromRowMenu(page, ids[1], 'Disable');
    const alert = await page.waitForSelector('#panel .schsheet p.kerr[role="alert"]:not(:empty)');
    assert.ok(await inSight(page, '#sch-error'), 'the error is scrolled into sight');
    assert.match(
        await alert.textContent(),
        /^The schedule was not changed\. The schedule \S+ is not on this computer; it may have been deleted\.$/);
    assert.equal(await page.$(`#panel .schsheet [data-schid="${ids[1]}"]`), null);
    assert.ok(await page.$(`#panel .schsheet [data-schid="${ids[0]}"]`), 'the other row stays');

    const later = await host.words(['schedule', 'delete', ids[2]]);
    assert.equal(later.status, 0, later.err);
    await page.evaluate(() => {
      window.engine.confirm = async () => true;
    });
    await chooseFromRowMenu(page, ids[2], 'Run Now…');
    await page.waitForFunction(
        () => /did not start/.test(document.querySelector('#panel .schsheet').textContent));
    assert.match(
        await page.textContent('#panel .schsheet p.kerr[role="alert"]:not(:empty)'),
        /^The schedule did not start\. The schedule \S+ is not on this computer; it may have been deleted\.$/);
    assert.equal(await page.$(`#panel .schsheet [data-schid="${ids[2]}"]`), null);
    assert.ok(await inSight(page, '#sch-error'), 'the error is scrolled into sight');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the calendar names the property by its address, not its folder key', {skip}, async () => {
  const {page, problems} = await openSheet();
  try {
    await page.evaluate(() => window.panel(null));
    await page.evaluate(() => window.ZeltoShell.go('calendar'));
    await page.waitForSelector('#cal-host');
    const address = `127.0.0.1:${host.port}`;
    assert.equal(await page.textContent('#cal-host option'), address);
    assert.equal(await page.inputValue('#cal-host'), key, 'the choice stays the folder key');
    // Today's crawls and the next run, as the day list and the tiles say them.
    await page.waitForFunction(
        (a) => document.getElementById('studio').textContent.includes(a), address);
    const text = await page.textContent('#studio');
    assert.ok(!text.includes(key), text);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
