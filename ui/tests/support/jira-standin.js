// The loopback Jira Cloud of tests/kit (jira_standin.py) for page tests:
// over TLS with a CA of its own, holding one project, and the Jira card of
// the Connections panel filled and saved for it as a person does.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');

const EMAIL = 'ann@example.com';
const TOKEN = 'jira-token-1';
const PROJECT = {
  key: 'SEO',
  name: 'Search',
  issueTypes: [{id: '1', name: 'Task', subtask: false}]
};

// Starts the stand-in with `more` added to its configuration (faults, a
// delay): {site, ca, state(), stop()}.
function jiraStandIn(more = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-jira-'));
  const config = path.join(dir, 'config.json');
  fs.writeFileSync(
      config, JSON.stringify(Object.assign({email: EMAIL, token: TOKEN, project: PROJECT}, more)));
  const script = path.join(__dirname, '..', '..', '..', 'tests', 'kit', 'jira_standin.py');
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

// Fills the open Jira card of the Connections panel for `jira` and saves
// it; resolves once the card says it is connected.
async function saveJiraCard(page, jira) {
  const fill =
      {'#jc-site': jira.site, '#jc-project': 'SEO', '#jc-email': EMAIL, '#jc-token': TOKEN};
  for (const [id, v] of Object.entries(fill)) await page.fill(id, v);
  await page.click('#csheet [data-cn-jsave]');
  await page.waitForFunction(
      () => /Connected to project Search\./.test(
          document.querySelector('#csheet [data-svc="jira"]').textContent));
}

module.exports = {
  jiraStandIn,
  saveJiraCard,
  TOKEN
};
