// The AI Bots view, the Server Log section, the Hreflang Matrix and the
// question box in Debian's Chromium over the real engine host, on a crawl
// of the demo site (served by zelto-serve on 127.0.0.1): the bot view and
// the log analysis made by their own jobs, the matrix held to the crawl's
// page facts, and a question asked of a local model server that is not
// there. axe finds no serious or critical violation. With ZELTO_UI_SHOTS
// set to a folder, the screens are photographed there, wide and 660 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const net = require('node:net');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser, host;

// A loopback port nothing listens on: the local model server that is not running.
function closedPort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => resolve(port));
    });
  });
}

test.before(async () => {
  if (skip) return;
  host = await demoHost([[]]);
  host.env.ZELTO_OLLAMA_URL = `http://127.0.0.1:${await closedPort()}`;
  host.env.ZELTO_RANGES_DIR = path.join(host.dir, 'lists');
  writeLists(host.env.ZELTO_RANGES_DIR);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openPage() {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.setViewportSize({width: 1400, height: 900});
  await page.evaluate(async (r) => window.loadCrawl(r), host.runs[0]);
  await page.waitForFunction(() => window.App.data && window.App.data.pages);
  return opened;
}

const combined = (ip, path, agent, status) =>
    `${ip} - - [19/Dec/2026:10:00:00 +0000] "GET ${path} HTTP/1.1" ${status} 512 "-" "${agent}"`;
// The bots' address lists, as each operator publishes them, with one range each.
const LISTS = {
  'google-googlebot': '66.249.64.0/19',
  'google-special': '192.0.2.0/28',
  'google-userfetch': '192.0.2.16/28',
  'google-userfetch2': '2001:db8:4860::/48',
  bing: '157.55.39.0/24',
  'openai-gptbot': '20.15.240.64/28',
  'openai-searchbot': '20.42.10.176/28',
  'openai-chatgptuser': '23.98.142.176/28',
  anthropic: '160.79.104.0/23',
  'perplexity-bot': '3.224.62.45/32',
  'perplexity-user': '44.208.221.197/32',
  'meta-as32934': '31.13.24.0/21',
};
function writeLists(dir) {
  fs.mkdirSync(dir, {recursive: true});
  for (const [name, prefix] of Object.entries(LISTS)) {
    const key = prefix.includes(':') ? 'ipv6Prefix' : 'ipv4Prefix';
    fs.writeFileSync(
        path.join(dir, `${name}.json`),
        JSON.stringify({creationTime: '2026-12-01T12:00:00Z', prefixes: [{[key]: prefix}]}));
  }
}
const GOOGLEBOT = 'Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)';
const BROWSER = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120 Safari/537.36';

test('the AI Bots view shows the bot view its job made, agent by agent', {skip}, async () => {
  const run = host.runs[0];
  const done = await host.job('botview', [run, '--sample', '3']);
  assert.ok(done.ok, done.error);
  const {page, problems} = await openPage();
  try {
    const bv = await page.evaluate(() => window.App.data.bot_view);
    assert.ok(bv && bv.agents.length > 0, 'the crawl data carries the bot view');
    await page.evaluate(() => {
      window.ZeltoIntl.setView('ai', 'bots');
      window.ZeltoShell.go('ai');
    });
    await page.waitForSelector('[data-ktable="ai:agents:agent"]');
    assert.match(
        await page.textContent('[data-ktable="ai:agents:agent"] .ktcount'),
        new RegExp(`^${bv.agents.length + (bv.robots_only || []).length} user agents`));
    assert.match(
        await page.textContent('[data-ktable="ai:resp:url"] .ktcount'),
        new RegExp(`^${bv.pages.length} URLs?`));
    assert.match(await page.textContent('.aibar'), /^Simulated .* on \d+ URLs?/);
    // A user agent's row opens its facts in the inspector.
    await page.click('[data-ktable="ai:agents:agent"] tbody tr[data-ai-agent] td');
    await page.waitForFunction(
        () => /User agent sent/.test(document.getElementById('dview').textContent));
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'aibots');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the Server Log section shows the analysis the logs job stored', {skip}, async () => {
  const run = host.runs[0];
  const log = path.join(host.dir, 'access.log');
  const lines = [
    combined('66.249.66.1', '/', GOOGLEBOT, 200), combined('66.249.66.1', '/shop/', GOOGLEBOT, 200),
    combined('66.249.66.1', '/old-page/', GOOGLEBOT, 404),
    combined('203.0.113.9', '/about/', BROWSER, 200)
  ];
  fs.writeFileSync(log, lines.join('\n') + '\n');
  const {page, problems} = await openPage();
  try {
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.waitForSelector('[data-screen="log"] .kstate');
    assert.match(await page.textContent('[data-screen="log"]'), /No Server Log Yet/);
    assert.ok(await page.$('#lg-ask'), 'no path yet: Ask for the Log…');
    assert.equal(await page.$('#lg-run'), null, 'no Run without a path');
    await shoot(page, 'log-empty');
    await page.fill('#lg-path', log);
    await page.waitForSelector('#lg-run');
    await page.click('#lg-run');
    await page.waitForFunction(() => window.App.data && window.App.data.logs);
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.waitForSelector('[data-ktable="lg-bots"]');
    const stored = await page.evaluate(() => window.App.data.logs);
    assert.equal(stored.requests, lines.length);
    assert.match(await page.textContent('[data-screen="log"] .kstrip'), /4\s*Requests in the Log/);
    await page.click('[data-ktable="lg-bots"] tr[data-lg-bot="Googlebot"] td');
    await page.waitForFunction(
        () => /Blocked With 429/.test(document.getElementById('dview').textContent));
    assert.match(await page.textContent('#dview'), /Verified Requests\s*3/);
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.click('[data-lg-tab="never"]');
    await page.waitForSelector('[data-ktable="lg-never"]');
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'log');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the Hreflang Matrix has one row per set of the crawl\'s page facts', {skip}, async () => {
  const {page, problems} = await openPage();
  try {
    const facts =
        JSON.parse((await host.answer(
                        'store', {cmd: 'pagefacts', action: 'get', arg: host.runs[0], input: ''}))
                       .text);
    const annotated = Object.values(facts.hreflang || {}).filter((l) => l.length).length;
    assert.ok(annotated > 1, 'the demo has hreflang annotations');
    await page.evaluate(() => {
      window.ZeltoIntl.setView('hreflang', 'matrix');
      window.ZeltoShell.go('hreflang');
    });
    await page.waitForSelector('[data-ktable="hreflang:matrix"]');
    const want = await page.evaluate((f) => window.ZeltoHreflang.matrix(f).rows.length, facts);
    assert.ok(want > 0);
    const rows = await page.$$('[data-ktable="hreflang:matrix"] tbody tr:not(.kempty)');
    assert.equal(rows.length, Math.min(want, 25));
    assert.deepEqual(await seriousViolations(page, '#studio'), []);
    await shoot(page, 'hreflang-matrix');
    await page.evaluate(() => {
      window.ZeltoIntl.setView('hreflang', 'markets');
      window.drawAll();
    });
    // The markets view once its answer is in: a busy state drawn first can
    // be gone before a wait for it starts.
    await page.waitForFunction(
        () => document.querySelector('.hmview') && !document.querySelector('.hmview .kbusy') &&
            !document.querySelector('[data-ktable="hreflang:matrix"]'));
    await shoot(page, 'hreflang-markets');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a question with no local model running says so in the answer line', {skip}, async () => {
  const {page, problems} = await openPage();
  try {
    await page.evaluate(() => window.ZeltoShell.go('urls'));
    await page.fill('#ask', 'which pages have no title?');
    await page.press('#ask', 'Enter');
    await page.waitForFunction(
        () => /^I could not ask/.test(document.getElementById('ask-said').textContent));
    assert.match(
        await page.textContent('#ask-said'),
        /^I could not ask: Ollama is not running on this computer\. Start it, or give your own AI key, then ask again\./);
    const last = await page.evaluate(() => window.App.lastAsk);
    assert.equal(last.q, 'which pages have no title?');
    assert.equal(last.a.code, 'no-ollama');
    assert.equal(await page.isDisabled('#b-ask'), false, 'the button is enabled again');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
