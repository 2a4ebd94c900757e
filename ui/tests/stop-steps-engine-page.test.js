// The Stop question left open while the crawl goes on, in Debian's Chromium
// over the real engine host and a loopback site that holds one answer of
// each step until the test has read the question: opened while the pages
// are fetched, it offers to move on to the XML Sitemaps; once the resources
// are fetched, to skip them; once Chrome renders, to skip Rendering, under
// the Rendering question. Asked by the keyboard, it opens on Keep crawling,
// so Enter keeps the crawl going. The keyboard stays on the choice it was
// on, and the question goes when the crawl ends. It used to keep the choices of the
// step it was opened in ("Skip the remaining resources" during Rendering).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html, PNG} = require('./support/loopback-window');
const {shootSizes, AT_960} = require('./support/shots');
const {settled} = require('./support/settle');

const PAGES = 3;
const IMAGES = 4;

// An answer held until the test lets it go: `asked` settles when the
// site is asked for it, `release()` sends it.
function gate() {
  const g = {};
  g.asked = new Promise((resolve) => {
    g.came = resolve;
  });
  g.sent = new Promise((resolve) => {
    g.release = resolve;
  });
  return g;
}
// The crawler's request of a page, of an image, and Chrome's of the home
// page, each held once.
const GATES = {
  page: gate(),
  image: gate(),
  render: gate()
};

function heldFor(url, chrome) {
  if (chrome) return url === '/' ? GATES.render : null;
  if (url === '/p2') return GATES.page;
  if (url === '/img/1.png') return GATES.image;
  return null;
}

function route(req, res) {
  const url = req.url.split('?')[0];
  const chrome = / Chrome$/.test(String(req.headers['user-agent'] || ''));
  const send = (status, type, body) => {
    const held = heldFor(url, chrome);
    const answer = () => {
      res.writeHead(status, {'Content-Type': type});
      res.end(body);
    };
    if (!held) return answer();
    held.came();
    return held.sent.then(answer);
  };
  const page = 'text/html; charset=utf-8';
  if (url === '/') {
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p${i + 1}">Page ${i + 1}</a>`);
    const images = Array.from(
        {length: IMAGES}, (_, i) => `<img src="/img/${i + 1}.png" alt="Image ${i + 1}">`);
    return send(200, page, html('Home', links.join(' ') + images.join('')));
  }
  if (/^\/p\d+$/.test(url)) return send(200, page, html(`Page ${url}`, '<a href="/">Home</a>'));
  if (/^\/img\/\d+\.png$/.test(url)) return send(200, 'image/png', PNG);
  return send(404, page, html('Not found', ''));
}

const site = loopbackWindow(test, 'stop-steps', route);

// The open Stop question: its title, its choices, the button that keeps
// the crawl going, and the choice that has the keyboard.
const question = (page) => page.evaluate(() => {
  const d = [...document.querySelectorAll('dialog.kmodal[open]')].find(
      (x) => x.querySelector('.kchoice'));
  if (!d) return null;
  const a = document.activeElement;
  return {
    title: d.querySelector('h2').textContent,
    choices: [...d.querySelectorAll('.kchoice')].map((b) => b.dataset.choice),
    keep: d.querySelector('.kmodal-f button').textContent,
    focus: a && d.contains(a) ? a.dataset.choice || a.textContent : null
  };
});

test(
    'the open Stop question follows the crawl from step to step and goes when it ends',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const host = new URL(site.url()).host;
      await page.evaluate((url) => window.startCrawl({url, rps: 20, render: 'all'}), site.url());
      await GATES.page.asked;
      await page.waitForFunction(() => window.App.live && window.App.live.phase === 'Crawling');
      // Asked by the keyboard, the question opens on its safe answer: Enter
      // keeps the crawl going (it used to move on to the XML Sitemaps).
      await page.focus('#b-stop');
      await page.keyboard.press('Enter');
      await page.waitForSelector('dialog.kmodal[open] .kchoice');
      assert.equal((await question(page)).focus, 'Keep crawling');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('dialog.kmodal[open]'));
      await settled(page);
      assert.deepEqual(
          await page.evaluate(() => {
            const r = window.App.live;
            return {phase: r.phase, movedOn: r.movedOn, stopping: r.stopping, ended: r.ended};
          }),
          {phase: 'Crawling', movedOn: false, stopping: false, ended: false});
      await page.click('#b-stop');
      await page.focus('dialog.kmodal[open] .kchoice[data-choice="sitemaps"]');
      const steps = [
        [
          'the pages', null, {
            title: `Stop crawling ${host}?`,
            offers: 'sitemaps',
            lacks: 'resources',
            keep: 'Keep crawling',
            focus: 'sitemaps'
          }
        ],
        [
          'the resources', () => window.App.live.files > 0, {
            title: `Stop crawling ${host}?`,
            offers: 'resources',
            lacks: 'sitemaps',
            keep: 'Keep crawling',
            // The choice the keyboard was on went as the XML Sitemaps were
            // read (no move on to them then): the first choice left had
            // it, and keeps it.
            focus: 'later'
          }
        ],
        [
          'the rendering', () => window.App.live.phase === 'Rendering', {
            title: 'Stop Rendering?',
            offers: 'skip',
            lacks: 'resources',
            keep: 'Keep going',
            focus: 'later'
          }
        ],
      ];
      const held = [GATES.page, GATES.image, GATES.render];
      for (const [i, [name, reached, want]] of steps.entries()) {
        if (reached) {
          await held[i].asked;
          await page.waitForFunction(reached, null, {timeout: WAIT_MS});
        }
        const seen = await question(page);
        assert.ok(seen, `the question is open during ${name}`);
        assert.equal(seen.title, want.title, name);
        assert.ok(seen.choices.includes(want.offers), `${name}: ${seen.choices}`);
        assert.ok(!seen.choices.includes(want.lacks), `${name}: ${seen.choices}`);
        assert.equal(seen.keep, want.keep, name);
        assert.equal(seen.focus, want.focus, name);
        if (name === 'the resources')
          await page.focus('dialog.kmodal[open] .kchoice[data-choice="later"]');
        if (name === 'the rendering') await shootSizes(page, 'stop-steps-rendering', AT_960);
        held[i].release();
      }
      await page.waitForFunction(
          () => window.App.lastJob && !window.App.lives.length, null, {timeout: WAIT_MS});
      assert.equal(await question(page), null, 'the question went with the crawl');
      assert.equal(await page.evaluate(() => window.App.lastJob.ok), true);
      assert.deepEqual(problems, []);
      await page.close();
    });
