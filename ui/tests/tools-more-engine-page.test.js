// The tools on a stored crawl as the user meets them, in Debian's Chromium
// over the real engine host, on a copy of the run's shared crawl of the demo
// site (support/tools-crawl.js): staging against production on a copy of the
// demo with five planted changes; Site Structure, Custom Search & Extraction
// (a column saved and shown in All URLs), the Crawl Map, the robots.txt
// Tester and Migration, with axe finding no critical or serious violation
// (with ZELTO_UI_SHOTS set to a folder, the screens are photographed there,
// wide and 660 pixels wide); history across crawls; links to other sites.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {answerWith} = require('./support/engine-host');
const {skip, register, store, python, SHOTS, WIDE, NARROW} = require('./support/tools-crawl');

let browser, host, runDir;
register(test, (opened) => ({browser, host, runDir} = opened));

// ---- Staging against production -------------------------------------------------------

const {ROOT} = require('./support/engine-run');
const {serveFolder} = require('./support/engine-host');
const {settled} = require('./support/settle');

// Serves a folder on 127.0.0.1 with zelto-serve; answers {url, stop}.
async function serve(root, dir) {
  const {child, port} = await serveFolder(root, dir, `port-${Date.now()}`);
  return {url: `http://127.0.0.1:${port}/`, stop: () => child.kill('SIGTERM')};
}

// Once the map's layout has come to rest (the organic one relaxes over
// many frames; the depth rings are placed at once) and the page has settled.
async function mapAtRest(page) {
  await page.waitForFunction(() => {
    const st = window.ZeltoMap.state();
    return !!st.model && !!st.pos && st.alpha <= 0.03;
  });
  await settled(page);
}

function edit(file, from, to) {
  const text = fs.readFileSync(file, 'utf8');
  assert.ok(text.includes(from), `${file} holds ${from}`);
  fs.writeFileSync(file, text.replace(from, to));
}

test(
    'staging against production lists exactly the five changes planted in a copy of the demo',
    {skip}, async () => {
      const copy = path.join(host.dir, 'staging-site');
      fs.cpSync(path.join(ROOT, 'demo', 'site'), copy, {recursive: true});
      // A page only the sitemap lists, removed with its sitemap entry.
      const db = python(
          `
import sys, json, sqlite3
db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)
rows = db.execute("""SELECT u.url FROM urls u JOIN responses r ON r.url = u.url
  WHERE u.discovered_from = 'sitemap' AND r.status = 200 AND r.content_type LIKE 'text/html%'
  AND NOT EXISTS (SELECT 1 FROM links l WHERE l.dst = u.url) ORDER BY u.url""").fetchall()
print(json.dumps([r[0] for r in rows]))`,
          path.join(runDir, 'crawl.sqlite'));
      assert.ok(db.length > 0, 'the demo has a page only its sitemap lists');
      const gone = new URL(db[0]).pathname;
      const sitemaps = fs.readdirSync(copy).filter((f) => f.endsWith('.xml'));
      for (const f of sitemaps) {
        const file = path.join(copy, f);
        const text = fs.readFileSync(file, 'utf8');
        fs.writeFileSync(
            file,
            text.replace(
                new RegExp(`\\s*<url>\\s*<loc>\\{\\{origin\\}\\}${
                    gone.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}</loc>[\\s\\S]*?</url>`),
                ''));
      }
      fs.rmSync(path.join(copy, gone), {recursive: true, force: true});
      edit(
          path.join(copy, '_server.json'), '"/specials/": {"status": 301',
          '"/specials/": {"status": 302');
      edit(
          path.join(copy, 'about', 'index.html'), '<title>',
          '<meta name="robots" content="noindex">\n<title>');
      edit(
          path.join(copy, 'contact', 'index.html'), 'href="{{origin}}/contact/"',
          'href="{{origin}}/contact-us/"');
      edit(
          path.join(copy, 'faq', 'index.html'),
          '<title>Frequently Asked Questions | Harbor Tea Co.</title>',
          '<title>FAQ | Harbor Tea Co.</title>');
      const site = await serve(copy, host.dir);
      let stagingRun;
      try {
        const done = await host.words(['crawl', site.url, '--rps=50']);
        const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
        assert.ok(line, done.err);
        stagingRun = JSON.parse(line.slice(7)).run;
      } finally {
        site.stop();
      }
      const diff = await store('compare2', 'diff', stagingRun, {other: host.runs[0]});
      const seen = diff.rows.map((r) => `${r.what} ${r.path}`).sort();
      assert.deepEqual(
          seen,
          [
            'canonical /contact/',
            'noindex /about/',
            `only in B ${gone}`,
            'status /specials/',
            'title /faq/',
          ].sort(),
          JSON.stringify(diff.rows, null, 1));
      assert.ok(diff.paired > 50);
      const same = await store('compare2', 'diff', host.runs[0], {other: host.runs[0]});
      assert.equal(same.total, 0, 'a crawl against itself differs nowhere');
      const map = await store('compare2', 'redirects', host.runs[0], {other: stagingRun});
      assert.ok(
          map.rows.every((r) => r.confidence === 'high' || r.old.endsWith(gone)),
          'every page but the removed one keeps its path');
    });

// ---- The screens as the user meets them --------------------------------------------------

async function openPage() {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
    await page.addInitScript(() => {
      if (!sessionStorage.getItem('zelto-test-cleared')) {
        localStorage.clear();
        sessionStorage.setItem('zelto-test-cleared', '1');
      }
    });
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.setViewportSize(WIDE);
  await opened.page.evaluate(async (run) => {
    await window.loadCrawl(run);
  }, host.runs[0]);
  await opened.page.waitForFunction(
      () => window.App.data && window.App.data.pages &&
          window.App.data.pages.some((p) => typeof p.link_score === 'number'));
  return {page: opened.page, problems: opened.problems, close: () => opened.page.close()};
}

async function axe(page, selector) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include(selector).analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function shot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, {recursive: true});
  for (const [look, size] of [['wide', WIDE], ['narrow', NARROW]]) {
    await page.setViewportSize(size);
    await settled(page);
    await page.screenshot({path: path.join(SHOTS, `${name}-${look}.png`)});
  }
  await page.setViewportSize(WIDE);
}

async function go(page, section) {
  await page.evaluate((s) => window.ZeltoShell.go(s), section);
  await page.waitForSelector(`[data-screen="${section}"]`);
}

test(
    'Link Score, Site Structure, Custom Search with a saved column, the Crawl Map, the robots.txt Tester and Migration in the window',
    {skip}, async () => {
      const {page, problems, close} = await openPage();
      try {
        const scores = await page.evaluate(
            () => window.App.data.pages.filter((p) => typeof p.link_score === 'number').length);
        assert.ok(scores > 20, 'the Link Score column has values');

        await go(page, 'structure');
        await page.waitForSelector('[data-ktable="st-tree"] tr[data-st-folder]');
        assert.deepEqual(await axe(page, '#studio'), []);
        await shot(page, 'structure');
        await page.click('[data-ktable="st-tree"] tr[data-st-folder] td:nth-child(2)');
        await page.waitForSelector('[data-ktable="st-urls"]');

        await go(page, 'search');
        await page.click('[data-ss-mode="extract"]');
        await page.click('[data-ss-kind="css"]');
        // The saved extractors' answer draws the pane again: the field is
        // filled once that is in and drawn.
        await page.waitForFunction(() => window.ZeltoSearch.state().saved !== null);
        await settled(page);
        await page.fill('#ss-q', 'h1');
        await page.click('#ss-run');
        await page.waitForSelector('[data-ktable="ss-res"] tbody tr td');
        const bar = await page.textContent('[data-ktable="ss-res"] .ktbar');
        assert.match(bar, /\d+ \/ \d+ HTML pages/);
        await page.fill('#ss-col', 'Main Heading');
        await page.click('#ss-save');
        await page
            .waitForFunction(
                () => window.App.data.extractions &&
                    window.App.data.extractions.names.includes('Main Heading'))
            .catch(async (e) => {
              const said = await page.evaluate(
                  () => JSON.stringify(
                      Object.assign({}, window.ZeltoSearch.state(), {result: null})));
              throw new Error(`${e.message}: ${said}`);
            });
        assert.deepEqual(await axe(page, '#studio'), []);
        await shot(page, 'search');
        await page.click('#ss-show');
        await page
            .waitForFunction(
                () => [...document.querySelectorAll('#grid th')].some(
                    (th) => th.textContent.includes('Main Heading')))
            .catch(async (e) => {
              const said = await page.evaluate(() => JSON.stringify({
                tab: window.ZeltoTabs.currentTab(),
                section: window.App.section,
                th: [...document.querySelectorAll('#grid th')].map((t) => t.textContent),
                grid: document.getElementById('grid').textContent.slice(0, 300)
              }));
              throw new Error(`${e.message}: ${said}`);
            });

        await go(page, 'map');
        await page.waitForSelector('#mapc');
        await mapAtRest(page);
        const painted = await page.evaluate(() => {
          const c = document.getElementById('mapc');
          const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
          let ink = 0;
          for (let i = 3; i < d.length; i += 4)
            if (d[i]) ink++;
          return ink;
        });
        assert.ok(painted > 1000, `the map is drawn (${painted} pixels)`);
        assert.deepEqual(await axe(page, '#studio'), []);
        await shot(page, 'map');
        await page.click('[data-map-shape="rings"]');
        await mapAtRest(page);
        await shot(page, 'map-rings');

        await go(page, 'robots');
        await page.waitForSelector('#rb-url');
        // The record is read and the Analysis tab has its answer (the
        // explainer's not-yet line) before the user types.
        await page.waitForFunction(() => {
          const r = window.ZeltoRobots.state();
          return r.record && r.explain && !r.explaining;
        });
        await page.fill('#rb-url', '/cart/');
        await page.waitForSelector('#rb-result .rbline');
        assert.match(await page.textContent('#rb-result'), /Draft (Allowed|Blocked)/);
        assert.deepEqual(await axe(page, '#studio'), []);
        await page.click('#rb-run');
        await page.waitForSelector('[data-ktable="rb-res"]');
        await shot(page, 'robots');

        await go(page, 'external');
        await page.waitForSelector('[data-ktable="ex-depth"]');
        assert.deepEqual(await axe(page, '#studio'), []);
        await shot(page, 'external');

        await go(page, 'migrate');
        assert.deepEqual(await axe(page, '#studio'), []);
        await shot(page, 'migrate');
        assert.deepEqual(problems, []);
      } finally {
        await close();
      }
    });

// ---- History across crawls ---------------------------------------------------------------

test(
    'history get gives the robots.txt versions, sitemap results and page changes across the demo crawls',
    {skip}, async () => {
      // A second stored crawl of the property: the first one copied, a minute
      // later, with its robots.txt and one title changed.
      const second = host.runs[0].replace(
          /\d{6}$/, (t) => String((Number(t) + 100) % 1000000).padStart(6, '0'));
      const copy = path.join(host.env.ZELTO_RUNS, second);
      fs.mkdirSync(copy);
      for (const f of fs.readdirSync(runDir)) {
        if (/^crawl\.sqlite|^bodies|^dict|^ledger|^pages/.test(f))
          fs.copyFileSync(path.join(runDir, f), path.join(copy, f));
      }
      python(
          `
import sys, json, sqlite3
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE settings SET value = CAST(value AS REAL) + 60 WHERE key IN ('started_at', 'finished_at')")
db.execute("UPDATE settings SET value = value || 'Disallow: /new-rule/\\n' WHERE key = 'robots_txt'")
db.execute("UPDATE responses SET title = 'A new title' WHERE url = (SELECT url FROM responses WHERE status = 200 AND content_type LIKE 'text/html%' ORDER BY url LIMIT 1)")
db.commit()
print(json.dumps(True))`,
          path.join(copy, 'crawl.sqlite'));
      const sites = JSON.parse((await host.answer('sites', {})).text);
      const site = sites.find((s) => s.crawls.some((c) => c.run === host.runs[0]));
      assert.ok(site.crawls.some((c) => c.run === second), 'both crawls are of one property');
      const h = await store('history', 'get', site.host);
      assert.equal(h.robots.length, 2, 'the robots.txt changed between the crawls');
      assert.deepEqual(h.robots.map((v) => v.crawls), [1, 1]);
      assert.match(h.robots[1].text, /Disallow: \/new-rule\//);
      assert.equal(h.sitemaps.length, 2);
      assert.ok(h.sitemaps.every((m) => m.files > 0 && m.urls > 20), JSON.stringify(h.sitemaps));
      assert.equal(h.pairs.length, 1);
      assert.ok(h.pairs[0].shared > 50);
      assert.deepEqual(h.changes.map((c) => [c.field, c.after]), [['title', 'A new title']]);
      assert.equal(h.changes_total, 1);
      const bad = await host.answer(
          'store', {cmd: 'history', action: 'get', arg: 'nowhere.test', input: ''});
      assert.match(bad.error || '', /No crawl of nowhere\.test is stored/);
    });

// ---- Links to other sites -------------------------------------------------------------------

test(
    'external get lists the links to other sites with their results, and writes them as CSV',
    {skip}, async () => {
      const ex = await store('external', 'get', host.runs[0], {});
      assert.ok(ex.total > 0, 'the demo links to other sites');
      assert.equal(ex.urls.length, ex.total);
      assert.equal(ex.links.length, ex.link_total);
      assert.equal(Object.values(ex.kinds).reduce((a, b) => a + b, 0), ex.total);
      assert.ok(
          ex.urls.every((u) => !u.url.includes(`127.0.0.1:${host.port}/`)),
          'no URL of the site itself');
      assert.ok(ex.domains.length > 0 && ex.domains.length <= ex.total);
      const csv = await store('external', 'get', host.runs[0], {csv: 1});
      const text = fs.readFileSync(csv.file, 'utf8');
      assert.match(text, /^External URL,Linking HTML Page,Anchor Text,rel,Result\r\n/);
      assert.equal(text.trim().split('\r\n').length, ex.link_total + 1);
    });
