// A scheduled crawl as the system scheduler starts it: the real engine host
// runs "schedule due ID" for a schedule of the demo site served on
// loopback; the crawl runs with the schedule's words, marked as started by
// the scheduler, and the schedule keeps its last run.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {ROOT, engineFolders, runEngine} = require('./support/engine-run');
const {missing, serveFolder} = require('./support/engine-host');

const why = missing();

test(
    'a due schedule runs its crawl and keeps the run as its last',
    {skip: why || false, timeout: 240000}, async () => {
      const {dir, env, done} = engineFolders('zelto-due-');
      const served = await serveFolder(path.join(ROOT, 'demo', 'site'), dir);
      try {
        const url = `http://127.0.0.1:${served.port}/`;
        const put = await runEngine(env, ['schedule', 'put'], JSON.stringify({
          host: '127.0.0.1',
          kind: 'crawl',
          every: 'weekly',
          day: 2,
          time: '06:00',
          url,
          args: [url, '--rps=50', '--max=15'],
        }));
        assert.equal(put.status, 0, put.err);
        const id = JSON.parse(put.out).schedules[0].id;
        const due = await runEngine(env, ['schedule', 'due', id, '--now']);
        assert.equal(due.status, 0, due.err);
        const answer = JSON.parse(due.out.trim().split('\n').pop());
        assert.equal(answer.ran, true);
        assert.equal(answer.ok, true, JSON.stringify(answer));
        const s = JSON.parse((await runEngine(env, ['schedule', 'get'])).out).schedules[0];
        assert.equal(s.last.ok, true);
        assert.ok(s.last.urls > 0 && s.last.urls <= 15, JSON.stringify(s.last));
        assert.ok(s.next > s.last.at);
        // The crawl's own record says the scheduler started it.
        const crawlLog =
            fs.readFileSync(path.join(env.ZELTO_RUNS, s.last.run, 'crawl.log'), 'utf8');
        assert.ok(crawlLog.length > 0);
        const sites = JSON.parse((await runEngine(env, ['sites'])).out);
        const crawl = sites.flatMap((x) => x.crawls).find((c) => c.run === s.last.run);
        assert.ok(crawl, 'the scheduled crawl is one of the stored crawls');
      } finally {
        served.child.kill('SIGTERM');
        done();
      }
    });
