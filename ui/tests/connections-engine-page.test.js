// The Connections panel in Debian's Chromium over the real engine host
// (build/engine/app/bridge) in a scratch home with the secrets in its
// private file: the groups and cards with nothing connected and no key
// built in, saving, testing and removing a key against a loopback Chrome UX
// Report stand-in, Google's properties and Cloudflare's logging, and no
// serious accessibility fault, wide and narrow. The export server and Jira
// are connections-servers-engine-page; the Zelto Online sign-in and the
// share gate are connections-online-engine-page; the questions before a
// crawl starts are connections-gate-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {runEngine} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {DEMO, STORE, skip, scratch, openPanel, cardText} = require('./support/connections-home');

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

// A damaged file of the sites' Google choices is told when the panel reads
// what is connected, in the engine's sentence, and left as it is.
test('a damaged choices file is told in a toast and kept', {skip}, async () => {
  const home = scratch();
  const file = path.join(home.env.ZELTO_RUNS, '_connections.json');
  fs.mkdirSync(home.env.ZELTO_RUNS, {recursive: true});
  fs.writeFileSync(file, '{"sites": {"shop.example": {"gsc": ');
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await openPanel(page);
    await page.waitForFunction(
        () => /are damaged/.test((document.getElementById('toast') || {}).textContent || ''));
    const said = await page.textContent('#toast');
    assert.match(said, /The sites' Google choices in .*_connections\.json are damaged/);
    assert.match(said, /move the file away and choose them again\./);
    await shoot(page, 'connections-damaged-choices');
    assert.equal(fs.readFileSync(file, 'utf8'), '{"sites": {"shop.example": {"gsc": ');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
