// The Connections panel's servers in Debian's Chromium over the real
// engine host in a scratch home with the secrets in its private file: the
// export server's SFTP host key trusted when first seen and only by the
// person's choice once it changed, Jira Cloud connected to its project and
// removed, and Jira and the export server refusing what they cannot reach.
// The panel's groups, keys, Google and Cloudflare are
// connections-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const {spawn, execFileSync} = require('node:child_process');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {runEngineNow} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {DEMO, STORE, skip, scratch, openPanel, cardText} = require('./support/connections-home');
const {jiraStandIn, saveJiraCard} = require('./support/jira-standin');

const browser = browserForTests(test, skip);

// The password SFTP stand-in of tests/kit: {port, key (its host key file), stop}.
// A loopback SFTP server with a new host key (on `port` when given).
function sftpStandIn(port) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-sftp-'));
  fs.mkdirSync(path.join(dir, 'root'));
  const script = path.join(__dirname, '..', '..', 'tests', 'kit', 'sftp_password_standin.py');
  const args = [script, dir, path.join(dir, 'root'), 'exporter', 'sftp pass'];
  if (port) args.push(String(port));
  const child = spawn('/usr/bin/python3', args);
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('error', reject);
    child.on(
        'exit', () => reject(new Error('the SFTP stand-in ended: is python3-asyncssh installed?')));
    child.stdout.on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      resolve({
        port: parseInt(out, 10),
        key: path.join(dir, 'host_key.pub'),
        stop: () => new Promise((done) => {
          child.removeAllListeners('exit');
          child.once('exit', () => {
            fs.rmSync(dir, {recursive: true, force: true});
            done();
          });
          child.kill();
        }),
      });
    });
  });
}

// What the server form is filled with for the SFTP stand-in, by field.
function standInForm(port) {
  return {
    'xs-host': '127.0.0.1',
    'xs-port': String(port),
    'xs-user': 'exporter',
    'xs-pass': 'sftp pass',
    'xs-folder': 'exports'
  };
}

// Fills the open server form for the SFTP stand-in on `port`.
async function fillServer(page, port) {
  await page.selectOption('#xs-proto', 'sftp');
  for (const [id, value] of Object.entries(standInForm(port))) await page.fill('#' + id, value);
}

// The SHA256 fingerprint of a host key file, as ssh-keygen shows it.
function keyOf(file) {
  const line = execFileSync('ssh-keygen', ['-l', '-E', 'sha256', '-f', file], {encoding: 'utf8'});
  return line.split(' ')[1];
}

test('the export server\'s SFTP key is shown when first trusted and in its details', {skip}, async () => {
  const sftp = await sftpStandIn();
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const shown = keyOf(sftp.key);
    assert.match(shown, /^SHA256:/);
    await openPanel(page);
    await page.click('#csheet [data-cn-toggle="sftp"]');
    await page.waitForSelector('#xs-proto');
    await fillServer(page, sftp.port);
    await page.click('#xs-go');
    await page.waitForFunction(
        () => /Zelto now trusts/.test(document.getElementById('toast').textContent));
    assert.equal(
        await page.textContent('#toast'),
        `Zelto now trusts the key of 127.0.0.1: ${
            shown}. Compare it with the key your server's administrator gives you; exports stop if it changes.`);
    await page.waitForFunction(
        () => /Server key:/.test(document.querySelector('#csheet [data-svc="sftp"]').textContent));
    const card = await cardText(page, 'sftp');
    assert.ok(card.includes(`Server key: ${shown}`), card);
    assert.match(card, /Connected/);
    await shoot(page, 'connections-sftp-key');
    assert.deepEqual(await seriousViolations(page, '#cm'), []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
    await sftp.stop();
  }
});

// Keeps every text the page's toast shows from now on, so that a toast a
// later one replaces at once is still seen on a loaded machine.
function recordToasts(page) {
  return page.evaluate(() => {
    window.toastsSeen = [];
    const toast = document.getElementById('toast');
    const keep = () => window.toastsSeen.push(toast.textContent);
    new MutationObserver(keep).observe(
        toast, {childList: true, subtree: true, characterData: true});
  });
}

// Waits for a toast matching `source` (a regular expression's source), or
// for the server form's failure, which it then names.
async function toastOrFailure(page, source) {
  await page.waitForFunction((src) => {
    const said = document.getElementById('xs-said');
    return window.toastsSeen.some((t) => new RegExp(src).test(t)) ||
        Boolean(said && said.classList.contains('bad') && !document.getElementById('xs-trust'));
  }, source);
  const seen =
      await page.evaluate((src) => window.toastsSeen.some((t) => new RegExp(src).test(t)), source);
  if (seen) return;
  // The form closes once its server is kept, so its words are read without
  // waiting for them.
  const said = await page.evaluate(() => document.getElementById('xs-said')?.textContent);
  assert.fail(`no toast /${source}/: the form says ${said}`);
}

// A server that comes back with another key fails the next test with both
// keys shown, and only Trust the New Key pins the new one.
test('a changed SFTP key is trusted only when the person chooses it', {skip}, async () => {
  let sftp = await sftpStandIn();
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const first = keyOf(sftp.key);
    await openPanel(page);
    await page.click('#csheet [data-cn-toggle="sftp"]');
    await page.waitForSelector('#xs-proto');
    await fillServer(page, sftp.port);
    await recordToasts(page);
    await page.click('#xs-go');
    await toastOrFailure(page, 'Zelto now trusts');
    const port = sftp.port;
    await sftp.stop();
    sftp = await sftpStandIn(port);
    const second = keyOf(sftp.key);
    assert.notEqual(second, first);
    await page.evaluate(() => window.ZeltoConnections.open());
    await page.waitForSelector('#cm.on .cn-group');
    if (!(await page.$('#xs-proto'))) await page.click('#csheet [data-cn-toggle="sftp"]');
    await page.waitForSelector('#xs-proto');
    await fillServer(page, sftp.port);
    await page.click('#xs-go');
    await page.waitForFunction(() => {
      const said = document.getElementById('xs-said');
      return said && said.classList.contains('bad');
    });
    assert.ok(await page.$('#xs-trust'), await page.textContent('#xs-said'));
    // A late answer that redraws the panel keeps the failure and its button.
    await page.evaluate(() => window.ZeltoConnections.redraw());
    await page.waitForSelector('#xs-trust');
    const said = await page.textContent('#xs-said');
    assert.ok(said.includes(`it shows ${second}, where Zelto trusts ${first}.`), said);
    assert.match(said, /Trust the New Key/);
    await shoot(page, 'connections-sftp-key-changed');
    const kept = JSON.parse(runEngineNow(home.env, ['tracker', 'status', 'server']).out);
    assert.equal(kept.fingerprint, first, 'the old key stays pinned');
    await page.click('#xs-trust');
    await toastOrFailure(page, 'The key of 127\\.0\\.0\\.1 changed');
    assert.match(
        await page.textContent('#toast'),
        new RegExp(`Zelto trusts ${second.replace(/[+/]/g, '\\$&')}`));
    const now = JSON.parse(runEngineNow(home.env, ['tracker', 'status', 'server']).out);
    assert.equal(now.fingerprint, second);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
    await sftp.stop();
  }
});

// Holds the page's next call of the export server until `window.release()`.
function holdServerCall(page) {
  return page.evaluate(() => {
    const real = window.engine.server;
    window.engine.server = (...args) => new Promise((resolve) => {
      window.engine.server = real;
      window.release = () => resolve(real(...args));
    });
  });
}

// Another card's answer redraws the whole panel, at any moment: the server
// form keeps what was typed in it and the test under way.
test(
    'a redraw of the panel keeps the server form\'s typing and its test under way', {skip},
    async () => {
      const sftp = await sftpStandIn();
      const home = scratch();
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await openPanel(page);
        await page.click('#csheet [data-cn-toggle="sftp"]');
        await page.waitForSelector('#xs-proto');
        await fillServer(page, sftp.port);
        await page.evaluate(() => window.ZeltoConnections.redraw());
        const typed = {};
        for (const id of Object.keys(standInForm(sftp.port)))
          typed[id] = await page.inputValue('#' + id);
        assert.deepEqual(typed, {
          'xs-host': '127.0.0.1',
          'xs-port': String(sftp.port),
          'xs-user': 'exporter',
          'xs-pass': 'sftp pass',
          'xs-folder': 'exports'
        });
        await recordToasts(page);
        await holdServerCall(page);
        await page.click('#xs-go');
        await page.waitForFunction(() => typeof window.release === 'function');
        await page.evaluate(() => window.ZeltoConnections.redraw());
        assert.equal(await page.textContent('#xs-said'), 'Testing 127.0.0.1…');
        assert.ok(await page.isDisabled('#xs-go'), 'Test and Save waits for its test');
        await page.evaluate(() => window.release());
        await toastOrFailure(page, 'Zelto now trusts');
        await page.waitForFunction(
            () => /Server key:/.test(
                document.querySelector('#csheet [data-svc="sftp"]').textContent));
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
        await sftp.stop();
      }
    });

test(
    'Jira and the export server refuse what they cannot reach and forget the secret typed', {skip},
    async () => {
      const home = scratch();
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await openPanel(page);
        await page.click('#csheet [data-cn-toggle="jira"]');
        await page.fill('#jc-site', 'http://127.0.0.1:9');
        await page.fill('#jc-project', 'SEO');
        await page.fill('#jc-email', 'ann@example.com');
        await page.fill('#jc-token', 'jira-token-abc');
        await page.click('#csheet [data-cn-jsave]');
        await page.waitForSelector('#csheet [data-svc="jira"] .cn-said.bad');
        assert.equal(await page.inputValue('#jc-token'), '');
        assert.equal(await page.inputValue('#jc-site'), 'http://127.0.0.1:9');
        assert.match(await cardText(page, 'jira'), /Not Connected/);

        await page.click('#csheet [data-cn-toggle="sftp"]');
        await page.waitForSelector('#xs-proto');
        assert.equal(await page.getAttribute('#xs-port', 'placeholder'), '22');
        await page.selectOption('#xs-proto', 'ftp');
        assert.equal(await page.getAttribute('#xs-port', 'placeholder'), '21');
        await page.selectOption('#xs-proto', 'sftp');
        assert.equal(await page.getAttribute('#xs-port', 'placeholder'), '22');
        await page.fill('#xs-host', '127.0.0.1');
        await page.fill('#xs-port', '9');
        await page.fill('#xs-user', 'ann');
        await page.fill('#xs-pass', 'server-pass');
        await page.fill('#xs-folder', 'exports');
        await page.click('#xs-go');
        await page.waitForSelector('#xs-said.bad');
        assert.equal(await page.inputValue('#xs-pass'), '');
        assert.deepEqual(
            [
              await page.inputValue('#xs-host'), await page.inputValue('#xs-user'),
              await page.inputValue('#xs-folder')
            ],
            ['127.0.0.1', 'ann', 'exports']);
        assert.ok((await page.textContent('#xs-said')).length > 10);
        assert.deepEqual(await seriousViolations(page, '#cm'), []);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

test(
    'Jira Cloud connects to its project, then is removed with its update switch off', {skip},
    async () => {
      const jira = await jiraStandIn();
      const home = scratch();
      home.env.ZELTO_CA_FILE = jira.ca;
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await openPanel(page);
        await page.click('#csheet [data-cn-toggle="jira"]');
        await saveJiraCard(page, jira);
        assert.equal(await page.textContent('#csheet [data-svc="jira"] .ktag'), 'Connected');
        assert.match(
            await cardText(page, 'jira'),
            /Project (SEO|Search)\. Send tickets from the Action Plan\./);
        assert.doesNotMatch(await page.textContent('body'), /jira-token-1/);
        assert.equal(await page.evaluate(() => window.App.jira.connected), true);
        assert.deepEqual(await seriousViolations(page, '#cm'), []);

        await page.click('#csheet [data-cn-jremove]');
        await page.waitForFunction(
            () =>
                /Removed\./.test(document.querySelector('#csheet [data-svc="jira"]').textContent));
        assert.equal(await page.textContent('#csheet [data-svc="jira"] .ktag'), 'Not Connected');
        assert.equal(await page.evaluate(() => localStorage.getItem('zelto-jira-autosync')), 'off');
        const asked = await page.evaluate(
            () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                      .map((c) => c.args.text));
        assert.deepEqual(
            asked,
            ['Remove the Jira connection from this computer? Issues already sent stay in Jira.']);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        jira.stop();
        home.done();
      }
    });
