#!/usr/bin/env node
// The engine's one browser automation program. It drives an installed
// Chromium-family browser through playwright-core and speaks JSON lines:
// one request a line on stdin ({id, op, ...}), one reply a line on stdout
// ({id, ok: true, value} or {id, ok: false, kind, message}), and events
// ({event, ...}) between them. Standard error carries short notes only,
// never a header, a cookie or a body.
//
// It never downloads a browser. It follows its parent: when the engine is
// stopped by the shell it stops the browser's process group too, continues
// it with the engine, and closes the browser when the engine goes away.
'use strict';

const fs = require('fs');
const path = require('path');
const readline = require('readline');
const {chromium} = require('playwright-core');
const {Rules} = require('./rules');
const {RenderRules, nowS} = require('./render_rules');
const {withoutCookie, keepSiteCookies, renderHosts} = require('./site_cookies');
const {ProcessWatch} = require('./processes');
const {runLighthouse, checkInstalled} = require('./lighthouse_run');
const {takeTemporaryFolder} = require('./temp_folder');

// Chromium switches that keep the browser from phoning home while the crawl runs.
const QUIET_ARGS = [
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-default-apps',
  '--disable-domain-reliability',
  '--disable-sync',
  '--no-default-browser-check',
  '--no-first-run',
  '--no-pings',
  '--metrics-recording-only',
  '--disable-breakpad',
  '--disable-features=OptimizationHints,MediaRouter,Translate,AutofillServerCommunication,CertificateTransparencyComponentUpdater',
];
const LAUNCH_TIMEOUT_MS = 60000;
const DEFAULT_TIMEOUT_MS = 30000;

class RequestError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}

const state = {
  browser: null,
  contexts: new Map(),
  pages: new Map(),
  lastDocument: new Map(),  // page id -> the newest main-frame answer
  nextId: 1,
  watch: null,
  closing: false,
  lighthouseFolder: null,  // the folder of the Lighthouse run under way
  temp: null,              // playwright's temporary folder (temp_folder.js)
};

function send(obj) { process.stdout.write(JSON.stringify(obj) + '\n'); }

function note(text) { process.stderr.write('browser: ' + text + '\n'); }

function need(args, name, type) {
  const v = args[name];
  if (type === 'string' ? typeof v !== 'string' || v === '' : typeof v !== type) {
    throw new RequestError('bad_request', `The request needs "${name}" as a ${type}.`);
  }
  return v;
}

function pageOf(args) {
  const p = state.pages.get(args.page);
  if (!p)
    throw new RequestError('bad_request', `There is no open page ${JSON.stringify(args.page)}.`);
  return p;
}

function contextOf(args) {
  const c = state.contexts.get(args.context);
  if (!c)
    throw new RequestError(
        'bad_request', `There is no browser context ${JSON.stringify(args.context)}.`);
  return c;
}

function frameOf(page, args) {
  if (args.frame === undefined || args.frame === null) return page.mainFrame();
  const frames = page.frames();
  const f = typeof args.frame === 'number' ?
      frames[args.frame] :
      frames.find((x) => x.name() === args.frame || x.url() === args.frame);
  if (!f)
    throw new RequestError('bad_request', `The page has no frame ${JSON.stringify(args.frame)}.`);
  return f;
}

async function describeAnswer(response) {
  const redirects = [];
  for (let r = response.request().redirectedFrom(); r; r = r.redirectedFrom()) {
    const hop = await r.response();
    redirects.unshift({
      url: r.url(),
      status: hop ? hop.status() : 0,
      headers: hop ? await hop.headersArray() : [],
    });
  }
  let body = Buffer.alloc(0);
  try {
    body = await response.body();
  } catch (e) {
    // A download or an aborted body: the status and headers still tell.
  }
  return {
    status: response.status(),
    headers: (await response.headersArray()).map((h) => [h.name, h.value]),
    body: body.toString('base64'),
    url: response.url(),
    redirects: redirects.map(
        (h) => ({url: h.url, status: h.status, headers: h.headers.map((x) => [x.name, x.value])})),
  };
}

function launchOptions(args, how) {
  const opts = {
    headless: args.headless !== false,
    timeout: LAUNCH_TIMEOUT_MS,
    args: QUIET_ARGS.slice(),
    // The engine stops and ends this program itself; playwright's own
    // signal handlers would end the browser behind its back.
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
    env: state.temp.browserEnv(),
  };
  if (typeof process.getuid === 'function' && process.getuid() === 0)
    opts.args.push('--no-sandbox');
  if (args.start_minimized && !opts.headless) opts.args.push('--start-minimized');
  if (how.executable_path)
    opts.executablePath = how.executable_path;
  else if (how.channel)
    opts.channel = how.channel;
  return opts;
}

// One launch; a launch that fails leaves nothing in the temporary folder.
async function launchOnce(args, how) {
  try {
    return await chromium.launch(launchOptions(args, how));
  } catch (e) {
    state.temp.clear();
    throw new RequestError('launch', e.message.split('\n')[0]);
  }
}

const ops = {
  async launch(args) {
    if (state.browser) throw new RequestError('bad_request', 'The browser is already running.');
    const how = args.launch || {};
    if (!how.executable_path && !how.channel) {
      throw new RequestError('bad_request', 'The launch needs "executable_path" or "channel".');
    }
    try {
      state.browser = await launchOnce(args, how);
    } catch (e) {
      // A channel that does not start while a browser executable was found
      // is tried once more by that path.
      if (!how.channel || !args.fallback_path) throw e;
      note('the channel ' + how.channel + ' did not start; trying ' + args.fallback_path);
      state.browser = await launchOnce(args, {executable_path: args.fallback_path});
    }
    state.browser.on('disconnected', () => {
      if (!state.closing) send({event: 'closed', reason: 'the browser went away'});
    });
    state.watch.findBrowser();
    return {
      version: state.browser.version(),
      pgid: state.watch.browserGroup,
      pids: state.watch.browserPids()
    };
  },

  async pids() { return {pgid: state.watch.browserGroup, pids: state.watch.browserPids()}; },

  async context(args) {
    if (!state.browser)
      throw new RequestError('bad_request', 'The browser is not running: launch it first.');
    const options = {ignoreHTTPSErrors: !!args.ignore_https_errors, acceptDownloads: false};
    if (args.user_agent) options.userAgent = args.user_agent;
    if (args.viewport) options.viewport = args.viewport;
    if (args.viewport === null) options.viewport = null;
    const ctx = await state.browser.newContext(options);
    const id = 'c' + state.nextId++;
    if (args.render) {
      // A render context: counts, pacing and kept files per page (render_rules.js).
      await keepSiteCookies(ctx, args.render, renderHosts(args.render));
      const render = new RenderRules(withoutCookie(args.render));
      ctx.__render = render;
      await ctx.route('**/*', (route) => render.handle(route));
      ctx.setDefaultTimeout(args.timeout_ms || DEFAULT_TIMEOUT_MS);
      state.contexts.set(id, ctx);
      return {context: id};
    }
    const given = args.rules || {};
    await keepSiteCookies(ctx, given, Array.isArray(given.site_hosts) ? given.site_hosts : []);
    const rules = new Rules(
        withoutCookie(given), (ev) => send(Object.assign({event: 'pace', context: id}, ev)));
    await ctx.route('**/*', (route) => rules.handle(route));
    ctx.setDefaultTimeout(args.timeout_ms || DEFAULT_TIMEOUT_MS);
    state.contexts.set(id, ctx);
    ctx.__rules = rules;
    return {context: id};
  },

  // Closes a context and every page in it.
  async context_close(args) {
    const ctx = contextOf(args);
    state.contexts.delete(args.context);
    for (const [id, page] of state.pages)
      if (page.context() === ctx) state.pages.delete(id);
    await ctx.close();
    return null;
  },

  async init_script(args) {
    const script = need(args, 'script', 'string');
    if (args.page)
      await pageOf(args).addInitScript(script);
    else
      await contextOf(args).addInitScript(script);
    return null;
  },

  async page_open(args) {
    const ctx = contextOf(args);
    const page = await ctx.newPage();
    const id = 'p' + state.nextId++;
    state.pages.set(id, page);
    // A page rendered in a crawl's own context (the one that passed the
    // site's verification) gets the render rules as its own routes, which
    // come before the context's.
    if (!ctx.__render && args.render) {
      if (!ctx.__pageRender) {
        await keepSiteCookies(ctx, args.render, renderHosts(args.render));
        ctx.__pageRender = new RenderRules(withoutCookie(args.render));
      }
      await page.route('**/*', (route) => ctx.__pageRender.handle(route));
    }
    const render = ctx.__render || (args.render ? ctx.__pageRender : null);
    if (render) {
      // A rendered page reports through render_state, not by events.
      page.__render = render;
      render.watch(page);
      page.on('close', () => {
        state.pages.delete(id);
        render.forget(page);
      });
      return {page: id};
    }
    page.on('request', (r) => send({
                         event: 'request',
                         page: id,
                         url: r.url(),
                         method: r.method(),
                         type: r.resourceType()
                       }));
    page.on('response', async (r) => {
      let headers = [];
      try {
        headers = await r.headersArray();
      } catch (e) {
      }
      const cookies =
          headers.filter((h) => h.name.toLowerCase() === 'set-cookie').map((h) => h.value);
      send({event: 'response', page: id, url: r.url(), status: r.status(), set_cookie: cookies});
      if (r.request().isNavigationRequest() && r.frame() === page.mainFrame() &&
          !(r.status() >= 300 && r.status() < 400)) {
        state.lastDocument.set(id, r);
      }
    });
    page.on('console', (m) => send({event: 'console', page: id, type: m.type(), text: m.text()}));
    page.on(
        'pageerror', (e) => send({event: 'pageerror', page: id, message: String(e && e.message)}));
    page.on('framenavigated', (f) => {
      if (f === page.mainFrame()) send({event: 'navigated', page: id, url: f.url()});
    });
    page.on('close', () => {
      state.pages.delete(id);
      state.lastDocument.delete(id);
    });
    return {page: id};
  },

  async page_close(args) {
    const page = pageOf(args);
    await page.close();
    return null;
  },

  async goto(args) {
    const page = pageOf(args);
    const url = need(args, 'url', 'string');
    const response =
        await page.goto(url, {waitUntil: args.wait_until || 'load', timeout: args.timeout_ms});
    if (!response) throw new RequestError('no_answer', `The browser got no answer for ${url}.`);
    return describeAnswer(response);
  },

  // The newest answer that the page's main frame showed (after a script
  // reloaded it, say).
  async document(args) {
    const page = pageOf(args);
    const r = state.lastDocument.get(args.page);
    if (!r) throw new RequestError('no_answer', 'The page has shown no document yet.');
    return describeAnswer(r);
  },

  async wait_load(args) {
    await pageOf(args).waitForLoadState(args.state || 'load', {timeout: args.timeout_ms});
    return null;
  },

  // An expression, or with "call" a function text called with "arg" (plain
  // data, written into the call as JSON). "timeout_ms" gives up on a frame
  // that does not answer.
  async evaluate(args) {
    const page = pageOf(args);
    let expression = need(args, 'expression', 'string');
    if (args.call)
      expression =
          '(' + expression + ')(' + (args.arg === undefined ? '' : JSON.stringify(args.arg)) + ')';
    const run = frameOf(page, args).evaluate(expression);
    if (!args.timeout_ms) return await run;
    let timer;
    const expire = new Promise((_, reject) => {
      timer = setTimeout(
          () => reject(new RequestError(
              'timeout', `The frame did not answer within ${args.timeout_ms} ms.`)),
          args.timeout_ms);
    });
    run.catch(() => {});
    try {
      return await Promise.race([run, expire]);
    } finally {
      clearTimeout(timer);
    }
  },

  // Loads a page of a render context and waits for its load event; fails
  // when neither a request nor an answer was seen for timeout_s seconds
  // before it (the page's activity, as its route rules see it).
  async goto_watch(args) {
    const page = pageOf(args);
    const url = need(args, 'url', 'string');
    const timeoutS = need(args, 'timeout_s', 'number');
    const capMs = (args.cap_s || 300) * 1000;
    const st = page.__render && page.__render.pages.get(page);
    if (!st) throw new RequestError('bad_request', 'The page is not a page of a render context.');
    st.alive = nowS();
    let done = false;
    let result, failure;
    const nav = page.goto(url, {waitUntil: 'load', timeout: capMs})
                    .then(
                        (r) => {
                          done = true;
                          result = r;
                        },
                        (e) => {
                          done = true;
                          failure = e;
                        },
                    );
    while (!done) {
      await Promise.race([nav, new Promise((r) => setTimeout(r, 250))]);
      if (done) break;
      if (nowS() - st.alive > timeoutS) {
        const e = new RequestError(
            'timeout', `no response or request for ${timeoutS} s before the load event`);
        e.name = 'TimeoutError';
        throw e;
      }
    }
    if (failure) throw failure;
    return {status: result ? result.status() : 0};
  },

  async render_state(args) {
    const page = pageOf(args);
    if (!page.__render)
      throw new RequestError('bad_request', 'The page is not a page of a render context.');
    return page.__render.report(page, args);
  },

  async page_url(args) { return pageOf(args).url(); },

  async frames(args) {
    return pageOf(args).frames().map((f, i) => ({index: i, name: f.name(), url: f.url()}));
  },

  async content(args) { return await frameOf(pageOf(args), args).content(); },

  async press(args) {
    await pageOf(args).keyboard.press(need(args, 'key', 'string'));
    return null;
  },

  async click(args) {
    await frameOf(pageOf(args), args).click(need(args, 'selector', 'string'), {
      timeout: args.timeout_ms,
      noWaitAfter: !!args.no_wait_after
    });
    return null;
  },

  async viewport(args) {
    await pageOf(args).setViewportSize(
        {width: need(args, 'width', 'number'), height: need(args, 'height', 'number')});
    return null;
  },

  // The window's state: "minimized", "normal", "maximized" or "fullscreen".
  async window(args) {
    const page = pageOf(args);
    const wanted = need(args, 'state', 'string');
    if (!['minimized', 'normal', 'maximized', 'fullscreen'].includes(wanted)) {
      throw new RequestError(
          'bad_request',
          `The window state ${
              JSON.stringify(wanted)} is not one of minimized, normal, maximized or fullscreen.`);
    }
    const cdp = await page.context().newCDPSession(page);
    try {
      const {windowId} = await cdp.send('Browser.getWindowForTarget');
      if (wanted !== 'normal') {
        const {bounds} = await cdp.send('Browser.getWindowBounds', {windowId});
        if (bounds.windowState !== 'normal')
          await cdp.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'normal'}});
      }
      await cdp.send('Browser.setWindowBounds', {windowId, bounds: {windowState: wanted}});
    } finally {
      await cdp.detach().catch(() => {});
    }
    if (wanted !== 'minimized') await page.bringToFront();
    return null;
  },

  // Sets the page's document from HTML text and waits for its load event.
  async set_content(args) {
    const html = need(args, 'html', 'string');
    await pageOf(args).setContent(
        html, {waitUntil: args.wait_until || 'load', timeout: args.timeout_ms});
    return null;
  },

  // The page printed to PDF, base64-encoded. "margin" ({top, right, bottom,
  // left}), "header_template" and "footer_template" (shown when either is
  // given) follow the browser's print settings.
  async pdf(args) {
    const options = {format: args.format || 'A4', printBackground: args.print_background !== false};
    if (args.margin && typeof args.margin === 'object') options.margin = args.margin;
    if (typeof args.header_template === 'string' || typeof args.footer_template === 'string') {
      options.displayHeaderFooter = true;
      options.headerTemplate = args.header_template || '<span></span>';
      options.footerTemplate = args.footer_template || '<span></span>';
    }
    const buf = await pageOf(args).pdf(options);
    return buf.toString('base64');
  },

  // A request with the context's cookies (files the crawl wants without a page).
  async request(args) {
    const ctx = contextOf(args);
    const url = need(args, 'url', 'string');
    await ctx.__rules.pace(url);
    const r = await ctx.request.fetch(url, {
      method: args.method || 'GET',
      headers: ctx.__rules.headersFor(url, args.headers || {}),
      maxRedirects: args.max_redirects === undefined ? 0 : args.max_redirects,
      timeout: args.timeout_ms,
      failOnStatusCode: false,
    });
    const body = await r.body();
    const cap = ctx.__rules.fileCap();
    return {
      status: r.status(),
      headers: r.headersArray().map((h) => [h.name, h.value]),
      body: (cap > 0 && body.length > cap ? body.subarray(0, cap) : body).toString('base64'),
      cut: cap > 0 && body.length > cap,
      url: r.url(),
    };
  },

  // The pinned Lighthouse's version, or a "missing" failure with the reason.
  async lighthouse_check() { return {version: checkInstalled()}; },

  // One Lighthouse run on a browser of its own (lighthouse_run.js): the
  // profile and the report lie in the run's folder "workdir", which this
  // program removes itself when it has to end mid-run (the engine stopped
  // or gone). Not beside a browser of "launch".
  async lighthouse(args) {
    if (state.browser)
      throw new RequestError(
          'bad_request', 'Lighthouse runs on a browser of its own: close the other first.');
    for (const name of ['url', 'executable_path', 'workdir']) need(args, name, 'string');
    state.lighthouseFolder = args.workdir;
    try {
      return await runLighthouse(args, QUIET_ARGS, (pid) => {
        state.watch.browserGroup = pid;
      });
    } finally {
      state.lighthouseFolder = null;
    }
  },

  async close() {
    await shutdown(false);
    return null;
  },
};

async function shutdown(exit) {
  if (state.closing) return;
  state.closing = true;
  if (state.watch) state.watch.stopWatching();
  if (state.browser) {
    await Promise.race(
        [state.browser.close().catch(() => {}), new Promise((r) => setTimeout(r, 3000))]);
    if (state.watch) state.watch.killBrowser();
  } else if (state.watch) {
    // A Lighthouse run's browser, when one is open, and the run's folder.
    state.watch.killBrowser();
    if (state.lighthouseFolder) fs.rmSync(state.lighthouseFolder, {recursive: true, force: true});
  }
  if (exit) process.exit(0);
}

async function handle(line) {
  let req;
  try {
    req = JSON.parse(line);
  } catch (e) {
    send({id: null, ok: false, kind: 'bad_request', message: 'A request line was not valid JSON.'});
    return;
  }
  const id = req.id === undefined ? null : req.id;
  const fn = Object.prototype.hasOwnProperty.call(ops, req.op) ? ops[req.op] : null;
  if (!fn) {
    send({
      id,
      ok: false,
      kind: 'bad_request',
      message: `There is no operation ${JSON.stringify(req.op)}.`
    });
    return;
  }
  try {
    const value = await fn(req.args || {});
    send({id, ok: true, value: value === undefined ? null : value});
  } catch (e) {
    const kind = e.kind ||
        (e.name === 'TimeoutError'                                 ? 'timeout' :
             /closed|Target page|has been closed/i.test(e.message) ? 'closed' :
                                                                     'error');
    const name = e.name || 'Error';
    send({id, ok: false, kind, name, message: String(e.message || e).split('\n')[0]});
  }
  if (req.op === 'close') process.exit(0);
}

function main() {
  state.temp = takeTemporaryFolder(note);
  state.watch = new ProcessWatch(process.ppid, {
    onParentGone: () => shutdown(true),
  });
  state.watch.start();
  const rl = readline.createInterface({input: process.stdin, crlfDelay: Infinity});
  // Requests are answered one after another, in the order they came,
  // except those marked "parallel" (each page of a render job waits on its
  // own), which start at once.
  let queue = Promise.resolve();
  rl.on('line', (line) => {
    if (line.trim() === '') return;
    if (/^\{"id":\d+,"parallel":true/.test(line)) {
      handle(line);
      return;
    }
    queue = queue.then(() => handle(line));
  });
  rl.on('close', () => queue.then(() => shutdown(true)));
  process.on('SIGTERM', () => shutdown(true));
  process.stdout.on('error', () => shutdown(true));
  send({event: 'ready', pid: process.pid});
}

main();
