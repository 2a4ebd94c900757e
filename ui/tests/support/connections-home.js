// The Connections page tests share this: a scratch home for the real
// engine host with the secrets in its private file, and the demo fixture
// whose store answers the connections come from the host. Each file runs in
// its own process and inside its own time limit.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./browser');
const {BRIDGE, engineFolders} = require('./engine-run');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');
// The store commands the engine host answers; the fixture answers the rest.
const STORE = ['chat', 'cloudflare', 'dataimport', 'drives', 'online', 'follow'];

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the tree first` :
                             false;

// A fresh home for the engine host; a Chrome UX Report stand-in's address
// when given, else one that answers nothing.
function scratch(crux) {
  const folders = engineFolders('zelto-conn-');
  Object.assign(
      folders.env,
      {ZELTO_SECRETS_FILE: '1', ZELTO_ENDPOINT_CRUX_API: crux ? crux.base : 'http://127.0.0.1:9'});
  return folders;
}

// Opens the Connections panel and waits for its groups.
async function openPanel(page) {
  await page.evaluate(() => window.ZeltoConnections.open());
  await page.waitForSelector('#cm.on .cn-group');
}

// The text of a service's card in the panel.
const cardText = (page, k) => page.textContent(`#csheet [data-svc="${k}"]`);

module.exports = {
  DEMO,
  STORE,
  skip,
  scratch,
  openPanel,
  cardText
};
