// The Settings sheet in Debian's Chromium over the recorded demo answers:
// opening and closing, sections and modes, notes, the crawl defaults other
// scripts read, the sections whose engine is not built yet, the tools
// status and its actions, and Data and Backups.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const NOT_YET = {
  companion: 'Not available yet: the phone companion comes with the companion service.',
  alerts: 'Not available yet: the alert list comes with site alerts.',
  tools: 'Not available yet: the command-line tools comes with the tools installer.',
};

const STATUS = {
  cli: {installed: true, available: true},
  claude: {added: false},
  claude_code: 'claude mcp add zelto -- /opt/zelto/zelto mcp',
  codex: 'codex mcp add zelto -- /opt/zelto/zelto mcp',
  snippet: '{"mcpServers":{"zelto":{"command":"/opt/zelto/zelto","args":["mcp"]}}}',
  entry: {command: '/opt/zelto/zelto', args: ['mcp']},
  ollama: {
    running: true,
    reader: 'qwen2.5:32b-instruct-q4_K_M',
    embed: '',
    wants: 'qwen2.5:7b',
    wants_embed: 'nomic-embed-text'
  },
  node: true,
};

function demo(change) {
  const fx = loadFixture(DEMO);
  const of = fx.answers.store.$of;
  of.companion = {$error: NOT_YET.companion};
  of.alerts = {$error: NOT_YET.alerts};
  of.location = {runs: '/home/ann/.local/share/zelto/runs', say: ''};
  of.prefs = {
    prefs: {},
    version: '0.1.0',
    backups: [{name: 'prefs-0.1.0.json', version: '0.1.0', saved: 1797000000}],
  };
  fx.answers.tools = {$error: NOT_YET.tools};
  if (change) change(fx);
  return fx;
}

const browser = browserForTests(test);
const {skip} = browser;

async function ready(fx, storage) {
  const opened = await browser.page(fx);
  if (storage) {
    await opened.page.evaluate((s) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v);
    }, storage);
    await opened.page.reload();
  }
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

const shown = (page) =>
    page.evaluate(() => ({
                    open: document.getElementById('sm').classList.contains('on'),
                    section: (document.querySelector('#ssheet .snav button.on') || {}).textContent,
                    heading: (document.querySelector('#s-panes h2') || {}).textContent,
                    purpose: (document.querySelector('#ssheet .ksheett p') || {}).textContent,
                  }));

test(
    'the sheet opens on its section, switches sections and modes, and closes', {skip}, async () => {
      const {page, problems} = await ready(demo(), {'zelto-settings-sec': 'No Such Section'});
      await page.click('#b-settings');
      let s = await shown(page);
      assert.equal(s.open, true);
      assert.equal(s.section, 'General', 'an unknown stored section opens General');
      assert.match(s.purpose, /^The settings most people change\. Expert adds/);
      const nav = await page.$$eval('#ssheet .snav button', (bs) => bs.map((b) => b.textContent));
      assert.deepEqual(nav, [
        'General',
        'Appearance',
        'Notifications',
        'Zelto Go',
        'Crawl',
        'Scheduled Crawls',
        'Branded Report',
        'Connections',
        'Zelto Online',
        'CLI and AI Assistants',
        'Data and Backups',
      ]);

      await page.click('#ssheet [data-ssec="Notifications"]');
      s = await shown(page);
      assert.equal(s.heading, 'Notifications');
      assert.equal(
          await page.evaluate(() => localStorage.getItem('zelto-settings-sec')), 'Notifications');

      await page.click('#ssheet [data-smode="expert"]');
      s = await shown(page);
      assert.match(s.purpose, /plus the rarer ones/);
      assert.equal(await page.evaluate(() => window.ZeltoSettings.mode()), 'expert');
      assert.equal(
          await page.evaluate(() => localStorage.getItem('zelto-settings-mode')), 'expert');

      await page.keyboard.press('Escape');
      assert.equal((await shown(page)).open, false);
      await page.keyboard.press('Control+,');
      s = await shown(page);
      assert.equal(s.open, true);
      assert.equal(s.section, 'Notifications', 'the section shown last reopens');
      await page.click('#s-x');
      assert.equal((await shown(page)).open, false);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a note opens with its i and stays open across redraws', {skip}, async () => {
  const {page, problems} = await ready(demo());
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Notifications'}));
  const how = () => page.evaluate(() => {
    const row = [...document.querySelectorAll('#s-panes .srow')].find(
        (r) => r.querySelector('.sname').textContent.startsWith('Notify When a Crawl Ends'));
    return {
      hidden: row.querySelector('.show').hidden,
      label: row.querySelector('.sinfo').getAttribute('aria-label')
    };
  });
  assert.deepEqual(await how(), {hidden: true, label: 'More about Notify When a Crawl Ends'});
  await page.click('#s-panes [aria-label="More about Notify When a Crawl Ends"]');
  assert.equal((await how()).hidden, false);
  await page.click('#s-notify');  // a switch redraws the section
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-notify')), 'off');
  assert.equal((await how()).hidden, false);
  assert.equal(await page.getAttribute('#s-notify', 'aria-checked'), 'false');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'crawl defaults read what is stored, and the start-up migration runs once', {skip},
    async () => {
      const {page, problems} = await ready(demo(), {
        'zelto-render': '100',
        'zelto-lighthouse': 'off',
        'zelto-setup:example.com': JSON.stringify({lighthouse: false, max: 5}),
        'zelto-crawlopts:other.org': '{not json',
        'zelto-services': 'old',
      });
      const got = await page.evaluate(() => {
        const out = {};
        const read = () => [window.ZeltoRender(), window.ZeltoLighthouse(), window.ZeltoExternal()];
        out.first = read();
        const cases = {};
        for (const v of ['g10', 'all', 'bogus', 'off']) {
          localStorage.setItem('zelto-render', v);
          cases[v] = window.ZeltoRender();
        }
        out.cases = cases;
        out.setup = JSON.parse(localStorage.getItem('zelto-setup:example.com'));
        out.broken = localStorage.getItem('zelto-crawlopts:other.org');
        out.services = localStorage.getItem('zelto-services');
        out.marker = localStorage.getItem('zelto-lighthouse-d370');
        return out;
      });
      assert.deepEqual(got.first, ['g5', false, true]);
      assert.deepEqual(got.cases, {g10: 'g10', all: 'all', bogus: 'g5', off: 'off'});
      assert.deepEqual(got.setup, {lighthouse: true, max: 5});
      assert.equal(got.broken, '{not json');
      assert.equal(got.services, null);
      assert.equal(got.marker, '1');
      // A second start with the marker set leaves a false record alone.
      await page.evaluate(
          () => localStorage.setItem('zelto-setup:example.com', '{"lighthouse":false}'));
      await page.reload();
      await page.waitForFunction(() => window.App && window.App.loaded);
      assert.equal(
          await page.evaluate(() => localStorage.getItem('zelto-setup:example.com')),
          '{"lighthouse":false}');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('sections whose engine is not built yet say so in the one neutral state', {skip}, async () => {
  const {page, problems} = await ready(demo());
  const cases = [
    ['Zelto Go', 'The alert list comes with site alerts.'],
    ['CLI and AI Assistants', 'The command-line tools comes with the tools installer.'],
  ];
  for (const [section, said] of cases) {
    await page.evaluate((s) => window.ZeltoSettings.open({section: s}), section);
    await page.waitForSelector('#s-panes .knotyet');
    const text = await page.textContent('#s-panes .knotyet p');
    assert.equal(text.charAt(0).toUpperCase() + text.slice(1), said, section);
    assert.equal(await page.$('#s-panes .kerr'), null, `${section} shows no error`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the tools status draws its rows, and an action asks first and keeps its error', {skip},
    async () => {
      const fx = demo((f) => {
        f.answers.tools = {
          $by: 'action',
          $of: {
            status: STATUS,
            'claude-add':
                {$error: 'Claude Desktop\'s settings file is not JSON: nothing was changed.'}
          },
        };
      });
      const {page, problems} = await ready(fx);
      await page.evaluate(() => window.ZeltoSettings.open({section: 'CLI and AI Assistants'}));
      await page.waitForSelector('#s-panes .scopy');
      const view =
          await page.evaluate(() => ({
                                copies: [...document.querySelectorAll('#s-panes .scopy code')].map(
                                    (c) => c.textContent),
                                text: document.getElementById('s-panes').textContent,
                              }));
      assert.deepEqual(
          view.copies.slice(0, 3), ['zelto crawl example.com', 'zelto sites', 'zelto --help']);
      assert.match(view.text, /Installed/);
      // The checks of the needs table whose need is the local model.
      const aiChecks = await page.evaluate(
          () => Object.values(window.ZELTO_NEEDS).filter((v) => v[1] === 'ai').length);
      assert.ok(aiChecks > 0);
      assert.match(
          view.text, new RegExp(`Model: qwen2\\.5:32b-instruct\\. ${aiChecks} checks use it`));
      assert.match(view.text, /Large model: slow on most computers/);
      assert.match(view.text, /For the duplicate checks:/);

      await page.selectOption('#s-asst', 'vscode');
      const copied = await page.getAttribute('#s-panes .sasst [data-copy]', 'data-copy');
      assert.deepEqual(
          JSON.parse(copied),
          {servers: {zelto: {type: 'stdio', command: '/opt/zelto/zelto', args: ['mcp']}}});
      assert.ok(copied.includes('\n  "servers"'), 'indented by two spaces');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-assistant')), 'vscode');

      await page.selectOption('#s-asst', 'claude-desktop');
      await page.click('#s-panes [data-tool="claude-add"]');
      await page.waitForSelector('#s-panes .swarn[role="alert"]');
      assert.equal(
          await page.textContent('#s-panes .swarn[role="alert"]'),
          'Claude Desktop\'s settings file is not JSON: nothing was changed.');
      const calls = await page.evaluate(
          () => window.__ZELTO__.calls.filter(
              (c) => c.command === 'tools' || c.command === 'dialog.message'));
      assert.deepEqual(
          calls.map((c) => c.command === 'tools' ? c.args.action : 'ask'),
          ['status', 'ask', 'claude-add']);
      assert.match(calls[1].args.text, /keeps the file as it was beside it/);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'without the terminal command its rows and the assistants say it comes later', {skip},
    async () => {
      const fx = demo((f) => {
        f.answers.tools = {
          cli: {installed: false, available: false},
          claude: {added: false, available: false},
          ollama: {running: false, wants: 'qwen3.5:9b', wants_embed: 'nomic-embed-text:v1.5'},
          node: false
        };
      });
      const {page, problems} = await ready(fx);
      await page.evaluate(() => window.ZeltoSettings.open({section: 'CLI and AI Assistants'}));
      await page.waitForSelector('#s-panes .sasst');
      const text = await page.textContent('#s-panes');
      assert.match(text, /The zelto terminal command comes with the terminal command\./);
      assert.match(text, /Zelto's MCP server comes with the terminal command\./);
      assert.equal(await page.$('#s-panes [data-tool]'), null, 'no action to press');
      assert.match(text, /ollama pull qwen3\.5:9b/);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'Data and Backups shows the location and the backups, and restores one after asking', {skip},
    async () => {
      const fx = demo();
      fx.dialogAnswer = 'Cancel';
      const {page, problems} = await ready(fx);
      await page.evaluate(() => window.ZeltoSettings.open({section: 'Data and Backups'}));
      await page.waitForFunction(
          () => /~\/\.local\/share\/zelto\/runs/.test(
              document.getElementById('s-panes').textContent));
      const text = await page.textContent('#s-panes');
      assert.match(text, /1 backup · Latest/);
      // The count is of the crawls every site holds.
      const crawls = fx.answers.sites.reduce((n, site) => n + site.crawls.length, 0);
      assert.ok(crawls > 0);
      assert.ok(text.includes(`runs · ${crawls === 1 ? '1 crawl' : `${crawls} crawls`}`), text);
      assert.ok(await page.$('#s-bk option[value="prefs-0.1.0.json"]'));
      await page.click('#s-restore');
      await settled(page);
      const asked = await page.evaluate(
          () => window.__ZELTO__.calls.filter(
              (c) => c.command === 'dialog.message' ||
                  (c.command === 'store' && c.args.action === 'restore')));
      assert.equal(asked.length, 1, 'Cancel restores nothing');
      assert.match(asked[0].args.text, /^Restore the settings of this backup\?/);
      assert.deepEqual(problems, []);
      await page.close();
    });
