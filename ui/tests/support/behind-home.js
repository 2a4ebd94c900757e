// The window over a loopback site of 40 pages and 3 images that holds the
// answer of a page the test names until it lets it go (`hold(path)`), for
// the tests of a crawl that goes on in its own folder and ends behind Home:
// the screens' figures while it runs, and those every screen shows once it
// ended.
'use strict';
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./browser');
const {loopbackWindow, endedOnOverview, html, PNG} = require('./loopback-window');
const {settled} = require('./settle');

const PAGES = 40;
const IMAGES = 3;

// The answers held now, by path: each settles `asked` when the site is
// asked for it and answers once released.
const holds = new Map();
function hold(path) {
  const g = {};
  g.asked = new Promise((resolve) => {
    g.came = resolve;
  });
  g.sent = new Promise((resolve) => {
    g.release = resolve;
  });
  holds.set(path, g);
  return g;
}

function route(req, res) {
  const url = req.url.split('?')[0];
  const answer = (status, type, body) => {
    res.writeHead(status, {'Content-Type': type});
    res.end(body);
  };
  const page = 'text/html; charset=utf-8';
  const send = () => {
    if (url === '/') {
      const links = Array.from({length: PAGES}, (_, i) => `<a href="/p${i + 1}">Page ${i + 1}</a>`);
      const images =
          Array.from({length: IMAGES}, (_, i) => `<img src="/i${i + 1}.png" alt="Image ${i + 1}">`);
      return answer(200, page, html('Home', links.join(' ') + images.join('')));
    }
    if (/^\/p\d+$/.test(url)) return answer(200, page, html(`Page ${url}`, '<a href="/">Home</a>'));
    if (/^\/i\d+\.png$/.test(url)) return answer(200, 'image/png', PNG);
    return answer(404, page, html('Not found', ''));
  };
  const held = holds.get(url);
  if (!held) return send();
  holds.delete(url);
  held.came();
  return held.sent.then(send);
}

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();
const num = (t) => Number(String(t).replace(/[^\d]/g, ''));

// Every percentage a text gives.
const percents = (text) => [...plain(text).matchAll(/(\d+)%/g)].map((m) => Number(m[1]));

// What the running crawl's screens say of its figures, with the record's
// own counts.
function liveFigures(page) {
  return page.evaluate(() => {
    const r = window.App.live || window.App.lives[0];
    const text = (sel) => (document.querySelector(sel) || {}).textContent || '';
    return {
      fetched: r.fetched,
      queued: r.queued,
      counted: !!r.counted,
      nums: window.liveNums(r),
      figures: text('#studio [data-live="figures"]'),
      left: text('#studio [data-live="left"]'),
      status: text('#st-text'),
      home: text('#studio .hmlive .hmnum'),
    };
  });
}

// The figures the engine holds of crawl `run`, asked of it now (not the
// property list the page last read, which is what is tested).
function engineFigures(page, run) {
  return page.evaluate(async (r) => {
    const sites = await window.engine.sites();
    for (const site of sites) {
      const c = (site.crawls || []).find((x) => x.run === r);
      if (c) return {urls: c.urls, html200: c.html200, findings: c.findings};
    }
    return null;
  }, run);
}

// What the screens draw from the open crawl.
function shownFigures(page) {
  return page.evaluate(
      () => ({
        open: window.App.run,
        pages: window.App.data ? window.App.data.pages.length : null,
        html200: window.App.data ?
            window.App.data.pages.filter((p) => p.status === 200 && /html/.test(p.content_type))
                .length :
            null,
      }));
}

// Waits until the open crawl `run` holds the engine's figures `engine`
// again, in its data and its entry of the property list: a read of it (the
// crawl's end, the property chosen again) empties its data until it ends.
// A screen that never reads them again is then judged as it stands once
// the wait ran out, and the assertions say what it shows.
// Waits until `test(arg)` holds in the page, or WAIT_MS has passed: the
// screen is then judged as it stands, and the assertions say what it shows.
async function until(page, test, arg) {
  await page.waitForFunction(test, arg, {timeout: WAIT_MS}).catch(() => {});
}

async function readAgain(page, run, engine) {
  await until(page, ([r, urls]) => {
    const meta = window.crawlMeta(r);
    return window.App.run === r && !!window.App.data && !!meta && Number(meta.urls) === urls &&
        window.App.data.pages.length === urls;
  }, [run, Number(engine.urls)]);
  await settled(page);
}

// The text of the screen shown once it gives `urls` URLs: a busy machine
// draws a screen's cards well after its reads are answered. One that
// never gives the figure is judged as it stands once the wait ran out.
async function shownWith(page, selector, urls) {
  const figure = `\\b${urls} URLs\\b`;
  await until(
      page,
      ([sel, f]) => new RegExp(f).test(
          String((document.querySelector(sel) || {}).innerText || '').replace(/\s+/g, ' ')),
      [selector, figure]);
  return plain(await page.innerText(selector));
}

// The screens of crawl `run` once it ended behind Home: Home's row of the
// property, then the property chosen again, its Overview and All URLs.
async function assertShown(page, run, name) {
  const engine = await engineFigures(page, run);
  assert.ok(engine, `${name}: the engine lists the crawl`);
  await readAgain(page, run, engine);
  const seen = await shownFigures(page);
  assert.equal(seen.open, run, name);
  assert.equal(seen.pages, engine.urls, `${name}: the open crawl's URLs`);
  assert.equal(seen.html200, engine.html200, `${name}: its HTML pages`);
  const home = await shownWith(page, '#studio', engine.urls);
  assert.match(home, new RegExp(`\\b${engine.urls} URLs\\b`), `${name}: Home ${home}`);

  await page.evaluate(() => window.ZeltoSites.openProperty(window.App.sites[0].host));
  await readAgain(page, run, engine);
  assert.equal(await page.evaluate(() => window.App.section), 'property', name);
  const again = await shownFigures(page);
  assert.equal(again.pages, engine.urls, `${name}: the property chosen again`);

  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await settled(page);
  await until(page, (n) => {
    const b = document.querySelector('#studio [data-figure="html200"] b');
    return !!b && Number(b.textContent.replace(/[^\d]/g, '')) === n;
  }, engine.html200);
  const tile = await page.textContent('#studio [data-figure="html200"] b');
  assert.equal(num(tile), engine.html200, `${name}: the Overview's HTML pages`);
  await page.evaluate(() => window.ZeltoShell.go('urls'));
  await settled(page);
  const count = await shownWith(page, 'body', engine.urls);
  assert.match(count, new RegExp(`\\b${engine.urls} URLs\\b`), `${name}: All URLs`);
}

// A crawl of the site from the window to its end on its Overview.
async function crawlToOverview(page, site, options) {
  await page.evaluate(
      (o) => window.startCrawl(o), Object.assign({url: site.url(), rps: 50}, options));
  await page.waitForFunction(
      () => window.App.live && window.App.live.run, null, {timeout: WAIT_MS});
  const run = await page.evaluate(() => window.App.live.run);
  await endedOnOverview(page, run);
  return run;
}

// Resolves once the crawl shown has ended and its end was read.
async function endedBehind(page) {
  await page.waitForFunction(
      () => window.App.lastJob && !window.App.lives.length, null, {timeout: WAIT_MS});
  await settled(page);
}

// Registers the site, the browser and the page server around a file's
// tests: loopbackWindow's record.
const behindHome = (test, name) => loopbackWindow(test, name, route);

module.exports = {
  behindHome,
  hold,
  num,
  percents,
  liveFigures,
  assertShown,
  crawlToOverview,
  endedBehind
};
