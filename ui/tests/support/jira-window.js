// The window over the real engine host (through the desktop shell's
// words, tests/support/engine-shell.js) beside the loopback Jira Cloud of
// tests/kit, for the tests that send tickets to Jira: registers the file's
// before and after (nothing when skip says why not) over a copy of the
// shared crawl `crawl`, with the stand-in started with `standIn` (faults, a
// delay). Gives `host`, `jira`, and the helpers below.
'use strict';
const {launchFresh} = require('./browser');
const {startServer} = require('./server');
const {sharedHost} = require('./shared-crawl');
const {EngineShell, connect} = require('./engine-shell');
const {BRIDGE} = require('./engine-run');
const {settled} = require('./settle');
const {jiraStandIn, saveJiraCard} = require('./jira-standin');

function jiraWindow(test, skip, crawl, standIn) {
  const opened = {host: null, jira: null, pageServer: null, context: null, shells: []};
  test.before(async () => {
    if (skip) return;
    opened.host = await sharedHost(crawl);
    opened.jira = await jiraStandIn(standIn);
    Object.assign(opened.host.env, {ZELTO_SECRETS_FILE: '1', ZELTO_CA_FILE: opened.jira.ca});
    opened.pageServer = await startServer();
    opened.context = await launchFresh('zelto-jira-send-');
  });
  test.after(async () => {
    for (const shell of opened.shells) shell.stopAll();
    if (opened.context) await opened.context.close();
    if (opened.pageServer) await opened.pageServer.close();
    if (opened.jira) opened.jira.stop();
    if (opened.host) opened.host.close();
  });

  // The window over the engine host, in `lang` when given (its tables in).
  async function open(size, lang) {
    const shell = new EngineShell(BRIDGE, opened.host.env);
    opened.shells.push(shell);
    const page = await opened.context.newPage();
    await page.setViewportSize(size || {width: 1440, height: 1000});
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await connect(page, shell);
    await page.addInitScript((l) => window.localStorage.setItem('zelto-lang', l), lang || 'en');
    await page.goto(opened.pageServer.url);
    await page.waitForFunction(
        (l) => window.App && window.App.loaded && window.App.sites.length &&
            (l === 'en' || document.body.hasAttribute('data-translated')),
        lang || 'en');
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
    await saveJiraCard(page, opened.jira);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('#cm.on'));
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

  const issuesOf = () => Object.values(opened.jira.state());

  return Object.assign(opened, {open, openCrawl, connectJira, sendEnd, issuesOf});
}

module.exports = {jiraWindow};
