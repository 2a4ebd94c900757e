// Every way a crawl of a small loopback shop ends, made by the real engine
// host and the real terminal command, then opened in the window's Overview
// over that host: its URL limit, its depth limit, a sample, an import, a
// stop while fetching (the window's stop, a TERM to the job, and Ctrl+C
// once), the window's move on to the XML Sitemaps, a stop before the first
// answer, Ctrl+C twice, kill -9 of the `zelto` command, a stop in the
// server log step, a robots.txt refusal, an address where nothing answers
// and rendering in Chrome that gave a page up. The Overview of each says
// the crawl does not stand for its site (and what it gave up), never
// promises that Resume fetches a queue it will not fetch, and counts no
// flags where the checks never ran. With ZELTO_UI_SHOTS set to a folder,
// each Overview is photographed there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {BUILD, BRIDGE, engineFolders, nextSecond} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {AT_960, shoot, shootSizes} = require('./support/shots');

const ZELTO = path.join(BUILD, 'bin', 'zelto');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(ZELTO) ? `${ZELTO} is missing: build the tree first` :
                            missing();
// How long a crawl of the shop, or a wait inside one, may take on a loaded
// machine.
const CRAWL_MS = 240000;

// How each crawl is ended, and what its Overview says: the banner's status
// (the blocked screen for a refused crawl) and a pattern of its words.
const ENDINGS = [
  {
    name: 'URL limit',
    words: ['--max=3'],
    status: 'limit',
    says: /URL limit of 3 HTML pages reached: [\d,]+ \/ [\d,]+ URLs fetched\./
  },
  {
    name: 'depth limit',
    words: ['--max-depth=1'],
    status: 'part',
    says: /This crawl was limited to pages within 1 link of its start address/,
    // It left pages out.
    never: /Complete/
  },
  {
    name: 'sample',
    words: ['--sample=1'],
    status: 'part',
    says: /Sample Crawl: .*results cover part of the site/
  },
  {
    name: 'import',
    import: true,
    status: 'part',
    says: /Import: 3 URLs imported\..*results cover part of the site/
  },
  {
    name: 'stop while fetching',
    hold: '/p3',
    end: 'term',
    status: 'stopped',
    says: /Stopped: [\d,]+ \/ [\d,]+ URLs fetched\..*results cover part of the site/
  },
  {
    // The window's Move on to the XML Sitemaps (USR1 to the job): no URL
    // limit ended it, and Resume fetches what the links had left.
    name: 'move on to the XML Sitemaps',
    hold: '/p3',
    end: 'next',
    status: 'movedon',
    says: new RegExp(
        '^Moved on to the XML Sitemaps: [\\d,]+ / [\\d,]+ URLs fetched\\. Links were no longer ' +
        'followed once you moved on to the XML Sitemaps: .*Resume fetches the [\\d,]+ URLs left ' +
        'from the links'),
    never: /URL limit|Continue Past the Limit/,
    screenNever: /URL limit|Continue Past the Limit/,
    resumes: true,
    sizes: true
  },
  {
    name: 'Ctrl+C once',
    hold: '/p3',
    end: 'once',
    status: 'stopped',
    says: /Stopped: [\d,]+ \/ [\d,]+ URLs fetched\..*results cover part of the site/
  },
  {
    name: 'stop before the first answer',
    hold: '/',
    end: 'term',
    status: 'empty',
    says: /No URLs fetched\..*nothing to show/,
    instead: /^This crawl ended before its first response\.$/
  },
  {
    name: 'Ctrl+C twice',
    hold: '/p3',
    end: 'twice',
    status: 'interrupted',
    says: /Interrupted: [\d,]+ \/ [\d,]+ URLs fetched\..*did not reach its end/,
    instead: /^The checks run when the crawl ends\. Resume fetches the rest, then runs them\.$/,
    // The terminal's command ended it, not the app.
    never: /the app quit/
  },
  {
    name: 'kill -9 of zelto',
    hold: '/p3',
    end: 'kill',
    status: 'norun',
    says: /Not run: the checks did not run on this crawl\./,
    instead:
        /^The URLs were fetched, but the checks did not run on them\. (Resume fetches the rest, then runs them|Run the Checks runs them on what was fetched)\.$/
  },
  {
    name: 'stop in the log step',
    log: true,
    end: 'term',
    status: 'stopped',
    says: new RegExp(
        'Stopped during the Server Log: all [\\d,]+ URLs fetched\\. Every URL was fetched and ' +
        'checked: the pages are whole\\. Only the server log analysis is missing.*' +
        'Resume continues at Server Log'),
    // Its pages are whole: only the log's analysis is missing.
    never: /results cover part of the site/
  },
  {
    // Its checks never ran, and nothing is left to fetch: Resume goes on at
    // the step it was stopped in.
    name: 'kill -9 of zelto in the log step',
    log: true,
    end: 'kill',
    status: 'norun',
    says: /Not run: the checks did not run on this crawl\. Resume continues at Server Log/
  },
  {
    name: 'URL limit, then a stop in the log step',
    words: ['--max=3'],
    log: true,
    end: 'term',
    status: 'stopped',
    says: /Stopped during the Server Log: all [\d,]+ URLs fetched\..*Resume continues at Server Log/
  },
  {name: 'robots.txt refusal', site: 'robots', status: 'blocked', says: /robots\.txt disallows/},
  {
    name: 'rendering that gave a page up',
    site: 'render',
    words: ['--render=all'],
    status: 'gaveup',
    says:
        /^Chrome gave up rendering 1 of the 3 pages it tried\. The checks judged those pages on their raw HTML/,
    // It ran to its end, but it is not the site's whole crawl.
    never: /Complete(?!, Some Pages Not Rendered)/,
    // A crawl of the whole site: no word of a partial one.
    whole: true
  },
  {
    name: 'nothing answers',
    site: 'nothing',
    status: 'blocked',
    says: /^No URLs fetched\. Nothing answered the crawler at 127\.0\.0\.1:1\. Checks not run\./,
    // No site refused it.
    never: /Blocked/,
    screenNever: /Blocked/
  },
];

let browser;
let folders;
let host;
let shop;
let shut;
let rendered;
// The answers of the script Chrome waits on, held until the end.
const hanging = [];
// Paths of the shop held back, each with the answers waiting on it.
const held = {
  path: '',
  waiting: [],
  arrived: null
};
// Every crawl process this file starts, by its process group.
const started = new Set();

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const PAGE = (title, body) => `<!doctype html><html lang="en"><head><title>${
    title}</title></head><body>${body}</body></html>`;

// A home page, six pages and a page below each: a depth limit of one link
// leaves the six below out.
function startShop() {
  return listen(http.createServer((req, res) => {
    const answer = () => {
      const url = req.url;
      if (url === '/robots.txt') {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        return res.end('none');
      }
      const p = /^\/p(\d)$/.exec(url);
      const d = /^\/deep\/(\d)$/.exec(url);
      let body = null;
      if (url === '/')
        body = PAGE('Tea shop', [0, 1, 2, 3, 4, 5].map((i) => `<a href="/p${i}">p</a>`).join(''));
      else if (p)
        body = PAGE(`Tea ${p[1]}`, `<a href="/deep/${p[1]}">more</a><a href="/">home</a>`);
      else if (d)
        body = PAGE(`More tea ${d[1]}`, '<p>leaves</p>');
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      return res.end(body || 'not here');
    };
    if (held.path && req.url === held.path) {
      held.waiting.push(answer);
      if (held.arrived) held.arrived();
      return;
    }
    answer();
  }));
}

function startShut() {
  return listen(http.createServer((req, res) => {
    if (req.url === '/robots.txt') {
      res.writeHead(200, {'Content-Type': 'text/plain'});
      return res.end('User-agent: *\nDisallow: /\n');
    }
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    return res.end(PAGE('Shut', '<a href="/a">a</a>'));
  }));
}

// A site of three pages, one of which loads a script only the browser asks
// for (its address put together as the page runs) that never answers:
// Chrome gives that page up.
function startRendered() {
  return listen(http.createServer((req, res) => {
    if (req.url === '/hang.js') return hanging.push(res);
    const pages = {
      '/': PAGE('Home', '<a href="/tea">Tea</a> <a href="/slow">Slow</a>'),
      '/tea': PAGE('Tea', '<a href="/">Home</a>'),
      '/slow': PAGE(
          'Slow',
          '<a href="/">Home</a><script>var s = document.createElement("script"); ' +
              's.src = "/ha" + "ng.js"; document.head.appendChild(s);</script>'),
    };
    const body = pages[req.url];
    res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
    return res.end(body || 'not here');
  }));
}

// Holds the shop's answers to `p` until release(); resolves once one waits.
function hold(p) {
  held.path = p;
  held.waiting = [];
  return new Promise((resolve) => (held.arrived = resolve));
}
function release() {
  held.path = '';
  held.arrived = null;
  for (const answer of held.waiting.splice(0)) answer();
}

// A server log long enough that a stop sent as its step begins lands
// while it is read.
function serverLog() {
  const file = path.join(folders.dir, 'access.log');
  if (fs.existsSync(file)) return file;
  const out = fs.openSync(file, 'w');
  const lines = [];
  for (let i = 0; i < 1000000; i++) {
    lines.push(
        `66.249.66.${i % 250} - - [30/Dec/2026:10:${10 + (i % 50)}:${10 + (i % 49)} +0000] ` +
        `"GET /p${i % 6} HTTP/1.1" 200 5 "-" "Googlebot/2.1"\n`);
    if (lines.length === 10000) fs.writeSync(out, lines.splice(0).join(''));
  }
  fs.writeSync(out, lines.join(''));
  fs.closeSync(out);
  return file;
}

// Starts a program in a process group of its own: {child, lines(), ended}.
function startGroup(program, words) {
  const child =
      spawn(program, words, {env: folders.env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
  started.add(child.pid);
  let text = '';
  const waits = [];
  const take = (d) => {
    text += d;
    for (const w of waits.slice())
      if (w.test(text)) {
        waits.splice(waits.indexOf(w), 1);
        w.resolve();
      }
  };
  child.stdout.on('data', take);
  child.stderr.on('data', take);
  const ended = new Promise((resolve) => child.on('close', (status) => {
    started.delete(child.pid);
    resolve(status);
  }));
  return {
    child,
    text: () => text,
    ended,
    // Resolves once the output matches `re`.
    saw: (re) =>
        (re.test(text) ? Promise.resolve() :
                         new Promise((resolve) => waits.push({test: (t) => re.test(t), resolve}))),
  };
}

function within(promise, what) {
  let timer;
  return Promise
      .race([
        promise, new Promise((_, reject) => {
          timer = setTimeout(
              () => reject(new Error(`${what} did not come within ${CRAWL_MS} ms`)), CRAWL_MS);
        })
      ])
      .finally(() => clearTimeout(timer));
}

async function entries() {
  return JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
}

// The crawl job of a killed command notices and ends by itself.
async function jobsEnded() {
  for (;;) {
    if (!(await entries()).some((c) => c.state === 'running')) return;
    await new Promise((r) => setTimeout(r, 200));
  }
}

function startOf(ending) {
  if (ending.site === 'robots') return `http://127.0.0.1:${shut.address().port}/`;
  if (ending.site === 'nothing') return 'http://127.0.0.1:1/';
  if (ending.site === 'render') return `http://127.0.0.1:${rendered.address().port}/`;
  return `http://127.0.0.1:${shop.address().port}/`;
}

// Makes the ending's crawl (or import) and gives its run.
async function make(ending) {
  await nextSecond();
  const before = new Set((await entries()).map((c) => c.run));
  if (ending.import) {
    const file = path.join(folders.dir, 'crawled_pages.csv');
    fs.writeFileSync(
        file,
        'Page URL,Page Title,Description,HTTP Status Code,Crawl Depth\n' +
            'https://tea.example/,Harbor Tea Co.,Loose-leaf tea.,200,0\n' +
            'https://tea.example/about,About Us,Who blends the tea.,200,1\n' +
            'https://tea.example/contact,Contact,,200,1\n');
    const done = await host.job('import', ['semrush', file, '--no-grade']);
    assert.ok(done.ok, done.error);
    return done.result.run;
  }
  const terminal = ['once', 'twice', 'kill'].includes(ending.end);
  // The terminal command asks no more than 3 requests a second of a site
  // that is not the user's own.
  const words =
      ['crawl', startOf(ending), terminal ? '--rps=3' : '--rps=100', ...(ending.words || [])];
  // The terminal command hands the words after "--" to the crawl job.
  if (ending.log) words.push(...(terminal ? ['--'] : []), '--log', serverLog());
  const arrived = ending.hold ? hold(ending.hold) : null;
  const job = startGroup(terminal ? ZELTO : BRIDGE, words);
  if (arrived) {
    const ended = job.ended.then(() => {
      throw new Error(`The crawl ended before it asked for ${ending.hold}: ${job.text()}`);
    });
    await within(Promise.race([arrived, ended]), `the request for ${ending.hold}`);
    ended.catch(() => {});
    if (ending.end === 'term') process.kill(-job.child.pid, 'SIGTERM');
    if (ending.end === 'next') process.kill(-job.child.pid, 'SIGUSR1');
    if (ending.end === 'once') process.kill(-job.child.pid, 'SIGINT');
    if (ending.end === 'twice') {
      process.kill(-job.child.pid, 'SIGINT');
      await within(job.saw(/Stopping/), 'the first stop');
      process.kill(-job.child.pid, 'SIGINT');
    }
    if (ending.end === 'kill') process.kill(job.child.pid, 'SIGKILL');
    release();
  }
  if (ending.log) {
    // The job's own line, or the terminal command's.
    await within(
        job.saw(/^(STEP \d+\/\d+|Step \d+ of \d+:) Reading the server log/m),
        'the server log step');
    if (ending.end === 'kill')
      process.kill(job.child.pid, 'SIGKILL');
    else
      process.kill(-job.child.pid, 'SIGTERM');
  }
  await within(job.ended, `the end of the ${ending.name} crawl`);
  if (ending.end === 'kill') await within(jobsEnded(), 'the end of the killed command\'s job');
  const run = (await entries()).map((c) => c.run).find((r) => !before.has(r));
  assert.ok(run, `the ${ending.name} crawl made no run: ${job.text()}`);
  return run;
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  shut = await startShut();
  rendered = await startRendered();
  folders = engineFolders('zelto-endings-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  release();
  for (const pid of started) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch (e) {
      // already gone
    }
  }
  if (browser) await browser.close();
  if (shop) shop.close();
  if (shut) shut.close();
  for (const res of hanging.splice(0)) res.destroy();
  if (rendered) {
    rendered.closeAllConnections();
    rendered.close();
  }
  if (folders) folders.done();
});

// What All Flags and a category screen draw in place of their flags, for a
// crawl whose checks did not run: [screen, why, the text in place, the
// status's actions].
async function inPlaceOfFlags(page) {
  const out = [];
  for (const section of ['issues', 'content']) {
    await page.evaluate((s) => window.ZeltoShell.go(s), section);
    await settled(page);
    out.push(await page.evaluate((s) => {
      const box = document.querySelector('#grid [data-state="notrun"]');
      if (!box) {
        const grid = document.getElementById('grid');
        return [s, '', `no such state: ${grid.innerText.replace(/\s+/g, ' ').slice(0, 200)}`, []];
      }
      return [
        s, box.querySelector('h3').textContent, box.querySelector('p').textContent,
        [...box.querySelectorAll('button')].map((b) => b.textContent)
      ];
    }, section));
  }
  return out;
}

// What the open crawl's Overview shows: the banner's status and words (or
// the blocked screen's), the state tags of the window, and the whole
// screen's text.
const seen = (page) => page.evaluate(() => {
  const text = (el) => (el ? el.innerText.replace(/\s+/g, ' ').trim() : '');
  const studio = document.getElementById('studio');
  const banner = studio.querySelector('.kbanner[data-status]');
  const blocked = studio.querySelector('[data-screen="blocked"] .kbanner');
  const tags = [...document.querySelectorAll('.ktag')].map(text).join(' · ');
  return {
    status: blocked ? 'blocked' :
        banner      ? banner.dataset.status :
                      '',
    banner: text(blocked || banner),
    tags,
    studio: text(studio),
  };
});

test(
    'the Overview of each ending says what the crawl holds', {skip, timeout: 1800000}, async () => {
      const made = [];
      for (const ending of ENDINGS) made.push([ending, await make(ending)]);
      const byRun = new Map((await entries()).map((c) => [c.run, c]));

      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const table = [];
      // Each ending whose Overview says less than the truth, with what it says.
      const faults = [];
      for (const [ending, run] of made) {
        const c = byRun.get(run);
        await page.evaluate(async (r) => {
          await window.loadSites();
          await window.loadCrawl(r);
          window.ZeltoShell.go('overview');
        }, run);
        await page.waitForSelector('#studio .ov, #studio [data-screen="blocked"]');
        await settled(page);
        const now = await seen(page);
        const shot = `ending-${ending.name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}`;
        if (ending.sizes)
          await shootSizes(page, shot, AT_960, '#studio');
        else
          await shoot(page, shot);
        table.push([ending.name, c.state, c.partial, now.status, now.banner]);
        const why = `${ending.name} (${c.state}, "${c.partial}"): ${now.banner}`;
        const wrong = [];
        if (c.whole !== false) wrong.push('the run list reads it as whole');
        if (ending.whole && c.partial) wrong.push(`the run list calls it partial: ${c.partial}`);
        if (now.status !== ending.status)
          wrong.push(`its banner is "${now.status}", not "${ending.status}"`);
        if (!ending.says.test(now.banner)) wrong.push(`its banner does not say ${ending.says}`);
        if (ending.never && ending.never.test(`${now.banner} · ${now.tags}`))
          wrong.push(`it says ${ending.never}`);
        if (ending.screenNever && ending.screenNever.test(now.studio))
          wrong.push(`its screen says ${ending.screenNever}`);
        // Resume fetches only a queue it will fetch.
        const fetches =
            Number(c.left) > 0 && !(Number(c.opts && c.opts.max) > 0 && c.urls >= c.opts.max);
        if (!fetches && /Resume fetches/.test(now.studio)) wrong.push('it promises Resume fetches');
        // A crawl Resume goes on with offers Resume itself.
        if (ending.resumes && !(await page.$('#studio .kbanner button[data-st="resume"]')))
          wrong.push('it offers no Resume');
        // No flags are counted where the checks never ran.
        if (!c.checks_ran &&
            /\b0 (issues|Flags?|Must Fix Checks?|Review Checks?)\b|No issues|Top Checks/i.test(
                now.studio))
          wrong.push('it counts flags of checks that never ran');
        // All Flags and the categories say, in place of their flags, why
        // there are none, and offer what the Overview's banner offers.
        if (ending.instead) {
          for (const [screen, title, text, acts] of await inPlaceOfFlags(page)) {
            if (!/^Not run: /.test(title)) wrong.push(`${screen} is titled "${title}"`);
            if (!ending.instead.test(text)) wrong.push(`${screen} says "${text}"`);
            if (!acts.length) wrong.push(`${screen} offers nothing to do`);
          }
        }
        if (wrong.length) faults.push(`${why}: ${wrong.join('; ')}`);
      }
      console.log(table.map((r) => r.join(' | ')).join('\n'));
      assert.deepEqual(faults, []);
      assert.deepEqual(problems, []);
      await page.close();
    });
