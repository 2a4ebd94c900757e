// The Connections panel in Debian's Chromium over the real engine host
// (build/engine/app/bridge) in a scratch home with the secrets in its
// private file: the groups and cards with nothing connected and no key
// built in, saving, testing and removing a key against a loopback Chrome UX
// Report stand-in, the Jira card and the export server form refusing what
// they cannot reach, the Zelto Online sign-in taking https addresses only
// and naming the host before a password is sent, the share gate, and no
// serious accessibility fault, wide and narrow.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const {spawn} = require('node:child_process');
const path = require('node:path');
const {startOnline} = require('./support/online-standin');
const {browserForTests, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders, runEngine, runEngineNow} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const STORE = ['chat', 'cloudflare', 'dataimport', 'drives', 'online', 'follow'];
const GROUPS = [
  'Google', 'Microsoft', 'SEO Data', 'AI', 'Tickets', 'Server Log', 'Import Instead of Connecting',
  'Files and Storage', 'Alerts in Chat'
];

// The words a card may show before anything was tried: each its own,
// else Not Connected.
const FRESH_WORD = {
  gdrive: 'Choose an Account',
  trackers: 'By File',
  logs: 'By File',
  dataimport: 'By File',
  tables: 'By File',
};

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;
const browser = browserForTests(test, skip);

// A loopback Chrome UX Report: every record query answers 200 with a record.
function cruxStandIn() {
  const seen = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      seen.push({url: req.url, key: new URL(req.url, 'http://x').searchParams.get('key'), body});
      res.writeHead(200, {'content-type': 'application/json'});
      res.end(JSON.stringify({record: {key: {origin: 'https://example.com'}, metrics: {}}}));
    });
  });
  return new Promise(
      (resolve) =>
          server.listen(0, '127.0.0.1', () => resolve({
                                          base: `http://127.0.0.1:${server.address().port}`,
                                          seen,
                                          close: () => server.close()
                                        })));
}

// The loopback Jira Cloud of tests/kit over TLS with its own CA: {site, ca, stop}.
function jiraStandIn() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-jira-'));
  const config = path.join(dir, 'config.json');
  fs.writeFileSync(config, JSON.stringify({
    email: 'ann@example.com',
    token: 'jira-token-1',
    project: {key: 'SEO', name: 'Search', issueTypes: [{id: '1', name: 'Task', subtask: false}]},
  }));
  const script = path.join(__dirname, '..', '..', 'tests', 'kit', 'jira_standin.py');
  const child = spawn('/usr/bin/python3', [script, dir, '--config', config]);
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('error', reject);
    child.stdout.on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      resolve({
        site: `https://127.0.0.1:${parseInt(out, 10)}`,
        ca: path.join(dir, 'ca.pem'),
        stop: () => {
          child.kill();
          fs.rmSync(dir, {recursive: true, force: true});
        },
      });
    });
  });
}

// The password SFTP stand-in of tests/kit: {port, key (its host key file), stop}.
function sftpStandIn() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-sftp-'));
  fs.mkdirSync(path.join(dir, 'root'));
  const script = path.join(__dirname, '..', '..', 'tests', 'kit', 'sftp_password_standin.py');
  const child =
      spawn('/usr/bin/python3', [script, dir, path.join(dir, 'root'), 'exporter', 'sftp pass']);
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
        stop: () => {
          child.removeAllListeners('exit');
          child.kill();
          fs.rmSync(dir, {recursive: true, force: true});
        },
      });
    });
  });
}

function scratch(crux) {
  const folders = engineFolders('zelto-conn-');
  Object.assign(
      folders.env,
      {ZELTO_SECRETS_FILE: '1', ZELTO_ENDPOINT_CRUX_API: crux ? crux.base : 'http://127.0.0.1:9'});
  return folders;
}

async function openPanel(page) {
  await page.evaluate(() => window.ZeltoConnections.open());
  await page.waitForSelector('#cm.on .cn-group');
}

const cardText = (page, k) => page.textContent(`#csheet [data-svc="${k}"]`);

test('the panel lists its groups with nothing connected and no key built in', {skip}, async () => {
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await openPanel(page);
    const groups =
        await page.$$eval('#csheet .cn-group', (g) => g.map((x) => x.getAttribute('data-group')));
    assert.deepEqual(groups, GROUPS);
    const status = await page.evaluate(() => window.ZeltoConnections.state.status);
    assert.deepEqual(status.builtin, []);
    const text = await page.textContent('#csheet');
    assert.doesNotMatch(text, /Built-in key/);
    // Nothing was tried on a fresh install: every card shows its state
    // before a connection, never an error, and how to connect.
    const cards = await page.$$eval(
        '#csheet [data-svc]',
        (list) => list.map((c) => ({
                             k: c.getAttribute('data-svc'),
                             tag: c.querySelector('.cn-side .ktag').textContent,
                             connect: !!c.querySelector('[data-cn-toggle], [data-cn-gclient]'),
                           })));
    assert.ok(cards.length >= 25, JSON.stringify(cards));
    for (const c of cards) {
      assert.equal(c.tag, FRESH_WORD[c.k] || 'Not Connected', c.k);
      if (c.tag === 'Not Connected') assert.ok(c.connect, `${c.k} says how to connect`);
    }
    assert.match(await page.textContent('#st-conn'), /0 \/ 18 Services Connected/);
    assert.deepEqual(await seriousViolations(page, '#cm'), []);
    await page.click('#csheet .cn-needs [data-go="needs:connect"]');
    await page.waitForSelector('.kdlg .cn-fam');
    const head = await page.textContent('.kdlg h2');
    const count = await page.evaluate(() => window.ZeltoNeeds.outOfBox().connect);
    assert.equal(head, `${count.toLocaleString('en-US')} Checks That Need a Connection`);
    const sizes = await page.$$eval(
        '.kdlg .cn-fam summary b', (b) => b.map((x) => Number(x.textContent.replace(/,/g, ''))));
    assert.deepEqual(sizes, sizes.slice().sort((a, b) => b - a), 'largest group first');
    assert.equal(sizes.reduce((a, b) => a + b, 0), count);
    assert.match(await page.textContent('.kdlg'), /Not Connected/);
    assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
    await page.click('.kdlg [data-kclose]');
    await page.click('#csheet [data-cn-toggle="cloudflare"]');
    await page.waitForSelector('#c-key-cloudflare');
    await page.click('#csheet [data-cn-fold="Google"]');
    assert.equal(
        await page.$('#csheet [data-svc="google"]'), null, 'a folded group hides its cards');
    assert.match(await page.textContent('#csheet [data-group="Google"]'), /Connected/);
    assert.deepEqual(await seriousViolations(page, '#cm'), []);
    await shoot(page, 'connections-panel');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'without the installation\'s Google client file the card says where it goes, and finds one put there',
    {skip}, async () => {
      const home = scratch();
      // The home data folder the engine looks in, inside the test's folder.
      home.env.XDG_DATA_HOME = path.join(home.dir, 'share');
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await openPanel(page);
        const where =
            await page.evaluate(() => window.ZeltoConnections.state.status.google.client_file);
        assert.equal(where, path.join(home.dir, 'share', 'Zelto', 'google-client.json'));
        const before = await cardText(page, 'google');
        assert.match(before, /Google sign-in is not configured in this build\./);
        assert.ok(before.includes(where), before);
        assert.match(before, /ZELTO_GOOGLE_CLIENT/);
        // Nothing was tried: the card is not connected, never an error.
        assert.match(before, /Not Connected/);
        assert.doesNotMatch(before, /Error/);
        await shoot(page, 'connections-google-no-client');
        fs.mkdirSync(path.dirname(where), {recursive: true});
        fs.writeFileSync(where, '{"installed": {"client_id": "x", "client_secret": "y"}}');
        await page.click('#csheet [data-cn-gclient]');
        await page.waitForFunction(
            () => !/not configured in this build/.test(
                document.querySelector('#csheet [data-svc="google"]').textContent));
        assert.match(await cardText(page, 'google'), /Not Connected/);
        assert.deepEqual(await seriousViolations(page, '#cm'), []);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

// The SFTP key trusted on the first test is said then, with its
// fingerprint as ssh-keygen shows it, and stays in the server's details.
test('the export server\'s SFTP key is shown when first trusted and in its details', {skip}, async () => {
  const sftp = await sftpStandIn();
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const shown =
        require('node:child_process')
            .execFileSync('ssh-keygen', ['-l', '-E', 'sha256', '-f', sftp.key], {encoding: 'utf8'})
            .split(' ')[1];
    assert.match(shown, /^SHA256:/);
    await openPanel(page);
    await page.click('#csheet [data-cn-toggle="sftp"]');
    await page.waitForSelector('#xs-proto');
    await page.selectOption('#xs-proto', 'sftp');
    await page.fill('#xs-host', '127.0.0.1');
    await page.fill('#xs-port', String(sftp.port));
    await page.fill('#xs-user', 'exporter');
    await page.fill('#xs-pass', 'sftp pass');
    await page.fill('#xs-folder', 'exports');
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
    sftp.stop();
  }
});

test('a key is saved, tested, kept from the screen and removed', {skip}, async () => {
  const crux = await cruxStandIn();
  const home = scratch(crux);
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await openPanel(page);
    const refusals = [
      ['crux', [''], 'Paste the key first.'],
      ['dataforseo', ['login-only', ''], 'Both fields are needed.'],
    ];
    for (const [k, values, said] of refusals) {
      await page.click(`#csheet [data-cn-toggle="${k}"]`);
      const ids = values.length > 1 ? values.map((_, i) => `#c-key-${k}-${i}`) : [`#c-key-${k}`];
      for (let i = 0; i < ids.length; i++) await page.fill(ids[i], values[i]);
      await page.click(`#csheet [data-cn-save="${k}"]`);
      await page.waitForFunction(
          (t) => document.querySelector('#csheet').textContent.includes(t), said);
    }
    assert.equal(
        fs.existsSync(path.join(home.env.ZELTO_DATA, 'secrets.json')), false, 'nothing saved');

    await page.fill('#c-key-crux', 'crux-key-123');
    await page.click('#csheet [data-cn-save="crux"]');
    await page.waitForFunction(
        () =>
            document.querySelector('#csheet [data-svc="crux"] .ktag').textContent === 'Connected');
    // The key field, when the connected card still has one, is left empty.
    const field = await page.$('#c-key-crux');
    assert.equal(field ? await field.inputValue() : '', '');
    const secrets = fs.readFileSync(path.join(home.env.ZELTO_DATA, 'secrets.json'), 'utf8');
    assert.match(secrets, /crux-key-123/);
    assert.ok(crux.seen.length >= 1, 'the saved key was tested');
    assert.doesNotMatch(await page.textContent('body'), /crux-key-123/);
    assert.match(await page.textContent('#st-conn'), /1 \/ 18/);
    assert.deepEqual(await seriousViolations(page, '#cm'), []);

    await page.click('#csheet [data-cn-remove="crux"]');
    await page.waitForFunction(
        () => /Removed from the system keyring\./.test(
            document.querySelector('#csheet').textContent));
    assert.match(await cardText(page, 'crux'), /Not Connected/);
    const asked = await page.evaluate(
        () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                  .map((c) => c.args.text));
    assert.deepEqual(asked, ['Remove the Chrome UX Report key from this computer?']);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    crux.close();
    home.done();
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
        const fill = {
          '#jc-site': jira.site,
          '#jc-project': 'SEO',
          '#jc-email': 'ann@example.com',
          '#jc-token': 'jira-token-1'
        };
        for (const [id, v] of Object.entries(fill)) await page.fill(id, v);
        await page.click('#csheet [data-cn-jsave]');
        await page.waitForFunction(
            () => /Connected to project Search\./.test(
                document.querySelector('#csheet [data-svc="jira"]').textContent));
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

// A loopback Google: the token refresh, Search Console's site list, the
// Analytics account summaries and a property's web stream; every request
// kept.
function googleStandIn() {
  const seen = [];
  const answers = [
    ['/token', {access_token: 'at-1', expires_in: 3600, token_type: 'Bearer'}],
    ['/revoke', {}],
    [
      '/webmasters/v3/sites', {
        siteEntry: [
          {siteUrl: 'sc-domain:shop.example', permissionLevel: 'siteOwner'},
          {siteUrl: 'https://other.example/', permissionLevel: 'siteFullUser'},
        ]
      }
    ],
    [
      '/v1beta/accountSummaries', {
        accountSummaries: [
          {
            displayName: 'Ann Co',
            propertySummaries: [{property: 'properties/123', displayName: 'Shop'}]
          },
        ]
      }
    ],
    [
      '/v1beta/properties/123/dataStreams',
      {dataStreams: [{webStreamData: {defaultUri: 'https://shop.example'}}]}
    ],
  ];
  const server = http.createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      seen.push(req.url);
      const hit = answers.find(([p]) => req.url.startsWith(p));
      res.writeHead(hit ? 200 : 404, {'content-type': 'application/json'});
      res.end(JSON.stringify(hit ? hit[1] : {}));
    });
  });
  return new Promise(
      (resolve) =>
          server.listen(0, '127.0.0.1', () => resolve({
                                          base: `http://127.0.0.1:${server.address().port}`,
                                          seen,
                                          close: () => server.close()
                                        })));
}

// One signed-in Google account, as the sign-in stores it.
function signedIn(home, google) {
  const client = path.join(home.dir, 'google-client.json');
  fs.writeFileSync(client, JSON.stringify({installed: {client_id: 'cid', client_secret: ''}}));
  const account =
      {client_id: 'cid', client_secret: '', refresh_token: 'rt-1', email: 'ann@example.com'};
  const store = {accounts: {'ann@example.com': account}, default: 'ann@example.com'};
  fs.writeFileSync(
      path.join(home.env.ZELTO_DATA, 'secrets.json'),
      JSON.stringify({'zelto-google-token': Buffer.from(JSON.stringify(store)).toString('base64')}),
      {mode: 0o600});
  Object.assign(home.env, {
    ZELTO_GOOGLE_CLIENT: client,
    ZELTO_ENDPOINT_GOOGLE_OAUTH: google.base,
    ZELTO_ENDPOINT_GOOGLE_SEARCH_CONSOLE: google.base,
    ZELTO_ENDPOINT_GOOGLE_ANALYTICS_ADMIN: google.base,
  });
}

test(
    'Google: a site\'s properties are chosen from the suggestion and the account removed', {skip},
    async () => {
      const google = await googleStandIn();
      const home = scratch();
      signedIn(home, google);
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      const tag = () => page.textContent('#csheet [data-svc="google"] .ktag');
      try {
        await page.evaluate(
            () => window.ZeltoConnections.open(
                {host: 'shop.example', go: () => {}, focus: 'google'}));
        await page.waitForSelector('#c-gsc');
        assert.equal(await tag(), 'Partial');
        assert.match(
            await cardText(page, 'google'),
            /ann@example\.com\. Choose the properties for shop\.example\./);
        const options = await page.$$eval('#c-ga4 option', (o) => o.map((x) => x.textContent));
        assert.deepEqual(options, ['None', 'Ann Co › Shop (123)']);
        assert.match(
            await cardText(page, 'google'),
            /Suggested: sc-domain:shop\.example · Ann Co › Shop \(123\)/);
        assert.deepEqual(await seriousViolations(page, '#cm'), []);
        await shoot(page, 'connections-google');

        await page.click('#csheet [data-cn-gsuggest]');
        await page.waitForFunction(
            () => document.querySelector('#csheet [data-svc="google"] .ktag').textContent ===
                'Connected');
        // Asked without blocking this process, whose Google stand-in the
        // engine's status read asks in turn.
        const status = () => runEngine(home.env, ['connections', 'status']);
        const sites = JSON.parse((await status()).out).sites;
        assert.deepEqual(
            sites['shop.example'],
            {gsc: 'sc-domain:shop.example', ga4: '123', account: 'ann@example.com'});

        await page.selectOption('#c-ga4', '');
        await page.waitForFunction(
            () => /Saved for shop\.example\. Read after its next crawl\./.test(
                document.querySelector('#csheet [data-svc="google"]').textContent));
        // The saved line was there from the first choice: the engine is asked
        // once the page has its answer to the second.
        await settled(page);
        const after = JSON.parse((await status()).out).sites['shop.example'];
        assert.equal(after.ga4, '');
        assert.equal(after.gsc, 'sc-domain:shop.example');

        await page.click('#csheet [data-cn-gtest]');
        await page.waitForFunction(
            () =>
                /Google responded: 2 Google Search Console properties, 1 Google Analytics 4 property\./
                    .test(document.querySelector('#csheet [data-svc="google"]').textContent));

        await page.click('#csheet [data-cn-gremove="ann@example.com"]');
        await page.waitForFunction(
            () => document.querySelector('#csheet [data-svc="google"] .ktag').textContent ===
                'Not Connected');
        assert.ok(
            google.seen.some((u) => u.startsWith('/revoke')), 'the access was removed at Google');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        google.close();
        home.done();
      }
    });

test('Cloudflare logging is read for the site and its setup failure is said', {skip}, async () => {
  const home = scratch();
  home.env.ZELTO_CF_API = 'http://127.0.0.1:9';
  fs.writeFileSync(
      path.join(home.env.ZELTO_DATA, 'secrets.json'),
      JSON.stringify({'zelto-cloudflare': 'cf-token-1'}), {mode: 0o600});
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await page.evaluate(
        () => window.ZeltoConnections.open(
            {host: 'www.Shop.example', go: () => {}, focus: 'cloudflare'}));
    await page.waitForSelector('#csheet [data-cn-cfon]');
    // The key test asks Cloudflare (here a closed port) and says what came
    // back once the answer is in.
    await page.waitForFunction(
        () => /Cloudflare did not answer: /.test(
            document.querySelector('#csheet [data-svc="cloudflare"]').textContent));
    const card = await cardText(page, 'cloudflare');
    assert.match(card, /shop\.example: not logged yet\./);
    assert.match(card, /Cloudflare did not answer: /, 'the live key test says why it failed');
    assert.doesNotMatch(card, /cf-token-1/, 'the card never shows the token');
    assert.equal(await page.textContent('#csheet [data-cn-cfon]'), 'Turn On for shop.example');
    await page.click('#csheet [data-cn-cfon]');
    await page.waitForSelector('#toast .ktoast-t');
    assert.ok((await page.textContent('#toast .ktoast-t')).length > 10);
    await page.waitForSelector('#csheet [data-cn-cfon]');
    assert.deepEqual(await seriousViolations(page, '#cm'), []);
    await shoot(page, 'connections-cloudflare');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

// The Zelto Online section of Settings in expert mode, its server field drawn.
// The sign-in form once the page has the engine's answers it asked for, so
// that none of them draws the form again under what the test types.
async function showSignIn(page) {
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Online'}));
  await page.evaluate(() => window.ZeltoSettings.setMode('expert'));
  await page.waitForSelector('#so-server');
  await settled(page);
}

test('the Zelto Online sign-in takes https only and names the host first', {skip}, async () => {
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await showSignIn(page);
    const cases = [
      ['http://example.com', /starts with https:\/\//, null],
      ['https://user:pw@online.example.org', /starts with https:\/\//, null],
      ['ftp://online.example.org', /starts with https:\/\//, null],
      ['https://online.example.org/', null, 'online.example.org'],
      ['https://online.example.org:8443', null, 'online.example.org:8443'],
    ];
    // The line follows what is typed; under load the sheet may still be
    // drawing the form again when the field is filled, so each case waits for it.
    const lineSays = (refused, host) => page.waitForFunction(([pattern, want]) => {
      const line = document.querySelector('#so-where');
      if (!line) return false;
      if (pattern) return new RegExp(pattern).test(line.textContent);
      return (line.querySelector('.cn-host') || {}).textContent === want;
    }, [refused && refused.source, host]);
    for (const [typed, refused, host] of cases) {
      await page.fill('#so-server', typed);
      await lineSays(refused, host).catch(async () => {
        const line = await page.textContent('#so-where');
        assert.fail(`typed ${typed}, the line says: ${line}`);
      });
    }
    await page.fill('#so-server', 'http://example.com');
    await page.fill('#so-email', 'ann@example.com');
    await page.fill('#so-pw', 'secret-pw');
    await page.click('#so-go');
    await page.waitForFunction(
        () => /starts with https/.test(document.querySelector('#s-panes').textContent));
    const links = await page.evaluate(
        () => window.__ZELTO__.calls
                  .filter(
                      (c) => c.command === 'store' && c.args.cmd === 'online' &&
                          c.args.action === 'link')
                  .length);
    assert.equal(links, 0, 'no password was sent to a plain http address');
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    await shoot(page, 'settings-online');
    await page.evaluate(() => window.ZeltoSettings.open({section: 'Connections', focus: 'jira'}));
    await page.waitForSelector('#s-conn [data-svc="jira"] #jc-site');
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    await shoot(page, 'settings-connections');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'an answer that redraws the sign-in form takes no keystroke from the field being typed in',
    {skip}, async () => {
      const home = scratch();
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await showSignIn(page);
        await page.fill('#so-server', '');
        await page.focus('#so-server');
        await page.keyboard.type('https://on');
        // As the account's status arrives while the person types.
        await page.evaluate(() => window.ZeltoOnlineSync.shared.draw());
        await page.keyboard.type('line.example.org');
        assert.equal(await page.inputValue('#so-server'), 'https://online.example.org');
        assert.equal(await page.textContent('#so-where .cn-host'), 'online.example.org');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'so-server');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

test('a wrong password is said, the right one signs in and out again', {skip}, async () => {
  const online = await startOnline({storage: {used: 2e9, allowance: 10e9, left: 8e9, crawls: 3}});
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await showSignIn(page);
    await page.fill('#so-server', online.base);
    // The line under the field follows what is typed once the field has taken it.
    await page.waitForFunction(
        (host) => (document.querySelector('#so-where .cn-host') || {}).textContent === host,
        online.base.replace('http://', ''));
    await page.fill('#so-email', 'ann@example.com');
    await page.fill('#so-pw', 'wrong');
    await page.click('#so-go');
    await page.waitForSelector('#s-panes .sg-form [role="alert"]');
    assert.equal(await page.inputValue('#so-pw'), '', 'a refused password is not kept');
    await page.fill('#so-pw', 'right');
    await page.click('#so-go');
    await page.waitForSelector('#so-out');
    assert.match(await page.textContent('#s-panes'), /ann@example\.com · 127\.0\.0\.1:\d+/);
    await page.waitForFunction(
        () => /Zelto Online holds 2 GB of the 10 GB/.test(
            document.querySelector('#s-panes').textContent));
    assert.doesNotMatch(await page.textContent('body'), /right/);
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    await shoot(page, 'settings-online-signed-in');
    await page.click('#so-out');
    await page.waitForSelector('#so-go');
    const asked = await page.evaluate(
        () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                  .map((c) => c.args.text));
    assert.match(asked[asked.length - 1], /^Sign this (Mac|computer) out of Zelto Online\?/);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    online.stop();
    home.done();
  }
});

test('a site whose Google account is not signed in is asked about once an hour', {skip}, async () => {
  const home = scratch();
  const set = runEngineNow(
      home.env, ['connections', 'site-set', '--host', 'shop.example'],
      JSON.stringify({gsc: 'sc-domain:shop.example', account: 'ann@example.com'}));
  assert.equal(set.status, 0, set.err);
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const none = await page.evaluate(() => window.ZeltoConnections.problemsFor('other.example'));
    assert.deepEqual(none, []);
    const first =
        page.evaluate(() => window.ZeltoConnections.gate('https://www.Shop.example/a', 'crawl'));
    await page.waitForSelector('.kdlg [data-cn-go]');
    assert.equal(await page.textContent('.kdlg h2'), 'Connections of shop.example Not Ready');
    assert.match(
        await page.textContent('.kdlg'),
        /Google Search Console and Google Analytics 4: ann@example\.com is not signed in to Zelto\. This crawl would have no Google Search Console or Google Analytics 4 data\./);
    assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
    await page.click('.kdlg [data-cn-go]');
    assert.equal(await first, true);
    assert.equal(
        await page.evaluate(() => window.ZeltoConnections.gate('shop.example', 'crawl')), true);
    assert.equal(await page.$('.kdlg'), null, 'asked again only after an hour');
    const audit = page.evaluate(() => window.ZeltoConnections.gate('shop.example', 'audit'));
    assert.equal(await audit, true, 'the hour holds for the host, whatever starts');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('the share gate asks a computer that is not signed in, for every kind', {skip}, async () => {
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const kinds = ['Share Progress', 'A share link', 'Publishing', 'Zelto Go on your phone'];
    for (const kind of kinds) {
      const asked = page.evaluate((k) => window.ZeltoShareGate.ensure(k), kind);
      await page.waitForSelector('.kdlg #sg-pw');
      assert.equal(await page.textContent('.kdlg h2'), 'Sign In to Share', kind);
      await page.click('.kdlg [data-kclose]');
      assert.equal(await asked, false, kind);
    }
    const route = await page.evaluate(() => window.ZeltoShareGate.route());
    assert.equal(route.can, false);
    assert.match(route.why, /not signed in to Zelto Online/);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'a crawl start asks about the site\'s connections first and starts only past them', {skip},
    async () => {
      const cases = [
        {what: 'Crawl Without It', click: '.kdlg [data-cn-go]', starts: true},
        {what: 'Cancel', click: '.kdlg [data-kclose]', starts: false},
      ];
      for (const c of cases) {
        const home = scratch();
        const set = runEngineNow(
            home.env, ['connections', 'site-set', '--host', 'shop.example'],
            JSON.stringify({gsc: 'sc-domain:shop.example', account: 'ann@example.com'}));
        assert.equal(set.status, 0, set.err);
        const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
        try {
          const started = page.evaluate(
              () => Promise.resolve(window.startCrawl({url: 'https://shop.example/'}))
                        .then((record) => !!record));
          await page.waitForSelector('.kdlg [data-cn-go]');
          assert.equal(await page.textContent('.kdlg h2'), 'Connections of shop.example Not Ready');
          assert.equal(
              await page.evaluate(() => window.App.lives.length), 0, 'nothing starts before');
          await page.click(c.click);
          assert.equal(await started, c.starts, c.what);
          assert.equal(
              await page.evaluate(() => window.App.lives.length), c.starts ? 1 : 0, c.what);
          assert.equal(await page.evaluate(() => !!window.App.gateHeld), !c.starts, c.what);
          assert.deepEqual(problems, [], c.what);
        } finally {
          await page.close();
          home.done();
        }
      }
    });

test('a resume asks about the site\'s connections first', {skip}, async () => {
  const cases = [
    {what: 'Cancel', click: '.kdlg [data-kclose]', resumes: 0},
    {what: 'Crawl Without It', click: '.kdlg [data-cn-go]', resumes: 1},
  ];
  for (const c of cases) {
    const home = scratch();
    const set = runEngineNow(
        home.env, ['connections', 'site-set', '--host', '127.0.0.1'],
        JSON.stringify({gsc: 'sc-domain:127.0.0.1', account: 'ann@example.com'}));
    assert.equal(set.status, 0, set.err);
    const fx = loadFixture(DEMO);
    const run = fx.answers.sites[0].crawls[0].run;
    const {page, problems} = await openRouted(browser, fx, home.env, STORE);
    try {
      const asked = page.evaluate((r) => window.resumeCrawl(r, {focus: true}), run);
      await page.waitForSelector('.kdlg [data-cn-go]');
      await page.click(c.click);
      await asked;
      const resumes = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((x) => x.command === 'run_job' && x.args.kind === 'resume')
                    .length);
      assert.equal(resumes, c.resumes, c.what);
      assert.deepEqual(problems.filter((p) => !/unknown job/.test(p)), [], c.what);
    } finally {
      await page.close();
      home.done();
    }
  }
});

test(
    'the queue\'s own start holds a site whose connections need a look and goes on with the next',
    {skip}, async () => {
      const home = scratch();
      const set = runEngineNow(
          home.env, ['connections', 'site-set', '--host', 'shop.example'],
          JSON.stringify({gsc: 'sc-domain:shop.example', account: 'ann@example.com'}));
      assert.equal(set.status, 0, set.err);
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await page.evaluate(() => {
          const Q = window.ZeltoQueue;
          for (const url of ['https://shop.example/', 'https://other.example/'])
            Q.add(Q.fromForm({url, kind: 'all', rps: 2}));
          window.App.queueStarted = true;
          return Q.fill(false);
        });
        // Nobody was asked: the held site waits, the other one crawls.
        assert.equal(await page.$('.kdlg'), null, 'no dialog for a start nobody watches');
        const crawled = () => page.evaluate(
            () => window.__ZELTO__.calls
                      .filter((c) => c.command === 'run_job' && c.args.kind === 'crawl')
                      .map((c) => c.args.args.find((a) => /^https?:/.test(a))));
        await page.waitForFunction(
            () => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
        assert.deepEqual(await crawled(), ['https://other.example/']);
        const waiting = await page.evaluate(() => {
          const Q = window.ZeltoQueue;
          return Q.list().map((e) => [e.host, Q.waitSay(Q.rowWait(e))]);
        });
        assert.deepEqual(
            waiting, [[
              'shop.example',
              'Waiting for you: the connections of shop.example need a look. Start Now tries again.'
            ]]);
        // Start Now is the user asking: the gate asks, and going on starts it.
        await page.evaluate(() => window.localStorage.setItem('zelto-crawls-at-once', '4'));
        const now = page.evaluate(() => window.ZeltoQueue.startNow(window.ZeltoQueue.list()[0].id));
        await page.waitForSelector('.kdlg [data-cn-go]');
        await page.click('.kdlg [data-cn-go]');
        await now;
        await page.waitForFunction(
            () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job').length === 2);
        assert.deepEqual(await crawled(), ['https://other.example/', 'https://shop.example/']);
        assert.equal(await page.evaluate(() => window.ZeltoQueue.list().length), 0);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });
