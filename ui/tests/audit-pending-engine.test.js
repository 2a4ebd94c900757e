// What the scheduler leaves for the window and what it catches up, over the
// real engine host: a monthly Full Audit's scheduled crawl marks its host
// for the window to finish (`market pending`), a competitor whose stored
// crawl redirected to another host has moved (`market moved`), and the
// crontab's start-up line runs once each schedule whose run passed while
// the computer was off (`schedule catchup`). systemctl and crontab are the
// stand-in of tests/kit; crawls fetch only 127.0.0.1.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {ROOT, engineFolders, runEngine} = require('./support/engine-run');
const {missing, serveFolder} = require('./support/engine-host');

const why = missing();
const DAY = 86400;

// zelto-serve over `root`, its port file in `dir` named after the folder.
const serve = (root, dir) => serveFolder(root, dir, `port-${path.basename(root)}`);

async function answer(env, words, input) {
  const r = await runEngine(env, words, input === undefined ? '' : JSON.stringify(input));
  assert.equal(r.status, 0, `${words.join(' ')}: ${r.err}`);
  return JSON.parse(r.out.trim().split('\n').pop());
}

test(
    'a monthly audit\'s scheduled crawl is left for the window until it finishes it',
    {skip: why || false, timeout: 240000}, async () => {
      const {dir, env, done} = engineFolders('zelto-pending-');
      const served = await serve(path.join(ROOT, 'demo', 'site'), dir);
      try {
        const url = `http://127.0.0.1:${served.port}/`;
        const base = {kind: 'crawl', every: 'monthly', day: 3, time: '06:00', url};
        const plain = await answer(
            env, ['schedule', 'put'],
            Object.assign({host: '127.0.0.1', args: [url, '--max=5']}, base));
        const audit = await answer(
            env, ['schedule', 'put'],
            Object.assign(
                {
                  host: '127.0.0.1',
                  args: [url, '--max=6', '--rps=50'],
                  label: 'Full Audit',
                  audit: {comps: [], secondary: [], cap: 3, market: true, compUrls: 500},
                },
                base, {day: 4}));
        const ids = audit.schedules.map((s) => s.id);
        const [plainId, auditId] =
            [plain.schedules[0].id, ids.find((i) => i !== plain.schedules[0].id)];

        // A crawl without an audit leaves nothing for the window.
        assert.equal((await answer(env, ['schedule', 'due', plainId, '--now'])).ok, true);
        assert.deepEqual((await answer(env, ['market', 'pending', ''])).pending, {});

        const due = await answer(env, ['schedule', 'due', auditId, '--now']);
        assert.equal(due.ok, true, JSON.stringify(due));
        const pending = (await answer(env, ['market', 'pending', ''])).pending;
        assert.deepEqual(Object.keys(pending), ['127.0.0.1']);
        assert.equal(pending['127.0.0.1'].run, due.last.run);
        assert.ok(pending['127.0.0.1'].at >= due.last.at);

        // Finishing needs its own word; then the mark is gone.
        const refused = await runEngine(env, ['market', 'pending', '127.0.0.1'], '{}');
        assert.equal(refused.status, 1);
        assert.match(refused.err, /needs the input \{"done": 1\}/);
        await answer(env, ['market', 'pending', 'www.127.0.0.1'], {done: 1});
        assert.deepEqual((await answer(env, ['market', 'pending', ''])).pending, {});
      } finally {
        served.child.kill('SIGTERM');
        done();
      }
    });

test(
    'a competitor whose stored crawl redirected to another host has moved there',
    {skip: why || false, timeout: 240000}, async () => {
      const {dir, env, done} = engineFolders('zelto-moved-');
      const movedRoot = path.join(dir, 'moved-site');
      fs.mkdirSync(movedRoot);
      // Its home page sends every visitor to the new site (not served here).
      fs.writeFileSync(
          path.join(movedRoot, '_server.json'),
          JSON.stringify({'/': {status: 301, location: 'https://www.new-brand.example/'}}));
      const moved = await serve(movedRoot, dir);
      const demo = await serve(path.join(ROOT, 'demo', 'site'), dir);
      try {
        for (const port of [moved.port, demo.port]) {
          const r =
              await runEngine(env, ['crawl', `http://127.0.0.1:${port}/`, '--max=4', '--rps=50']);
          assert.equal(r.status, 0, r.err);
        }
        const rows = [
          [`127.0.0.1:${moved.port}`, 'new-brand.example'],
          [`127.0.0.1:${demo.port}`, undefined],  // stays on its own host
          ['never-crawled.example', undefined],
        ];
        const got = (await answer(env, ['market', 'moved', 'site.example'], {
                      hosts: rows.map((r) => r[0])
                    })).moved;
        for (const [host, to] of rows)
          assert.equal(got[host], to, `${host}: ${JSON.stringify(got)}`);
      } finally {
        moved.child.kill('SIGTERM');
        demo.child.kill('SIGTERM');
        done();
      }
    });

// The schedules file as the engine keeps it, changed by hand to set when
// each schedule was made and last ran.
function rewrite(env, fn) {
  const file = path.join(env.ZELTO_DATA, 'schedules.json');
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  fn(state.schedules);
  fs.writeFileSync(file, JSON.stringify(state));
}

test(
    'at start-up the crontab line runs once each schedule whose run passed while the computer was off',
    {skip: why || false, timeout: 120000}, async () => {
      const {env, done} = engineFolders('zelto-catchup-');
      env.TZ = 'UTC';
      try {
        fs.writeFileSync(path.join(env.HOME, 'no-user-manager'), '');
        const now = Math.floor(Date.now() / 1000);
        const midnight = Math.floor(now / DAY) * DAY;  // today's 00:00 run has passed
        // A weekday whose run is days away (0 = Monday).
        const later = (new Date(now * 1000).getUTCDay() + 6 + 3) % 7;
        // [name, recurrence, made, last run, skipped, disabled, caught up]
        const rows = [
          [
            'daily, last ran 3 days ago', {every: 'daily'}, now - 9 * DAY, now - 3 * DAY, null,
            false, true
          ],
          [
            'daily, ran since its last time', {every: 'daily'}, now - 9 * DAY, midnight + 30, null,
            false, false
          ],
          [
            'daily, its missed run skipped', {every: 'daily'}, now - 9 * DAY, midnight - DAY + 30,
            [midnight], false, false
          ],
          [
            'weekly, made 10 days ago, never ran', {every: 'weekly', day: 2}, now - 10 * DAY, null,
            null, false, true
          ],
          [
            'weekly, made an hour ago', {every: 'weekly', day: later}, now - 3600, null, null,
            false, false
          ],
          [
            'monthly, last ran 40 days ago', {every: 'monthly', day: 28}, now - 90 * DAY,
            now - 40 * DAY, null, false, true
          ],
          [
            'disabled, last ran 3 days ago', {every: 'daily'}, now - 9 * DAY, now - 3 * DAY, null,
            true, false
          ],
          ['no time made or run known', {every: 'daily'}, null, null, null, false, false],
        ];
        const ids = {};
        for (const [i, [name, rec]] of rows.entries()) {
          const put = await answer(
              env, ['schedule', 'put'],
              Object.assign({host: `site${i}.example`, kind: 'cwv', time: '00:00'}, rec));
          ids[name] = put.schedules[put.schedules.length - 1].id;
        }
        const table = fs.readFileSync(path.join(env.HOME, 'crontab'), 'utf8');
        assert.match(
            table,
            /\n@reboot sleep 60; ZELTO_STARTED_BY='scheduler' .* schedule catchup\n# END Zelto schedules\n/);
        rewrite(env, (list) => {
          for (const [name, , made, last, skipped, off] of rows) {
            const s = list.find((x) => x.id === ids[name]);
            if (made === null)
              delete s.made;
            else
              s.made = made;
            if (last !== null) s.last = {at: last, ok: true, kind: 'cwv'};
            if (skipped) s.skipped = skipped;
            if (off) s.on = false;
          }
        });
        const caught = await answer(env, ['schedule', 'catchup']);
        const ran = new Set(caught.caught_up.map((c) => c.id));
        for (const [name, , , , , , expected] of rows)
          assert.equal(ran.has(ids[name]), expected, name);
        // Each caught-up run is its schedule's latest run now; a second
        // start finds nothing left to catch up.
        const after = (await answer(env, ['schedule', 'get'])).schedules;
        for (const [name, , , , , , expected] of rows) {
          if (!expected) continue;
          const s = after.find((x) => x.id === ids[name]);
          assert.ok(s.last.at >= now, `${name}: ${JSON.stringify(s.last)}`);
        }
        assert.deepEqual((await answer(env, ['schedule', 'catchup'])).caught_up, []);
      } finally {
        done();
      }
    });
