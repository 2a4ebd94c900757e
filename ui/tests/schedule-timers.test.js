// Each recurrence the schedule sheet offers, saved through the real engine
// host into a temporary home: the systemd timer it writes is accepted by
// systemd-analyze, and the timer's next ten elapses are the runs the
// calendar draws for the same schedule. Without a user manager the
// schedules go to the crontab, between Zelto's own marker lines, and the
// user's other lines stay. systemctl and crontab are the stand-in of
// tests/kit: nothing reaches the real user's timers or crontab.
'use strict';
process.env.TZ = 'Europe/Paris';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {KIT, loadWindow} = require('./support/window');
const {BRIDGE, engineFolders, runEngineNow} = require('./support/engine-run');

const ELAPSES = 10;
const haveBridge = fs.existsSync(BRIDGE);
const haveAnalyze = spawnSync('systemd-analyze', ['--version']).status === 0;

const win = loadWindow([...KIT, 'schedule/calendar.js'], {
  App: {sites: []},
  addEventListener: () => {},
  navigator: {language: 'en-US'},
});
const C = win.ZeltoCalendar;

// Every frequency of the sheet, with days and times across its choices.
const RECURRENCES = [
  {every: 'daily', time: '06:00'},
  {every: 'daily', time: '23:30'},
  {every: 'weekly', day: 0, time: '06:00'},
  {every: 'weekly', day: 6, time: '00:00'},
  ...[2, 3, 4, 5, 6, 8, 12].map((n, i) => ({every: 'weeks', n, day: i % 7, time: '07:30'})),
  {every: 'monthly', day: 1, time: '06:00'},
  {every: 'monthly', day: 15, time: '12:30'},
  {every: 'monthly', day: 28, time: '03:00'},
];

function put(env, schedule) {
  const r = runEngineNow(
      env, ['schedule', 'put'],
      JSON.stringify(Object.assign({host: 'timers.example', kind: 'cwv', on: true}, schedule)));
  assert.equal(r.status, 0, r.err);
  return JSON.parse(r.out);
}

// Elapses of one OnCalendar expression, as seconds, after now.
function elapses(expr, env) {
  const r = spawnSync(
      'systemd-analyze', ['calendar', `--iterations=${ELAPSES}`, expr],
      {env: Object.assign({}, env, {TZ: process.env.TZ}), encoding: 'utf8'});
  assert.equal(r.status, 0, `systemd-analyze refused ${expr}: ${r.stderr}`);
  return [...r.stdout.matchAll(/\(in UTC\): \w{3} (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) UTC/g)].map(
      (m) => Date.parse(`${m[1].replace(' ', 'T')}Z`) / 1000);
}

test(
    'each recurrence writes a timer whose next elapses are the calendar\'s runs',
    {skip: !haveBridge ? `${BRIDGE} is not built` : !haveAnalyze && 'systemd-analyze is not here'},
    () => {
      const {env, done} = engineFolders('zelto-timers-');
      env.TZ = process.env.TZ;
      try {
        for (const rec of RECURRENCES) {
          const answer = put(env, rec);
          assert.equal(answer.agent.error, '', JSON.stringify(answer.agent));
          assert.equal(answer.agent.via, 'systemd');
          const s = answer.schedules[answer.schedules.length - 1];
          const unit =
              path.join(env.XDG_CONFIG_HOME, 'systemd', 'user', `zelto-schedule-${s.id}.timer`);
          const text = fs.readFileSync(unit, 'utf8');
          assert.match(text, /\nPersistent=true\n/);
          const service = fs.readFileSync(unit.replace(/\.timer$/, '.service'), 'utf8');
          assert.match(
              service,
              new RegExp(`ExecStart="${
                  BRIDGE.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}" schedule due ${s.id}\n`));
          const lines = [...text.matchAll(/^OnCalendar=(.+)$/gm)].map((m) => m[1]);
          assert.ok(lines.length > 0, text);
          const timer = [...new Set(lines.flatMap((l) => elapses(l, env)))]
                            .sort((a, b) => a - b)
                            .slice(0, ELAPSES);
          // The calendar's month expansion over the years ahead, from now.
          const now = Date.now() / 1000;
          const today = new Date();
          const calendar = [...C.runsBetween(s, today, new Date(today.getFullYear() + 4, 0, 1))]
                               .filter((t) => t > now)
                               .slice(0, ELAPSES);
          assert.deepEqual(timer, [...calendar], `${JSON.stringify(rec)}\n${text}`);
          assert.equal(s.next, calendar[0], JSON.stringify(rec));
        }
      } finally {
        done();
      }
    });

test(
    'without a user manager the schedules go to the crontab and other lines stay',
    {skip: !haveBridge && `${BRIDGE} is not built`}, () => {
      const {env, done} = engineFolders('zelto-cron-');
      try {
        fs.writeFileSync(path.join(env.HOME, 'no-user-manager'), '');
        fs.writeFileSync(path.join(env.HOME, 'crontab'), 'MAILTO=me\n5 4 * * * /usr/bin/backup\n');
        const rows = [
          [{every: 'daily', time: '06:00'}, /^0 6 \* \* \* /],
          [{every: 'weekly', day: 0, time: '07:30'}, /^30 7 \* \* 1 /],
          [{every: 'weekly', day: 6, time: '07:30'}, /^30 7 \* \* 0 /],
          [{every: 'weeks', n: 3, day: 4, time: '21:00'}, /^0 21 \* \* 5 /],
          [{every: 'monthly', day: 28, time: '03:00'}, /^0 3 28 \* \* /],
        ];
        for (const [rec, line] of rows) {
          const answer = put(env, rec);
          assert.equal(answer.agent.via, 'cron', JSON.stringify(answer.agent));
          const s = answer.schedules[answer.schedules.length - 1];
          const table = fs.readFileSync(path.join(env.HOME, 'crontab'), 'utf8');
          const mine = table.split('\n').find((l) => l.endsWith(` schedule due ${s.id}`));
          assert.ok(mine, table);
          assert.match(mine, line);
          assert.match(mine, /ZELTO_STARTED_BY='scheduler' /);
          assert.ok(
              table.startsWith('MAILTO=me\n5 4 * * * /usr/bin/backup\n# BEGIN Zelto schedules'),
              table);
        }
        // Deleting every schedule leaves the user's own lines alone.
        let answer = JSON.parse(runEngineNow(env, ['schedule', 'get']).out);
        for (const s of answer.schedules) {
          const r = runEngineNow(env, ['schedule', 'delete', s.id]);
          assert.equal(r.status, 0, r.err);
        }
        assert.equal(
            fs.readFileSync(path.join(env.HOME, 'crontab'), 'utf8'),
            'MAILTO=me\n5 4 * * * /usr/bin/backup\n');
      } finally {
        done();
      }
    });

test(
    'with no crontab to run each enabled schedule says why it will not run, and a disabled one does not',
    {skip: !haveBridge && `${BRIDGE} is not built`}, () => {
      const {env, done} = engineFolders('zelto-nocron-');
      try {
        fs.writeFileSync(path.join(env.HOME, 'no-user-manager'), '');
        const gone = path.join(env.HOME, 'no-such-crontab');
        const without = Object.assign({}, env, {ZELTO_CRONTAB: gone});
        const on = JSON.parse(runEngineNow(without, ['schedule', 'put'], JSON.stringify({
                                host: 'timers.example',
                                kind: 'cwv',
                                every: 'daily',
                                time: '06:00'
                              })).out);
        const why = `The crontab program (${gone}) could not be run.`;
        assert.equal(on.agent.installed, false);
        assert.equal(on.schedules[0].scheduler_error, why);
        const off = runEngineNow(
            without, ['schedule', 'put'],
            JSON.stringify(Object.assign({}, on.schedules[0], {on: false, time: '07:00'})));
        assert.equal(off.status, 0, off.err);
        // A disabled schedule is not waiting on the scheduler.
        const got = JSON.parse(runEngineNow(without, ['schedule', 'get']).out);
        assert.equal(got.schedules[0].on, false);
        assert.equal(got.schedules[0].scheduler_error, undefined);
        // Enabled again with a crontab to run, nothing is said.
        const back = JSON.parse(runEngineNow(
                                    env, ['schedule', 'put'],
                                    JSON.stringify(Object.assign({}, on.schedules[0], {on: true})))
                                    .out);
        assert.equal(back.agent.installed, true);
        assert.equal(back.schedules[0].scheduler_error, undefined);
      } finally {
        done();
      }
    });
