// In Progress, the queue's rows and menus and the resume options in Debian's
// Chromium over the recorded demo answers: the rows' buttons and menus act
// on the stored queue, the navigation block lists the queue, the schedules
// fill Coming Up, and continuing past the URL limit offers its limits,
// refuses one below what was fetched and sends only what changed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const SLOTS = {
  at_once: 2,
  running: [],
  free_slots: 2,
  free_mb: 9000,
  total_mb: 16000,
  reserve_mb: 1600,
  need: {off: 700, on: 1500, measured: {off: 0, on: 0}},
  critical: false,
};

const browser = browserForTests(test);
const {skip} = browser;

function demo(change) {
  const fx = loadFixture(DEMO);
  fx.answers.store.$of.slots = SLOTS;
  const now = Date.now() / 1000;
  fx.answers.store.$of.schedule = {
    schedules: [
      {
        id: 's1',
        host: 'later.example',
        kind: 'crawl',
        on: true,
        next: now + 7200,
        every: 'daily',
        time: '03:00',
        last: {at: now - 86400, ok: false, error: 'The site did not answer.'}
      },
      {
        id: 's2',
        host: 'held.example',
        kind: 'crawl',
        on: true,
        next: now - 30,
        every: 'daily',
        time: '03:00',
        waiting: {why: 'memory', at: now - 20, free_mb: 900, need_mb: 700, reserve_mb: 1600}
      },
    ],
    running: [],
  };
  if (change) change(fx);
  return fx;
}

async function progressPage(fx, queue) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((hosts) => {
    // The browser profile is shared by the tests: each starts with no queue
    // and no remembered start row.
    for (const k of Object.keys(localStorage))
      if (k === 'zelto-queue' || k.startsWith('zelto-crawlopts:')) localStorage.removeItem(k);
    window.App.queue = [];
    for (const url of hosts) window.ZeltoQueue.add(window.ZeltoQueue.fromForm({url, kind: 'all'}));
    window.ZeltoShell.go('progress');
  }, queue || []);
  await page.waitForSelector('#studio [data-view="progress"]');
  return opened;
}

async function axeCritical(page, selector) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include(selector).analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

const rowsOf = (page) => page.$$eval(
    '#studio [data-qrow]',
    (rows) => rows.map(
        (r) =>
            [r.querySelector('.qhost b').textContent, r.querySelector('[data-qact]').textContent]));

test('the queue rows act through their buttons and menus', {skip}, async () => {
  // The demo site's latest crawl was stopped with URLs left.
  const fx = demo((f) => {
    const sites = f.answers.sites;
    Object.assign(sites[0].crawls[0], {state: 'stopped', left: 40, stopped: true});
  });
  const {page, problems} = await progressPage(
      fx, ['https://a.example/', 'http://127.0.0.1:8000/', 'https://c.example/']);
  assert.deepEqual(await rowsOf(page), [
    ['a.example', 'Start Now'],
    ['127.0.0.1:8000', 'Resume Instead'],
    ['c.example', 'Start Now'],
  ]);
  assert.match(
      await page.textContent('#studio [data-qrow]:nth-child(2)'),
      /127\.0\.0\.1:8000 has a crawl not finished \(40 URLs left\)\. This one would crawl the site again from zero\./);
  // The card says how the queue runs; the navigation block lists it.
  assert.match(await page.textContent('#studio'), /Queue: 3 Crawls Waiting/);
  assert.match(await page.textContent('#studio'), /Up to 2 crawls run at once/);
  assert.deepEqual(
      await page.$$eval('#nav .nqueue [data-qrow] .nl', (els) => els.map((e) => e.textContent)),
      ['a.example', '127.0.0.1:8000', 'c.example']);
  assert.ok(await page.isVisible('#nav #q-start'));
  // The third row's menu: it can move to the top.
  await page.click('#studio [data-qrow]:nth-child(3) [data-kmenu]');
  assert.deepEqual(
      await page.$$eval('#kmenu button span', (els) => els.map((e) => e.textContent)),
      ['Start Now', 'Move to Top', 'Move Up', 'Remove From the Queue']);
  await page.click('#kmenu button:has-text("Move to Top")');
  assert.deepEqual(
      (await rowsOf(page)).map((r) => r[0]), ['c.example', 'a.example', '127.0.0.1:8000']);
  // Resume Instead turns the entry into a resume of the stopped crawl.
  await page.click('#studio [data-qrow]:nth-child(3) [data-qact]');
  assert.match(await page.textContent('#toast'), /^The queue resumes the crawl of .+ instead\.$/);
  assert.match(await page.textContent('#studio [data-qrow]:nth-child(3)'), /Resume: Crawl of /);
  // Remove, then Undo puts it back in its place.
  await page.click('#studio [data-qrow]:nth-child(2)', {button: 'right'});
  await page.click('#kmenu button:has-text("Remove From the Queue")');
  assert.deepEqual((await rowsOf(page)).map((r) => r[0]), ['c.example', '127.0.0.1:8000']);
  await page.click('#toast .ktoast-a');
  assert.deepEqual(
      (await rowsOf(page)).map((r) => r[0]), ['c.example', 'a.example', '127.0.0.1:8000']);
  const kept = await page.evaluate(
      () => JSON.parse(localStorage.getItem('zelto-queue')).map((e) => [e.host, !!e.resume]));
  assert.deepEqual(kept, [['c.example', false], ['a.example', false], ['127.0.0.1:8000', true]]);
  assert.deepEqual(await axeCritical(page, '#studio'), []);
  assert.deepEqual(await axeCritical(page, '#nav .nqueue'), []);
  // Clear Queue, once confirmed, empties it and the navigation block.
  await page.click('#studio [data-pact="qclear"]');
  await page.waitForFunction(() => !document.querySelector('#nav .nqueue'));
  const asked = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message').pop().args.text);
  assert.equal(
      asked, 'Remove the 3 crawls waiting in the queue? Nothing that was crawled is deleted.');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-queue')), '[]');
  assert.deepEqual(problems, []);
  await page.close();
});

test('In Progress shows slots, memory, a held-back schedule and Coming Up', {skip}, async () => {
  const {page, problems} = await progressPage(demo());
  await page.waitForFunction(
      () => /Coming Up/.test(document.querySelector('#studio').textContent) &&
          document.querySelector('#studio [data-sched]'));
  const text = await page.textContent('#studio');
  assert.match(text, /Nothing Running Now|Scheduled Crawl/);
  // A label's info mark (the letter i) may follow it.
  assert.match(text, /0 \/ 2\s*Crawl Slots in Use\s*i?\s*Crawls at Once: 2/);
  assert.match(
      text, /9,000 MB\s*Free Memory\s*i?\s*A crawl takes about 700 MB, 1,500 MB with rendering/);
  // The due schedule with a fresh waiting record is held back, with the wait.
  assert.match(text, /held\.example/);
  assert.match(text, /Waiting for memory: 900 MB free, this crawl needs about 700 MB\./);
  // Coming Up: the future run, its failed latest run marked.
  assert.deepEqual(
      await page.$$eval(
          '#studio [data-sched]', (rows) => rows.map((r) => r.getAttribute('data-sched'))),
      ['s1']);
  assert.match(await page.textContent('#studio [data-sched]'), /Latest run failed, /);
  assert.deepEqual(await axeCritical(page, '#studio'), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('continuing past the limit offers its limits and sends only the change', {skip}, async () => {
  const fx = demo((f) => {
    Object.assign(
        f.answers.sites[0].crawls[0],
        {state: 'limit', urls: 5600, left: 2700, limit_pages: {counted: 5000, left: 2345}});
  });
  // A crawl whose record names no speed: the one the start row kept goes on.
  delete fx.answers.sites[0].crawls[0].rps;
  const {page, problems} = await progressPage(fx);
  const run = fx.answers.sites[0].crawls[0].run;
  await page.evaluate((r) => {
    localStorage.setItem('zelto-crawlopts:127.0.0.1:8000', JSON.stringify({max: 5000, rps: 2}));
    window.resumeCrawl(r, {});
  }, run);
  await page.waitForSelector('.kdlg #ro-max');
  assert.equal(await page.textContent('.kdlg h2'), 'Continue Past the Limit');
  assert.deepEqual(
      await page.$$eval('.kdlg [data-rolimit]', (bs) => bs.map((b) => b.textContent)),
      ['All Found: 8,000', 'Twice: 10,000', 'No Limit']);
  assert.equal(await page.inputValue('#ro-max'), '8000');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ro-max');
  assert.equal(await page.textContent('#ro-go'), 'Continue');
  assert.deepEqual(await axeCritical(page, '.kdlg'), []);
  await page.fill('#ro-max', '4000');
  await page.click('#ro-go');
  assert.equal(
      await page.textContent('#ro-err'),
      'URL Limit: above the 5,000 HTML pages already fetched, or empty for no limit, so the crawl can go on.');
  await page.click('.kdlg [data-rolimit="10000"]');
  await page.click('#ro-go');
  await page.waitForFunction(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'run_job' && c.args.kind === 'resume'));
  const args = await page.evaluate(
      () => window.__ZELTO__.calls.find((c) => c.command === 'run_job' && c.args.kind === 'resume')
                .args.args);
  assert.deepEqual(args, [run, '--rps', '2', '--agent', 'zeltobot', '--changes', '{"max":10000}']);
  assert.equal(await page.$('.kdlg'), null);
  assert.deepEqual(problems.filter((p) => !/unknown job/.test(p)), []);
  await page.close();
});

test(
    'resuming a running crawl with changes stops it safely first; nothing changed sends none',
    {skip}, async () => {
      const fx = demo();
      delete fx.answers.sites[0].crawls[0].rps;
      const {page, problems} = await progressPage(fx);
      const run = fx.answers.sites[0].crawls[0].run;
      await page.evaluate((r) => {
        localStorage.setItem('zelto-crawlopts:127.0.0.1:8000', JSON.stringify({rps: 1.5}));
        const record =
            window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', run: r, job: 7});
        window.App.lives.push(record);
        window.drawAll();
      }, run);
      // From the crawl's menu in In Progress.
      await page.click('#studio [data-pitem="0"] [data-kmenu]');
      await page.click('#kmenu button:has-text("Resume With Changes…")');
      await page.waitForSelector('.kdlg #ro-go');
      assert.equal(await page.textContent('.kdlg h2'), 'Resume With Changes');
      assert.equal(await page.textContent('#ro-go'), 'Stop and Resume');
      assert.deepEqual(await axeCritical(page, '.kdlg'), []);
      await page.click('#ro-go');
      assert.equal(await page.textContent('#ro-go'), 'Stopping safely…');
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'signal_job' && c.args.action === 'stop'));
      // The crawl ends; the resume follows, without a changes record.
      await page.evaluate(() => {
        const record = window.App.lives[0];
        record.ended = true;
        window.App.lives = [];
      });
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'run_job' && c.args.kind === 'resume'));
      const args = await page.evaluate(
          () => window.__ZELTO__.calls
                    .find((c) => c.command === 'run_job' && c.args.kind === 'resume')
                    .args.args);
      assert.deepEqual(args, [run, '--rps', '1.5', '--agent', 'zeltobot']);
      assert.deepEqual(problems.filter((p) => !/unknown job/.test(p)), []);
      await page.close();
    });
