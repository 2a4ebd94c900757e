// Route rules given as data with a browser context and applied inside this
// program, so no request waits on a round trip to the engine:
//   abort_all     every request is aborted (a page whose content is set
//                 directly and may fetch nothing)
//   abort_hosts   host suffixes whose requests are aborted
//   abort_host_ends  texts a request's host name may end with, as plain text
//                 (no dot boundary), to be aborted
//   abort_urls    whole request URLs, compared as exact text, to be aborted
//   abort_types   resource types aborted ("image", "media", "font"…)
//   site_hosts    the crawled site's host names (exact)
//   headers       extra request headers, sent to the site's hosts only
//   rps           pace of the site's hosts in requests a second (0: none);
//                 each wait is reported as a monotonic span
//   store         {dir, max_bytes, types}: answers of these resource types
//                 from the site are kept as files, until max_bytes are used
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function hostOf(url) {
  try {
    return new URL(url).hostname.toLowerCase();
  } catch (e) {
    return '';
  }
}

function matchesSuffix(host, suffixes) {
  return suffixes.some((s) => host === s || host.endsWith('.' + s));
}

function monotonicMs() { return Number(process.hrtime.bigint()) / 1e6; }

function lowerList(v) {
  return Array.isArray(v) ? v.filter((x) => typeof x === 'string').map((x) => x.toLowerCase()) : [];
}

class Rules {
  constructor(spec, report) {
    this.abortAll = spec.abort_all === true;
    this.abortHosts = lowerList(spec.abort_hosts);
    this.abortHostEnds = lowerList(spec.abort_host_ends);
    this.abortUrls = new Set(
        Array.isArray(spec.abort_urls) ? spec.abort_urls.filter((x) => typeof x === 'string') : []);
    this.abortTypes = new Set(lowerList(spec.abort_types));
    this.siteHosts = lowerList(spec.site_hosts);
    this.headers = spec.headers && typeof spec.headers === 'object' ? spec.headers : {};
    this.gap = spec.rps > 0 ? 1000 / spec.rps : 0;
    this.next = 0;  // monotonic ms of the next free request slot
    this.report = report;
    const store = spec.store && typeof spec.store === 'object' ? spec.store : null;
    this.store = store && typeof store.dir === 'string' ? {
      dir: store.dir,
      left: Math.max(0, store.max_bytes || 0),
      types: new Set(lowerList(store.types))
    } :
                                                          null;
    if (this.store) fs.mkdirSync(this.store.dir, {recursive: true});
  }

  ours(url) { return this.siteHosts.includes(hostOf(url)); }

  headersFor(url, given) { return this.ours(url) ? Object.assign({}, given, this.headers) : given; }

  fileCap() { return this.store ? this.store.left : 0; }

  // Waits for the site's next request slot; reports the wait.
  async pace(url) {
    if (!this.gap || !this.ours(url)) return;
    const now = monotonicMs();
    const at = Math.max(now, this.next);
    this.next = at + this.gap;
    if (at > now) {
      this.report({start_ms: now, end_ms: at, url});
      await new Promise((r) => setTimeout(r, at - now));
    }
  }

  async keep(route, request) {
    const response =
        await route.fetch({headers: this.headersFor(request.url(), request.headers())});
    const body = await response.body();
    if (body.length <= this.store.left) {
      this.store.left -= body.length;
      const name = crypto.createHash('sha1').update(request.url()).digest('hex');
      fs.writeFileSync(path.join(this.store.dir, name), body);
    }
    await route.fulfill({response, body});
  }

  aborted(url, host, type) {
    if (this.abortAll || this.abortTypes.has(type) || this.abortUrls.has(url)) return true;
    if (host && matchesSuffix(host, this.abortHosts)) return true;
    return this.abortHostEnds.some((end) => host.endsWith(end));
  }

  async handle(route) {
    const request = route.request();
    const url = request.url();
    const host = hostOf(url);
    try {
      if (this.aborted(url, host, request.resourceType())) {
        await route.abort('blockedbyclient');
        return;
      }
      await this.pace(url);
      if (this.store && this.ours(url) && this.store.types.has(request.resourceType())) {
        await this.keep(route, request);
        return;
      }
      if (this.ours(url) && Object.keys(this.headers).length) {
        await route.continue({headers: Object.assign({}, request.headers(), this.headers)});
      } else {
        await route.continue();
      }
    } catch (e) {
      // The page went away while the request waited: nothing left to route.
    }
  }
}

module.exports = {
  Rules,
  matchesSuffix,
  hostOf
};
