// The loopback share service stand-in (tests/kit/share_standin.py) for the
// page tests: the blob routes, the account's share route and the viewer
// page at /v/<id>, on 127.0.0.1. `engineFor(env)` points an engine host's
// environment at it with the direct upload token in the secrets file.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {ROOT} = require('./engine-run');
const {portFrom} = require('./port-file');

async function startShare(dir) {
  fs.mkdirSync(dir, {recursive: true});
  const out = fs.openSync(path.join(dir, 'port'), 'w');
  const child = spawn(
      '/usr/bin/python3',
      [path.join(ROOT, 'tests', 'kit', 'share_standin.py'), dir, path.join(ROOT, 'ui')],
      {stdio: ['ignore', out, 'ignore']});
  fs.closeSync(out);
  const port = await portFrom(child, path.join(dir, 'port'), 'The share service stand-in');
  const base = `http://127.0.0.1:${port}`;
  return {
    base,
    dir,
    requests: () => fs.readFileSync(path.join(dir, 'requests.jsonl'), 'utf8')
                        .split('\n')
                        .filter(Boolean)
                        .map((l) => JSON.parse(l)),
    engineFor(env) {
      env.ZELTO_MIRROR = base;
      env.ZELTO_SECRETS_FILE = '1';
      fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
      fs.writeFileSync(
          path.join(env.ZELTO_DATA, 'secrets.json'),
          JSON.stringify({'zelto-mirror-token': 'mt-1'}));
    },
    close: () => child.kill('SIGTERM'),
  };
}

module.exports = {startShare};
