// The window in Debian's Chromium with the bridge stand-in answering from
// the fixtures recorded from the engine crawling the demo site
// (support/window-kit.js): New Crawl to the live screen to the Overview, the
// Stop dialog, the quit dialogs, the not-yet state, crawls left stopped and
// resumed, and the fixtures' schemas. The Overview's states and figures,
// platform wording, the switcher, Import a Crawl and the export sheet's
// places are window-screens.test.js.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {validator, answersOf} = require('../dev/record');
const {DEMO, demo, windowKit} = require('./support/window-kit');

const {skip, open} = windowKit(test);

test('the recorded demo answers match their schemas', () => {
  const validate = validator();
  const raw = JSON.parse(fs.readFileSync(DEMO, 'utf8'));
  for (const [name, value] of Object.entries(answersOf(raw))) {
    assert.deepEqual(validate(name, value), [], name);
  }
});

test('New Crawl on the demo site: live rows, then its Overview', {skip}, async () => {
  const fx = demo();
  const urlLines = fx.jobs.crawl.lines.filter((l) => l.startsWith('@URL\t'));
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  const {page, problems} = await open(fx);

  // Home lists the property; New Crawl opens the crawl wizard. The demo
  // answers hold no site facts, so the analysis fails and is skipped.
  assert.equal(await page.locator('#studio .hmfam').count(), fx.answers.sites.length);
  await page.click('#studio .khead-a button:has-text("New Crawl…")');
  assert.equal(await page.isVisible('#wz'), true);
  await page.click('#wz-main');
  await page.fill('#wz-host', 'http://127.0.0.1:8000/');
  await page.click('text=Skip Analysis');
  await page.click('#wz-main');
  await page.click('#wz-main');
  await page.click('#wz-main');
  await page.click('#wz-main');

  // The crawl job starts with the wizard's request, and the live screen shows.
  await page.waitForFunction(
      () => window.App.lastJob && window.App.section === 'overview' &&
          document.querySelector('#studio .ov'));
  const got = await page.evaluate(() => {
    const run = window.__ZELTO__.calls.find((c) => c.command === 'run_job');
    const fig = (k) => {
      const el = document.querySelector(`#studio [data-figure="${k}"] b`);
      return el ? el.textContent : null;
    };
    return {
      args: run.args,
      lastJob: window.App.lastJob,
      sheetOpen: !document.getElementById('wz').hidden,
      html200: fig('html200'),
      flags: fig('flags'),
      errors: fig('errors'),
      head: document.querySelector('#studio h1').textContent,
      statusCodes: [...document.querySelectorAll('#studio [data-family]')].map(
          (e) => [e.dataset.family, e.querySelector('b').textContent])
    };
  });
  assert.equal(got.args.kind, 'crawl');
  assert.deepEqual(got.args.args.slice(0, 3), ['http://127.0.0.1:8000/', '--rps=3', '--max=0']);
  assert.ok(got.args.args.includes('--from-sitemaps'), got.args.args.join(' '));
  assert.equal(got.sheetOpen, false);
  assert.equal(got.lastJob.ok, true);
  assert.equal(got.lastJob.live_rows, urlLines.length);
  assert.equal(got.head, 'Overview');
  const isHtml200 = (p) => p.status === 200 && /^text\/html/.test(p.content_type);
  assert.equal(got.html200, String(data.pages.filter(isHtml200).length));
  const ran = Number(data.summary.checks) > 0;
  if (ran) {
    const s = data.summary;
    const checksRun = await page.evaluate(() => {
      const dt = [...document.querySelectorAll('#studio .ovfacts dt')].find(
          (d) => d.textContent === 'Checks Run');
      return dt.nextElementSibling.textContent;
    });
    const checksRan =
        s.ran !== undefined ? s.ran : s.checks - (s.not_run || 0) - (s.not_applicable || 0);
    assert.equal(checksRun.split(' · ')[0], `${checksRan} of ${s.checks} checks for this crawl`);
  }
  assert.equal(
      got.flags, ran ? String(data.summary.flags) : null, 'Flags show once the checks ran');
  assert.equal(got.errors, String(data.pages.filter((p) => /^[45]/.test(String(p.status))).length));
  const byFamily = Object.fromEntries(got.statusCodes);
  assert.equal(
      byFamily['2xx'], String(data.pages.filter((p) => String(p.status).startsWith('2')).length));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the live screen counts every URL line of the running crawl', {skip}, async () => {
  const fx = demo();
  const urlLines = fx.jobs.crawl.lines.filter((l) => l.startsWith('@URL\t'));
  const {page, problems} = await open(fx);
  // A record fed the recorded lines by hand, without its job ending.
  const shown = await page.evaluate((lines) => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.ZeltoShell.go('overview');
    for (const line of lines) window.onLine(line, record);
    window.refreshLiveScreen();
    return {
      feed: document.querySelector('[data-live="feedcount"]').textContent,
      rows: document.querySelectorAll('#studio .feedrows li').length,
      phase: document.querySelector('[data-live="phase"]').textContent
    };
  }, fx.jobs.crawl.lines);
  assert.equal(shown.feed, `${urlLines.length} URLs`);
  assert.equal(shown.rows, Math.min(25, urlLines.length));
  assert.ok(shown.phase.length > 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Stop dialog offers its choices and stops with the chosen one', {skip}, async () => {
  const {page, problems} = await open(demo());
  const choices = await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord(
        {url: 'https://www.shop.test/blog/', job: 7, run: 'r1', fetched: 12});
    window.App.lives.push(record);
    window.App.live = record;
    window.askStop(record);
    const dialog = document.querySelector('dialog.kmodal');
    return {
      title: dialog.querySelector('h2').textContent,
      open: dialog.open,
      keys: [...dialog.querySelectorAll('.kchoice')].map((b) => b.dataset.choice),
      stopText: dialog.querySelector('[data-choice="stop"] span').textContent
    };
  });
  assert.equal(choices.title, 'Stop crawling shop.test?');
  assert.equal(choices.open, true);
  assert.deepEqual(choices.keys, ['sitemaps', 'later', 'stop', 'delete']);
  assert.match(choices.stopText, /The checks run on the 12 URLs fetched/);
  await page.click('dialog.kmodal [data-choice="stop"]');
  const after = await page.evaluate(
      () => ({
        dialogs: document.querySelectorAll('dialog.kmodal').length,
        signals:
            window.__ZELTO__.calls.filter((c) => c.command === 'signal_job').map((c) => c.args),
        stopping: window.App.live.stopping,
      }));
  assert.equal(after.dialogs, 0);
  assert.deepEqual(after.signals, [{action: 'stop', id: 7}]);
  assert.equal(after.stopping, true);
  // A second Stop stops again at once, with no dialog.
  await page.evaluate(() => window.askStop(window.App.live));
  assert.equal(await page.evaluate(() => document.querySelectorAll('dialog.kmodal').length), 0);
  assert.deepEqual(problems, []);
  await page.close();
});

// Once the crawl reads its XML Sitemaps and fetches the pages they list,
// the Stop dialog no longer offers to move on to them (which would hold
// those pages unfetched), and Stop's tooltip no longer names it.
test(
    'the Stop dialog offers no move on to the XML Sitemaps once they are read', {skip},
    async () => {
      const {page, problems} = await open(demo());
      const seen = await page.evaluate(() => {
        const record = window.ZeltoControls.newRecord(
            {url: 'https://www.shop.test/', job: 8, run: 'r8', fetched: 12});
        record.phase = 'Crawling';
        window.App.lives = [record];
        window.App.live = record;
        window.onLine('@PHASE\tSitemaps\tReading the XML sitemaps of www.shop.test', record);
        window.drawAll();
        const title = document.getElementById('b-stop').title;
        window.askStop(record);
        const dialog = document.querySelector('dialog.kmodal');
        return {title, keys: [...dialog.querySelectorAll('.kchoice')].map((b) => b.dataset.choice)};
      });
      assert.deepEqual(seen.keys, ['later', 'stop', 'delete']);
      assert.doesNotMatch(seen.title, /XML Sitemaps/);
      assert.deepEqual(problems, []);
      await page.close();
    });

// Stop's tooltip says what its dialog offers in each step: it once read
// "move on to the XML Sitemaps" during Rendering and Lighthouse too.
const STOP_TITLES = [
  ['Crawling', /move on to the XML Sitemaps, run the checks, or delete the crawl/],
  ['Rendering', /skip the rendering, end it and keep the pages rendered, or delete the crawl/],
  ['Lighthouse', /end Lighthouse and keep the pages it measured, or delete the crawl/],
  ['Data Sources', /end this step and keep what was done, or delete the crawl/],
];

test('Stop\'s tooltip says what it offers in each step', {skip}, async () => {
  const {page, problems} = await open(demo());
  for (const [phase, says] of STOP_TITLES) {
    const title = await page.evaluate((ph) => {
      const record = window.ZeltoControls.newRecord(
          {url: 'https://www.shop.test/', job: 9, run: 'r9', fetched: 12});
      record.phase = ph;
      window.App.lives = [record];
      window.App.live = record;
      window.drawAll();
      return document.getElementById('b-stop').title;
    }, phase);
    assert.match(title, says, phase);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The Stop question while rendering, in German and French: its title and
// its Skip each translated whole (once "Arrêter Rendu ?", "Ignorer Rendu
// dans Chrome", put together from the step's translated name).
test('the Stop question of a later step reads whole in German and French', {skip}, async () => {
  const {page, problems} = await open(demo());
  const asked = {};
  for (const code of ['de', 'fr']) {
    await page.evaluate((c) => window.ZeltoLang.set(c), code);
    await page.waitForFunction((c) => document.documentElement.lang === c, code);
    asked[code] = await page.evaluate(() => {
      const record = window.ZeltoControls.newRecord(
          {url: 'https://www.shop.test/', job: 9, run: 'r9', fetched: 12});
      record.phase = 'Rendering';
      window.App.lives.push(record);
      window.App.live = record;
      window.askStop(record);
      const dialog = document.querySelector('dialog.kmodal');
      const said = [
        dialog.querySelector('h2').textContent,
        dialog.querySelector('.kchoice[data-choice="skip"] b').textContent
      ];
      dialog.close();
      dialog.remove();
      return said;
    });
  }
  assert.deepEqual(asked, {
    de: ['Rendern stoppen?', 'Rendern in Chrome überspringen'],
    fr: ['Arrêter le rendu ?', 'Ignorer le rendu dans Chrome'],
  });
  // The next page opens in English.
  await page.evaluate(() => localStorage.removeItem('zelto-lang'));
  assert.deepEqual(problems, []);
  await page.close();
});

// The status bar's line on a step after the crawl that takes a while, in
// German and French: each of its parts translated (once "Fetching ended
// with 131 URLs · …" left whole, and so in English).
test('the status bar\'s line on a later step reads in German and French', {skip}, async () => {
  const {page, problems} = await open(demo());
  const said = {};
  for (const code of ['de', 'fr']) {
    await page.evaluate((c) => window.ZeltoLang.set(c), code);
    await page.waitForFunction((c) => document.documentElement.lang === c, code);
    await page.evaluate(() => {
      const record = window.ZeltoControls.newRecord(
          {url: 'https://www.shop.test/', job: 9, run: 'r9', fetched: 131});
      record.phase = 'Checks';
      record.fetched = 131;
      record.phaseAt = Date.now() - 60000;
      window.App.lives = [record];
      window.App.live = record;
      window.drawAll();
    });
    await page.waitForFunction(() => /131/.test(document.getElementById('st-text').textContent));
    said[code] = await page.evaluate(() => document.getElementById('st-text').innerText);
  }
  assert.match(said.de, /Abruf endete mit 131 URLs/, said.de);
  assert.match(said.fr, /Récupération terminée avec 131 URL/, said.fr);
  for (const code of ['de', 'fr'])
    assert.doesNotMatch(said[code], /Fetching ended|elapsed|Running checks/, said[code]);
  await page.evaluate(() => localStorage.removeItem('zelto-lang'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Stop dialog of a later step names the step as the window writes it', {skip}, async () => {
  const {page, problems} = await open(demo());
  // Each phase of a later step against the title its Stop dialog must show:
  // the step's own name, never a lower-cased phrase ("Stop lighthouse?",
  // "Stop rendering in chrome?").
  const cases = [
    ['Rendering', 'Stop Rendering?'],
    ['Lighthouse', 'Stop Lighthouse?'],
    ['Data Sources', 'Stop Data Sources?'],
    ['Sitemaps', 'Stop Reading the XML Sitemaps?'],
  ];
  for (const [phase, title] of cases) {
    const shown = await page.evaluate((ph) => {
      const record = window.ZeltoControls.newRecord(
          {url: 'https://www.shop.test/', job: 9, run: 'r9', fetched: 12});
      record.phase = ph;
      window.App.lives.push(record);
      window.App.live = record;
      window.askStop(record);
      const dialog = document.querySelector('dialog.kmodal');
      const text = dialog.querySelector('h2').textContent;
      dialog.close();
      dialog.remove();
      return text;
    }, phase);
    assert.equal(shown, title, phase);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('the quit dialogs answer the shell', {skip}, async (t) => {
  const {page, problems} = await open(demo());
  const ask = (payload) => page.evaluate((p) => {
    window.__ZELTO__.emit('zelto-quit-ask', p);
    const d = document.querySelector('dialog.kmodal');
    return {
      paragraphs: [...d.querySelectorAll('p')].map((x) => x.textContent),
      buttons: [...d.querySelectorAll('.kmodal-f button')].map((b) => b.textContent)
    };
  }, payload);
  const quitCalls = () => page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command.startsWith('quit_'))
                .map((c) => [c.command, c.args]));

  await t.test('one background crawl and no jobs', async () => {
    const shown = await ask({jobs: [], background: [{host: 'www.shop.test', kind: 'crawl'}]});
    assert.deepEqual(shown.buttons, ['Cancel', 'Quit, keep it running', 'Stop it and quit']);
    assert.match(shown.paragraphs[0], /^A crawl of shop\.test, started outside this window/);
    await page.click('dialog.kmodal .kmodal-f button:has-text("Quit, keep it running")');
    assert.deepEqual((await quitCalls()).at(-1), ['quit_now', {background: false}]);
  });

  await t.test('a crawl of this window is saved', async () => {
    await page.evaluate(() => {
      const record = window.ZeltoControls.newRecord({url: 'https://shop.test/', job: 3, run: 'r3'});
      window.App.lives.push(record);
    });
    const shown = await ask({jobs: [3], background: []});
    assert.deepEqual(shown.buttons, ['Cancel', 'Save and quit']);
    assert.match(
        shown.paragraphs[0],
        /^The crawl of shop\.test is running\. Zelto saves it before it quits/);
    await page.click('dialog.kmodal .kmodal-f button:has-text("Save and quit")');
    assert.deepEqual((await quitCalls()).at(-1), ['quit_now', {background: true}]);
  });

  await t.test('Escape cancels', async () => {
    await ask({jobs: [3], background: []});
    await page.keyboard.press('Escape');
    assert.deepEqual((await quitCalls()).at(-1), ['quit_cancel', {}]);
  });

  await t.test('saving shows Close Now only from 15 seconds on', async () => {
    const closeNow = (s) => page.evaluate((seconds) => {
      window.__ZELTO__.emit('zelto-quitting', seconds);
      return !document.querySelector('dialog.kmodal [data-choice="closenow"]').hidden;
    }, s);
    assert.equal(await closeNow(3), false);
    assert.equal(await closeNow(16), true);
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-saved-later')));
    assert.ok(saved.includes('r3'));
    await page.click('dialog.kmodal [data-choice="closenow"]');
    assert.deepEqual((await quitCalls()).at(-1), ['quit_close_now', {}]);
    await page.evaluate(() => localStorage.removeItem('zelto-saved-later'));
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test('an answer not available yet shows the neutral state', {skip}, async () => {
  const text = 'Not available yet: Crawl data comes with the run folder reader.';
  const fx = demo((f) => {
    f.answers.crawl_data = {$error: `Traceback\n${text}`};
  });
  const {page, problems} = await open(fx);
  const shown = await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    const state = document.querySelector('#grid .knotyet');
    return state && {
      title: state.querySelector('h3').textContent,
      text: state.querySelector('p').textContent,
      error: !!document.querySelector('#grid .kerr')
    };
  }, fx.answers.sites[0].crawls[0].run);
  assert.deepEqual(shown, {
    title: 'Not Available Yet',
    text: 'Crawl data comes with the run folder reader.',
    error: false
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'crawls left running when their app or command ended are named as not ended, with Resume',
    {skip}, async (t) => {
      const cases = [
        [
          'one', [{host: 'www.shop.test', run: 'a'}],
          'A crawl of shop.test did not reach its end: the app or the command running it ended while it ran. Resume continues it from where it stopped.'
        ],
        [
          'two', [{host: 'shop.test', run: 'a'}, {host: 'blog.test', run: 'b'}],
          '2 crawls (shop.test, blog.test) did not reach their end: the app or the command running them ended while they ran. Resume continues them from where they stopped.'
        ],
        // An update cut them off: the version before ran them.
        [
          'one of the version before', [{host: 'shop.test', run: 'a', earlier_version: true}],
          'A crawl of shop.test was still running on the previous version of Zelto and was stopped. Resume continues it from where it stopped.'
        ],
        [
          'two of the version before',
          [
            {host: 'shop.test', run: 'a', earlier_version: true},
            {host: 'blog.test', run: 'b', earlier_version: true}
          ],
          '2 crawls (shop.test, blog.test) were still running on the previous version of Zelto and were stopped. Resume continues them from where they stopped.'
        ],
        // One of them this version's own: the words that hold for both.
        [
          'one of each',
          [
            {host: 'shop.test', run: 'a', earlier_version: true},
            {host: 'blog.test', run: 'b', earlier_version: false}
          ],
          '2 crawls (shop.test, blog.test) did not reach their end: the app or the command running them ended while they ran. Resume continues them from where they stopped.'
        ],
      ];
      for (const [name, stopped, text] of cases) {
        await t.test(name, async () => {
          const {page, problems} = await open(demo((f) => {
            f.answers.store.$of.leftovers = {stopped};
          }));
          await page.waitForFunction(() => !document.getElementById('toast').hidden);
          assert.equal(await page.locator('#toast .ktoast-t').textContent(), text);
          assert.deepEqual(problems, []);
          await page.close();
        });
      }
    });

test(
    'a job the engine does not run yet ends in the neutral state, not as a failure', {skip},
    async () => {
      const fx = demo((f) => {
        f.jobs.recheck = {
          lines: ['STEP 1/2 Checks'],
          early: 0,
          result: null,
          ok: false,
          error: 'Not available yet: running the checks again comes with the recheck job.'
        };
        const data = Object.values(f.answers.crawl_data.$of)[0];
        data.summary = {flags: 0, checks: 0, not_run: 0, not_applicable: 0};
        data.checks = [];
      });
      const {page, problems} = await open(fx);
      await page.evaluate((run) => {
        window.ZeltoShell.go('overview');
        return window.loadCrawl(run);
      }, fx.answers.sites[0].crawls[0].run);
      await page.click('#studio [data-st="recheck"]');
      await page.waitForFunction(
          () => document.querySelector('#job .jtitle').textContent === 'Not Available Yet');
      const shown = await page.evaluate(() => ({
                                          step: document.querySelector('#job .jstep').textContent,
                                          busy: window.App.busy,
                                          kind: window.App.lastJob.kind
                                        }));
      assert.deepEqual(shown, {
        step: 'Running the checks again comes with the recheck job.',
        busy: false,
        kind: 'recheck'
      });
      assert.deepEqual(problems, []);
      await page.close();
    });

test('resuming a crawl stopped at its URL limit asks for a new limit first', {skip}, async () => {
  const fx = demo((f) => {
    Object.assign(f.answers.sites[0].crawls[0], {state: 'limit', left: 40});
  });
  const {page, problems} = await open(fx);
  const started = await page.evaluate(
      (run) => window.resumeCrawl(run, {focus: true}), fx.answers.sites[0].crawls[0].run);
  const shown = await page.evaluate(
      () => ({
        jobs: window.__ZELTO__.calls.filter((c) => c.command === 'run_job').length,
        dialog: document.querySelector('.kdlg h2').textContent
      }));
  assert.equal(started, false);
  assert.deepEqual(shown, {jobs: 0, dialog: 'Continue Past the Limit'});
  assert.deepEqual(problems, []);
  await page.close();
});
