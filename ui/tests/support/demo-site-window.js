// The window over the real engine host with the shared demo crawl stored
// and the demo site served on a port of its own, so a test can crawl it
// again while the stored crawl stays: Debian's Chromium on a fresh profile,
// the page served from the loopback page server. A test file registers it
// once; each `open()` is a page connected to a new engine shell, its page
// errors collected; the shells stop when the file ends.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM, launchFresh} = require('./browser');
const {startServer} = require('./server');
const {serveFolder, missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');
const {EngineShell, connect} = require('./engine-shell');
const {BRIDGE, ROOT} = require('./engine-run');
const {settled} = require('./settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// Registers the demo crawl, the served demo site, the browser and the page
// server around the file's tests: {skip, host(), port(), open()}. `name`
// names the site's port file and the profile's folder.
function demoSiteWindow(test, name) {
  let host;
  let served;
  let pageServer;
  let context;
  const shells = [];
  test.before(async () => {
    if (skip) return;
    host = await sharedHost('demo');
    served = await serveFolder(path.join(ROOT, 'demo', 'site'), host.dir, `${name}-port`);
    pageServer = await startServer();
    context = await launchFresh(`zelto-${name}-ui-`);
  });
  test.after(async () => {
    for (const shell of shells) shell.stopAll();
    if (context) await context.close();
    if (pageServer) await pageServer.close();
    if (served) served.child.kill('SIGTERM');
    if (host) host.close();
  });
  // A page whose shell runs the engine host's requests and jobs as the
  // desktop shell does, loaded until `until` holds and settled:
  // {page, problems, shell}. `size` is its viewport when given;
  // `before(page)` runs before it loads (an init script).
  async function open({size, before, until = () => window.App&& window.App.loaded} = {}) {
    const shell = new EngineShell(BRIDGE, host.env);
    shells.push(shell);
    const page = await context.newPage();
    if (size) await page.setViewportSize(size);
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await connect(page, shell);
    if (before) await before(page);
    await page.goto(pageServer.url);
    await page.waitForFunction(until);
    await settled(page);
    return {page, problems, shell};
  }
  return {skip, host: () => host, port: () => served.port, open};
}

module.exports = {demoSiteWindow};
