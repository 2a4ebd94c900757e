// The live screen of a running crawl read in German and in French, in
// Debian's Chromium over the real engine host with the shipped tables: a
// loopback site of over two thousand pages crawled slowly, so that its
// counts run past a thousand. No English sentence is left on the live
// screen, and every number on it is written the window's way (never
// "2,206" beside "2.019"); paused, its banner counts what is left to fetch
// in the window's language too. At 960 px and a text size of 120 % no
// control of the toolbar or the status bar is cut or pushed off the window.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, loopbackWindow, html} = require('./support/loopback-window');
const {shootSizes} = require('./support/shots');
const {settled} = require('./support/settle');

const PAGES = 2200;
const PAGE_DELAY_MS = 60;
const CRAWL_RPS = 3;

// A home page linking every page; each page links home and the next.
function route(req, res) {
  const [url] = req.url.split('?');
  const send = (status, body) => setTimeout(() => {
    res.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(body);
  }, PAGE_DELAY_MS);
  if (url === '/') {
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    return send(200, html('Home', links.join(' ')));
  }
  const m = /^\/p\/(\d+)\/$/.exec(url);
  if (m)
    return send(
        200,
        html(`Page ${m[1]}`, `<a href="/">Home</a> <a href="/p/${Number(m[1]) + 1}/">Next</a>`));
  return send(404, html('Not found', ''));
}

const site = loopbackWindow(test, 'live-words', route, {env: {ZELTO_GROW_SECS: '1'}});

// English the live screen once left in the German and French window: its
// sentences, the map's depth bands and start URL, the kinds' legend, and a
// rate or a size written with an English decimal point.
const ENGLISH = [
  /since this window opened/, /URL\/s now/, /\bclicks?\b/, /still to fetch/, /\bLatest\b/,
  /Newest first/, /\bURLs? fetched\b/, /\bstart URL\b/, /\b\d+\.\d URL\/s/, /for example/,
  /\b\d+\.\d+ [KMG]B\b/
];
// Each language with what is English in it alone (French writes "Pages").
const LANGS = [['de', [/\bPages \d/, /\bPaused\b/]], ['fr', [/\bPaused\b/]]];
// A number of four digits or more written with an English thousands
// separator: German and French write "2.206" and "2 206".
const ENGLISH_NUMBER = /\b\d{1,3},\d{3}\b/;

// The live screen's text as a reader sees it, the translator done with it.
async function liveText(page) {
  await page.waitForFunction(() => {
    const s = document.querySelector('#studio .livescreen');
    return s && s.innerText.length > 0;
  });
  return page.evaluate(() => document.querySelector('#studio .livescreen').innerText);
}

// The toolbar's and the status bar's controls cut or out of the window
// (the status line itself gives way with an ellipsis, its words on the
// screen above), and an Ask field too narrow for its placeholder.
function cutControls() {
  const out = [];
  const sel =
      '#toolbar button, #toolbar input, #toolbar select, #toolbar #vt, footer.status button, ' +
      'footer.status .tsize, #ts-val, #st-ver, #st-mode';
  const ask = document.getElementById('ask');
  if (ask && ask.getClientRects().length) {
    const ctx = document.createElement('canvas').getContext('2d');
    const style = getComputedStyle(ask);
    ctx.font = style.font;
    const need = ctx.measureText(ask.placeholder).width + parseFloat(style.paddingLeft) +
        parseFloat(style.paddingRight);
    if (need > ask.clientWidth + 1)
      out.push(`ask: "${ask.placeholder}" cut at ${ask.clientWidth}px`);
  }
  for (const el of document.querySelectorAll(sel)) {
    if (el.closest('[hidden]') || !el.getClientRects().length) continue;
    if (getComputedStyle(el).visibility === 'hidden') continue;
    const box = el.getBoundingClientRect();
    const name = `${el.id || el.className || el.tagName}: ${
        (el.textContent || el.placeholder || '').trim().slice(0, 30)}`;
    if (box.right > window.innerWidth + 1 || box.left < -1)
      out.push(`${name} off the window`);
    else if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== 'visible')
      out.push(`${name} cut`);
  }
  return out;
}

const englishIn = (text, res) => res.filter((re) => re.test(text)).map(String);

test(
    'the live screen of a running crawl reads in German and French, its numbers written their way',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, shell, problems} = await site.open({
        size: {width: 1440, height: 1000},
        before: (p) => p.addInitScript(() => {
          if (!sessionStorage.getItem('zelto-test-lang')) {
            localStorage.setItem('zelto-lang', 'de');
            localStorage.setItem('zelto-zoom', '1.2');
            sessionStorage.setItem('zelto-test-lang', '1');
          }
        })
      });
      try {
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.ZeltoQueue && window.ZeltoLang &&
                window.ZeltoLang.get() === 'de');
        await crawlFromQueue(page, site.url(), CRAWL_RPS);
        // The counts past a thousand, and a few URLs on the map and the feed.
        await page.waitForFunction(() => {
          const r = window.App.live;
          return r && Number(r.found || 0) >= 1000 && (r.rows || []).length >= 5;
        }, null, {timeout: WAIT_MS});
        await page.waitForSelector('#studio .livescreen');

        for (const [code, own] of LANGS) {
          if (code !== 'de') await page.evaluate((c) => window.ZeltoLang.set(c), code);
          await page.waitForFunction((c) => document.documentElement.lang === c, code);
          const text = await liveText(page);
          assert.deepEqual(englishIn(text, [...ENGLISH, ...own]), [], `${code}:\n${text}`);
          const numbers = text.match(new RegExp(ENGLISH_NUMBER, 'g')) || [];
          assert.deepEqual(numbers, [], `${code}: English numbers in\n${text}`);
          await page.setViewportSize({width: 960, height: 1000});
          await settled(page);
          assert.deepEqual(await page.evaluate(cutControls), [], `${code} at 960 px, Text 120%`);
          await page.setViewportSize({width: 1440, height: 1000});
          if (process.env.ZELTO_UI_SHOTS)
            await shootSizes(
                page, `live-words-${code}`,
                [['wide', {width: 1440, height: 1000}], ['960', {width: 960, height: 1000}]]);
        }

        // Paused: the banner counts what is left to fetch in French.
        await page.click('#b-pause');
        await page.waitForFunction(() => window.App.live && window.App.live.paused);
        const paused = await liveText(page);
        const studio = await page.evaluate(() => document.getElementById('studio').innerText);
        for (const t of [paused, studio]) {
          assert.deepEqual(englishIn(t, [...ENGLISH, ...LANGS[1][1]]), [], t);
          assert.deepEqual(t.match(new RegExp(ENGLISH_NUMBER, 'g')) || [], [], t);
        }
      } finally {
        shell.stopAll();
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
