'use strict';
// The cookies of a site's saved access. The browser does not let a routed
// request carry its own "Cookie" header, so the saved cookies go into the
// context's cookie jar for the site's hosts instead (HTTP-only, so the
// site's scripts cannot read them), and the header is taken out of the
// headers the routes add.

function isCookie(name) { return String(name).toLowerCase() === 'cookie'; }

// The route rules with their headers minus "Cookie".
function withoutCookie(rules) {
  const headers = rules && rules.headers && typeof rules.headers === 'object' ? rules.headers : {};
  const kept = {};
  for (const [k, v] of Object.entries(headers))
    if (!isCookie(k)) kept[k] = v;
  return Object.assign({}, rules, {headers: kept});
}

// The pairs of a "Cookie" header value ("a=1; b=2").
function cookiePairs(value) {
  const pairs = [];
  for (const part of String(value).split(';')) {
    const eq = part.indexOf('=');
    const name = (eq < 0 ? '' : part.slice(0, eq)).trim();
    if (name) pairs.push({name, value: part.slice(eq + 1).trim()});
  }
  return pairs;
}

// Puts the saved cookies of the route rules into `ctx` for each of `hosts`.
async function keepSiteCookies(ctx, rules, hosts) {
  const headers = rules && rules.headers && typeof rules.headers === 'object' ? rules.headers : {};
  const name = Object.keys(headers).find(isCookie);
  if (!name) return;
  const pairs = cookiePairs(headers[name]);
  const cookies = [];
  for (const host of hosts.filter(Boolean)) {
    for (const p of pairs)
      cookies.push({name: p.name, value: p.value, url: `http://${host}/`, httpOnly: true});
  }
  if (cookies.length) await ctx.addCookies(cookies);
}

// The site's hosts of render rules: the root and its "www." twin.
function renderHosts(rules) {
  const root = String((rules && rules.root_host) || '').toLowerCase();
  if (!root) return [];
  return [root, root.startsWith('www.') ? root.slice(4) : 'www.' + root];
}

module.exports = {
  withoutCookie,
  cookiePairs,
  keepSiteCookies,
  renderHosts
};
