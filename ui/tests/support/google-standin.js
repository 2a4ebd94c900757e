// The loopback Google of tests/kit (google_standin.py: OAuth, Search
// Console, URL Inspection, Analytics 4) over TLS with its own CA, in a
// folder of its own, and a site connected to it the way Connections
// connects one: the signed-in account in the engine's secrets file and
// the site's Search Console chosen in the runs folder.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {ROOT} = require('./engine-run');
const {guard} = require('./guard');

const SCRIPT = path.join(ROOT, 'tests', 'kit', 'google_standin.py');
const REFRESH = 'refresh-1';
const ACCOUNT = 'me@example.com';
// The engine's addresses of Google that the stand-in answers for.
const ENDPOINTS = [
  'GOOGLE_OAUTH', 'GOOGLE_USERINFO', 'GOOGLE_SEARCH_CONSOLE', 'GOOGLE_URL_INSPECTION',
  'GOOGLE_ANALYTICS_DATA', 'GOOGLE_ANALYTICS_ADMIN'
];

// Starts the stand-in, its Search Console pages under `origin` (and
// `gsc`'s further settings: "inspect_fail" maps a page to the status its
// inspection answers), its Analytics reports as `ga4` sets them (when
// given) and `faults` (its FAULTS.json list) scripted: {base, ca, stop()},
// `stop` resolving once the process has ended.
function startGoogle(origin, faults = [], gsc = {}, ga4 = null) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-google-standin-'));
  guard.removeAtEnd(dir);
  const write = (name, value) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, JSON.stringify(value));
    return file;
  };
  const child = spawn('/usr/bin/python3', [
    SCRIPT, dir, '--gsc', write('gsc.json', {...gsc, page_base: origin}), '--refresh-token',
    REFRESH, '--faults', write('faults.json', faults),
    ...(ga4 ? ['--ga4', write('ga4.json', ga4)] : [])
  ]);
  let err = '';
  child.stderr.on('data', (d) => {
    err += d;
  });
  const ended = new Promise((resolve) => child.once('exit', resolve));
  return new Promise((resolve, reject) => {
    let out = '';
    child.once('error', reject);
    ended.then(() => reject(new Error(`The Google stand-in did not start: ${err}`)));
    child.stdout.on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      resolve({
        base: `https://127.0.0.1:${parseInt(out, 10)}`,
        ca: path.join(dir, 'ca.pem'),
        stop: () => {
          if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
          return ended;
        },
      });
    });
  });
}

// Connects the site at `host` ("127.0.0.1:PORT") to the stand-in `google`
// in the engine's folders of `env`: Google signed in (the token store the
// engine keeps, in its secrets file), the site's Search Console property
// left to the engine's proposal and no Analytics property chosen, unless
// `chosen` names one ({ga4: '123'}).
function connectGoogle(env, host, google, chosen = {}) {
  const store = {
    accounts:
        {[ACCOUNT]: {client_id: 'c', client_secret: 's', refresh_token: REFRESH, email: ACCOUNT}},
    default: ACCOUNT,
  };
  fs.writeFileSync(
      path.join(env.ZELTO_DATA, 'secrets.json'),
      JSON.stringify({'zelto-google-token': Buffer.from(JSON.stringify(store)).toString('base64')}),
      {mode: 0o600});
  fs.writeFileSync(
      path.join(env.ZELTO_RUNS, '_connections.json'),
      JSON.stringify({sites: {[host]: {gsc: '', ga4: '', account: '', ...chosen}}}));
  env.ZELTO_SECRETS_FILE = '1';
  env.ZELTO_CA_FILE = google.ca;
  for (const name of ENDPOINTS) env[`ZELTO_ENDPOINT_${name}`] = google.base;
}

module.exports = {
  startGoogle,
  connectGoogle
};
