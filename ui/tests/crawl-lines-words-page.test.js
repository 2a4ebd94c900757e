// Lines of the crawls left in English in German and French, in Debian's
// Chromium with the shipped tables over the recorded demo answers
// (support/words-kit.js), the real engine host answering what they lack:
//   - the French Crawl menu's re-fetches with their counts (before,
//     "Re-Fetch 4xx URLs (73)");
//   - the German line of a crawl being read (before, "… Crawl of 3. Jan.,
//     17:22 wird von diesem Computer gelesen");
//   - the German live screen's resources line of a crawl that is not a
//     sample (before, "images, CSS and scripts, 21 left");
//   - a size inside a French sentence in "Mo", as a table's cell writes it
//     (before, "MB" in Settings › Crawl's memory lines);
//   - the native file chooser's title (before, "The export file");
//   - a duplicated ready-made dashboard's name (before, "Mein
//     Zusammenfassung").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {wordsKit} = require('./support/words-kit');

const {skip, inGerman} = wordsKit(test);

async function withCrawl(lang) {
  const opened = await inGerman(lang);
  await opened.page.waitForFunction(() => window.App.data && window.App.run);
  await settled(opened.page);
  return opened;
}

test('the French Crawl menu counts its re-fetches in French', {skip}, async () => {
  const {page, problems} = await withCrawl('fr');
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await settled(page);
  await page.click('#b-recrawl');
  await page.waitForSelector('#rcmenu:not([hidden])');
  await settled(page);
  const labels =
      await page.$$eval('#rcmenu [role="menuitem"] > span', (els) => els.map((e) => e.textContent));
  const refetches = labels.filter((l) => /^Récupérer à nouveau/.test(l));
  assert.equal(refetches.length, 4, JSON.stringify(labels));
  for (const l of labels) assert.doesNotMatch(l, /Re-Fetch/, JSON.stringify(labels));
  assert.ok(
      refetches.some((l) => /^Récupérer à nouveau les URL 4xx \(\d[\d\s\u202f]*\)$/.test(l)),
      JSON.stringify(refetches));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the German line of a crawl being read is German whole', {skip}, async () => {
  const {page, problems} = await withCrawl('de');
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await settled(page);
  // The crawl read again from the start: its line shows until it is in.
  const line = await page.evaluate(() => {
    window.App.data = null;
    window.drawAll();
    const p = document.querySelector('#studio [data-screen="waiting"] p, #grid p.empty');
    return p ? p.textContent : document.getElementById('studio').textContent.slice(0, 200);
  });
  await settled(page);
  const shown = await page.evaluate(
      () => (document.querySelector('#studio [data-screen="waiting"]') ||
             document.getElementById('studio'))
                .textContent);
  assert.match(shown, /^Der Crawl vom .+ wird von diesem Computer gelesen$/, `${line} | ${shown}`);
  assert.doesNotMatch(shown, /Crawl of|Reading/);
  assert.deepEqual(problems, []);
  await page.close();
});

// [the crawl's record as the live screen has it, the German line].
const RESOURCE_LINES = [
  [{stages: {resources: {state: 'run'}}, kq: {rq: 21}}, 'Bilder, CSS und Skripte, 21 übrig'],
];

test('the German live screen says what resources are left in German', {skip}, async () => {
  const {page, problems} = await withCrawl('de');
  for (const [record, german] of RESOURCE_LINES) {
    const shown = await page.evaluate((r) => {
      const [, line] = window.ZeltoGrow.nowText(r);
      const p = document.createElement('p');
      p.textContent = line;
      document.getElementById('studio').append(p);
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
                                                              resolve(p.textContent);
                                                              p.remove();
                                                            })));
    }, record);
    assert.equal(shown, german);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// Settings › Crawl's warning with its size, as that screen writes it.
const MEMORY_WARNING = 'With 4 crawls at once they would take about 2,800 MB, more than the ' +
    'memory free now. The next crawl waits for memory until there is enough.';

test('a French sentence writes its sizes in Mo, as its tables do', {skip}, async () => {
  const {page, problems} = await withCrawl('fr');
  const [line, table] = await page.evaluate((text) => {
    const p = document.createElement('p');
    p.textContent = text;
    const cell = document.createElement('p');
    cell.textContent = '700 MB';
    document.getElementById('studio').append(p, cell);
    return new Promise(
        (resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
                                             resolve([p.textContent, cell.textContent]);
                                             p.remove();
                                             cell.remove();
                                           })));
  }, MEMORY_WARNING);
  assert.match(table, /^700 Mo$/, table);
  assert.match(line, /^Avec 4 crawls .*\d Mo\b/, line);
  assert.doesNotMatch(line, /\bMB\b/, line);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the file chooser is titled in German', {skip}, async () => {
  const {page, problems} = await withCrawl('de');
  // What the page asks of the native chooser, which is answered with no
  // file chosen.
  const asked = await page.evaluate(async () => {
    const seen = [];
    const dialog = window.__ZELTO__.dialog;
    const was = dialog.open;
    dialog.open = async (o) => (seen.push(o.title), null);
    try {
      await window.engine.pickFile('The export file', ['csv']);
    } finally {
      dialog.open = was;
    }
    return seen;
  });
  assert.deepEqual(asked, ['Die Exportdatei']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a duplicated dashboard is named in German as a copy', {skip}, async () => {
  const {page, problems} = await withCrawl('de');
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('#d-copy');
  const ready = await page.textContent('.db-head h2');
  await page.click('#d-copy');
  await page.waitForSelector('#d-save');
  await page.click('#d-save');
  await page.waitForSelector('#d-edit');
  await settled(page);
  const named = (await page.textContent('.db-head h2')).trim();
  const base = ready.trim().split(/\s{1,}/)[0];
  assert.ok(named.startsWith(`${base}`), `${ready} | ${named}`);
  assert.match(named, /\(meine Kopie\)/, named);
  assert.doesNotMatch(named, /^Mein /, named);
  assert.deepEqual(problems, []);
  await page.close();
});
