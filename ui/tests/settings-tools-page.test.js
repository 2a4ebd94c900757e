// The Settings sections Zelto Go and CLI and AI Assistants in Debian's
// Chromium, with the real engine host (build/engine/app/bridge) answering
// "alerts", "companion" and "tools" in a scratch home folder: the terminal
// command linked and unlinked, Zelto added to and removed from Claude
// Desktop's settings with the file kept beside, a broken settings file
// refused and said, Open at Login writing and removing the autostart entry,
// another program's entry left alone, the Linux rows that say what they
// cannot do, the records the engine does not keep yet in their neutral
// state, and no serious accessibility fault in either section.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BUILD, BRIDGE, engineFolders, runEngine} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const CLI = path.join(BUILD, 'bin', 'zelto');
const APP = path.join(BUILD, 'bin', 'zelto-app');
const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const ENTRY = 'app.zelto.companion.desktop';

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
    !fs.existsSync(CLI) || !fs.existsSync(APP) ?
                             `${CLI} and ${APP} are missing: build the tree first` :
                             false;

// A scratch home for the engine host: its data, runs and config folders.
function scratch() {
  const {dir: home, env, done} = engineFolders('zelto-tools-');
  env.XDG_CONFIG_HOME = path.join(home, 'config');
  env.ZELTO_OLLAMA_URL = 'http://127.0.0.1:9';
  delete env.ZELTO_CLI;
  return {
    home,
    env,
    link: path.join(home, '.local', 'bin', 'zelto'),
    claude: path.join(home, 'config', 'Claude', 'claude_desktop_config.json'),
    entry: path.join(home, 'config', 'autostart', ENTRY),
    done,
  };
}

// The stand-in answers the rest of the window; these words go to the
// engine host, as the shell sends them.
function routeToEngine() {
  const standIn = window.__ZELTO__;
  const invoke = standIn.invoke;
  const ENGINE_STORE = ['alerts', 'companion'];
  standIn.invoke = async (command, args) => {
    const a = args || {};
    let words = null;
    if (command === 'tools') words = ['tools', a.action];
    if (command === 'store' && ENGINE_STORE.includes(a.cmd))
      words = [a.cmd, a.action].concat(a.arg ? [a.arg] : []);
    if (!words) return invoke(command, args);
    standIn.calls.push({command, args: JSON.parse(JSON.stringify(a))});
    const r = await window.__zeltoEngineHost(words, a.input || '');
    if (r.status !== 0) throw r.err.trim();
    return r.out;
  };
}

const browser = browserForTests(test, skip);

async function ready(home, section) {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(fx, async (page) => {
    await page.exposeFunction(
        '__zeltoEngineHost', (words, input) => runEngine(home.env, words, input));
    await page.addInitScript(routeToEngine);
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.evaluate((s) => window.ZeltoSettings.open({section: s}), section);
  return opened;
}

const paneText = (page) => page.textContent('#s-panes');
const toast = (page) => page.evaluate(() => document.querySelector('#toast .ktoast-t').textContent);

async function axeSerious(page) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('#ssheet').analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

test('the terminal command is linked and unlinked from the section', {skip}, async () => {
  const home = scratch();
  const {page, problems} = await ready(home, 'CLI and AI Assistants');
  try {
    await page.waitForSelector('#s-panes [data-tool="cli-install"]');
    assert.deepEqual(await axeSerious(page), []);
    await page.click('#s-panes [data-tool="cli-install"]');
    await page.waitForSelector('#s-panes [data-tool="cli-remove"]');
    assert.equal(fs.readlinkSync(home.link), fs.realpathSync(CLI));
    assert.equal(await toast(page), 'The Zelto CLI is installed. Run zelto --help in Terminal.');
    const copies = await page.$$eval('#s-panes .scopy code', (cs) => cs.map((c) => c.textContent));
    assert.deepEqual(
        copies.slice(0, 3), ['zelto crawl example.com', 'zelto sites', 'zelto --help']);
    assert.match(await paneText(page), /Installed/);
    assert.deepEqual(await axeSerious(page), []);

    await page.click('#s-panes [data-tool="cli-remove"]');
    await page.waitForSelector('#s-panes [data-tool="cli-install"]');
    assert.equal(fs.existsSync(home.link), false);
    const asked = await page.evaluate(
        () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                  .map((c) => c.args.text));
    assert.deepEqual(asked, ['Remove the Zelto CLI from this computer?']);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('Claude Desktop gets Zelto\'s entry and back, its file kept beside', {skip}, async () => {
  const home = scratch();
  fs.mkdirSync(path.dirname(home.claude), {recursive: true});
  const before = {mcpServers: {other: {command: 'other-server'}}, theme: 'dark'};
  fs.writeFileSync(home.claude, JSON.stringify(before));
  const {page, problems} = await ready(home, 'CLI and AI Assistants');
  try {
    await page.waitForSelector('#s-panes [data-tool="claude-add"]');
    await page.click('#s-panes [data-tool="claude-add"]');
    await page.waitForSelector('#s-panes [data-tool="claude-remove"]');
    const now = JSON.parse(fs.readFileSync(home.claude, 'utf8'));
    assert.deepEqual(now.mcpServers.other, before.mcpServers.other);
    assert.equal(now.theme, 'dark');
    assert.deepEqual(now.mcpServers.zelto, {command: fs.realpathSync(CLI), args: ['mcp']});
    assert.deepEqual(JSON.parse(fs.readFileSync(`${home.claude}.before-zelto`, 'utf8')), before);
    assert.match(await paneText(page), /Added\. Quit and reopen Claude Desktop to see it\./);
    assert.equal(await toast(page), 'Zelto is added to Claude Desktop. Quit and reopen Claude.');

    await page.click('#s-panes [data-tool="claude-remove"]');
    await page.waitForSelector('#s-panes [data-tool="claude-add"]');
    const after = JSON.parse(fs.readFileSync(home.claude, 'utf8'));
    assert.deepEqual(after, before);
    const asked = await page.evaluate(
        () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                  .map((c) => c.args.text));
    assert.equal(asked.length, 2);
    assert.match(asked[0], /keeps the file as it was beside it/);
    assert.equal(asked[1], 'Remove Zelto from Claude Desktop?');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'a Claude Desktop settings file that is not JSON is left as it was, and the section says so',
    {skip}, async () => {
      const home = scratch();
      fs.mkdirSync(path.dirname(home.claude), {recursive: true});
      fs.writeFileSync(home.claude, '{"mcpServers": ');
      const {page, problems} = await ready(home, 'CLI and AI Assistants');
      try {
        await page.waitForSelector('#s-panes [data-tool="claude-add"]');
        await page.click('#s-panes [data-tool="claude-add"]');
        await page.waitForSelector('#s-panes .swarn[role="alert"]');
        assert.match(
            await page.textContent('#s-panes .swarn[role="alert"]'),
            /is not a JSON object: nothing was changed\. Mend it, or move it away, then try again\./);
        assert.equal(fs.readFileSync(home.claude, 'utf8'), '{"mcpServers": ');
        assert.equal(fs.existsSync(`${home.claude}.before-zelto`), false);
        assert.ok(await page.$('#s-panes [data-tool="claude-add"]'), 'Add stays to try again');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

test(
    'Open at Login writes the autostart entry and removes it; Linux rows say what they cannot do',
    {skip}, async () => {
      const home = scratch();
      const {page, problems} = await ready(home, 'Zelto Go');
      try {
        await page.waitForSelector('#s-login');
        assert.equal(await page.getAttribute('#s-login', 'aria-checked'), 'false');
        const text = await paneText(page);
        assert.match(
            text, /Keep Zelto Running When Its Window Closes.*This switch works on macOS only\./s);
        assert.match(text, /Linux has no Dock/);
        assert.equal(await page.$('#s-menubar'), null, 'no switch that would do nothing');
        assert.equal(await page.$('#s-dock'), null);
        // The engine keeps the alert list and the phone summary: nothing is
        // drawn as not there yet, and a computer without alerts says so.
        assert.equal(await page.$('#s-panes .knotyet'), null);
        assert.match(
            text,
            /No alerts yet\. The first look records how each property is; an alert comes when something changes\./);
        assert.match(text, /Off\. Turn it on, then scan the code with the phone's camera\./);
        assert.match(text, /Shared Crawls.*No Shared Crawl.*While a crawl runs, Share Progress/s);
        assert.equal(await page.$('#s-panes .kerr'), null);
        assert.deepEqual(await axeSerious(page), []);

        await page.click('#s-login');
        await page.waitForFunction(
            () => document.getElementById('s-login').getAttribute('aria-checked') === 'true');
        assert.equal(await toast(page), 'Zelto opens at login, its window closed');
        const entry = fs.readFileSync(home.entry, 'utf8');
        assert.match(entry, /^\[Desktop Entry\]\nType=Application\n/);
        assert.ok(entry.includes(`\nExec="${fs.realpathSync(APP)}" --menubar\n`), entry);

        // Opening the section again reads the switch back from the engine.
        await page.evaluate(() => window.ZeltoSettings.close());
        await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Go'}));
        await page.waitForSelector('#s-login[aria-checked="true"]');

        await page.click('#s-login');
        await page.waitForFunction(
            () => document.getElementById('s-login').getAttribute('aria-checked') === 'false');
        assert.equal(await toast(page), 'Zelto no longer opens at login');
        assert.equal(fs.existsSync(home.entry), false);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

test(
    'another program\'s autostart entry of that name is left alone, and the toast says why', {skip},
    async () => {
      const home = scratch();
      fs.mkdirSync(path.dirname(home.entry), {recursive: true});
      fs.writeFileSync(home.entry, '[Desktop Entry]\nExec=someone-else\n');
      const {page, problems} = await ready(home, 'Zelto Go');
      try {
        await page.waitForSelector('#s-login');
        await page.click('#s-login');
        await page.waitForFunction(
            () => /^Open at login: /.test(
                (document.querySelector('#toast .ktoast-t') || {}).textContent || ''));
        assert.match(
            await toast(page), /is already there and is not Zelto's: nothing was changed\./);
        assert.equal(await page.getAttribute('#s-login', 'aria-checked'), 'false');
        assert.equal(fs.readFileSync(home.entry, 'utf8'), '[Desktop Entry]\nExec=someone-else\n');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

test(
    'with the alert list and the phone summary answered, the section draws them as the user expects',
    {skip}, async () => {
      const fx = loadFixture(DEMO);
      const now = Math.floor(Date.now() / 1000);
      fx.answers.store.$of.alerts = {
        alerts: Array.from({length: 15}, (_, i) => ({
                                           level: ['poor', 'warn', 'good', 'odd'][i % 4],
                                           host: `site${i}.example`,
                                           text: `Change ${i}`,
                                           ts: now - i * 60,
                                         })),
        unread: 0,
        login: false,
        menubar: false,
        dock: true,
      };
      fx.answers.store.$of.companion =
          {on: true, link: 'https://go.example/#secret-key', sent: now - 90, bytes: 300};
      fx.dialogAnswer = 'Cancel';
      const {page, problems} = await browser.page(fx);
      try {
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Go'}));
        await page.waitForSelector('#s-panes .salerts');
        const got = await page.evaluate(
            () => ({
              items: document.querySelectorAll('#s-panes .salerts li').length,
              tags: [...document.querySelectorAll('#s-panes .salerts li .ktag')].slice(0, 4).map(
                  (t) => `${t.textContent}/${t.className}`),
              text: document.getElementById('s-panes').textContent,
            }));
        assert.equal(got.items, 12);
        assert.deepEqual(
            got.tags,
            ['Poor/ktag bad', 'Alert/ktag warn', 'Good News/ktag live', 'Alert/ktag warn']);
        assert.match(got.text, /3 older alerts kept\./);
        assert.match(got.text, /Last sent .+, 1 KB locked\./);
        assert.ok(await page.$('#s-panes .sqr'), 'the QR code of the link');
        // Turning the phone summary off and cancelling the question changes nothing.
        await page.click('#s-phone');
        await settled(page);
        const sent = await page.evaluate(
            () => window.__ZELTO__.calls.filter(
                (c) => c.command === 'store' && c.args.cmd === 'companion' &&
                    c.args.action !== 'get'));
        assert.deepEqual(sent, []);
        assert.equal(await page.getAttribute('#s-phone', 'aria-checked'), 'true');
        assert.deepEqual(await axeSerious(page), []);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test(
    'a failed read of the alert record is said, not drawn as an empty list alone', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      fx.answers.store.$of.alerts = {
        $error: 'The alert record could not be read: permission denied.'
      };
      const {page, problems} = await browser.page(fx);
      try {
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Go'}));
        await page.waitForSelector('#s-login');
        assert.equal(await toast(page), 'The alert record could not be read: permission denied.');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
