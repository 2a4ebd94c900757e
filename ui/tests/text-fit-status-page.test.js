// The status bar and the title line keep their parts whole, measured in
// Debian's Chromium over the recorded demo answers (support/text-fit.js):
// the status bar's text, text size buttons and version at 800 px, and the
// crawl's state tag and the version at 960 px and Text 120 %, in English,
// German and Russian. The other texts that must fit are text-fit-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {fixture, reloadIn, textFitKit} = require('./support/text-fit');

const {browser, skip} = textFitKit(test);

test(
    'the status bar keeps its text, text size buttons and version at 800 px in English, German and Russian',
    {skip}, async () => {
      const {page, problems} = await browser.page(fixture());
      const faults = [];
      for (const lang of ['en', 'de', 'ru']) {
        await page.setViewportSize({width: 1440, height: 900});
        await reloadIn(page, lang);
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

const LANGS_AT_120 = ['en', 'de', 'ru'];

// At 960 px with Text 120 % (the page's zoom), in English, German and Russian, the title line's
// crawl state tag and the status bar's version stay whole: the tag was cut to "C" behind the
// crawl's date, and the version to "v0" by a status text whose least width was a share of the
// viewport, which the zoom grew.
test(
    'at 960 px and Text 120 % the crawl\'s state tag and the version stay whole', {skip},
    async () => {
      const {page, problems} = await browser.page(fixture());
      const faults = [];
      for (const lang of LANGS_AT_120) {
        await page.evaluate((code) => {
          localStorage.clear();
          localStorage.setItem('zelto-lang', code);
          localStorage.setItem('zelto-zoom', '1.2');
        }, lang);
        await page.setViewportSize({width: 960, height: 800});
        await page.reload();
        await page.waitForFunction(
            (code) => window.App && window.App.loaded && window.ZeltoLang.get() === code &&
                (code === 'en' || document.body.hasAttribute('data-translated')),
            lang);
        await page.evaluate(async () => {
          await window.loadCrawl(window.App.sites[0].crawls[0].run);
          window.ZeltoShell.go('overview');
          document.getElementById('st-ver').textContent = 'v0.10.99';
          document.getElementById('st-text').textContent =
              'Crawling · 57 / 123 URLs (46%) · 12.3 URL/s · Limit 3 URL/s · Elapsed 00:01:12';
        });
        await page.waitForSelector('#vtpath .ktag');
        const seen = await page.evaluate(() => {
          const box = (sel) => document.querySelector(sel).getBoundingClientRect();
          const tag = box('#vtpath .ktag'), line = box('#vtpath');
          const ver = box('#st-ver'), bar = box('footer.status');
          return {
            tag: tag.left >= line.left - 1 && tag.right <= line.right + 1,
            version: ver.right <= bar.right + 0.5 && ver.right <= window.innerWidth + 0.5,
          };
        });
        if (!seen.tag) faults.push(`${lang}: the crawl's state tag is cut`);
        if (!seen.version) faults.push(`${lang}: the version is cut`);
      }
      assert.deepEqual(faults, []);
      assert.deepEqual(problems, []);
      await page.close();
    });
