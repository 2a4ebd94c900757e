// The Microsoft Clarity card of the Connections panel in Debian's Chromium
// over the real engine host in a scratch home with the secrets in its
// private file: a project goes by its token's name, a token an earlier
// version kept without a name goes by its site's host, and removing one
// keeps the others.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {shoot} = require('./support/shots');
const {DEMO, STORE, skip, scratch, openPanel} = require('./support/connections-home');

const browser = browserForTests(test, skip);

// The Clarity secret item as the engine keeps it: its named list, encoded.
function plantTokens(home, tokens) {
  const item = 'zelto-keys:' + Buffer.from(JSON.stringify(tokens)).toString('base64');
  fs.writeFileSync(
      path.join(home.env.ZELTO_DATA, 'secrets.json'), JSON.stringify({'zelto-clarity-token': item}),
      {mode: 0o600});
}

function storedTokens(home) {
  const all = JSON.parse(fs.readFileSync(path.join(home.env.ZELTO_DATA, 'secrets.json'), 'utf8'));
  const item = all['zelto-clarity-token'];
  if (!item) return [];
  return JSON.parse(Buffer.from(item.slice('zelto-keys:'.length), 'base64').toString('utf8'));
}

const rows = (page) => page.$$eval(
    '#csheet [data-svc="clarity"] .cn-item > span:first-child', (s) => s.map((x) => x.textContent));

const CASES = [
  {
    why: 'a token kept without a name goes by its site\'s host',
    click: 'shop.example',
    asked:
        'Remove the Clarity token of "shop.example" from this computer? The days already read stay.',
    left: ['blog.example'],
  },
  {
    why: 'a named token goes by its name, and the confirmation names its site',
    click: 'blog.example',
    asked:
        'Remove the Clarity token of "blog.example" from this computer? The days already read stay.',
    left: ['shop.example'],
  },
];

for (const c of CASES) {
  test(`Clarity: ${c.why}`, {skip}, async () => {
    const home = scratch();
    // Clarity itself is a closed loopback port: the card's own key test
    // fails, and nothing leaves the machine.
    Object.assign(
        home.env,
        {ZELTO_CLARITY_API: 'http://127.0.0.1:9', ZELTO_CLARITY_AI_API: 'http://127.0.0.1:9'});
    plantTokens(home, [
      {name: '', key: 'tok-shop', host: 'shop.example'},
      {name: 'Blog', key: 'tok-blog', host: 'blog.example'},
    ]);
    const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
    try {
      await page.evaluate(
          () =>
              window.ZeltoConnections.open({host: 'shop.example', go: () => {}, focus: 'clarity'}));
      await openPanel(page);
      await page.waitForSelector('#csheet [data-svc="clarity"] [data-cn-cremove]');
      assert.deepEqual(await rows(page), ['shop.example', 'blog.example']);
      const index = (await rows(page)).indexOf(c.click);
      await page.locator('#csheet [data-svc="clarity"] [data-cn-cremove]').nth(index).click();
      await page.waitForFunction(
          (n) => document.querySelectorAll('#csheet [data-svc="clarity"] .cn-item').length === n,
          c.left.length);
      assert.deepEqual(await rows(page), c.left);
      assert.deepEqual(storedTokens(home).map((t) => t.host), c.left, 'the other token stays');
      const asked = await page.evaluate(
          () => window.__ZELTO__.calls.filter((x) => x.command === 'dialog.message')
                    .map((x) => x.args.text));
      assert.deepEqual(asked, [c.asked]);
      if (c.click === 'shop.example') await shoot(page, 'connections-clarity-removed');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      home.done();
    }
  });
}

// The card of the site the sheet is opened for, whatever spelling of it
// the window holds: a site on a port is its address, port and all, never
// cut at ":" nor written as its folder key.
const SITES = [
  {open: '127.0.0.1_40523', token: '127.0.0.1:40523', said: '127.0.0.1:40523 is connected.'},
  {open: '127.0.0.1:40523', token: '127.0.0.1:40523', said: '127.0.0.1:40523 is connected.'},
  {
    open: '127.0.0.1_40523',
    token: '127.0.0.1:8080',
    said: 'No Clarity project is connected for 127.0.0.1:40523.'
  },
  {open: 'www.shop.example', token: 'shop.example', said: 'shop.example is connected.'},
];

for (const c of SITES) {
  test(`Clarity: opened for ${c.open} with a token of ${c.token}`, {skip}, async () => {
    const home = scratch();
    Object.assign(
        home.env,
        {ZELTO_CLARITY_API: 'http://127.0.0.1:9', ZELTO_CLARITY_AI_API: 'http://127.0.0.1:9'});
    plantTokens(home, [{name: 'Site', key: 'tok-site', host: c.token}]);
    const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
    try {
      await page.evaluate(
          (host) => window.ZeltoConnections.open({host, go: () => {}, focus: 'clarity'}), c.open);
      await page.waitForSelector('#csheet [data-svc="clarity"] [data-cn-cremove]');
      const text = await page.textContent('#csheet [data-svc="clarity"]');
      assert.ok(text.includes(c.said), text);
      if (c.open === '127.0.0.1_40523' && c.token === '127.0.0.1:40523')
        await shoot(page, 'connections-clarity-port');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      home.done();
    }
  });
}
