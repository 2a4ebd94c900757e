// Text that must fit where it is drawn, measured in Debian's Chromium over
// the recorded demo answers in every look: check titles in All Flags with
// the side pane open break between words only; the Crawl menu's items hold
// their sub-lines and stay inside the menu and the window; New Crawl's mode
// and level cards stay in their column (at full width and in a narrow
// window); the inspector's Flags evidence is never clipped; the toast shows
// its text; a wizard question's chosen answer shows pressed; and New
// Crawl's passed steps wrap inside their column in German; and Home's card
// fields show whole figures.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const WIDTHS = [1440, 1100, 660];

const browser = browserForTests(test);
const {skip} = browser;

function fixture() {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE, {sitemaps: [`${SITE}sitemap.xml`], sitemap_urls: 86});
  return fx;
}

async function ready() {
  const fx = fixture();
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoDesign);
  await opened.page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, fx.answers.sites[0].crawls[0].run);
  const looks = await opened.page.evaluate(() => Object.keys(window.ZeltoThemes.T));
  return Object.assign(opened, {looks});
}

// Words of `root`'s text that a line break cuts in two.
function brokenWords(selector) {
  const out = [];
  for (const cell of document.querySelectorAll(selector)) {
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // A hyphen is a place to break: "x-default" is "x-" and "default".
      const re = /[^\s-]+-?/g;
      for (let m = re.exec(node.data); m; m = re.exec(node.data)) {
        const range = document.createRange();
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const rects = [...range.getClientRects()];
        const tops = new Set(rects.map((r) => Math.round(r.top)));
        const wide = rects.reduce((sum, r) => sum + r.width, 0);
        // A word longer than its cell may break; any other word may not.
        if (tops.size > 1 && wide < cell.clientWidth) out.push(m[0]);
      }
    }
  }
  return out;
}

// Boxes of `selector` whose content is wider or taller than they are, or
// that reach past `within` (or the window); `arg` is the selector or both.
function spills(arg) {
  const [selector, within] = Array.isArray(arg) ? arg : [arg, null];
  const edge = within ? document.querySelector(within).getBoundingClientRect() :
                        {left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight};
  return [...document.querySelectorAll(selector)]
      .filter((el) => el.getClientRects().length)
      .filter(
          (el) => el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1 ||
              el.getBoundingClientRect().right > edge.right + 1 ||
              el.getBoundingClientRect().left < edge.left - 1)
      .map((el) => el.textContent.trim().slice(0, 40));
}

// Menu items drawn over the next one.
function overlaps(selector) {
  const items = [...document.querySelectorAll(selector)].filter((el) => el.getClientRects().length);
  const out = [];
  for (let i = 1; i < items.length; i++) {
    if (items[i - 1].getBoundingClientRect().bottom > items[i].getBoundingClientRect().top + 1)
      out.push(items[i - 1].textContent.trim().slice(0, 40));
  }
  return out;
}

// Runs `check(page, where, faults)` in every look at every width, then
// expects no fault and no page error.
async function inEveryLook(check) {
  const {page, problems, looks} = await ready();
  const faults = [];
  for (const theme of looks) {
    await page.evaluate((t) => window.ZeltoDesign.set({theme: t, mode: 'light'}), theme);
    for (const width of WIDTHS) {
      await page.setViewportSize({width, height: 900});
      await check(page, `${theme} at ${width} px`, faults);
    }
  }
  assert.deepEqual(faults, []);
  assert.deepEqual(problems, []);
  await page.close();
}

test('All Flags titles, the Crawl menu and the inspector fit in every look', {skip}, async () => {
  await inEveryLook(async (page, where, faults) => {
    await page.evaluate(() => window.ZeltoShell.go('issues'));
    await page.waitForSelector('#grid tbody tr[data-check]');
    await page.click('#grid tbody tr[data-check] td:first-child');
    await page.waitForSelector('#detail:not([hidden])');
    for (const w of await page.evaluate(brokenWords, '#grid tbody td:first-child'))
      faults.push(`${where}: All Flags title breaks inside "${w}"`);

    await page.click('#b-recrawl');
    await page.waitForSelector('#rcmenu:not([hidden])');
    for (const t of await page.evaluate(spills, '#rcmenu button[role="menuitem"], #rcmenu p'))
      faults.push(`${where}: Crawl menu item spills: ${t}`);
    for (const t of await page.evaluate(overlaps, '#rcmenu > *'))
      faults.push(`${where}: Crawl menu item runs over the next: ${t}`);
    for (const t of await page.evaluate(spills, '#rcmenu'))
      faults.push(`${where}: the Crawl menu leaves the window: ${t}`);
    await page.evaluate(() => (document.getElementById('rcmenu').hidden = true));

    await page.evaluate(() => window.ZeltoShell.go('urls'));
    await page.waitForSelector('#grid tr[data-url]');
    // A URL shown in the grid whose flags have the longest evidence.
    const url = await page.evaluate(() => {
      const shown =
          new Set([...document.querySelectorAll('#grid tr[data-url]')].map((tr) => tr.dataset.url));
      const longest = {};
      for (const f of window.App.data.findings) {
        if (shown.has(f.url))
          longest[f.url] = Math.max(longest[f.url] || 0, String(f.evidence || '').length);
      }
      return Object.entries(longest).sort((a, b) => b[1] - a[1])[0][0];
    });
    await page.click(`#grid tr[data-url="${url}"] td:nth-child(2)`);
    await page.click('#dtabs [data-dtab="findings"]');
    await page.waitForSelector('#dview tbody tr[data-i]');
    for (const t of await page.evaluate(spills, '#dview tbody td'))
      faults.push(`${where}: inspector flag cell clipped: ${t}`);
    for (const t of await page.evaluate(spills, ['#dview .ktscroll table', '#dview .ktscroll']))
      faults.push(`${where}: the inspector's flags reach past the pane: ${t.slice(0, 20)}`);
  });
});

test('New Crawl cards fit, the toast shows its text, answers show pressed', {skip}, async () => {
  await inEveryLook(async (page, where, faults) => {
    await page.evaluate(() => window.ZeltoWizard.open());
    await page.waitForSelector('#wz .wzcard');
    for (const t of await page.evaluate(spills, '#wz .wzcard'))
      faults.push(`${where}: Crawl Mode card spills: ${t}`);
    await page.click('#wz-main');
    await page.fill('#wz-host', SITE);
    await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
    await page.click('#wz button:has-text("Internal Links Only")');
    const pressed = await page.evaluate(() => {
      const [on, off] = ['Internal Links Only', 'Crawl XML Sitemap URLs'].map(
          (t) => [...document.querySelectorAll('#wz .wzq button')].find(
              (b) => b.textContent.startsWith(t)));
      const look = (b) => [getComputedStyle(b).boxShadow, getComputedStyle(b).borderColor];
      return {
        marks: [on.getAttribute('aria-pressed'), off.getAttribute('aria-pressed')],
        differ: JSON.stringify(look(on)) !== JSON.stringify(look(off))
      };
    });
    if (pressed.marks.join() !== 'true,false' || !pressed.differ)
      faults.push(`${where}: the chosen sitemap answer shows no pressed state`);
    await page.click('#wz-main');
    await page.waitForSelector('#wz .wzcard');
    for (const t of await page.evaluate(spills, '#wz .wzcard'))
      faults.push(`${where}: Level card spills: ${t}`);
    await page.evaluate(() => window.ZeltoWizard.close());

    await page.evaluate(() => window.K.toast('Saved to Downloads: 127.0.0.1_8000-all-urls.csv'));
    const toast = await page.evaluate(() => {
      const t = document.querySelector('#toast .ktoast-t');
      const s = getComputedStyle(t);
      return {
        h: t.getBoundingClientRect().height,
        fg: s.color,
        bg: getComputedStyle(document.getElementById('toast')).backgroundColor
      };
    });
    if (!(toast.h > 0) || toast.fg === toast.bg || /, 0\)$|, 0\.\d+\)$/.test(toast.fg))
      faults.push(`${where}: the toast hides its text (${toast.fg} on ${toast.bg})`);
    for (const t of await page.evaluate(spills, '#toast'))
      faults.push(`${where}: the toast spills: ${t}`);
  });
});

test('New Crawl step names stay in their column in German once passed', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.setViewportSize({width: 1440, height: 920});
  await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
  await page.reload();
  await page.waitForFunction(
      () => window.App && window.App.loaded && document.body.hasAttribute('data-translated'));
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts');
  const faults = [];
  // Past the speed step its name, "✓ Geschwindigkeit und Rendering", is a
  // link back to it; the longest German step name.
  for (let step = 0; step < 4; step++) {
    await page.click('#wz-main');
    await page.waitForFunction(
        (n) => document.querySelectorAll('.wzsteps li button').length > n, step + 1);
    for (const t of await page.evaluate(spills, ['#wz .wzsteps li > *', '#wz .wzsteps']))
      faults.push(`step ${step + 3}: ${t}`);
  }
  assert.deepEqual([...new Set(faults)], []);
  assert.deepEqual(problems, []);
});

test('Home card fields show their whole figures at full width', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.setViewportSize({width: 1440, height: 920});
  const faults = [];
  for (const lang of ['en', 'de']) {
    await page.evaluate((code) => localStorage.setItem('zelto-lang', code), lang);
    await page.reload();
    await page.waitForFunction(
        (code) => window.App && window.App.loaded && window.ZeltoLang.get() === code &&
            (code === 'en' || document.body.hasAttribute('data-translated')),
        lang);
    await page.evaluate(() => window.ZeltoShell.go('home'));
    await page.waitForSelector('.hmfam .hmf-v .kflags-u');
    // "157 checks with flags · 433 flags" under the Flags figure, or
    // "Crawl der ganzen Website", is longer than a seventh of the card: it
    // wraps, never ends as "433 f".
    for (const t of await page.evaluate(spills, '.hmfam .hmf-v')) faults.push(`${lang}: ${t}`);
  }
  assert.deepEqual(faults, []);
  assert.deepEqual(problems, []);
});

test('By Category shows each top check whole, wide and at 800 px', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('overview');
  }, fixture().answers.sites[0].crawls[0].run);
  await page.waitForSelector('#studio .ovcats tbody td .kdot');
  const faults = [];
  for (const width of [1440, 800]) {
    await page.setViewportSize({width, height: 900});
    // "Canonical Points to a Different Internal URL" ends as "Canoni…" in a
    // cell cut to one line; it wraps between words instead.
    for (const t of await page.evaluate(spills, '#studio .ovcats tbody td:nth-child(2)'))
      faults.push(`${width} px: ${t}`);
    for (const w of await page.evaluate(brokenWords, '#studio .ovcats tbody td:nth-child(2)'))
      faults.push(`${width} px: the top check breaks inside "${w}"`);
  }
  assert.deepEqual(faults, []);
  assert.deepEqual(problems, []);
});

test(
    'the status bar keeps its text, text size buttons and version at 800 px in English, German and Russian',
    {skip}, async () => {
      const {page, problems} = await browser.page(fixture());
      const faults = [];
      for (const lang of ['en', 'de', 'ru']) {
        await page.setViewportSize({width: 1440, height: 900});
        await page.evaluate((code) => localStorage.setItem('zelto-lang', code), lang);
        await page.reload();
        await page.waitForFunction(
            (code) => window.App && window.App.loaded && window.ZeltoLang.get() === code &&
                (code === 'en' || document.body.hasAttribute('data-translated')),
            lang);
        // The engine host fills the connections count and the version; these
        // are its words, as the status bar shows them beside a crawl's line.
        await page.evaluate(() => {
          const conn = document.getElementById('st-conn');
          conn.hidden = false;
          conn.innerHTML =
              '<span class="cn-dot off"></span> <b>0 / 18</b><span class="cn-words"> Services Connected</span>';
          document.getElementById('st-ver').textContent = 'v0.1.0';
          document.getElementById('st-text').textContent =
              'Crawling · 57 / 123 URLs (46%) · 12.3 URL/s · Limit 3 URL/s · Elapsed 00:01:12';
        });
        // The text size as the language writes it ("Text 100 %", "Текст 100%").
        await page.waitForFunction(
            (code) =>
                code === 'en' || document.getElementById('ts-val').textContent !== 'Text 100%',
            lang);
        for (const width of [1440, 1100, 800]) {
          await page.setViewportSize({width, height: 900});
          const out = await page.evaluate(() => {
            const bar = document.querySelector('footer.status').getBoundingClientRect();
            return [
              '#st-mode', '#st-log', '#st-conn', '#ts-minus', '#ts-val', '#ts-plus', '#st-ver'
            ]
                .filter((sel) => {
                  const el = document.querySelector(sel);
                  const r = el.getBoundingClientRect();
                  return r.right > bar.right + 1 || r.left < bar.left - 1 ||
                      el.scrollWidth > el.clientWidth + 1 && sel !== '#st-conn';
                })
                .map((sel) => `${sel} "${document.querySelector(sel).textContent.trim()}"`);
          });
          for (const sel of out)
            faults.push(`${lang}, ${width} px: ${sel} is cut or out of the window`);
          // The count itself stays whole: only its words give way.
          const count = await page.evaluate(() => {
            const b = document.querySelector('#st-conn b').getBoundingClientRect();
            return b.right <= document.getElementById('st-conn').getBoundingClientRect().right + 1;
          });
          if (!count) faults.push(`${lang}, ${width} px: the connections count is cut`);
          // The crawl's line keeps its words: the bar narrows and the connections
          // count drops its words before it does.
          const text = await page.evaluate(() => document.getElementById('st-text').clientWidth);
          if (text < width / 4) faults.push(`${lang}, ${width} px: the status text has ${text} px`);
        }
      }
      assert.deepEqual(faults, []);
      assert.deepEqual(problems, []);
    });
