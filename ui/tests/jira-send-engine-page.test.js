// Tickets sent to Jira from the window, in Debian's Chromium over the real
// engine host and the loopback Jira Cloud of tests/kit: Jira connected in
// its card, one ticket sent from its pane, the tickets chosen in the
// Tickets table, a ticket Jira refuses said in words, then the preview of
// the automatic update over a crawl cut by its URL limit, which names the
// reason no issue moves.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {CHROMIUM, launchFresh} = require('./support/browser');
const {startServer} = require('./support/server');
const {missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {shoot} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// The stand-in refuses the third issue it is asked to make.
const REFUSED = 'Summary is too long for this project.';

let host;
let jira;
let pageServer;
let context;
const shells = [];

// The loopback Jira Cloud over TLS with its own CA: {site, ca, state(), stop}.
function jiraStandIn() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-jira-send-'));
  const config = path.join(dir, 'config.json');
  fs.writeFileSync(config, JSON.stringify({
    email: 'ann@example.com',
    token: 'jira-token-1',
    project: {key: 'SEO', name: 'Search', issueTypes: [{id: '1', name: 'Task', subtask: false}]},
    faults: [{
      method: 'POST',
      path: '/rest/api/2/issue',
      nth: 3,
      status: 400,
      body: {errorMessages: [REFUSED], errors: {}}
    }],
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
        state: () => JSON.parse(fs.readFileSync(path.join(dir, 'state.json'), 'utf8')),
        stop: () => {
          child.kill();
          fs.rmSync(dir, {recursive: true, force: true});
        },
      });
    });
  });
}

test.before(async () => {
  if (skip) return;
  host = await sharedHost('partial');
  jira = await jiraStandIn();
  Object.assign(host.env, {ZELTO_SECRETS_FILE: '1', ZELTO_CA_FILE: jira.ca});
  pageServer = await startServer();
  context = await launchFresh('zelto-jira-send-');
});

test.after(async () => {
  for (const shell of shells) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (jira) jira.stop();
  if (host) host.close();
});

async function open(size) {
  const shell = new EngineShell(BRIDGE, host.env);
  shells.push(shell);
  const page = await context.newPage();
  await page.setViewportSize(size || {width: 1440, height: 1000});
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  return {page, problems};
}

async function openCrawl(page, run) {
  await page.evaluate((r) => window.loadCrawl(r), run);
  await page.waitForFunction((r) => window.App.run === r && window.App.data, run);
  await settled(page);
}

// Connects Jira in its card of the Connections panel, as a person does.
async function connectJira(page) {
  await page.evaluate(() => window.ZeltoConnections.open());
  await page.waitForSelector('#cm.on .cn-group');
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
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#cm.on'));
}

async function openTickets(page) {
  await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
  await page.waitForSelector('#grid [data-jira-pick]');
}

// The job panel once the send job has ended: {title, step}.
async function sendEnd(page) {
  await page.waitForFunction(
      () => /Sent to Jira from|Stopped/.test(document.querySelector('#job .jtitle').textContent));
  return {
    title: await page.textContent('#job .jtitle'),
    step: await page.textContent('#job .jstep')
  };
}

const issuesOf = () => Object.values(jira.state().issues || {});

test(
    'a ticket, then the tickets chosen, are sent to Jira from the window; a refusal is said',
    {skip}, async () => {
      const {page, problems} = await open();
      try {
        await openCrawl(page, host.runs[0]);
        await connectJira(page);
        await openTickets(page);
        const keys = await page.evaluate(
            () => window.App.data.tickets.filter((t) => t.state === 'open').map((t) => t.key));
        assert.ok(keys.length >= 4, `the demo crawl has open tickets: ${keys.length}`);
        assert.equal(
            await page.getAttribute('#grid [data-jira-chosen]', 'title'),
            'Choose the tickets to send in the first column.');

        // One ticket from its pane.
        await page.click(`#grid tr[data-ticket="${keys[0]}"] td:nth-child(3)`);
        await page.waitForSelector(`#dview [data-jira-send="${keys[0]}"]`);
        await page.click(`#dview [data-jira-send="${keys[0]}"]`);
        let end = await sendEnd(page);
        assert.match(end.title, /^Sent to Jira from 127\.0\.0\.1:\d+$/);
        assert.equal(end.step, 'Sent to Jira: SEO-1.');
        await page.waitForFunction(
            () => /Jira Issue SEO-1/.test(document.getElementById('dview').textContent));
        assert.equal(issuesOf().length, 1);
        assert.ok(
            issuesOf()[0].labels.some((l) => /^zelto/.test(l)), JSON.stringify(issuesOf()[0]));
        await shoot(page, 'jira-send-one');

        // Two tickets chosen in the table; Jira refuses the second.
        for (const k of keys.slice(1, 3)) await page.check(`#grid [data-jira-pick="${k}"]`);
        await page.waitForFunction(
            () => document.querySelector('#grid [data-jira-chosen]').textContent ===
                'Send 2 tickets to Jira');
        await page.click('#grid [data-jira-chosen]');
        end = await sendEnd(page);
        assert.equal(end.title.startsWith('Sent to Jira from'), true, end.title);
        assert.equal(
            end.step, `Sent to Jira: SEO-2. Jira refused 1 ticket: ${keys[2]}: 400: ${REFUSED}`);
        await page.waitForFunction(
            (k) => /SEO-2/.test(document.querySelector(`#grid tr[data-ticket="${k}"]`).textContent),
            keys[1]);
        assert.equal(await page.isChecked(`#grid [data-jira-pick="${keys[1]}"]`), false);
        assert.deepEqual(issuesOf().map((i) => i.key).sort(), ['SEO-1', 'SEO-2']);
        await shoot(page, 'jira-send-chosen');

        // Sent again: the issue recorded for the ticket is kept, none is made.
        await page.click(`#grid tr[data-ticket="${keys[0]}"] td:nth-child(3)`);
        await page.click(`#dview [data-jira-send="${keys[0]}"]`);
        await page.waitForFunction(
            () => document.querySelector('#job .jstep').textContent === 'Sent to Jira: SEO-1.');
        assert.equal(issuesOf().length, 2);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

// The switch's preview reads the tracker's reason inside the job's result.
test(
    'the Jira preview of a crawl cut by its URL limit names why no issue moves', {skip},
    async () => {
      const {page, problems} = await open();
      try {
        await openCrawl(page, host.runs[1]);
        await page.evaluate(() => window.ZeltoConnections.open());
        await page.waitForSelector('#cm.on .cn-group');
        await page.waitForFunction(() => window.App.jira && window.App.jira.connected);
        await page.click('#csheet [data-cn-toggle="jira"]');
        await page.click('#jc-auto');
        await page.waitForSelector('#csheet .cn-preview');
        const box = await page.textContent('#csheet .cn-preview');
        assert.match(box, /^No Jira changes for this crawl:this crawl /, box);
        assert.doesNotMatch(box, /No ticket of this property was sent/);
        await shoot(page, 'jira-preview-cut');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
