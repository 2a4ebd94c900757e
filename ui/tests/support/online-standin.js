// The loopback account service of tests/kit (online_standin.py) in a
// folder of its own: {base, dir, state(v), requests(), stop}. `state`
// writes the account the service answers with; `requests` reads back what
// it was asked, one record a request.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {ROOT} = require('./engine-run');
const {guard} = require('./guard');

const SCRIPT = path.join(ROOT, 'tests', 'kit', 'online_standin.py');

function startOnline(state) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-online-standin-'));
  guard.removeAtEnd(dir);
  const put = (v) => fs.writeFileSync(path.join(dir, 'state.json'), JSON.stringify(v));
  put(state || {});
  const child = spawn('/usr/bin/python3', [SCRIPT, dir]);
  return new Promise((resolve, reject) => {
    let out = '';
    child.on('error', reject);
    child.stdout.on('data', (d) => {
      out += d;
      if (!out.includes('\n')) return;
      resolve({
        base: `http://127.0.0.1:${parseInt(out, 10)}`,
        dir,
        state: put,
        requests: () => fs.readFileSync(path.join(dir, 'requests.jsonl'), 'utf8')
                            .trim()
                            .split('\n')
                            .map((l) => JSON.parse(l)),
        stop: () => {
          child.kill();
          fs.rmSync(dir, {recursive: true, force: true, maxRetries: 5, retryDelay: 100});
          guard.removed(dir);
        },
      });
    });
  });
}

module.exports = {startOnline};
