// The live screen over the real engine host with a crawl running, in
// Debian's Chromium: a crawl started from New Crawl on another property's
// screen shows its live screen with the keyboard on its heading (not on
// the content area); as the sidebar's sections are chosen the screen's
// banner names each (none on Home and the Overview) and Back names the one
// before; at the crawl's end, with no key pressed, the keyboard goes from
// the live screen to the Overview's heading and nowhere else (not Home's
// heading while the Overview loads). And Back names the screen that was
// shown: Tickets, not All Flags, from the Dashboard reached from Tickets.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {demoSiteWindow} = require('./support/demo-site-window');
const {settled} = require('./support/settle');

// The live crawl's speed in URLs a second: slow enough to last through the
// screens chosen while it runs.
const SLOW_RPS = 1;

const site = demoSiteWindow(test, 'live');

// A page whose shell runs the engine host's requests and jobs as the
// desktop shell does, its job lines streamed as they come.
async function openPage() {
  return site.open({
    // Every element that took the focus, in order, from the page's start.
    before: (page) => page.addInitScript(() => {
      window.__focused = [];
      document.addEventListener('focusin', (ev) => {
        const el = ev.target;
        const studio = el.closest && el.closest('#studio');
        window.__focused.push({
          tag: el.tagName,
          text: String(el.textContent || '').replace(/\s+/g, ' ').trim().slice(0, 60),
          live: Boolean(el.closest && el.closest('.livescreen')),
          screen: studio ? studio.firstElementChild && studio.firstElementChild.className : '',
        });
      }, true);
    })
  });
}

// Starts a crawl of `url` from New Crawl's review, as its Start Crawl does.
async function startFromWizard(page, url, rps) {
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', url);
  await page.waitForFunction(() => {
    const st = document.getElementById('wz-stage');
    return st && /Pre-Crawl Analysis/.test(st.textContent) &&
        !document.getElementById('wz-main').disabled;
  });
  for (let i = 0; i < 8; i++) {
    if (/Speed/.test(await page.textContent('.wzsteps [aria-current=step]')) && rps) {
      await page.evaluate((n) => {
        window.ZeltoWizard.state().speed = n;
      }, rps);
    }
    if (/Review/.test(await page.textContent('.wzsteps [aria-current=step]'))) break;
    await page.click('#wz-main');
  }
  await page.focus('#wz-main');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('wz').hidden);
  await page.waitForFunction(
      () => window.App.live && document.querySelector('#studio .livescreen h1'));
  await settled(page);
}

const banner = (page) => page.evaluate(() => {
  const b = document.querySelector('#studio .livescreen .kbanner');
  return b ? b.textContent.replace(/\s+/g, ' ').trim() : null;
});
// The screen Back names: its label, "Home" for its home icon, none when
// it is hidden.
const backSays = (page) => page.evaluate(() => {
  const b = document.getElementById('b-back');
  if (b.hidden) return '';
  const label = b.querySelector('.blabel');
  return label ? label.textContent.trim() : b.querySelector('.tohome') ? 'Home' : '';
});
const focusName = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a ?
      `${a.tagName} ${String(a.textContent || '').replace(/\s+/g, ' ').trim().slice(0, 40)}` :
      '';
});

// [the sidebar item chosen, the banner then, Back's label then]. Home, a
// screen of every property, opens itself while the crawl runs on: it is
// chosen last (below).
const SECTIONS = [
  ['structured', 'Structured Data opens when the crawl ends. Live URLs below.', 'All URLs'],
  ['history', 'Historical Data opens when the crawl ends. Live URLs below.', 'Structured Data'],
  ['issues', 'Flags are available when the crawl ends. Live URLs below.', 'Historical Data'],
  ['overview', '', 'All Flags'],
];

test(
    'a running crawl\'s live screen takes the keyboard and names the section it stands in for',
    {skip: site.skip, timeout: 300000}, async () => {
      const {page, problems, shell} = await openPage();
      // Another property's crawl open on its All URLs.
      await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
      await page.evaluate(() => window.ZeltoShell.go('urls'));
      await page.waitForSelector('#grid .ttable, #grid table');
      await settled(page);

      await startFromWizard(page, `http://localhost:${site.port()}/`, SLOW_RPS);
      const heading = await page.evaluate(() => {
        const a = document.activeElement;
        return {tag: a.tagName, live: Boolean(a.closest('.livescreen'))};
      });
      assert.deepEqual(
          heading, {tag: 'H1', live: true},
          `the live screen's heading has the keyboard, not ${await focusName(page)}`);

      for (const [section, said, back] of SECTIONS) {
        await page.click(`#nav [data-section="${section}"]`);
        await settled(page);
        assert.ok(await page.evaluate(() => Boolean(window.App.live)), 'the crawl still runs');
        assert.equal((await banner(page)) || '', said, `the banner on ${section}`);
        const label = await backSays(page);
        if (back) assert.equal(label, back, `Back on ${section}`);
      }
      await page.click('#nav [data-section="home"]');
      await settled(page);
      assert.ok(
          await page.evaluate(
              () => window.App.section === 'home' &&
                  !document.querySelector('#studio .livescreen') && window.App.lives.length > 0),
          'Home opens while the crawl runs on');
      assert.deepEqual(problems, []);
      await page.close();
      await shell.stopAllEnded();
    });

test(
    'a crawl\'s end gives the keyboard to its Overview\'s heading and nowhere else',
    {skip: site.skip, timeout: 300000}, async () => {
      const {page, problems} = await openPage();
      // Home, a crawl started there, and its end with no key pressed.
      await page.click('#nav [data-section="home"]');
      await settled(page);
      await page.evaluate(() => {
        window.__focused.length = 0;
      });
      // A property of its own: the site the test above crawled may still be
      // locked by the end of its crawl.
      await page.evaluate(
          (url) => window.startCrawl({url, max: 3}), `http://127.0.0.1:${site.port()}/`);
      await page.waitForFunction(() => window.App.live);
      await page.waitForFunction(
          () => !window.App.live && window.App.data && window.App.section === 'overview' &&
              document.querySelector('#studio .ov'),
          null, {timeout: 240000});
      await settled(page);
      // Only what took the keyboard from the live screen counts: Home drawn
      // again by a late answer before the crawl started gives its own
      // heading the keyboard back, as any screen drawn again does.
      const focused = await page.evaluate(() => window.__focused);
      const live = focused.findLastIndex((f) => f.live);
      assert.ok(live >= 0, 'the live screen took the keyboard');
      const after = focused.slice(live + 1);
      assert.ok(after.length > 0, 'the Overview took the keyboard');
      for (const f of after)
        assert.ok(
            f.tag === 'H1' && /^Overview/.test(f.text),
            `after the live screen the keyboard went to ${f.tag} "${
                f.text}", not the Overview's heading`);
      assert.match(await focusName(page), /^H1 Overview/);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'Back names the screen that was shown: Tickets', {skip: site.skip, timeout: 120000},
    async () => {
      const {page, problems} = await openPage();
      await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
      await page.waitForFunction(() => window.App.data && (window.App.data.tickets || []).length);
      await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
      await settled(page);
      assert.equal(await page.textContent('#vt'), 'Tickets');
      await page.click('#nav [data-section="dashboard"]');
      await settled(page);
      assert.equal(await backSays(page), 'Tickets');
      await page.click('#nav [data-section="overview"]');
      await settled(page);
      assert.equal(await backSays(page), 'Dashboard');
      await page.click('#b-back');
      await settled(page);
      await page.click('#b-back');
      await settled(page);
      assert.equal(await page.textContent('#vt'), 'Tickets', 'Back went to Tickets');
      assert.deepEqual(problems, []);
      await page.close();
    });
