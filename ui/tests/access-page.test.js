// The access views in Debian's Chromium: a "@BLOCK" line of a running crawl
// shows the diagnosis with its steps, a waiting human verification hides it
// until "@HUMAN-END", and the Allowlist Header sheet asks the engine's
// keyring for the secret, shows it once and keeps it out of the page's
// storage.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootLooks} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SECRET = 'zs_5b1c0ffee5ecret';

const browser = browserForTests(test);
const {skip} = browser;

async function liveCrawl(fx, lines) {
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.evaluate((more) => {
    const record = window.ZeltoControls.newRecord({url: 'https://www.shop.test/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    for (const line of more) window.onLine(line, record);
    window.ZeltoAccess.check();
  }, lines);
  return opened;
}

const BLOCK = '@BLOCK\t' + JSON.stringify({
  code: 'blocked',
  vendor: 'Cloudflare',
  status: 403,
  text: 'Every request answered 403 with a bot check page.',
  pages: 12,
  pages_failed: 12,
  evidence: '<title>Just a moment...</title>',
  next: ['chrome', 'allowlist', 'none'],
});

test(
    'a block line shows the diagnosis; a waiting human verification comes first', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await liveCrawl(
          fx, ['@URL\t403\ttext/html\t10\t100\t0\thttps://www.shop.test/\t\t\t', BLOCK]);
      const box = await page.evaluate(() => {
        const el = document.getElementById('a-diag');
        return {
          hidden: el.hidden,
          title: el.querySelector('h3').textContent,
          text: [...el.querySelectorAll('p')].map((p) => p.textContent),
          steps: [...el.querySelectorAll('.asteps li')].map((li) => li.firstChild.textContent),
          buttons: [...el.querySelectorAll('.asteps button')].map(
              (b) => [b.textContent, b.classList.contains('go')]),
          evidenceTags: el.querySelectorAll('title').length,
        };
      });
      assert.equal(box.hidden, false);
      assert.equal(box.title, 'Blocked by Cloudflare bot protection (403)');
      assert.deepEqual(
          box.text.slice(1), ['12 of 12 URLs failed', 'Evidence: <title>Just a moment...</title>']);
      assert.equal(box.steps.length, 3);
      assert.deepEqual(box.buttons, [['Re-Crawl With Chrome', true], ['Allowlist header…', false]]);
      assert.equal(box.evidenceTags, 0, 'evidence is text');

      // A human verification waits: its notice shows and the diagnosis goes.
      await page.evaluate(() => {
        window.onLine('@HUMAN\t{"host": "www.shop.test", "wait": 600}', window.App.live);
        window.ZeltoAccess.check();
      });
      const waiting = await page.evaluate(() => ({
                                            human: document.getElementById('a-human').hidden ?
                                                null :
                                                document.getElementById('a-human').textContent,
                                            diag: document.getElementById('a-diag').hidden,
                                          }));
      assert.match(
          waiting.human,
          /^www\.shop\.test shows a human verification\. Solve it in the Chrome window/);
      assert.match(waiting.human, /timeout \(10 minutes\)/);
      assert.equal(waiting.diag, true);
      await page.evaluate(() => {
        window.onLine('@HUMAN-END\tsolved', window.App.live);
        window.ZeltoAccess.check();
      });
      const after = await page.evaluate(() => ({
                                          human: document.getElementById('a-human').hidden,
                                          diag: document.getElementById('a-diag').hidden,
                                        }));
      assert.deepEqual(after, {human: true, diag: false});

      const {default: AxeBuilder} = require('@axe-core/playwright');
      const result = await new AxeBuilder({page}).include('#a-diag').analyze();
      assert.deepEqual(
          result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
              .map((v) => v.id),
          []);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the Allowlist Header sheet makes a secret in the keyring and keeps none itself', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const rules = [
        {title: 'Cloudflare WAF', text: `http.request.headers["x-zelto-allow"][0] eq "${SECRET}"`}
      ];
      fx.answers.tracker = {
        $by: 'action',
        $of: {
          status: {
            host: 'shop.test',
            set: false,
            name: '',
            value: '',
            rules: [],
            bot_page: 'https://zelto.app/bot'
          },
          connect: {
            host: 'shop.test',
            set: true,
            ok: true,
            name: 'X-Zelto-Allow',
            value: SECRET,
            rules,
            bot_page: 'https://zelto.app/bot'
          },
          // The engine host refused: the shell rejects the call.
          forget: {$error: 'The engine host ended before it answered.'},
        },
      };
      const {page, problems} = await liveCrawl(fx, [BLOCK]);
      await page.click('#a-diag [data-step="allowlist"]');
      await page.waitForSelector('#am[open] #a-gen');
      assert.equal(await page.textContent('#asheet p:nth-of-type(2)'), 'shop.test');
      assert.equal(await page.textContent('#a-gen'), 'Generate secret');
      await page.click('#a-gen');
      await page.waitForSelector('#asheet .aline code');
      const shown = await page.evaluate(
          () => ({
            line: document.querySelector('#asheet .aline code').textContent,
            rules: [...document.querySelectorAll('#asheet .arule h4')].map((h) => h.textContent),
            gen: document.getElementById('a-gen').textContent,
          }));
      assert.equal(shown.line, `X-Zelto-Allow: ${SECRET}`);
      assert.deepEqual(shown.rules, ['Cloudflare WAF']);
      assert.equal(shown.gen, 'Generate new secret');
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'tracker')
                    .map((c) => [c.args.action, c.args.name, JSON.parse(c.args.input)]));
      assert.deepEqual(sent, [
        ['status', 'allowlist', {host: 'shop.test'}],
        ['connect', 'allowlist', {host: 'shop.test', name: 'X-Zelto-Allow'}],
      ]);
      // A second generate asks first.
      await page.click('#a-gen');
      await page.waitForFunction(
          () => document.getElementById('asheet').textContent.includes('Generate a new secret?'));
      // A deletion the engine did not make says so and keeps the secret shown.
      await page.click('#asheet button:has-text("Cancel")');
      await page.evaluate(() => {
        window.engine.confirm = async () => true;
        window.engine.confirmDestructive = async () => true;
      });
      await page.click('#a-del');
      await page.waitForSelector('#asheet p.kerr[role="alert"]');
      assert.equal(
          await page.textContent('#asheet p.kerr[role="alert"]'),
          'The secret was not deleted: The engine host ended before it answered.');
      assert.equal(await page.textContent('#asheet .aline code'), `X-Zelto-Allow: ${SECRET}`);
      assert.ok(!/Secret deleted/.test(await page.textContent('#toast')), 'no deletion is toasted');
      // The secret is in no storage of the page.
      const stored = await page.evaluate(() => {
        const all = [];
        for (const s of [localStorage, sessionStorage])
          for (let i = 0; i < s.length; i++) all.push(s.getItem(s.key(i)));
        return all.join('\n');
      });
      assert.ok(!stored.includes(SECRET), 'the secret reached the page storage');
      const prefs = await page.evaluate(
          () =>
              window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'prefs')
                  .map((c) => c.args.input || '')
                  .join('\n'));
      assert.ok(!prefs.includes(SECRET), 'the secret reached the preference mirror');

      const {default: AxeBuilder} = require('@axe-core/playwright');
      const result = await new AxeBuilder({page}).include('#am').analyze();
      assert.deepEqual(
          result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
              .map((v) => v.id),
          []);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'New Crawl names the chosen user agent and fetches with Chrome at 1 URL/s', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(
          () => window.App && window.App.loaded && document.getElementById('a-agent'));
      await page.evaluate(() => window.openSheet('demo.test'));
      await page.selectOption('#a-agent', 'googlebot');
      assert.match(
          await page.textContent('#a-line'), /^Many sites verify search engine and AI bots/);
      await page.selectOption('#a-agent', 'gptbot');
      assert.equal(await page.evaluate(() => document.getElementById('a-line').hidden), true);
      await page.fill('#rps', '3');
      await page.click('#c-switch');
      assert.deepEqual(
          await page.evaluate(
              () =>
                  [document.getElementById('rps').value,
                   document.getElementById('c-state').textContent,
                   localStorage.getItem('zelto-chrome')]),
          ['1', 'On', 'on']);
      const args = await page.evaluate(() => window.startRow());
      assert.deepEqual(
          [args.agent, args.ua, args.chrome, String(args.rps)], ['gptbot', '', true, '1']);
      // Turning Chrome off gives the speed back.
      await page.click('#c-switch');
      assert.equal(await page.inputValue('#rps'), '3');
      // A custom agent without its text crawls as ZeltoBot.
      await page.selectOption('#a-agent', 'custom');
      assert.equal(await page.evaluate(() => document.getElementById('a-ua').hidden), false);
      assert.equal(await page.evaluate(() => window.startRow().agent), 'zeltobot');
      await page.fill('#a-ua', 'MyBot/1.0');
      await page.dispatchEvent('#a-ua', 'change');
      assert.deepEqual(
          await page.evaluate(() => {
            const a = window.startRow();
            return [a.agent, a.ua];
          }),
          ['custom', 'MyBot/1.0']);
      // The engine gets the agent's flags.
      const sent = await page.evaluate(async () => {
        await window.engine.crawl(
            Object.assign(
                {url: 'https://demo.test/', rps: 1, render: 'off'}, window.ZeltoAccess.crawlArgs()),
            () => {});
        return window.__ZELTO__.calls.filter((c) => c.command === 'run_job').pop().args.args;
      });
      assert.ok(
          sent.includes('--agent=custom') && sent.includes('--ua=MyBot/1.0'), JSON.stringify(sent));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'Allowlist header… of an ended crawl\'s diagnosis opens on the site it names', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      fx.answers.tracker = {
        $by: 'action',
        $of: {
          status:
              {host: '127.0.0.1', set: false, name: '', value: '', rules: [], ok: true, error: null}
        },
      };
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      // The crawl ended refused; no crawl is open and another property is listed.
      const said = await page.evaluate(async () => {
        window.App.lastJob = {
          ok: false,
          lines: [
            '@BLOCK\t' + JSON.stringify({
              code: 'refused',
              status: 403,
              url: 'http://127.0.0.1:44687/',
              agent: 'ZeltoBot',
              next: ['chrome', 'allowlist'],
            }),
          ],
        };
        window.ZeltoAccess.check();
        document.querySelector('#a-diag [data-step="allowlist"]').click();
        // The busy line, before the engine answers (once the page's words
        // for this system are in).
        await Promise.resolve();
        return document.getElementById('asheet').innerText;
      });
      assert.match(said, /Reading the secret header from the system keyring…/, said);
      await page.waitForFunction(() => !document.querySelector('#asheet .kbusy'));
      const sheet =
          await page.evaluate(() => ({
                                picker: !!document.getElementById('a-prop'),
                                host: document.querySelector('#asheet p:nth-of-type(2)') ?
                                    document.querySelector('#asheet p:nth-of-type(2)').textContent :
                                    '',
                              }));
      assert.deepEqual(sheet, {picker: false, host: '127.0.0.1'});
      await shootLooks(page, 'allowlist-sheet', null);
      // Opened with no site, the picker lists each property by its host.
      const hosts = await page.evaluate(async () => {
        window.App.lastJob = null;
        await window.ZeltoAccess.openKit('');
        return [...document.querySelectorAll('#a-prop option')].map((o) => o.value);
      });
      assert.ok(hosts.length > 0);
      for (const h of hosts) assert.doesNotMatch(h, /_\d+$/, JSON.stringify(hosts));
      assert.deepEqual(problems, []);
      await page.close();
    });
