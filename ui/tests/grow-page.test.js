// The live screen's growth part in Debian's Chromium, fed the recorded demo
// crawl's lines (with its "@STAGE", "@DISK", "@GROW" and "@CHK" lines) by
// hand: the stages, the disk line and the Discovery groups show, and an
// exclusion from the Discovery box reaches the crawl's live controls, an
// error answer staying in its dialog.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

async function liveScreen(fx) {
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.evaluate((lines) => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.ZeltoShell.go('overview');
    for (const line of lines) {
      if (line.startsWith('STEP 2/')) break;  // still crawling
      window.onLine(line, record);
    }
    window.refreshLiveScreen();
  }, fx.jobs.crawl.lines);
  return opened;
}

test(
    'the recorded stream draws the stages, the disk line and the Discovery groups', {skip},
    async () => {
      const fx = demo();
      const grow = JSON.parse(fx.jobs.crawl.lines.find((l) => l.startsWith('@GROW\t')).slice(6));
      const {page, problems} = await liveScreen(fx);
      const shown = await page.evaluate(
          () => ({
            stages: [...document.querySelectorAll('#studio .gstage')].map(
                (li) => [li.dataset.stage, li.querySelector('.gname').textContent]),
            disk: document.querySelector('#studio .gdisk').textContent,
            groups: [...document.querySelectorAll('#vl-grow .gdrow')].map((row) => row.dataset.key),
          }));
      assert.deepEqual(shown.stages.slice(0, 3), [
        ['links', 'Website Crawled'],
        ['sitemaps', 'XML Sitemaps Crawled'],
        ['resources', 'Resources Crawled'],
      ]);
      assert.equal(shown.stages[shown.stages.length - 1][0], 'checks');
      assert.match(shown.disk, /^Disk \d+ MB stored/);
      assert.deepEqual(shown.groups.sort(), grow.groups.map((g) => g.key).sort());
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'an exclusion from the Discovery box goes to the crawl; a refused one stays in its dialog',
    {skip}, async () => {
      const fx = demo((f) => {
        f.answers.store.$of.crawlctl = {
          error: 'That pattern is not a valid regular expression: missing ).'
        };
      });
      const {page, problems} = await liveScreen(fx);
      await page.evaluate(() => window.App.live.run = '127.0.0.1_8000-20261217-234931');
      await page.click('#vl-grow [data-gmenu="0"]');
      await page.click('#kmenu button[role="menuitem"]:has-text("Exclude This Pattern…")');
      await page.waitForSelector('dialog.gexclude[open]');
      await page.fill('#gx-pat', '   ');
      await page.click('dialog.gexclude .btn.go');
      assert.equal(await page.textContent('#gx-err'), 'Type a pattern first.');
      await page.fill('#gx-pat', '/tag/(');
      await page.click('dialog.gexclude .btn.go');
      await page.waitForFunction(
          () => document.getElementById('gx-err').textContent.includes('not a valid'));
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.cmd === 'crawlctl')
                    .map((c) => [c.args.action, c.args.arg, c.args.input]));
      assert.deepEqual(sent, [['exclude', '127.0.0.1_8000-20261217-234931', '/tag/(']]);
      assert.equal(
          await page.evaluate(() => !!document.querySelector('dialog.gexclude[open]')), true);
      assert.deepEqual(problems, []);
      await page.close();
    });

function demo(change) {
  const fx = loadFixture(DEMO);
  if (change) change(fx);
  return fx;
}

// The images card over the recorded stream with a URL account whose images
// wait: the engine's sample counts fill its table, a chosen size goes to
// the crawl as an image sample, and skipping goes as a skip.
test('the images card counts each sample size and sends the chosen one', {skip}, async () => {
  const RUN = '127.0.0.1_8000-20261217-234931';
  const fx = demo((f) => {
    f.answers.store.$of.imgsample = {
      rows: [1, 3, 5, 10, 25, 50, 100].map((n) => ({n, keep: n * 40, left: n * 30})),
      groups: 12,
      pages: 95,
    };
    f.answers.store.$of.crawlctl = {ok: true};
  });
  const {page, problems} = await liveScreen(fx);
  await page.evaluate((run) => {
    const r = window.App.live;
    r.run = run;
    r.phase = 'Crawling';
    r.stages = Object.assign({}, r.stages, {links: {state: 'done'}});
    window.ZeltoAcct.line(r, '@ACCT\t' + JSON.stringify({
      total: 3100,
      rows: [{b: 'pages', n: 95, got: 95, q: 0}, {b: 'images', n: 3000, got: 400, q: 2600}],
    }));
    window.refreshLiveScreen();
  }, RUN);
  await page.waitForSelector('#vl-img .imgsample table');
  const shown = await page.evaluate(
      () => ({
        title: document.querySelector('#vl-img h3').textContent,
        lead: document.querySelectorAll('#vl-img > p')[0].textContent,
        rows: [...document.querySelectorAll('#vl-img .imgsample tbody tr')].map(
            (tr) => [...tr.children].slice(0, 3).map((td) => td.textContent)),
        chosen: document.querySelector('#vl-img tr[aria-selected="true"]').dataset.per,
        stays: document.querySelector('#vl-img .imgchoice li').textContent,
      }));
  assert.match(shown.title, /^2,600 Images Still to Fetch/);
  assert.equal(shown.lead, '400 / 3,000 images fetched (13%). Which fits this audit?');
  assert.deepEqual(shown.rows[2], ['5', '200', '150']);
  assert.deepEqual(shown.rows[7], ['Every image', '3,000', '2,600']);
  assert.equal(shown.chosen, '5');
  assert.equal(
      shown.stays,
      'The images of the first 5 pages of each of the 12 page groups: 200 images so far, 150 still to fetch.');

  // Choosing 3 pages per group and sending it.
  await page.click('#vl-img tr[data-per="3"]');
  await page.waitForFunction(
      () => document.querySelector('#vl-img .imgchoice .btn.go').textContent ===
          'Sample 3 Pages per Group');
  await page.click('#vl-img .imgchoice .btn.go');
  await page.click('#vl-img .imgchoice:nth-child(2) button');
  await page.waitForFunction(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'crawlctl')
                .length === 2);
  const sent = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'crawlctl')
                .map((c) => [c.args.action, c.args.arg, c.args.input]));
  assert.deepEqual(sent, [['sample', RUN, 'images:3'], ['skip', RUN, 'images']]);
  const asked = await page.evaluate(
      () =>
          window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'imgsample')
              .map((c) => [c.args.action, c.args.arg]));
  assert.deepEqual(asked[0], ['get', RUN]);
  assert.equal(asked.length, 1, 'counted once while fresh');

  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('#vl-img').analyze();
  assert.deepEqual(
      result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
          .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
      []);
  assert.deepEqual(problems, []);
  await page.close();
});

// Links & News over the engine's news answer: this crawl's links, the live
// update first with its "Now" tag, links opened with the system, and the
// fold kept.
test('Links & News lists the live update first and folds', {skip}, async () => {
  const day = (ago) => new Date(Date.now() - ago * 86400000).toISOString().slice(0, 10);
  const fx = demo((f) => {
    f.answers.store.$of.news = {
      updates: [{title: 'Core update', url: 'https://status.test/a', begin: day(3), end: ''}],
      blog: [
        {title: 'A <b>bold</b> post', url: 'https://blog.test/p', date: day(10)},
        {title: 'Too old', url: 'https://blog.test/o', date: day(60)},
      ],
      docs: [],
    };
  });
  const {page, problems} = await liveScreen(fx);
  await page.waitForSelector('#vl-news .newsitems li');
  const shown = await page.evaluate(
      () => ({
        items: [...document.querySelectorAll('#vl-news .newsitems li')].map((li) => li.textContent),
        live: !!document.querySelector('#vl-news .newsitems li:first-child .ktag'),
        bold: document.querySelectorAll('#vl-news b').length,
        asked: window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'news')
                   .map((c) => [c.args.action, c.args.arg]),
      }));
  assert.equal(shown.items.length, 2);
  assert.match(shown.items[0], /^Core update Rolling out since .+ · Ranking update Now$/);
  assert.match(shown.items[1], /^A <b>bold<\/b> post .+ · Search Central blog$/);
  assert.equal(shown.live, true);
  assert.equal(shown.bold, 0, 'a feed title is text, never markup');
  assert.deepEqual(shown.asked, [['get', '']]);

  await page.click('#vl-news .newsitems a');
  const opened = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => /open/i.test(c.command))
                .map((c) => JSON.stringify(c.args)));
  assert.ok(opened.some((a) => a.includes('https://status.test/a')), JSON.stringify(opened));

  // The folding head is the box's heading row: no button box drawn round
  // the heading, as wide as the box's content.
  const head = await page.evaluate(() => {
    const box = document.getElementById('vl-news');
    const h = box.querySelector('.rbh');
    const s = getComputedStyle(box);
    const inner = box.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    return {border: getComputedStyle(h).borderTopWidth, wide: h.offsetWidth >= inner - 1};
  });
  assert.deepEqual(head, {border: '0px', wide: true});
  await page.click('#vl-news .rbh');
  await page.waitForFunction(() => !document.querySelector('#vl-news .newsitems'));
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-news-open')), '0');
  assert.deepEqual(problems, []);
  await page.close();
});

// The live screen's other pieces over the recorded stream: the bars of the
// parts fetched, the notice of a step the engine host ended, and a skip
// from a Discovery row's menu, whose question counts the files still
// queued before the skip goes to the crawl.
test('the parts fetched, a stuck step and a skip asked from the row menu', {skip}, async () => {
  const RUN = '127.0.0.1_8000-20261217-234931';
  const fx = demo((f) => {
    f.answers.store.$of.crawlctl = {ok: true};
  });
  const {page, problems} = await liveScreen(fx);
  await page.evaluate((run) => {
    const r = window.App.live;
    r.run = run;
    r.phase = 'Crawling';
    r.kq = {pd: 40, pq: 60, rd: 5, rq: 30};
    r.stages = {links: {state: 'run'}, sitemaps: {state: 'wait'}, resources: {state: 'wait'}};
    r.stall = {step: 'extra requests', m: 10};
    window.ZeltoAcct.line(r, '@ACCT\t' + JSON.stringify({
      total: 135,
      rows: [{b: 'pages', n: 100, got: 40, q: 60}, {b: 'files', n: 35, got: 5, q: 30}],
    }));
    window.ZeltoGrow.line(r, '@GROW\t' + JSON.stringify({
      new: 12,
      got: 3,
      groups: [{key: '/css/*.css', kind: 'css', new: 12, queued: 30, flags: [], pattern: '\\.css$'}]
    }));
    window.refreshLiveScreen();
  }, RUN);
  await page.waitForSelector('#studio .gparts .gpart');
  const parts = await page.$$eval(
      '#studio .gparts .gpart',
      (rows) => rows.map((x) => [x.dataset.part, x.querySelector('.gpart-n').textContent]));
  assert.deepEqual(parts.slice(0, 1), [['html', '40 / 100']]);
  assert.ok(parts.some(([key, n]) => key === 'files' && n === '5 / 35'), JSON.stringify(parts));
  assert.match(
      await page.textContent('#studio .gstuck'),
      /^Zelto Ended a Stuck Step Extra Requests Nothing moved for 10 minutes, so Zelto ended this step/);

  await page.click('#vl-grow [data-gmenu="0"]');
  await page.click('#kmenu button[role="menuitem"]:has-text("Skip CSS")');
  await page.waitForFunction(
      () => window.__ZELTO__.calls.some((c) => c.command === 'store' && c.args.cmd === 'crawlctl'));
  const asked = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                .map((c) => c.args.text));
  assert.match(
      asked[asked.length - 1],
      /^Skip CSS for the rest of this crawl\? .* 30 URLs of this kind are queued\.$/);
  const sent = await page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'crawlctl')
                .map((c) => [c.args.action, c.args.arg, c.args.input]));
  assert.deepEqual(sent, [['skip', RUN, 'css']]);
  assert.equal(await page.evaluate(() => window.App.live.skipped.includes('css')), true);
  assert.deepEqual(problems, []);
  await page.close();
});

// A pointer resting on the images card (as after the page was loaded again
// over a running crawl) kept it as it was drawn: "1,472 / 2,001" stayed
// while the crawl fetched on. Its figures follow the crawl now, its buttons
// staying the same nodes under the pointer.
test('the images card under a resting pointer counts on, its buttons held', {skip}, async () => {
  const fx = demo((f) => {
    f.answers.store.$of.imgsample = {rows: [], groups: 12, pages: 95};
  });
  const {page, problems} = await liveScreen(fx);
  const counted = (got) => page.evaluate((n) => {
    const r = window.App.live;
    r.phase = 'Crawling';
    r.stages = Object.assign({}, r.stages, {links: {state: 'done'}});
    window.ZeltoAcct.line(r, '@ACCT\t' + JSON.stringify({
      total: 4095,
      rows: [{b: 'pages', n: 95, got: 95, q: 0}, {b: 'images', n: 4000, got: n, q: 4000 - n}],
    }));
    window.refreshLiveScreen();
  }, got);
  await counted(400);
  await page.waitForSelector('#vl-img .imgchoice button');
  await page.hover('#vl-img h3');
  await page.evaluate(() => {
    document.querySelector('#vl-img .imgchoice button').zeltoHeld = true;
  });
  await counted(1472);
  const shown = await page.evaluate(
      () => ({
        lead: document.querySelectorAll('#vl-img > p')[0].textContent,
        held: Boolean(document.querySelector('#vl-img .imgchoice button').zeltoHeld),
        hovered: document.querySelector('#vl-img').matches(':hover'),
      }));
  assert.deepEqual(shown, {
    lead: '1,472 / 4,000 images fetched (37%). Which fits this audit?',
    held: true,
    hovered: true
  });
  assert.deepEqual(problems, []);
  await page.close();
});
