// The schedule's screens read in German and in French, in Debian's
// Chromium over the real engine host with the demo crawl of
// 127.0.0.1:<port> stored, a weekly schedule of it, and a daily one of
// "localhost:<port>" (a host without a dot, with a port) due within the
// hour:
//   - at 960 px, at a text size of 100 % and 120 %, the status bar keeps
//     its text size control on its one row, whole ("Texte 100 %" went to a
//     second row), and the Schedule screen's "Toutes les propriétés" stays
//     inside its pane, clear of the month's "‹";
//   - the schedule's line ("Full Site Crawl · Every Monday at 06:00") on
//     the sheet, the Schedule screen and Home, the form's configuration,
//     its run estimate ("Up to … URLs a run …") and its first run, the
//     toast after a save and "Scheduled Crawls of localhost:<port>" are
//     each in the window's language, with no English left.
//
// With ZELTO_UI_SHOTS set, Home, the Schedule screen and the schedule's
// form are saved there in each language, wide and at 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

// English the schedule's texts once left in the German and French window.
const ENGLISH = [
  /Full Site/, /\bEvery\b/, /\bUp to\b/, /URLs a run/, /HTML pages a run/, /latest crawl/,
  /runs? a month/, /First run/, /Scheduled Crawls of/, /JavaScript Rendering/, /\bScheduled:/,
  /\bNext:/, /\bMonday\b/
];
// [language, the heading of the dotless host's schedules, the start of
// the schedule's line on Home, the weekday its test saves a schedule on
// (each its own: the engine refuses a second schedule of the same times)]
const LANGS = [
  ['fr', (h) => `Crawls planifiés de ${h}`, 'Crawl complet du site · Tous les jours à', '1'],
  ['de', (h) => `Geplante Crawls von ${h}`, 'Crawl der ganzen Website · Täglich um', '3'],
];
const TEXT_SIZES = [['100 %', 1], ['120 %', 1.2]];

let browser;
let host;
let key;
let dotless;

async function putSchedule(schedule) {
  const put = await host.words(['schedule', 'put'], JSON.stringify(schedule));
  assert.equal(put.status, 0, put.err);
}

// "HH:MM" half an hour from now: a daily schedule then is due within the
// hour, on Home's list of scheduled crawls.
function soon() {
  const d = new Date(Date.now() + 30 * 60000);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

// The weekdays (Monday first) the weekly schedule may fall on: not those the
// tests save a schedule on.
const WEEKLY_DAYS = [0, 2, 4, 5, 6];

// A weekday other than today's, so that the weekly schedule at 06:00 is
// never the one due within the hour, whatever day and hour the test runs.
function notToday() {
  const today = (new Date().getDay() + 6) % 7;
  return WEEKLY_DAYS.find((d) => d !== today);
}

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  key = `127.0.0.1_${host.port}`;
  dotless = `localhost:${host.port}`;
  await putSchedule({
    host: key,
    kind: 'crawl',
    every: 'weekly',
    day: notToday(),
    time: '06:00',
    url: host.start,
    args: [host.start, '--max=5'],
  });
  const local = `http://${dotless}/`;
  await putSchedule({
    host: `localhost_${host.port}`,
    kind: 'crawl',
    every: 'daily',
    time: soon(),
    url: local,
    args: [local, '--max=5'],
  });
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

// The status bar's controls that left its first row or are cut, and a text
// size label on more than one line.
function footerFaults() {
  const out = [];
  const foot = document.querySelector('footer.status');
  const shown = [...foot.children].filter(
      (el) => el.getClientRects().length && getComputedStyle(el).visibility !== 'hidden');
  // The first item, the crawl's state, stands on the first row.
  const first = document.getElementById('st-mode').getBoundingClientRect();
  const middle = (r) => (r.top + r.bottom) / 2;
  for (const el of shown) {
    const r = el.getBoundingClientRect();
    const name = `${el.id || el.className}: ${plain(el.textContent).slice(0, 30)}`;
    if (Math.abs(middle(r) - middle(first)) > first.height / 2) out.push(`${name} on a second row`);
    if (r.right > window.innerWidth + 1 || r.left < -1) out.push(`${name} off the window`);
  }
  const val = document.getElementById('ts-val');
  const lines = val.getClientRects().length;
  const line = parseFloat(getComputedStyle(val).lineHeight);
  if (lines > 1 || val.getBoundingClientRect().height > line * 1.5)
    out.push(`ts-val: "${plain(val.textContent)}" on more than one line`);
  return out;

  function plain(t) { return String(t || '').replace(/\s+/g, ' ').trim(); }
}

// Whether the Schedule screen's "All Properties" runs past its pane or
// over the month's controls.
function scopeFaults() {
  const out = [];
  const all = document.querySelector('[data-screen="calendar"] [data-calscope="all"]');
  const pane = all.closest('.kpane').getBoundingClientRect();
  const box = all.getBoundingClientRect();
  if (box.right > pane.right + 1) out.push(`"${all.textContent}" runs past its pane`);
  if (all.scrollWidth > all.clientWidth + 1) out.push(`"${all.textContent}" is cut`);
  for (const b of document.querySelectorAll('[data-screen="calendar"] .calbar button')) {
    const r = b.getBoundingClientRect();
    if (r.left < box.right && box.left < r.right && r.top < box.bottom && box.top < r.bottom)
      out.push(`"${all.textContent}" overlaps "${b.textContent}"`);
  }
  return out;
}

const englishIn = (text) => ENGLISH.filter((re) => re.test(text)).map(String);

async function setTextSize(page, zoom) {
  await page.evaluate((z) => {
    localStorage.setItem('zelto-zoom', String(z));
    document.body.style.zoom = String(z);
    document.getElementById('ts-val').textContent = `Text ${Math.round(z * 100)}%`;
  }, zoom);
  await settled(page);
}

for (const [code, headingOf, homeLine, weekday] of LANGS) {
  test(
      `${code}: the schedule's texts are translated and fit at 960 px`, {skip, timeout: 290000},
      async () => {
        const {page, problems} =
            await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
              await answerWith(p, host);
              await p.addInitScript((c) => {
                if (!sessionStorage.getItem('zelto-test-lang')) {
                  localStorage.setItem('zelto-lang', c);
                  sessionStorage.setItem('zelto-test-lang', '1');
                }
              }, code);
            });
        try {
          await page.setViewportSize({width: 960, height: 900});
          await page.waitForFunction(
              (c) => window.App && window.App.loaded && window.App.sites.length &&
                  window.ZeltoLang.get() === c,
              code);
          // Home: the scheduled crawl due within the hour, its line whole;
          // the status bar with its count of connections, as the window has it.
          await page.waitForSelector('.hmschrow[data-sch="soon"]');
          await page.waitForSelector('#st-conn:not([hidden])');
          await settled(page);
          const row = plain(await page.innerText('.hmschrow[data-sch="soon"] .hmschrow-t'));
          assert.ok(row.startsWith(homeLine), `${code} Home: ${row}`);
          for (const [size, zoom] of TEXT_SIZES) {
            await setTextSize(page, zoom);
            assert.deepEqual(await page.evaluate(footerFaults), [], `${code} Home, Text ${size}`);
          }
          await setTextSize(page, 1);
          await shootSizes(page, `schedule-words-home-${code}`, AT_960);

          // The Schedule screen of the demo property.
          await page.evaluate((run) => window.loadCrawl(run), host.runs[0]);
          await page.waitForFunction(() => window.App.data);
          await page.evaluate(() => window.ZeltoShell.go('calendar'));
          await page.waitForSelector('[data-screen="calendar"] [data-calscope="all"]');
          await page.waitForFunction(
              () => !/Reading|Lecture|Lesen/.test(
                  document.querySelector('[data-screen="calendar"] .kstrip').textContent));
          await settled(page);
          for (const [size, zoom] of TEXT_SIZES) {
            await setTextSize(page, zoom);
            assert.deepEqual(
                await page.evaluate(footerFaults), [], `${code} Schedule screen, Text ${size}`);
            assert.deepEqual(
                await page.evaluate(scopeFaults), [], `${code} Schedule screen, Text ${size}`);
          }
          await setTextSize(page, 1);
          const strip = plain(await page.innerText('[data-screen="calendar"] .kstrip'));
          assert.deepEqual(englishIn(strip), [], `${code} Schedule screen: ${strip}`);
          await shootSizes(page, `schedule-words-calendar-${code}`, AT_960);

          // The sheet of the demo property: its row, then a new schedule's form.
          await page.evaluate((k) => window.ZeltoSchedule.open(null, k), key);
          await page.waitForSelector('#panel .schsheet [data-schid]');
          await page.click('#panel .schsheet [data-schnew]');
          await page.waitForSelector('#sch-cost');
          await settled(page);
          const sheet = plain(await page.innerText('#panel .schsheet'));
          assert.deepEqual(englishIn(sheet), [], `${code} sheet: ${sheet}`);
          await shootSizes(page, `schedule-words-form-${code}`, AT_960, '#panel .schsheet');

          // Saved: the toast says when it runs, in the language.
          await page.selectOption('#sch-day', weekday);
          await page.selectOption('#sch-time', '07:30');
          await page.click('#sch-save');
          await page.waitForFunction(
              () => document.querySelector('#toast.on .ktoast-t') ||
                  (document.getElementById('sch-err') || {}).textContent);
          assert.equal(
              await page.evaluate(
                  () => (document.getElementById('sch-err') || {}).textContent || ''),
              '');
          await settled(page);
          const toast = plain(await page.innerText('#toast .ktoast-t'));
          assert.deepEqual(englishIn(toast), [], `${code} toast: ${toast}`);

          // The dotless host's schedules: their heading in the language.
          await page.evaluate((h) => window.ZeltoSchedule.open(null, h), dotless);
          await page.waitForSelector('#panel .schsheet [data-schid]');
          await settled(page);
          const heading = plain(await page.innerText('#panel .schsheet h2'));
          assert.equal(heading, headingOf(dotless));
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      });
}
