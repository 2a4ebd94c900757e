// The inspector in Debian's Chromium over the answers recorded from the
// engine crawling the demo site (support/inspector-kit.js): a URL row opens
// its tabs, the stored-page tabs show the engine's links, headers and HTML,
// crawled HTML with scripts in it runs none of them in the Source, Images
// and Structured Data tabs, a failing page answer is said; and from an open
// row, a check's switch, a category screen and the Rendering tool. axe over
// the inspector and All Flags is inspector-axe-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {demo, runOf, pageOf, showTab, inspectorKit} = require('./support/inspector-kit');

const {browser, skip, openRow} = inspectorKit(test);

test('a URL row opens the inspector on the stored page', {skip}, async () => {
  const fx = demo();
  const stored = pageOf(fx);
  const {page, problems} = await openRow(fx, stored.url);

  const head = await page.evaluate(
      () => ({
        tabs: [...document.querySelectorAll('#dtabs [data-dtab]')].map((b) => b.dataset.dtab),
        url: document.querySelector('#dtabs .durl').textContent,
        marked: !!document.querySelector('#grid tr.sel'),
        details: document.getElementById('dview').textContent,
      }));
  assert.deepEqual(head.tabs, [
    'details', 'inlinks', 'outlinks', 'findings', 'headers', 'source', 'images', 'schema', 'serp'
  ]);
  assert.equal(head.url, '127.0.0.1:8000/');
  assert.ok(head.marked, 'the row is marked');
  assert.ok(head.details.includes(stored.title), head.details);

  // Inlinks: the note counts every stored inlink, and each listed row shows.
  await showTab(page, 'inlinks');
  const inlinks =
      await page.evaluate(() => ({
                            note: document.querySelector('#dview .dbar .dnote').textContent,
                            csv: !!document.querySelector('#dview [data-kcsv]'),
                          }));
  assert.match(inlinks.note, new RegExp(`^${stored.inlinks_total} inlinks from \\d+ URLs`));
  assert.ok(inlinks.csv);

  // The Internal preset keeps only links of this host.
  await page.selectOption('#dview .dbar select', 'ext');
  const external =
      await page.evaluate(() => document.querySelectorAll('#dview tbody tr[data-i]').length);
  assert.equal(
      external, stored.inlinks.filter((l) => !l.url.startsWith('http://127.0.0.1:8000/')).length);

  // Headers: name and value as the engine stored them.
  await showTab(page, 'headers');
  const headers = await page.evaluate(
      () => [...document.querySelectorAll('#dview tbody tr[data-i]')].map(
          (tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
  assert.deepEqual(headers, stored.headers);

  // Source: the raw HTML, and find marks its matches.
  await showTab(page, 'source');
  assert.equal(await page.textContent('#dview pre.dsrc'), stored.source);
  await page.fill('#dview input[type="search"]', 'tea');
  await page.waitForSelector('#dview pre.dsrc mark.on');
  const marks = stored.source.toLowerCase().split('tea').length - 1;
  const counter = await page.textContent('#dview .dfindn');
  assert.equal(counter, `1 / ${marks}`);
  await page.press('#dview input[type="search"]', 'Shift+Enter');
  assert.equal(await page.textContent('#dview .dfindn'), `${marks} / ${marks}`);

  // An outlink opens the target in the inspector, and Back returns.
  await showTab(page, 'outlinks');
  const target = stored.outlinks.find((l) => l.url !== stored.url).url;
  await page.evaluate((u) => {
    const rows = [...document.querySelectorAll('#dview tbody tr[data-i]')];
    rows.find((tr) => tr.querySelector('td span').title === u).click();
  }, target);
  await page.waitForFunction((u) => window.App.sel && window.App.sel.key === u, target);
  await page.click('#dtabs [aria-label="Back to the previous URL"]');
  assert.equal(await page.evaluate(() => window.App.sel.key), stored.url);

  // The dock moves to the bottom and is kept; Escape closes.
  await page.click('#dtabs [aria-label="Dock at the bottom"]');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.dock), 'bottom');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-inspector-dock')), 'bottom');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('detail').hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a URL the crawl did not fetch shows Details and Inlinks only', {skip}, async () => {
  const fx = demo();
  const {page, problems} = await openRow(fx, pageOf(fx).url);
  const state = await page.evaluate(() => {
    window.inspectUrl('https://elsewhere.test/x');
    return {
      tabs: [...document.querySelectorAll('#dtabs [data-dtab]')].map((b) => b.dataset.dtab),
      title: document.querySelector('#dview h3').textContent,
      back: !!document.querySelector('#dtabs [aria-label="Back to the previous URL"]'),
    };
  });
  assert.deepEqual(state, {tabs: ['details', 'inlinks'], title: 'Not in This Crawl', back: true});
  assert.deepEqual(problems, []);
  await page.close();
});

const HOSTILE = `<!DOCTYPE html><html><head><title>x</title>
<script>window.__pwned = 'script'; window.__ZELTO__.invoke('pwned', {});</script>
<script type="application/ld+json"><!-- {"@graph": {"@type": "https://schema.org/LocalBusiness",
 "name": "<img src=x onerror=window.__pwned='ld'>"}} --></script>
<script type="application/ld+json">{"@type": "Product",}</script>
</head><body>
<img src=x onerror="window.__pwned='img';window.__ZELTO__.invoke('pwned', {})">
<img src="/a/Gr%C3%BCn.png?v=1" alt="" width="10" height="20" loading="lazy">
<div itemscope itemtype="https://schema.org/Offer"><span itemprop="x">y</span></div>
<svg><script>window.__pwned='svg'</script></svg>
<iframe srcdoc="<script>parent.__pwned='frame'</script>"></iframe>
</body></html>`;

test('crawled HTML with scripts runs none of them in the inspector', {skip}, async () => {
  const fx = demo((f) => {
    pageOf(f).source = HOSTILE;
  });
  const opened = await browser.page(fx);
  const {page, problems} = opened;
  await page.addInitScript(() => {
    window.__violations = 0;
    document.addEventListener('securitypolicyviolation', () => window.__violations++);
  });
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
  }, runOf(fx));
  const url = pageOf(fx).url;
  await page.click(`#grid tr[data-url="${url}"] td:nth-child(2)`);
  await page.waitForSelector('#detail:not([hidden]) .dtabrow');

  await showTab(page, 'images');
  const images = await page.evaluate(
      () => [...document.querySelectorAll('#dview tbody tr[data-i]')]
                .map((tr) => [...tr.querySelectorAll('td')].slice(0, 4).map((td) => td.textContent))
                .sort());
  assert.deepEqual(images, [
    ['Grün.png', 'Empty (Decorative)', '10 × 20', 'lazy'],
    ['x', 'Missing', 'Not Set', 'Not Set'],
  ]);
  await showTab(page, 'schema');
  const schema =
      await page.evaluate(() => ({
                            types: [...document.querySelectorAll('#dview .dtype h4')].map(
                                (h) => h.firstChild.textContent),
                            note: document.querySelector('#dview .dnote').textContent,
                            raw: document.querySelector('#dview details').textContent,
                          }));
  assert.deepEqual(schema.types, ['LocalBusiness', 'Offer']);
  assert.match(schema.note, /^2 types · 2 JSON-LD blocks\./);
  assert.ok(schema.raw.includes('Not Valid JSON'));
  assert.ok(schema.raw.includes('<img src=x onerror=window.__pwned=\'ld\'>'), 'shown as text');
  await showTab(page, 'source');
  await page.fill('#dview input[type="search"]', 'onerror');
  await page.waitForSelector('#dview pre.dsrc mark.on');
  await settled(page);

  const after = await page.evaluate(
      () => ({
        pwned: window.__pwned,
        violations: window.__violations,
        spied: window.__ZELTO__.calls.filter((c) => c.command === 'pwned').length,
        live: document.querySelectorAll('#detail img, #detail iframe, #detail script').length,
      }));
  assert.deepEqual(after, {pwned: undefined, violations: 0, spied: 0, live: 0});
  assert.deepEqual(problems, []);
  await page.close();
});

test('a page answer that fails shows its last line and is asked once', {skip}, async () => {
  const fx = demo((f) => {
    f.answers.page_data = {$error: 'Traceback\nThe crawl store of this run could not be opened.'};
  });
  const {page, problems} = await openRow(fx, pageOf(demo()).url);
  await showTab(page, 'headers');
  await showTab(page, 'source');
  const state = await page.evaluate(
      () => ({
        title: document.querySelector('#dview h3').textContent,
        text: document.querySelector('#dview p').textContent,
        asked: window.__ZELTO__.calls.filter((c) => c.command === 'page_data').length,
      }));
  assert.deepEqual(state, {
    title: 'Reading This URL Failed',
    text: 'The crawl store of this run could not be opened.',
    asked: 1
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a check\'s switch turns it off for the property through the crawl settings', {skip},
    async () => {
      const fx = demo((f) => {
        f.answers.store.$of.crawlsettings = {properties: {}};
      });
      const {page, problems} = await openRow(fx, pageOf(fx).url);
      await page.evaluate(() => window.ZeltoShell.go('issues'));
      await page.waitForSelector('#grid tr[data-check]');
      const check =
          await page.evaluate(() => document.querySelector('#grid tr[data-check]').dataset.check);
      await page.click(`#grid tr[data-check="${check}"] td:nth-child(2)`);
      await page.waitForSelector('#t-switch');
      assert.equal(await page.textContent('#t-switch'), 'Turn Off or Change Level…');
      await page.click('#t-switch');
      await page.waitForSelector('#swmenu:not([hidden])');
      const items = await page.evaluate(
          () => [...document.querySelectorAll('#swmenu button')].map((b) => b.textContent));
      assert.deepEqual(items, [
        '✓ Run this check', 'Run as Must Fix', 'Run as Review', 'Turn off', 'Recheck this crawl'
      ]);
      await page.click('#swmenu button:nth-child(5)');
      await page.waitForFunction(
          () => document.getElementById('toast').textContent.includes('Every crawl'));
      const after = await page.evaluate(
          () => ({
            put: window.__ZELTO__.calls
                     .filter(
                         (c) => c.command === 'store' && c.args.cmd !== 'prefs' &&
                             c.args.action === 'put')
                     .map((c) => JSON.parse(c.args.input))
                     // The colour the page saves once for a property that has none.
                     .filter((x) => !(x.set && Object.keys(x.set).join() === 'color')),
            toast: document.getElementById('toast').textContent,
            menu: document.getElementById('swmenu').hidden,
          }));
      assert.deepEqual(
          after.put, [{property: '127.0.0.1:8000', set: {checks: {off: [check], level: {}}}}]);
      assert.ok(
          after.toast.startsWith(
              `${check} is off for 127.0.0.1:8000. Every crawl of 127.0.0.1:8000 uses it.`),
          after.toast);
      assert.equal(after.menu, true);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a category screen lists its checks and its pages with the page facts', {skip}, async () => {
  const fx = demo();
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  const html = data.pages.filter((p) => p.status === 200 && /^text\/html/.test(p.content_type));
  const first = html[0].url;
  fx.answers.store.$of.pagefacts = {
    hreflang: {[first]: [['en', first], ['de', `${first}de/`]]},
    schema: {[first]: ['Organization']},
    images: {},
    local: {},
  };
  const {page, problems} = await openRow(fx, first);
  await page.evaluate(() => window.ZeltoShell.go('hreflang'));
  await page.waitForSelector('#grid .cpages table');
  const shown = await page.evaluate((url) => {
    const tr = document.querySelector(`#grid tr[data-url="${url}"]`);
    const head = [...document.querySelectorAll('#grid .cpages th')].map((th) => th.dataset.k);
    const cell = (k) => tr.children[head.indexOf(k)];
    return {
      head,
      langs: cell('hl_langs').textContent,
      tip: cell('hl_langs').title,
      targets: cell('hl_targets').textContent,
      rows: document.querySelectorAll('#grid .cpages tbody tr[data-url]').length,
      nav: !!document.querySelector('#nav [data-section="hreflang"]'),
    };
  }, first);
  assert.deepEqual(
      shown.head, ['url', 'cat_flags', 'status', 'hl_langs', 'hl_targets', 'indexability']);
  assert.deepEqual([shown.langs, shown.targets], ['en, de', '2']);
  assert.equal(shown.tip, `en: ${first}\nde: ${first}de/`);
  assert.equal(shown.rows, Math.min(25, html.length));
  assert.ok(shown.nav);
  const asked = await page.evaluate(
      () =>
          window.__ZELTO__.calls.filter((c) => c.command === 'store' && c.args.cmd === 'pagefacts')
              .length);
  await page.evaluate(() => window.ZeltoShell.go('structured'));
  await page.waitForSelector('#grid .cpages table');
  assert.equal(
      await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.cmd === 'pagefacts')
                    .length),
      asked, 'asked once per crawl');
  // A check of the list opens its own page beside the list.
  const check = await page.evaluate(() => {
    const li = document.querySelector('#grid .ccheck');
    return li ? li.dataset.check : null;
  });
  if (check) {
    await page.click(`#grid .ccheck[data-check="${check}"]`);
    await page.waitForSelector(`#grid .cpage[data-open-check="${check}"]`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Rendering tool shows the demo crawl\'s pages by how they render', {skip}, async () => {
  const fx = demo();
  const data = Object.values(fx.answers.crawl_data.$of)[0];
  const html = data.pages.filter((p) => p.status === 200 && /text\/html/.test(p.content_type));
  const server = html.filter((p) => p.render_need === 'server').length;
  const {page, problems} = await openRow(fx, pageOf(fx).url);
  await page.evaluate(() => window.ZeltoShell.go('rendering'));
  await page.waitForSelector('#grid .rview');
  const shown = await page.evaluate(
      () => ({
        tiles: [...document.querySelectorAll('#grid .rtile')].map(
            (t) => [t.dataset.kind, t.querySelector('b').textContent, t.disabled]),
        lead: document.querySelector('#grid .rlead').textContent,
        card: document.querySelector('#grid .rcard h3').textContent,
      }));
  assert.deepEqual(shown.tiles[0], ['server', String(server), server === 0]);
  assert.ok(
      shown.lead.startsWith('Every HTML page carries its content') || shown.lead.includes('need'),
      shown.lead);
  assert.equal(shown.card, 'What Only JavaScript Shows');
  if (server) {
    await page.click('#grid .rtile[data-kind="server"]');
    await page.waitForFunction(() => window.App.section === 'urls');
    const rows = await page.evaluate(() => document.querySelector('#count').textContent);
    // The URL list's preset keeps every URL rendered on the server, not only HTML pages.
    const all = data.pages.filter((p) => p.render_need === 'server').length;
    assert.ok(rows.startsWith(`${all} / `), rows);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
