// Route rules of a render context: every request of every page passes
// here before it goes out, so the counts hold (routing also keeps the
// browser's HTTP cache off). Given as data with the context:
//   root_host     the crawled site's host; it and its "www." twin are the site
//   trackers      host suffixes whose requests are aborted and counted "blocked"
//   headers       the site access headers, sent to the site's own requests only
//   rps           the pace of the site's own requests, shared by all pages
//   shared        keep static files in memory for the job's other pages
// Per page it keeps the counts ("same", "third", "blocked", "console"), the
// site requests' waits in the pacing as [arrival, release] on the monotonic
// clock (seconds, the engine's clock too), the other-host scripts, styles,
// XHR, fetches and fonts, the main frame's navigations, the last activity
// and the Set-Cookie values of other hosts' answers.
//
// A page's requests to loopback, private or link-local addresses are
// aborted (and counted "blocked") unless the crawled site itself lives at
// an address of that class: a crawled page must not reach into the
// computer or the network the audit runs on.
'use strict';

const dns = require('dns');
const net = require('net');
const {hostOf, matchesSuffix} = require('./rules');

const EXT_TYPES = new Set(['script', 'stylesheet', 'xhr', 'fetch', 'font']);
const EXT_MAX = 50;
const EXT_URL_MAX = 500;

function nowS() { return Number(process.hrtime.bigint()) / 1e9; }

// Timers count whole milliseconds from the loop's cached clock, so they may
// fire a little before the asked time; callers that must not be early loop.
function sleepS(s) { return new Promise((r) => setTimeout(r, Math.ceil(Math.max(0, s) * 1000))); }

// "loopback", "private", "link-local" or "" for an IP address text.
function addressClass(ip) {
  if (net.isIPv4(ip)) {
    const [a, b] = ip.split('.').map(Number);
    if (a === 127 || a === 0) return 'loopback';
    if (a === 10 || (a === 172 && b >= 16 && b <= 31) || (a === 192 && b === 168) ||
        (a === 100 && b >= 64 && b <= 127))
      return 'private';
    if (a === 169 && b === 254) return 'link-local';
    return '';
  }
  if (net.isIPv6(ip)) {
    const v = ip.toLowerCase();
    if (v === '::1' || v === '::') return 'loopback';
    const mapped = v.match(/^::ffff:(\d+\.\d+\.\d+\.\d+)$/);
    if (mapped) return addressClass(mapped[1]);
    if (/^f[cd]/.test(v)) return 'private';
    if (/^fe[89ab]/.test(v)) return 'link-local';
    return '';
  }
  return '';
}

// The class of a host: its literal address, "localhost", or what it
// resolves to here (a name that does not resolve is no local address).
const classCache = new Map();
function hostClass(host) {
  const bare = host.replace(/^\[|\]$/g, '');
  if (net.isIP(bare)) return Promise.resolve(addressClass(bare));
  if (bare === 'localhost' || bare.endsWith('.localhost')) return Promise.resolve('loopback');
  if (classCache.has(bare)) return classCache.get(bare);
  const p = new Promise((resolve) => {
    dns.lookup(bare, {all: true}, (err, addrs) => {
      if (err || !addrs || !addrs.length) return resolve('');
      const classes = addrs.map((a) => addressClass(a.address)).filter((c) => c);
      resolve(classes.length ? classes[0] : '');
    });
  });
  classCache.set(bare, p);
  return p;
}

// Request pacing shared by every page of a job: one request per interval.
class Limiter {
  constructor(rps) {
    this.interval = rps > 0 ? 1 / rps : 0;
    this.last = 0;
    this.chain = Promise.resolve();
  }

  // [arrival, release] in monotonic seconds.
  wait() {
    const t0 = nowS();
    const turn = this.chain.then(async () => {
      let d;
      while ((d = this.last + this.interval - nowS()) > 0) await sleepS(d);
      this.last = nowS();
      return [t0, this.last];
    });
    this.chain = turn.catch(() => {});
    return turn;
  }
}

// Static files of the site and other hosts kept for the job's other pages.
class Shared {
  static KINDS = new Set(['stylesheet', 'script', 'image', 'font']);
  static MAX_FILE = 8388608;
  static MAX_ALL = 268435456;

  constructor() {
    this.files = new Map();
    this.size = 0;
  }

  get(request) {
    if (request.method() !== 'GET' || !Shared.KINDS.has(request.resourceType())) return null;
    return this.files.get(request.url()) || null;
  }

  // An answer that varies on anything but its encoding is not kept: another
  // page may be sent another variant.
  static keepable(status, request, url, headers) {
    if (status !== 200 || request.method() !== 'GET' || !Shared.KINDS.has(request.resourceType()))
      return false;
    if (!url.startsWith('http')) return false;
    if ((headers['cache-control'] || '').toLowerCase().includes('no-store')) return false;
    if (headers['set-cookie'] !== undefined) return false;
    const vary = headers['vary'];
    if (vary !== undefined) {
      const names = vary.split(',').map((x) => x.trim().toLowerCase()).filter((x) => x);
      if (names.some((x) => x !== 'accept-encoding')) return false;
    }
    const length = Number(headers['content-length'] || 0);
    return !(length > Shared.MAX_FILE);
  }

  keep(response) {
    const request = response.request();
    const url = response.url();
    if (this.files.has(url)) return;
    let headers;
    try {
      headers = response.headers();
    } catch (e) {
      return;
    }
    if (!Shared.keepable(response.status(), request, url, headers)) return;
    response.body()
        .then((body) => {
          if (this.files.has(url) || body.length > Shared.MAX_FILE ||
              this.size + body.length > Shared.MAX_ALL)
            return;
          const kept = {};
          for (const [k, v] of Object.entries(headers)) {
            if (!['content-encoding', 'content-length', 'transfer-encoding'].includes(k))
              kept[k] = v;
          }
          this.files.set(url, {status: response.status(), headers: kept, body});
          this.size += body.length;
        })
        .catch(() => {});
  }
}

function newPageState() {
  return {
    counts: {same: 0, third: 0, blocked: 0, console: 0},
    held: [],
    ext: [],
    extClosed: false,
    nav: [],
    cookies: [],
    alive: nowS(),
  };
}

class RenderRules {
  constructor(spec) {
    this.root = String(spec.root_host || '').toLowerCase();
    this.trackers =
        (Array.isArray(spec.trackers) ? spec.trackers : []).map((x) => String(x).toLowerCase());
    this.headers = spec.headers && typeof spec.headers === 'object' ? spec.headers : {};
    this.limiter = new Limiter(Number(spec.rps) || 0);
    this.shared = spec.shared ? new Shared() : null;
    this.pages = new Map();  // playwright page -> state
    this.siteClass = hostClass(this.root);
  }

  // The site's own host: the root, its "www." twin, or the root without it.
  same(host) {
    const r = this.root;
    return host === r || host === 'www.' + r || r === 'www.' + host;
  }

  stateOf(request) {
    try {
      return this.pages.get(request.frame().page()) || null;
    } catch (e) {
      return null;  // a service worker's request has no page
    }
  }

  async local(host) {
    if (!host) return false;
    const cls = await hostClass(host);
    return cls !== '' && cls !== (await this.siteClass);
  }

  async handle(route) {
    const request = route.request();
    const url = request.url();
    const host = hostOf(url);
    const st = this.stateOf(request);
    const count = (k) => {
      if (st) st.counts[k] += 1;
    };
    try {
      if (st) st.alive = nowS();
      if (host &&
          (matchesSuffix(host, this.trackers) || (!this.same(host) && (await this.local(host))))) {
        count('blocked');
        await route.abort('blockedbyclient');
        return;
      }
      const mine = this.same(host);
      if (mine)
        count('same');
      else {
        count('third');
        if (st && EXT_TYPES.has(request.resourceType()) && st.ext.length < EXT_MAX &&
            !st.extClosed) {
          st.ext.push([url.slice(0, EXT_URL_MAX), request.resourceType()]);
        }
      }
      const kept = this.shared && this.shared.get(request);
      if (kept) {
        await route.fulfill({status: kept.status, headers: kept.headers, body: kept.body});
        return;
      }
      if (mine) {
        const span = await this.limiter.wait();
        if (st) {
          st.held.push(span);
          st.alive = nowS();
        }
        if (Object.keys(this.headers).length) {
          await route.continue({headers: Object.assign({}, request.headers(), this.headers)});
          return;
        }
      }
      await route.continue();
    } catch (e) {
      // The page went away while the request waited: nothing left to route.
    }
  }

  // Per-page events; the page's state lives until forget().
  watch(page) {
    const st = newPageState();
    this.pages.set(page, st);
    page.on('console', (m) => {
      if (m.type() === 'error') st.counts.console += 1;
    });
    page.on('pageerror', () => {
      st.counts.console += 1;
    });
    page.on('request', (r) => {
      try {
        if (r.isNavigationRequest() && r.frame() === page.mainFrame()) st.nav.push(r.url());
      } catch (e) {
      }
    });
    page.on('response', (resp) => {
      st.alive = nowS();
      if (this.shared) this.shared.keep(resp);
      const url = resp.url();
      const host = hostOf(url);
      const r = this.root;
      const own = host === r || host === 'www.' + r || host === r.replace(/^www\./, '');
      if (own || !url.startsWith('http')) return;
      resp.headersArray()
          .then((hs) => {
            const values =
                hs.filter((h) => h.name.toLowerCase() === 'set-cookie').map((h) => h.value);
            if (values.length) st.cookies.push([host, values]);
          })
          .catch(() => {});
    });
    return st;
  }

  forget(page) { this.pages.delete(page); }

  // What the engine reads of a page; `mark` closes the external list,
  // `counts` puts counts back (those taken before an audit).
  report(page, args) {
    const st = this.pages.get(page);
    if (!st) return null;
    if (args.counts && typeof args.counts === 'object') {
      for (const k of Object.keys(st.counts))
        if (typeof args.counts[k] === 'number') st.counts[k] = args.counts[k];
    }
    if (args.mark) st.extClosed = true;
    return {
      counts: Object.assign({}, st.counts),
      held: st.held.slice(),
      ext: st.ext.slice(),
      nav: st.nav.slice(),
      cookies: st.cookies.slice(),
      alive: st.alive
    };
  }
}

module.exports = {
  RenderRules,
  Limiter,
  Shared,
  addressClass,
  hostClass,
  nowS
};
