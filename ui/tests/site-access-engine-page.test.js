// A site's password, cookie and header typed into the New Crawl wizard, in
// Debian's Chromium over the real engine host: they land in the desktop's
// secret service (or, where none runs, the private fallback file), appear
// nowhere else the program writes (local storage, the mirrored preferences,
// the run folder and its log), and the crawl sends them to the site they
// were saved for and to no other host the site links to.
//
// CTest runs this file inside a private D-Bus session with an unlocked
// gnome-keyring (tests/ui/site_access, which sets ZELTO_UI_CTEST and
// ZELTO_BUILD); the page suite skips it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {CHROMIUM, WAIT_MS, homeEnv, launchProfile} = require('./support/browser');
const {guard} = require('./support/guard');
const {startServer} = require('./support/server');
const {EngineShell, connect} = require('./support/engine-shell');
const {mirrorStored} = require('./support/prefs-mirror');
// The agent the site's icon is read as (folders/runs/icon.cc).
const ICON_AGENT = 'ZeltoBot/0.1 (+https://zelto.app/bot)';

const BUILD = process.env.ZELTO_BUILD || '';
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');
const skip = !process.env.ZELTO_UI_CTEST ? 'run by CTest as ui_site_access_engine_page' :
    !BUILD                               ? 'ZELTO_BUILD names no build' :
    !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the engine first` :
                             false;

// What the user types into the authentication box.
const HEADER = {
  name: 'X-Stage-Key',
  value: 'hdr-7f3a-stage'
};
const COOKIE = {
  name: 'sid',
  value: 'ck-91c2-session'
};
const USER = 'ann';
const PASSWORD = 'pw-5e8d-secret';
const BASIC = Buffer.from(`${USER}:${PASSWORD}`).toString('base64');
// Every text that must not be found outside the secret store.
const SECRETS = [HEADER.value, COOKIE.value, PASSWORD, BASIC];
// The second host the site links to: another loopback address.
const ELSEWHERE = '127.0.0.2';
// The site is 127.0.0.1 on its own port; another port of the same host is
// another site, and gets none of the access either.
const SITE_HOST = '127.0.0.1';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A loopback server on `address` that records what each request carried.
function recordingServer(address, page) {
  const seen = [];
  const server = http.createServer((req, res) => {
    seen.push({
      path: req.url,
      header: req.headers[HEADER.name.toLowerCase()] || '',
      cookie: req.headers.cookie || '',
      authorization: req.headers.authorization || '',
      agent: req.headers['user-agent'] || '',
    });
    const url = req.url.split('?')[0];
    if (url === '/robots.txt' || url.endsWith('.xml')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(page(url));
  });
  return new Promise((resolve) => server.listen(0, address, () => {
    const host = `${address}:${server.address().port}`;
    resolve({host, url: `http://${host}/`, seen, close: () => new Promise((r) => server.close(r))});
  }));
}

const html = (title, body) => `<!doctype html><html lang="en"><head><title>${title}</title>` +
    `<meta name="description" content="${title} of the fixture site."></head>` +
    `<body><h1>${title}</h1>${body}</body></html>`;

// The secret service as the test's session offers it, or why it cannot be
// used (then the fallback file is checked instead).
function keyringProbe() {
  if (!process.env.ZELTO_KEYRING_SESSION) {
    return 'no private keyring session (run through tests/folders/secrets/with_keyring.sh)';
  }
  const attrs = ['service', 'zelto-probe', 'item', 'probe'];
  const put = spawnSync('secret-tool', ['store', '--label=probe', ...attrs], {input: 'ok'});
  if (put.error || put.status !== 0) return 'secret-tool cannot store in the session\'s keyring';
  const got = spawnSync('secret-tool', ['lookup', ...attrs], {encoding: 'utf8'});
  spawnSync('secret-tool', ['clear', ...attrs]);
  return got.status === 0 && got.stdout.trim() === 'ok' ? null :
                                                          'the session\'s keyring does not answer';
}

// A file's or folder's content, or null when it went between its listing
// and its reading (the browser still running removes its cache files).
function stillThere(read, file) {
  try {
    return read(file);
  } catch (e) {
    if (e.code === 'ENOENT') return null;
    throw e;
  }
}

// Every file under `dir` (recursively) whose bytes hold one of the secrets,
// with the secret found.
function filesWithSecrets(dir, except) {
  const found = [];
  const walk = (d) => {
    const entries = stillThere((f) => fs.readdirSync(f, {withFileTypes: true}), d) || [];
    for (const entry of entries) {
      const file = path.join(d, entry.name);
      if (entry.isDirectory())
        walk(file);
      else if (entry.isFile() && !(except && except(file))) {
        const bytes = stillThere(fs.readFileSync, file);
        for (const s of bytes ? SECRETS : [])
          if (bytes.includes(s)) found.push(`${file}: ${s}`);
      }
    }
  };
  if (fs.existsSync(dir)) walk(dir);
  return found;
}

let folder;
let env;
let keyringMissing;
let pageServer;
let context;
const servers = [];

test.before(async () => {
  if (skip) return;
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-access-'));
  guard.removeAtEnd(folder);
  env = Object.assign({}, process.env, {
    ZELTO_HOME: path.join(BUILD, 'engine'),
    ZELTO_DATA: path.join(folder, 'data'),
    ZELTO_RUNS: path.join(folder, 'runs'),
    HOME: folder,
    XDG_DATA_HOME: path.join(folder, 'xdg'),
    XDG_CONFIG_HOME: path.join(folder, 'config'),
    // The crawl's own requests are the subject: Lighthouse's page loads
    // would add requests made without the site's saved access.
    ZELTO_LIGHTHOUSE: 'off',
  });
  // Outside the private session the user's own keyring is never touched:
  // the engine keeps secrets in its file alone.
  keyringMissing = keyringProbe();
  if (keyringMissing)
    env.ZELTO_SECRETS_FILE = '1';
  else
    delete env.ZELTO_SECRETS_FILE;
  fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
  fs.mkdirSync(env.ZELTO_RUNS, {recursive: true});
  pageServer = await startServer();
  context = await launchProfile(path.join(folder, 'profile'), {
    env: homeEnv(path.join(folder, 'browser-home')),
    extraArgs: ['--password-store=basic'],
  });
});

test.after(async () => {
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  for (const s of servers) await s.close();
  if (folder) fs.rmSync(folder, {recursive: true, force: true});
});

// Types the site's access into the wizard, saves it and starts the crawl;
// resolves when the crawl's job has ended.
async function crawlWithAccess(page, shell, site) {
  await page.evaluate(() => {
    localStorage.clear();
    window.ZeltoWizard.open();
  });
  await page.click('#wz-main');
  await page.fill('#wz-host', site.url);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]', {timeout: WAIT_MS});
  await page.waitForFunction(
      () => !document.getElementById('wz-main').disabled, null, {timeout: WAIT_MS});
  await page.click('#wz-main');  // to Scope and Limits
  await page.click('#wz-main');  // to Speed and Rendering
  await page.click('#wz-acc');
  await page.fill('#wa-h', `${HEADER.name}: ${HEADER.value}`);
  await page.fill('#wa-c', `${COOKIE.name}=${COOKIE.value}`);
  await page.fill('#wa-u', USER);
  await page.fill('#wa-p', PASSWORD);
  await page.click('#wa-save');
  await page.waitForSelector('#wa-save', {state: 'detached', timeout: WAIT_MS});
  // Read at once: the box that shows an error may have gone with the sheet
  // (page.textContent would wait its whole time-out for it).
  const err = await page.$('#wa-err');
  assert.equal(err ? await err.textContent() : '', '');
  // What the wizard's reading of the site asked before the save went
  // without the access; the crawl's requests follow.
  site.saved = site.seen.length;
  await page.click('#wz-main');  // to Checks and Data Sources
  if (!(await page.isChecked('#wz-external'))) await page.check('#wz-external');
  await page.click('#wz-main');  // to Review
  const review = await page.textContent('#wz-stage');
  assert.match(review, /Custom headers, cookies, HTTP authentication/);
  await page.click('#wz-main');  // Start Crawl
  await page.waitForFunction(() => window.App.lives.length > 0, null, {timeout: WAIT_MS});
  await page.waitForFunction(
      () => !window.App.lives.length, null, {timeout: WAIT_MS, polling: 250});
  await jobsEnded(shell);
  assert.equal(await page.evaluate(() => window.App.lastJob && window.App.lastJob.ok), true);
  // What the program keeps is read once the preference mirror holds the
  // page's last change.
  await mirrorStored(page, async () => {
    const r = await shell.request(['prefs', 'get']);
    return r.status === 0 ? JSON.parse(r.out).prefs : null;
  }, WAIT_MS);
}

// Resolves once every job the shell started has ended (its end told to
// the page); rejects after WAIT_MS.
async function jobsEnded(shell) {
  for (const end = Date.now() + WAIT_MS; shell.jobs.size;) {
    if (Date.now() > end) throw new Error(`${shell.jobs.size} jobs still run.`);
    await sleep(100);
  }
}

test(
    'a password, a cookie and a header saved in the wizard reach the keyring and that site only',
    {skip, timeout: 200000}, async (t) => {
      const other = await recordingServer(
          ELSEWHERE, (url) => html(`Elsewhere ${url}`, '<p>Another site.</p>'));
      servers.push(other);
      const port = await recordingServer(
          SITE_HOST, (url) => html(`Another port ${url}`, '<p>Another service.</p>'));
      servers.push(port);
      const site = await recordingServer(
          SITE_HOST,
          (url) => html(
              `Fixture ${url}`,
              url === '/' ? `<a href="/about">About</a> <a href="/contact">Contact</a> ` +
                      `<a href="${other.url}partner">Partner</a> <a href="${
                                port.url}status">Status</a>` :
                            '<a href="/">Home</a>'));
      servers.push(site);

      const shell = new EngineShell(BRIDGE, env);
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(page, shell);
      await page.goto(pageServer.url);
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoWizard);
      await crawlWithAccess(page, shell, site);
      const item = `site_access:${site.host}`;

      const noService =
          keyringMissing && `${keyringMissing}; the 0600 fallback file is checked instead`;
      await t.test('the secret service holds them', {skip: noService || false}, () => {
        const got = spawnSync(
            'secret-tool', ['lookup', 'service', 'zelto', 'item', item], {encoding: 'utf8'});
        assert.equal(got.status, 0, `secret-tool lookup found no ${item}`);
        const kept = JSON.parse(got.stdout);
        assert.deepEqual(kept.headers, {[HEADER.name]: HEADER.value});
        assert.deepEqual(kept.cookies, {[COOKIE.name]: COOKIE.value});
        assert.equal(kept.user, USER);
        assert.equal(kept.password, PASSWORD);
      });

      const fallback = path.join(env.ZELTO_DATA, 'secrets.json');
      await t.test(
          'the fallback file holds them, private to the user',
          {skip: keyringMissing ? false : 'the secret service holds them; no file is written'},
          () => {
            assert.equal(fs.statSync(fallback).mode & 0o777, 0o600);
            const kept = JSON.parse(JSON.parse(fs.readFileSync(fallback, 'utf8'))[item]);
            assert.equal(kept.password, PASSWORD);
          });

      await t.test('nothing else the program keeps holds them', async () => {
        const stored = await page.evaluate(() => JSON.stringify(Object.assign({}, localStorage)));
        for (const s of SECRETS) assert.ok(!stored.includes(s), `${s} is in local storage`);
        assert.ok(fs.readdirSync(env.ZELTO_RUNS).length > 0, 'the crawl wrote its run folder');
        // With the keyring in use, not even the fallback file may hold them.
        const isFallback = (f) => !!keyringMissing && f === fallback;
        assert.deepEqual(filesWithSecrets(env.ZELTO_DATA, isFallback), []);
        assert.deepEqual(filesWithSecrets(env.ZELTO_RUNS), []);
        assert.deepEqual(filesWithSecrets(path.join(folder, 'profile')), []);
      });

      await t.test('the crawl sends them to the site and not to the hosts it links to', () => {
        // The page reads the site's icon for its list of sites (the icon
        // file, or the home page that names it), apart from the crawl and
        // without the access, as the icon reader's own agent.
        const iconReader = (r) => r.path === '/favicon.ico' || r.agent === ICON_AGENT;
        const pages = site.seen.slice(site.saved).filter((r) => !iconReader(r));
        assert.ok(pages.some((r) => r.path === '/about'), JSON.stringify(site.seen));
        for (const r of pages) {
          assert.equal(r.header, HEADER.value, `${r.path} (${r.agent}) without the header`);
          assert.match(r.cookie, new RegExp(`(^|; )${COOKIE.name}=${COOKIE.value}(;|$)`));
          assert.equal(r.authorization, `Basic ${BASIC}`, `${r.path} without the login`);
        }
        for (const elsewhere of [other, port]) {
          assert.ok(elsewhere.seen.length > 0, `the crawl followed the link to ${elsewhere.host}`);
          for (const r of elsewhere.seen) {
            assert.deepEqual(
                [r.header, r.cookie, r.authorization], ['', '', ''],
                `${elsewhere.host}${r.path} received the site's access`);
          }
        }
      });
      assert.deepEqual(problems, []);
      await page.close();
    });
