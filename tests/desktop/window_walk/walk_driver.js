// The walk of the real window: injected into the main page by zelto-app in
// self-test mode, after the walks' shared helpers (walk_kit.js). It uses the page as a user would, one screenshot per
// screen. Two runs of the program, as ZELTO_SELFTEST says:
//   "walk <start address>"  Home, New Crawl, the live screen, the Overview,
//                           the inspector, a check's page, the workbook from
//                           the export sheet, the Google data sections,
//                           Historical Data and a recheck from a category
//                           screen; the report ends the run
//   "quit <start address>"  a slow crawl, then the quit question and "Save
//                           and quit"; the quit flow ends the run
//   "stop <start address> <tag>"  a crawl stopped by Stop › "Stop and run
//                           the checks": how it ended, in the default look
//                           and the dark one; the screenshots carry the tag
//                           (the window's width); the report ends the run
//   "sources <start address> <tag>"  New Crawl's data sources step with the
//                           server log and DataForSEO offered (its cost
//                           line shown, then off again), then Connections
//                           with the site's Search Console property chosen,
//                           then a crawl at the wizard's defaults with the
//                           live screen during its Data Sources step;
//                           the screenshots carry the tag (the window's
//                           width); the report ends the run
//   "rest"                  Crawl the Rest of the sample crawl the engine
//                           made before: the Overview's Sample line, the
//                           property view's button, the live crawl and the
//                           Overview after it; the report ends the run
//   "lost <start address>"  a slow crawl, then (snapshot "kill-web", which
//                           holds the crawl's run) the test ends this page's
//                           web process; the page loaded again is followed
//                           to the crawl's live screen with the line that
//                           says what happened, then to its Overview; the
//                           report ends the run
//   "lighthouse <start address> <tag>"  New Crawl at the wizard's defaults,
//                           timed from Start Crawl to the Overview, with a
//                           screenshot of the live screen once Lighthouse
//                           has measured its second page (when it runs);
//                           the report ends the run
//   "tour <demo run> <subdomain site run> <trap site> <tag>"  the crawls the
//                           engine made before: a category screen with its
//                           check list and rail, All Flags by Group, the
//                           dashboard's visibility and friction blocks,
//                           Home's property menu, the switcher's subdomain
//                           box, Back and its Ctrl+[ key pressed on the X
//                           display by the test, the inspector's connected
//                           rows, the robots.txt Analysis; then a live crawl
//                           of the trap site, its URL Breakdown and its choice dialog, and
//                           three of the screens in German; each
//                           screen is asked for what sticks out of the
//                           window; the screenshots carry the tag; the
//                           report ends the run
(function () {
  'use strict';
  // The pet window has no part in this run.
  if (window.__ZELTO_PET_WINDOW) return;
  const { Z, sleep, note, shot, $, until, seenWithin, openCrawl, overflowing, pressKey } = window.WalkKit;

  function figure(key) {
    const el = $(`#studio [data-figure="${key}"] b`);
    return el ? Number(el.textContent.replace(/,/g, '')) : null;
  }

  // The start row sheet, for the slow crawl of the quit walk.
  async function typeAddress(address, rps) {
    window.openSheet();
    await until(() => $('#nm').classList.contains('on'), 'the New Crawl sheet');
    const url = $('#url');
    url.value = address;
    url.dispatchEvent(new Event('input', { bubbles: true }));
    $('#rps').value = rps;
    // The walk crawls the raw HTML: rendering in Chrome is a step of its own.
    if (window.ZeltoRendering) window.ZeltoRendering.set('off');
  }

  // Exclude patterns that match no page of the demo site: the crawl is the
  // same, and Review has options to show.
  const WALK_EXCLUDE = ['/walk-excluded/', '\\.bak$'];
  // The steps the held-back page counts: a second or two of a core.
  const HELD_STEPS = 6e8;

  // What Review shows: each row's label and value.
  function reviewRows() {
    return [...document.querySelectorAll('#wz-stage .wzrow')].map((row) => [
      row.querySelector('.wzlabel').textContent,
      row.querySelector('.wzctl').firstChild.textContent,
    ]);
  }

  // New Crawl's wizard with the start address typed, once its pre-crawl
  // analysis shows.
  async function wizardAt(address) {
    window.newCrawl();
    await until(() => $('#wz') && !$('#wz').hidden, 'the crawl wizard');
    $('#wz-main').click();
    const host = $('#wz-host');
    host.value = address;
    host.dispatchEvent(new Event('input', { bubbles: true }));
    await until(() => $('.wzfacts[aria-label="Pre-Crawl Analysis"]'), 'the pre-crawl analysis');
  }

  // New Crawl is the crawl wizard: the start address, its pre-crawl
  // analysis, then each step to Review and the start. The walk's crawl
  // renders nothing and checks no links to other sites, as before.
  async function wizardCrawl(address, report) {
    // The crawl default the wizard starts from: no rendering.
    if (window.ZeltoRendering) window.ZeltoRendering.set('off');
    await wizardAt(address);
    await shot('new-crawl');
    const info = window.ZeltoWizard.state().info;
    const shown = /listing ([\d,]+)\+? URLs?/.exec($('#wz-stage').textContent);
    report.wizard = { sitemap_urls: info.sitemap_urls, shown: shown ? shown[1] : null };
    $('#wz-main').click();
    $('#wz-allset').click();
    await until(() => $('#wz-exclude'), 'all crawl settings');
    $('#wz-exclude').value = WALK_EXCLUDE.join('\n');
    $('#wz-exclude').dispatchEvent(new Event('input', { bubbles: true }));
    $('#wz-main').click();
    $('#wz-main').click();
    if ($('#wz-external').checked) $('#wz-external').click();
    if ($('#wz-lighthouse').checked) $('#wz-lighthouse').click();
    $('#wz-main').click();
    await until(() => $('#wz-main').textContent === 'Start Crawl', 'the Review step');
    await shot('new-crawl-review');
    report.wizard.review = reviewRows();
    $('#wz-main').click();
  }

  // The start page in the inspector: its Inlinks note and its headers.
  async function inspect(start) {
    window.ZeltoShell.go('urls');
    await until(() => $(`#grid tr[data-url="${start}"]`), 'the start page in All URLs');
    $(`#grid tr[data-url="${start}"] td:nth-child(2)`).click();
    await until(() => $('#dtabs [data-dtab="inlinks"]'), 'the inspector');
    $('#dtabs [data-dtab="inlinks"]').click();
    await until(() => $('#dview .dbar .dnote'), 'the inlinks');
    const inlinks = $('#dview .dbar .dnote').textContent;
    $('#dtabs [data-dtab="headers"]').click();
    await until(() => $('#dview tbody tr[data-i]'), 'the headers');
    const headers = [...document.querySelectorAll('#dview tbody tr[data-i]')]
        .map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent));
    return { url: start, inlinks, headers };
  }

  // The Indexability screen: its first flagged check opens its own page;
  // the engine's image counts of the crawl.
  async function checkPage() {
    window.ZeltoShell.go('indexability');
    await until(() => $('#grid .ccheck.fix, #grid .ccheck.rev'), 'a flagged check');
    const row = $('#grid .ccheck.fix') || $('#grid .ccheck.rev');
    const id = row.dataset.check;
    row.click();
    await until(() => $(`#grid .cpage[data-open-check="${id}"]`), 'the check page');
    const table = window.K.TABLES['indexability:check:url'];
    return { id, urls: table ? table.rows.map((r) => r.url) : [],
      figures: $('#grid .chead-f b').textContent };
  }

  // The export sheet of the crawl: the All flags workbook, its output line
  // naming the file it wrote.
  async function exportWorkbook() {
    await window.exportPanel();
    await until(() => $('#panel .xsheet [data-xdo="xlsx"]'), 'the export sheet');
    $('#panel [data-xdo="xlsx"]').click();
    const out = () => $('#x-out-xlsx');
    await until(() => out() && out().textContent.trim() && !out().querySelector('.kspin'),
        'the workbook line');
    const link = out().querySelector('button[title]');
    return { line: out().textContent, file: link ? link.title : '' };
  }

  // Share a Link, opened by `openIt`: the plan the dialog reads, then the
  // link it makes on the share service stand-in, one screenshot of each.
  async function shareLink(from, openIt) {
    await openIt();
    const go = () => $('.kdlg .kdlg-f .btn.go:not([disabled])');
    const refused = () => $('.kdlg p.kdanger');
    await until(() => go() || refused(), 'the link plan from the ' + from);
    await shot('share-' + from);
    const seen = { from, plan: $('.kdlg .kdlg-b').textContent };
    if (refused()) {
      seen.failure = refused().textContent;
    } else {
      go().click();
      await until(() => $('.kdlg .lk-address') || refused(), 'the link from the ' + from);
      await shot('share-made-' + from);
      if (refused()) seen.failure = refused().textContent;
      else seen.link = $('.kdlg .lk-address').value;
      seen.said = $('.kdlg .kdlg-b').textContent;
    }
    const dialog = $('.kdlg');
    dialog.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await until(() => !$('.kdlg'), 'the link dialog to close');
    return seen;
  }

  // The property switcher's "Share a Link…" and the property view's.
  async function shareBothWays() {
    const shared = [];
    shared.push(await shareLink('switcher', async () => {
      $('#sw').click();
      await until(() => $('#b-publish') && !$('#swpop').hidden, 'the property switcher');
      $('#b-publish').click();
    }));
    shared.push(await shareLink('property', async () => {
      window.ZeltoShell.go('property');
      await until(() => $('#studio h1') && $('#studio .kmore'), 'the property view');
      $('#studio .kmore').click();
      const item = () => [...document.querySelectorAll('#kmenu button')]
          .find((b) => b.textContent.includes('Share a Link'));
      await until(item, 'the property menu');
      item().click();
    }));
    return shared;
  }

  // A Bing key saved in Connections: a category screen whose checks need
  // Bing offers "Run These Checks", and the recheck it starts reads the
  // connected sources (the Bing stand-in's pages), then runs the checks.
  async function recheckFromCategory() {
    await window.engine.connections('key-set', 'bing', '', { name: 'Walk', key: 'walk-bing-key' });
    await window.ZeltoConnections.reload();
    const S = window.ZeltoShell;
    const wanted = (c) => S.actKey(S.needOf(c)) === 'recheck-bing';
    await until(() => (window.App.issues || []).some((c) => S.needOf(c) && wanted(c)),
        'Bing connected');
    const topic = S.TOPICS.map((t) => t[0]).find(
        (key) => (window.App.issues || []).some((c) => S.topicOf(c) === key && S.needOf(c) &&
            wanted(c)));
    S.go(topic);
    await until(() => $('#grid [data-need="recheck-bing"]'), 'the Bing need on ' + topic);
    await shot('category-recheck');
    const before = window.App.lastJob;
    const readBefore = window.App.data;
    $('#grid [data-need="recheck-bing"]').click();
    await until(() => window.App.busy, 'the recheck to start');
    await until(() => (window.App.log || []).some((l) => /Reading Bing/.test(l)),
        'the recheck reading Bing');
    await shot('category-recheck-running');
    await until(() => window.App.lastJob && window.App.lastJob !== before && !window.App.busy,
        'the recheck to end');
    // The crawl is read again; the category's "Not Run" box then says what
    // its checks need now that Bing's rows are in.
    await until(() => window.App.data && window.App.data !== readBefore &&
        window.App.section === topic && $('#grid .cnotrun'),
        'the category read again after the recheck');
    await shot('category-recheck-done');
    const job = window.App.lastJob;
    return {
      topic, kind: job.kind, ok: job.ok,
      lines: (job.lines || []).filter((l) => /Bing|Reading|not read/.test(l)),
      needs: [...document.querySelectorAll('#grid .cnotrun [data-need]')]
          .map((b) => b.getAttribute('data-need')),
    };
  }

  async function walk(start, report) {
    await until(() => window.App && window.App.loaded, 'the properties');
    report.homeProperties = window.App.sites.length;
    await note('home shown');
    await shot('home');

    await wizardCrawl(start, report);
    await note('crawl started');
    await until(() => window.App.live && window.App.live.rows.length > 0, 'the first live row');
    await shot('live');
    await until(() => window.App.lastJob && !window.App.lives.length && window.App.data &&
        $('#studio .ov'), 'the Overview');
    await note('overview shown');
    const job = window.App.lastJob;
    report.first = {
      ok: job.ok, run: job.run, liveRows: job.live_rows,
      urlLines: job.lines.filter((l) => l.startsWith('@URL\t')).length,
      html200: figure('html200'), errors: figure('errors'), flags: figure('flags'),
      pages: window.App.data.pages.length, findings: window.App.data.findings.length,
      section: window.App.section,
    };
    await shot('overview');
    report.inspector = await inspect(start);
    await note('inspector shown');
    await shot('inspector');
    report.check = await checkPage();
    await note('check page shown');
    await shot('check');
    report.exported = await exportWorkbook();
    await note('export sheet shown');
    await shot('export');
    window.panel(null);
    // All Flags with a check open beside the check list, then the Crawl
    // menu over it.
    window.ZeltoShell.go('issues');
    await until(() => $('#grid tbody tr[data-check] td'), 'All Flags');
    $('#grid tbody tr[data-check] td').click();
    await until(() => $('#grid .tlist') && $('#grid .cpage[data-open-check]'), 'the check page');
    await shot('all-flags-check');
    $('#b-recrawl').click();
    await until(() => !$('#rcmenu').hidden, 'the Crawl menu');
    await shot('crawl-menu');
    $('#rcmenu').hidden = true;
    // The Google data sections as the engine host answers them for a site
    // with no month kept, AI Visibility from the crawl, Historical Data.
    window.ZeltoShell.go('searchconsole');
    await until(() => $('#studio [data-screen="searchconsole"] .kstate:not(.kbusy) h3'), 'Search Console');
    report.searchConsole = $('#studio [data-screen="searchconsole"] .kstate h3').textContent;
    await shot('search-console');
    window.ZeltoShell.go('aivisibility');
    await until(() => $('#studio [data-ktable="gd-ai-ready"]'), 'AI Visibility');
    await shot('ai-visibility');
    window.ZeltoShell.go('history');
    await until(() => $('#studio [data-card="hc-crawls"]'), 'Historical Data');
    await shot('history');
    // The dark look: the Overview, then the stored crawl's Crawler Log.
    const look = window.ZeltoDesign.get();
    window.ZeltoDesign.set({ mode: 'dark' });
    window.ZeltoShell.go('overview');
    await until(() => $('#studio .ov'), 'the Overview in the dark look');
    await shot('overview-dark');
    $('#st-log').click();
    await until(() => $('#crawler-log .kloglines'), 'the Crawler Log');
    report.crawlerLog = $('#crawler-log .knone').textContent;
    await shot('crawler-log-dark');
    window.panel(null);
    window.ZeltoDesign.set(look);
    report.shared = await shareBothWays();
    await note('links made');
    report.recheck = await recheckFromCategory();
    await note('recheck from a category screen done');
    report.imgsample = await window.engine.store('imgsample', 'get', window.App.run);
    await note('report written');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // New Crawl to its step Checks and Data Sources, DataForSEO on to show its
  // estimate, then off again: this run crawls nothing.
  async function sourcesStep(address, tag, report) {
    await wizardAt(address);
    $('#wz-main').click();
    $('#wz-main').click();
    $('#wz-main').click();
    await until(() => $('#wz-stage .wzrow[data-row="wz-log"]'), 'the data sources step');
    await until(() => $('#wz-dfs'), 'the DataForSEO block');
    const heading = [...document.querySelectorAll('#wz-stage h3')].find((h) => h.textContent === 'Data Sources');
    heading.scrollIntoView({ block: 'start' });
    await sleep(200);
    await shot(`new-crawl-sources-${tag}`);
    $('#wz-dfs').click();
    await until(() => /Estimate: /.test($('#wz-stage').textContent), 'the DataForSEO estimate');
    const row = (id) => { const r = $(`#wz-stage .wzrow[data-row="${id}"]`); return r ? r.textContent : ''; };
    report.sources = { log: row('wz-log'), dataforseo: $('#wz-stage').textContent.includes('Spending Cap'),
      stage: $('#wz-stage').textContent };
    $('#wz-dfs').scrollIntoView({ block: 'center' });
    await sleep(200);
    await shot(`new-crawl-dataforseo-${tag}`);
    $('#wz-dfs').click();
    report.sources.dfsOff = Number(window.ZeltoWizard.state().dfs) === 0;
  }

  // Connections for the site: its Search Console property chosen in the
  // Google card, then what the next crawl reads.
  async function chooseProperty(address, tag, report) {
    const shown = address.replace(/^https?:\/\//, '').replace(/\/$/, '');
    const site = window.K.siteKey(shown);
    window.ZeltoConnections.open({ label: 'Back', host: site, focus: 'google' });
    await until(() => $('#c-gsc') && $('#c-gsc').options.length > 1, 'the Search Console properties');
    const select = $('#c-gsc');
    select.value = select.options[1].value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => /Saved for .*\. Read after its next crawl\./.test($('#cm').textContent) &&
        /The next crawl or recheck of .* reads Google Search Console/.test($('#cm').textContent),
        'the saved property');
    // Whom the choice is saved for, as the card names the site.
    const saved = /Saved for (.*?)\. Read after its next crawl\./.exec($('#cm').textContent);
    report.connections = { chosen: select.options[1].value, savedFor: saved[1], address: shown,
      line: [...document.querySelectorAll('#cm .cn-line')].map((p) => p.textContent)
          .find((t) => t.startsWith('The next crawl')) };
    $('#c-gsc').scrollIntoView({ block: 'center' });
    await shot(`connections-google-${tag}`);
  }

  // New Crawl again with the property chosen: its data sources rows, then
  // the crawl, the live screen while it reads the connected services, and
  // its end.
  async function crawlThroughSources(start, tag, report) {
    await wizardAt(start);
    for (let step = 0; step < 8 && $('#wz-main').textContent !== 'Start Crawl'; step++) {
      if ($('#wz-stage .wzrow[data-row="wz-log"]') && !report.rows) {
        const heading = [...document.querySelectorAll('#wz-stage h3')].find((h) => h.textContent === 'Data Sources');
        heading.scrollIntoView({ block: 'start' });
        await sleep(200);
        report.rows = [...document.querySelectorAll('#wz-stage [data-source]')]
            .map((b) => b.closest('.wzrow').textContent);
        await shot(`new-crawl-sources-chosen-${tag}`);
      }
      $('#wz-main').click();
      await sleep(200);
    }
    await until(() => $('#wz-main').textContent === 'Start Crawl', 'the Review step');
    report.review = reviewRows();
    $('#wz-main').click();
    await until(() => window.App.live, 'the live screen');
    const live = window.App.live;
    const ended = () => !window.App.lives.includes(live);
    // On a busy machine the step can be over sooner than a poll comes round,
    // so what the live screen shows during it is noted as it is drawn.
    let seen = null;
    const look = () => {
      if (live.phase !== 'Data Sources') return;
      seen = { phase: live.phase, said: live.lastSaid, status: $('#st-text') ? $('#st-text').textContent : '',
        studio: $('#studio').textContent };
    };
    const watch = new MutationObserver(look);
    watch.observe(document.body, { subtree: true, childList: true, characterData: true });
    look();
    await until(() => seen || ended(), 'the Data Sources step');
    if (seen) await shot(`data-sources-live-${tag}`);
    watch.disconnect();
    if (seen) report.live = seen;
    await until(ended, 'the end of the crawl');
    report.steps = (window.App.lastJob && window.App.lastJob.lines || []).filter((l) => l.startsWith('STEP '));
  }

  async function sources(start, tag, report) {
    await until(() => window.App && window.App.loaded, 'the properties');
    await sourcesStep(start, tag, report);
    window.ZeltoWizard.close ? window.ZeltoWizard.close() : ($('#wz').hidden = true);
    await chooseProperty(start, tag, report);
    window.ZeltoConnections.close();
    await crawlThroughSources(start, tag, report);
    report.width = window.innerWidth;
    await note('sources shown');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  async function quit(start) {
    await until(() => window.App && window.App.loaded, 'the properties');
    await typeAddress(start, '1');
    $('#b-start').click();
    await until(() => window.App.live && window.App.live.run && window.App.live.rows.length > 0, 'the slow crawl');
    await note('slow crawl ' + window.App.live.run);
    // Self-test closes the window at once, without the quit question; the
    // question the shell asks on close comes from here, with this job.
    await Z.emit('zelto-quit-ask', { jobs: 1, background: [] });
    await until(() => $('dialog.kmodal'), 'the quit question');
    await shot('quit-ask');
    const save = [...document.querySelectorAll('dialog.kmodal .kmodal-f button')]
        .find((b) => b.textContent === 'Save and quit');
    if (!save) throw new Error('the quit question offers no "Save and quit"');
    await note('save and quit');
    // The program quits as soon as the crawl has saved, which on a quick
    // save is moments after the dialog is drawn: the note is sent as the
    // dialog appears rather than on the next poll, and the picture after.
    const saving = () => $('dialog.kmodal h2') && $('dialog.kmodal h2').textContent === 'Saving Before Zelto Quits';
    const seen = new Promise((resolve) => {
      const watch = new MutationObserver(() => {
        if (!saving()) return;
        watch.disconnect();
        resolve(note('saving shown'));
      });
      watch.observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    save.click();
    await Promise.race([seen, until(saving, 'the saving dialog').then(() => seen)]);
    await shot('saving');
  }

  // A crawl stopped from its Stop button with "Stop and run the checks":
  // what the window says once the job ended, and the screen it shows.
  async function stopCrawl(start, tag, report) {
    await until(() => window.App && window.App.loaded, 'the properties');
    await typeAddress(start, '2');
    $('#b-start').click();
    await until(() => window.App.live && window.App.live.run && window.App.live.rows.length >= 8,
        'eight URLs fetched');
    const run = window.App.live.run;
    $('#b-stop').click();
    const choice = () => $('dialog.kmodal [data-choice="stop"]');
    await until(choice, 'the stop question');
    await shot(`stop-ask-${tag}`);
    // The stopped toast is drawn as the job ends and hides after a few
    // seconds, which on a loaded machine can pass before the crawl's
    // Overview is open: its text is taken as it is drawn.
    const toastSeen = new Promise((resolve) => {
      const el = $('#toast');
      const watch = new MutationObserver(() => {
        const text = !el.hidden && el.querySelector('.ktoast-t');
        if (!text || !/^Crawl /.test(text.textContent)) return;
        watch.disconnect();
        resolve(text.textContent);
      });
      watch.observe(el, { childList: true, subtree: true, characterData: true, attributes: true });
    });
    choice().click();
    await until(() => window.App.lastJob && window.App.lastJob.run === run && !window.App.lives.length,
        'the stopped crawl to end');
    await until(() => $('#endbanner') ||
        (window.App.run === run && window.App.section === 'overview' && $('#studio .ov')),
        'the end of the stopped crawl');
    const banner = $('#endbanner');
    // A banner instead of the toast is reported as it is, without waiting
    // for a toast that will not come; a toast not drawn within a minute is
    // reported missing.
    const toast = banner ? null : await Promise.race([toastSeen,
      new Promise((resolve) => setTimeout(() => resolve(null), 60000))]);
    await sleep(300);
    const job = window.App.lastJob;
    report.stop = {
      run, ok: job.ok, stopped: !!job.stopped, result: job.result || null,
      banner: banner ? banner.textContent : null,
      toast,
      open: window.App.run, section: window.App.section,
      status: $('#studio .ov') ? $('#studio .ov').textContent.slice(0, 400) : null,
      recrawl: [...document.querySelectorAll('#studio .ov button')].map((b) => b.textContent)
          .filter((t) => t.startsWith('Re-Crawl')),
      width: window.innerWidth,
    };
    await shot(`stop-end-${tag}`);
    const look = window.ZeltoDesign.get();
    window.ZeltoDesign.set({ mode: 'dark' });
    await sleep(300);
    await shot(`stop-end-dark-${tag}`);
    window.ZeltoDesign.set(look);
    await note('stop shown');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // New Crawl at the wizard's defaults, every step left as it offers it:
  // how long from Start Crawl to the Overview, and the live screen during
  // Lighthouse's step.
  async function defaultsCrawl(start, tag, report) {
    await until(() => window.App && window.App.loaded, 'the properties');
    // The self-test's window stays hidden, and a hidden page's transitions
    // never move: without them its bars are drawn at the widths they are
    // given, as a person sees them once they settle.
    const still = document.createElement('style');
    still.textContent = '*, *::before, *::after { transition: none !important; }';
    document.head.appendChild(still);
    await wizardAt(start);
    for (let step = 0; step < 8 && $('#wz-main').textContent !== 'Start Crawl'; step++) {
      $('#wz-main').click();
      await sleep(200);
    }
    await until(() => $('#wz-main').textContent === 'Start Crawl', 'the Review step');
    report.review = reviewRows();
    const began = Date.now();
    $('#wz-main').click();
    await until(() => window.App.live, 'the live screen');
    const live = window.App.live;
    const measured = () => live.phase === 'Lighthouse' && live.lh && live.lh.done >= 2;
    const ended = () => !window.App.lives.includes(live);
    await until(() => measured() || ended(), 'Lighthouse or the end of the crawl');
    if (measured()) {
      await sleep(800);
      await shot(`lighthouse-live-${tag}`);
      report.lighthouse = { at_ms: Date.now() - began, done: live.lh.done, of: live.lh.of,
        said: live.lastSaid, bar: $('#studio [data-live="bar"]').style.width };
    }
    // After the crawl a note every 20 s says where the window is, should the
    // Overview never come.
    const overview = () => ended() && window.App.section === 'overview' && $('#studio .ov');
    for (let i = 0; !overview(); i++) {
      if (i >= 1800 * 20) throw new Error('timed out waiting for the Overview');
      const h1 = $('#studio h1');
      if (ended() && i % 400 === 0) await note(`after the crawl: ${window.App.section} · ${h1 ? h1.textContent : ''}`);
      await sleep(50);
    }
    report.overview_ms = Date.now() - began;
    report.ok = window.App.lastJob ? window.App.lastJob.ok : null;
    report.steps = (window.App.lastJob && window.App.lastJob.lines || [])
        .filter((l) => l.startsWith('STEP ')).slice(0, 20);
    report.width = window.innerWidth;
    await shot(`lighthouse-overview-${tag}`);
    await note('overview shown');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // Crawl the Rest of a sample crawl the engine made before the window
  // opened: the Overview's Sample line and the property view offer it, the
  // property view's button fetches what the sample left out, and the
  // Overview after it is of a crawl of the whole site.
  async function crawlTheRest(report) {
    await until(() => window.App && window.App.loaded && (window.App.sites || []).length,
        'the properties');
    const first = window.App.sites[0].crawls[0];
    const run = first.run;
    const entry = () => window.App.sites.flatMap((s) => s.crawls).find((c) => c.run === run);
    report.rest = { run, before: { kind: first.kind, state: first.state, left: first.left } };
    await window.loadCrawl(run);
    window.ZeltoShell.go('overview');
    const link = () => $('#studio [data-samplerest]');
    await until(link, "the Overview's Crawl the Rest");
    report.rest.sample = link().parentElement.textContent;
    await shot('rest-overview');
    window.ZeltoShell.go('property');
    const button = () => [...document.querySelectorAll('#studio button')]
        .find((b) => b.textContent === 'Crawl the Rest');
    await until(button, "the property view's Crawl the Rest");
    report.rest.title = button().title;
    await shot('rest-property');
    const before = window.App.lastJob;
    button().click();
    await until(() => window.App.lives.some((r) => r.run === run) ||
        (window.App.lastJob && window.App.lastJob !== before), 'the rest to start');
    await shot('rest-live');
    await until(() => !window.App.lives.length && window.App.lastJob &&
        window.App.lastJob !== before, 'the rest to end');
    await until(() => window.App.section === 'overview' && $('#studio .ov') &&
        entry() && entry().kind === 'crawl', 'the Overview of the whole crawl');
    await sleep(300);
    const job = window.App.lastJob;
    const after = entry();
    report.rest.ok = job.ok;
    report.rest.lines = (job.lines || []).filter((l) => /^STEP |Crawl the Rest/.test(l));
    report.rest.after = { kind: after.kind, state: after.state, left: after.left,
      urls: after.urls };
    report.rest.offered = !!link() ||
        [...document.querySelectorAll('#studio button')].some((b) => b.textContent === 'Crawl the Rest');
    await shot('rest-done');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // The page's first life starts a slow crawl and asks the test to end its
  // web process; the life after it (the restore said so) is followed to the
  // live screen, then the Overview.
  async function lostPage(start, report) {
    await until(() => window.App && window.App.loaded && window.App.restored !== undefined,
        'the properties and the restore');
    if (!window.App.restored) {
      await typeAddress(start, '2');
      $('#b-start').click();
      await until(() => window.App.live && window.App.live.run && window.App.live.rows.length >= 3,
          'three URLs fetched');
      // A search typed into the crawled URLs, the keyboard still in it.
      await until(() => $('#lf-q'), 'the crawled URLs\' search');
      const field = $('#lf-q');
      field.focus();
      field.value = '/';
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await shot('lost-before');
      await note('ending the web process of ' + window.App.live.run);
      await Z.invoke('selftest_snapshot', { name: 'kill-web', html: window.App.live.run });
      // This page ends here; the next one goes on.
      for (;;) await sleep(1000);
    }
    report.restored = window.App.restored;
    await until(() => window.App.live && window.App.live.rows.length > 0 &&
        $('#studio .livescreen') && $('#endbanner'), 'the live screen again');
    await sleep(300);
    const live = window.App.live;
    await until(() => $('#lf-q') && $('#lf-q').value, 'the search typed before');
    report.live = { run: live.run, rows: live.rows.length, url: live.url,
      banner: $('#endbanner').textContent, section: window.App.section,
      search: $('#lf-q').value, focus: document.activeElement && document.activeElement.id };
    await shot('lost-live');
    await until(() => window.App.lastJob && !window.App.lives.length && window.App.data &&
        window.App.section === 'overview' && $('#studio .ov'), 'the Overview');
    const job = window.App.lastJob;
    report.overview = { run: window.App.run, job_run: job.run, ok: job.ok,
      pages: window.App.data.pages.length,
      banner: $('#endbanner') ? $('#endbanner').textContent : null };
    await shot('lost-overview');
    await note('overview after the lost page');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // ---- The tour: the screens of the crawls the engine made before, as a
  // person meets them, wide and at 960 px.

  // The dashboard's tab `id`, from its tab button or its list of the
  // others, once every block of it is drawn.
  async function dashTab(id) {
    const button = $(`#studio button[data-dtab="${id}"]`);
    if (button) {
      button.click();
    } else {
      const list = [...document.querySelectorAll('#studio select')]
          .find((s) => [...s.options].some((o) => o.value === id));
      if (!list) throw new Error(`the dashboard offers no tab "${id}"`);
      list.value = id;
      list.dispatchEvent(new Event('change', { bubbles: true }));
    }
    await until(() => window.SIP.state.tab === id &&
        document.querySelectorAll('#studio .blk').length === window.SIP.PRESETS[id].blocks.length &&
        !$('#studio .blk .kspin'), `the dashboard tab ${id}`);
  }

  async function tourCategory(look, report) {
    window.ZeltoShell.go('indexability');
    await until(() => $('#grid .tlist .ccheck') && $('#grid .cpages tbody tr[data-url]'),
        'the Indexability check list');
    const head = $('#grid .khead p');
    report.category = { section: window.App.section, purpose: head ? head.textContent : '',
      checks: document.querySelectorAll('#grid .tlist .ccheck').length };
    await look('category');
    $('#grid .cpages tbody tr[data-url] td:nth-child(2)').click();
    await until(() => $('#detail') && !$('#detail').hidden && $('#dtabs'), 'the inspected page');
    report.category.rail = !!$('#grid .tlist.railed .crail');
    report.category.names = !!$('#grid .tlist:not(.railed) .ccheck');
    await look('category-rail');
    window.closeDetail();
  }

  async function tourAllFlags(look, report) {
    window.ZeltoShell.go('issues');
    const group = () => $('#grid select[data-flagtype]');
    await until(() => group() && $('#grid tbody tr[data-check]'), 'All Flags');
    const options = [...group().options].map((o) => [o.value, o.textContent]);
    const word = (options.find(([v]) => v === 'Head and Robots') || options[1])[0];
    group().value = word;
    group().dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => window.App.flagType === word && group() && group().value === word,
        'the Group chosen');
    const figure = [...document.querySelectorAll('#grid .afstrip > *')]
        .find((f) => /No Response/.test(f.textContent));
    report.allFlags = { options, chosen: word,
      rows: window.K.TABLES['issues:checks'].rows.map((r) => r.check_id),
      noResponse: figure ? figure.textContent : null };
    await look('all-flags-group');
    group().value = '';
    group().dispatchEvent(new Event('change', { bubbles: true }));
    await until(() => !window.App.flagType, 'All groups again');
  }

  async function tourDashboard(look, report) {
    window.ZeltoShell.go('dashboard');
    await until(() => $('#studio .dashv .db-grid'), 'the dashboard');
    await dashTab('comp');
    const vis = $('#studio .blk[data-b="competitors"]');
    vis.scrollIntoView({ block: 'start' });
    report.visibility = vis.textContent;
    await look('dashboard-visibility');
    // The crawl holds the Clarity export the test imported through the
    // engine: the block draws what the engine's crawl data carries.
    await dashTab('perf');
    await until(() => $('#studio .blk[data-b="clarity"] .db-tile') &&
        !$('#studio .blk .kspin'), 'the Visitor Friction tiles');
    const fr = $('#studio .blk[data-b="clarity"]');
    fr.scrollIntoView({ block: 'start' });
    report.friction = { tiles: [...fr.querySelectorAll('.db-tile')].map((t) => t.textContent),
      rows: fr.querySelectorAll('tbody tr').length, text: fr.textContent };
    await look('dashboard-friction');
  }

  async function tourHomeMenu(look, report, demoHost) {
    window.ZeltoShell.go('home');
    const more = () => [...document.querySelectorAll("#studio .hmfam")]
        .filter((f) => [demoHost, window.K.siteKey(demoHost)].includes(f.dataset.host))
        .map((f) => f.querySelector(".kmore")).find(Boolean);
    await until(more, 'the demo site on Home');
    more().click();
    await until(() => $('#kmenu:not([hidden]) button[role="menuitem"]'), "the property's menu");
    report.homeMenu = [...document.querySelectorAll('#kmenu button[role="menuitem"]')]
        .map((b) => b.textContent);
    await look('home-menu');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await until(() => $('#kmenu').hidden, 'the menu to close');
  }

  async function tourSubdomains(look, report, run) {
    await openCrawl(run, 'the crawl of the site with subdomains');
    window.ZeltoShell.go('overview');
    await until(() => $('#studio .ov'), 'the Overview of the site with subdomains');
    const drawer = $('#m-menu');
    if (drawer && drawer.offsetParent) drawer.click();
    $('#sw').click();
    await until(() => !$('#swpop').hidden && $('#sw-subs .swfind'), 'the property switcher');
    report.subdomains = { before: $('#sw-subs').textContent };
    $('#sw-subs .swfind').click();
    await until(() => $('#sw-subs .swsubhead') || /failed/.test($('#sw-subs').textContent),
        'the subdomain lookup');
    report.subdomains.box = $('#sw-subs').textContent;
    report.subdomains.rows = [...document.querySelectorAll('#sw-subs .swsub')]
        .map((b) => [b.dataset.sub, b.querySelector('.swsubs').textContent]);
    await look('switcher-subdomains');
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    if (!$('#swpop').hidden) $('#sw').click();
    await until(() => $('#swpop').hidden, 'the switcher to close');
    if (document.body.classList.contains('side-open') && drawer) drawer.click();
  }

  // A check open on a category screen, then All URLs: Back names the
  // check; Ctrl+[ pressed on the keyboard opens it again.
  async function tourBack(look, report) {
    const S = window.ZeltoShell;
    S.go('indexability');
    await until(() => $('#grid .tlist .ccheck[data-check]'), 'the Indexability check list');
    const id = $('#grid .tlist .ccheck[data-check]').dataset.check;
    $(`#grid .tlist .ccheck[data-check="${id}"]`).click();
    await until(() => $(`#grid .cpage[data-open-check="${id}"]`), 'the check page');
    S.go('urls');
    await until(() => $('#grid tbody tr[data-url]') && !$('#b-back').hidden, 'All URLs with Back');
    const back = $('#b-back');
    report.back = { check: id, label: (back.querySelector('.blabel') || {}).textContent || '',
      title: back.getAttribute('title') };
    await look('back');
    if (document.activeElement) document.activeElement.blur();
    // The click that gives the page the keyboard lands on the toolbar's
    // title, which does nothing when clicked.
    const r = $('#vt').getBoundingClientRect();
    if (!r.width) throw new Error('the toolbar shows no title to click');
    await pressKey('ctrl+bracketleft', 'BracketLeft', r.left + Math.min(10, r.width / 2),
        r.top + r.height / 2);
    await until(() => window.App.section === 'indexability' && window.App.issue === id &&
        $(`#grid .cpage[data-open-check="${id}"]`), 'Ctrl+[ to go back to the check');
    report.back.after = { section: window.App.section, issue: window.App.issue };
    await look('back-pressed');
  }

  // Where the keyboard is: on the screen (its tag and text), in the
  // sidebar, or on the page's body.
  function focusAt() {
    const a = document.activeElement;
    if (!a || a === document.body) return 'body';
    const text = a.textContent.replace(/\s+/g, ' ').trim().slice(0, 40);
    if (a.closest('#swpop')) return `switcher: ${a.className} ${text}`;
    if (a.closest('aside.side')) return `sidebar: ${text}`;
    if (a.closest('main.content')) return `screen: ${a.tagName} ${text}`;
    return `${a.tagName}#${a.id}`;
  }

  // The drawer of a narrow window, opened to reach the sidebar.
  async function sidebarShown() {
    if (!$('#m-menu') || getComputedStyle($('#m-menu')).display === 'none') return;
    if (!document.body.classList.contains('side-open')) $('#m-menu').click();
    await until(() => document.body.classList.contains('side-open'), 'the drawer to open');
    await sleep(300);
  }

  // While a crawl runs, by keys and clicks on the X display: a section
  // clicked in the sidebar, Tab after it, Enter on another; then the
  // property switcher by the keyboard: Ctrl+K, Down to a property, the
  // list drawn again as the crawl's count moves on, Enter opens it; Ctrl+K,
  // Down and Enter on its In Progress row lead back to the live screen.
  async function tourLiveKeys(look, report) {
    const keys = report.liveKeys = {};
    await sidebarShown();
    const history = $('#nav [data-section="history"]').getBoundingClientRect();
    await pressKey('shift', 'ShiftLeft', history.left + 20, history.top + history.height / 2);
    await until(() => window.App.section === 'history' && !document.body.classList.contains('side-open'),
        'Historical Data chosen');
    keys.clicked = focusAt();
    await pressKey('Tab', 'Tab');
    keys.tabbed = focusAt();
    await sidebarShown();
    $('#nav [data-section="structured"]').focus();
    await pressKey('Return', 'Enter');
    await until(() => window.App.section === 'structured', 'Structured Data chosen');
    keys.entered = focusAt();
    await look('live-keys');

    await pressKey('ctrl+k', 'KeyK');
    await until(() => document.activeElement && document.activeElement.id === 't-q', 'the switcher\'s search');
    keys.inProgress = $('#tree .tlive .tname') ? $('#tree .tlive .tname').textContent : null;
    const onProperty = () => {
      const a = document.activeElement;
      return a && a.closest('#tree .tprop') ? a.closest('.tprop').dataset.host : null;
    };
    for (let i = 0; i < 4 && !onProperty(); i++) await pressKey('Down', 'ArrowDown');
    keys.row = onProperty();
    let drawn = 0;
    const seen = new MutationObserver(() => drawn++);
    seen.observe($('#tree .tbody'), { childList: true });
    await until(() => drawn >= 3, 'the switcher drawn again three times');
    seen.disconnect();
    keys.rowAfter = onProperty();
    keys.focusAfter = focusAt();
    await look('switcher-live');
    await pressKey('Return', 'Enter');
    const liveOnScreen = () => {
      // The live screen's box is its studio's (it draws no box of its own).
      return Boolean($('#studio .livescreen') && !$('#studio').hidden);
    };
    await until(() => window.App.browse && window.App.data && !liveOnScreen(),
        'the property chosen shown');
    keys.opened = { section: window.App.section, browse: window.App.browse };
    await look('switcher-opened');
    await pressKey('ctrl+k', 'KeyK');
    await until(() => document.activeElement && document.activeElement.id === 't-q', 'the switcher\'s search again');
    await pressKey('Down', 'ArrowDown');
    keys.onLive = Boolean(document.activeElement && document.activeElement.closest('#tree .tlive'));
    await pressKey('Return', 'Enter');
    // What the keys led to is reported; the tour goes on on the live screen.
    if (await seenWithin(liveOnScreen, 20)) {
      keys.back = { live: true, browse: window.App.browse };
    } else {
      keys.back = { live: false, browse: window.App.browse, focus: focusAt() };
      window.focusLive(window.App.liveRecord, true);
      await until(liveOnScreen, 'the live screen shown again');
    }
  }

  // The toolbar's Crawl menu, clicked open: the keyboard is on its first
  // item, and Down, pressed on the keyboard, moves to the next, which shows
  // its ring.
  async function tourCrawlMenu(look, report) {
    const button = $('#b-recrawl');
    const r = button.getBoundingClientRect();
    // The click opens it (Shift, pressed with it, does nothing); once the
    // keyboard is in it, Down goes to the item it is on.
    await pressKey('shift', 'ShiftLeft', r.left + r.width / 2, r.top + r.height / 2);
    await until(() => !$('#rcmenu').hidden, 'the Crawl menu to open');
    const items = [...document.querySelectorAll('#rcmenu [role="menuitem"]:not([disabled])')];
    await until(() => items.includes(document.activeElement), 'the keyboard in the Crawl menu');
    await pressKey('Down', 'ArrowDown');
    const a = document.activeElement;
    report.crawlMenu = { items: items.map((b) => b.querySelector('span').textContent),
      focused: items.indexOf(a), tip: button.getAttribute('title'),
      expanded: button.getAttribute('aria-expanded'), ring: getComputedStyle(a).outlineStyle };
    await look('crawl-menu');
    $('#rcmenu').hidden = true;
  }

  // The Search Console and Clarity rows one URL is given, as the crawl the
  // test imported their exports into holds them, and what the engine's
  // analysis of a server log says of it.
  async function tourInspector(look, report) {
    // The page Googlebot asked for in the server log the engine read
    // against this crawl (its logs.json, handed over with the crawl data).
    const logs = window.App.data.logs;
    const url = logs && Object.keys(logs.per_url || {}).find((u) => logs.per_url[u].Googlebot);
    if (!url) throw new Error('the crawl data has no server log analysis naming a Googlebot visit');
    report.inspectorUrl = url;
    window.ZeltoShell.go('urls', { urlset: 'internal' });
    window.inspectUrl(url);
    await until(() => $('#dtabs [data-dtab="search"]') && $('#dview table.dkv'), 'the inspector');
    if ($('#dtabs [data-dtab="details"]')) $('#dtabs [data-dtab="details"]').click();
    await until(() => $('#dview table.dkv'), 'the Details tab');
    report.inspector = Object.fromEntries([...document.querySelectorAll('#dview table.dkv tr')]
        .map((tr) => [tr.querySelector('th').textContent, tr.querySelector('td').textContent]));
    const row = [...document.querySelectorAll('#dview table.dkv tr')]
        .find((tr) => /Google Search Console/.test(tr.textContent));
    if (row) row.scrollIntoView({ block: 'center' });
    await look('inspector-connected');
    $('#dtabs [data-dtab="search"]').click();
    await until(() => $('#dview h3'), 'the Search and Visits tab');
    report.inspectorSearch = [...document.querySelectorAll('#dview h3')].map((h) => h.textContent);
    await look('inspector-search');
    window.closeDetail();
  }

  async function tourRobots(look, report) {
    window.ZeltoShell.go('robots');
    await until(() => $('.rbexplain .rblines li'), 'the robots.txt Analysis');
    report.robots = { heads: [...document.querySelectorAll('.rbexplain h3')].map((h) => h.textContent),
      crawlers: document.querySelectorAll('[data-ktable="rb-crawlers"] tbody tr').length };
    await look('robots-analysis');
  }

  // A live crawl of the trap site: the calendar in its Discovery box, then
  // its choice dialog, "Exclude Them" chosen; the crawl ends without it.
  async function tourTrap(look, report, site) {
    window.ZeltoQueue.add(window.ZeltoQueue.fromForm({ url: site, kind: 'all', rps: 8, render: 'off' }));
    window.ZeltoQueue.startQueue();
    await until(() => window.App.live && window.App.live.run, 'the trap crawl');
    const live = window.App.live;
    window.ZeltoShell.go('overview');
    const row = () => [...document.querySelectorAll('#vl-grow .gdrow')]
        .find((r) => [...r.querySelectorAll('.ktag')].some((t) => t.textContent === 'Calendar'));
    const ended = () => !window.App.lives.includes(live);
    const discovery = () => ($('#vl-grow') ? $('#vl-grow').textContent.slice(0, 600) : 'none');
    try {
      await until(() => (row() && row().querySelector('[data-gchoose]')) || ended(),
          'the calendar trap');
    } catch (e) {
      throw new Error(`${e.message}; the Discovery box says: ${discovery()}`);
    }
    if (!row()) throw new Error(`the trap crawl ended with no calendar; the Discovery box says: ${discovery()}`);
    report.trap = { row: row().textContent };
    // The sections chosen while it runs: the live screen names each;
    // Home, a screen of every property, opens itself while the crawl runs
    // on, and the crawl's row in the switcher brings its live screen back.
    const banner = () => ($('#studio .livescreen .kbanner') || { textContent: '' }).textContent;
    report.trap.banners = [];
    for (const section of ['structured', 'history', 'home']) {
      $(`#nav [data-section="${section}"]`).click();
      if (section === 'home') {
        await until(() => window.App.section === 'home' && !$('#studio .livescreen') &&
            $('main.content h1'), 'Home while the crawl runs');
        report.trap.banners.push([section, $('main.content h1').textContent]);
        $('#sw').click();
        await until(() => !$('#swpop').hidden && $('#swpop .tlive .tname'), 'the running crawl in the switcher');
        $('#swpop .tlive .tname').click();
        await until(() => $('#studio .livescreen'), 'the live screen again from the switcher');
        continue;
      }
      await until(() => $('#studio .livescreen'), 'the live screen on ' + section);
      report.trap.banners.push([section, banner()]);
      if (section === 'structured') await look('live-banner');
    }
    await tourLiveKeys(look, report);
    window.ZeltoShell.go('overview');
    await until(() => row(), 'the calendar trap again');
    row().scrollIntoView({ block: 'center' });
    await look('trap-live');
    // The URL Breakdown above it counts the trap's URLs in their bucket.
    await until(() => $('#vl-acct .var'), 'the URL Breakdown');
    report.trap.breakdown = [...document.querySelectorAll('#vl-acct .var > b:first-of-type')]
        .map((b) => b.textContent);
    $('#vl-acct').scrollIntoView({ block: 'start' });
    await look('trap-breakdown');
    row().querySelector('[data-gchoose]').click();
    await until(() => $('dialog.gchoose[open]'), 'the trap choice dialog');
    const dialog = $('dialog.gchoose[open]');
    report.trap.titles = [...dialog.querySelectorAll('.gctitle')].map((b) => b.textContent);
    report.trap.checked = dialog.querySelector('input[name="gc-choice"]:checked').value;
    report.trap.text = dialog.textContent;
    await look('trap-choice');
    dialog.querySelector('.btn.go').click();
    await until(() => (live.changes || []).some((c) => c.do === 'exclude') ||
        !window.App.lives.includes(live), 'the exclusion to reach the crawl');
    report.trap.change = (live.changes || []).find((c) => c.do === 'exclude') || null;
    report.trap.run = live.run;
    await until(ended, 'the trap crawl to end');
  }

  // The window in German, as a person who chose it sees it: a category
  // screen, All Flags and the robots.txt Analysis. The language stays
  // chosen; the next tour starts by choosing English again.
  async function tourTranslated(look, report, demoRun) {
    await window.ZeltoLang.set('de');
    await openCrawl(demoRun, 'the demo crawl in German');
    window.ZeltoShell.go('indexability');
    await until(() => $('#grid .tlist .ccheck') && document.body.hasAttribute('data-translated'),
        'the Indexability check list in German');
    report.translated = { title: $('#studio h1, #grid h1') ? $('#studio h1, #grid h1').textContent : '',
      // The sidebar's names cut off beside their counts.
      navCut: [...document.querySelectorAll('#nav button .nl')]
          .filter((l) => l.scrollWidth > l.clientWidth + 1).map((l) => l.textContent) };
    await look('category-de');
    window.ZeltoShell.go('issues');
    await until(() => $('#grid select[data-flagtype]') && $('#grid tbody tr[data-check]'),
        'All Flags in German');
    await look('all-flags-de');
    window.ZeltoShell.go('robots');
    await until(() => $('.rbexplain .rblines li'), 'the robots.txt Analysis in German');
    await look('robots-analysis-de');
  }

  async function tour([demoRun, subsRun, trapSite, tag], report) {
    const still = document.createElement('style');
    still.textContent = '*, *::before, *::after { transition: none !important; animation: none !important; }';
    document.head.appendChild(still);
    await until(() => window.App && window.App.loaded && (window.App.sites || []).length >= 2,
        'the properties');
    // A tour before chose German: English again loads the page again, and
    // this driver with it. The page's lang says the choice at once, where
    // the language's own word waits for its tables, which a busy computer
    // may still be loading; only a translated page goes back to English by
    // loading again, so the tables are waited for first.
    if ((document.documentElement.getAttribute('lang') || 'en') !== 'en') {
      await until(() => document.body.hasAttribute('data-translated'), 'the language chosen before');
      await window.ZeltoLang.set('en');
      return;
    }
    report.width = window.innerWidth;
    report.screens = {};
    const look = async (name) => {
      // The screen just drawn is given a moment to be painted.
      await sleep(250);
      report.screens[name] = { section: window.App.section, over: overflowing() };
      await shot(`${name}-${tag}`);
    };
    const demoSite = window.App.sites.find((s) => (s.crawls || []).some((c) => c.run === demoRun));
    if (!demoSite) throw new Error('Home lists no property with the crawl ' + demoRun);
    await openCrawl(demoRun, 'the demo crawl');
    await tourCategory(look, report);
    await tourAllFlags(look, report);
    await tourDashboard(look, report);
    await tourHomeMenu(look, report, demoSite.host);
    await tourSubdomains(look, report, subsRun);
    await openCrawl(demoRun, 'the demo crawl again');
    await tourBack(look, report);
    await tourCrawlMenu(look, report);
    await tourRobots(look, report);
    await tourInspector(look, report);
    await tourTrap(look, report, trapSite);
    await tourTranslated(look, report, demoRun);
    await note('tour done');
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  // The page's work held back: once the page has spoken (the watch takes it
  // for a page that answers), it asks the test to put its process on one
  // core beside busy processes, then counts a fixed number of steps, which
  // there takes longer than the watch waits for an answer. The page must
  // not be loaded again meanwhile: it reports the steps it counted and the
  // time they took.
  async function heldPage(report) {
    await until(() => window.App && window.App.loaded && window.App.restored !== undefined,
        'the properties and the restore');
    report.reloaded = Boolean(window.App.restored);
    if (report.reloaded) {
      await Z.invoke('selftest_report', { report: JSON.stringify(report) });
      return;
    }
    await Z.invoke('selftest_snapshot', { name: 'hold-web', html: 'counting' });
    const began = performance.now();
    let sum = 0;
    for (let i = 0; i < HELD_STEPS; i++) sum = (sum * 31 + i) % 1000003;
    report.held = { steps: HELD_STEPS, sum, ms: Math.round(performance.now() - began) };
    await Z.invoke('selftest_report', { report: JSON.stringify(report) });
  }

  async function main([run, start, tag], report) {
    if (run === 'quit') await quit(start);
    else if (run === 'sources') await sources(start, tag || 'wide', report);
    else if (run === 'stop') await stopCrawl(start, tag || 'wide', report);
    else if (run === 'lighthouse') await defaultsCrawl(start, tag || 'wide', report);
    else if (run === 'rest') await crawlTheRest(report);
    else if (run === 'lost') await lostPage(start, report);
    else if (run === 'held') await heldPage(report);
    else if (run === 'tour') await tour(report.mode.split(' ').slice(1), report);
    else await walk(start, report);
  }

  window.WalkKit.runWalk(main);
})();
