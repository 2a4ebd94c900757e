// access-words.js: an access record (the engine's diagnosis of how a site
// answered the crawler: an "@BLOCK" line, a crawl's `access`) in the
// window's own words: its headline, what the site did, what was seen in the
// response and the next steps. The engine writes these sentences in English
// into the crawl's files; the window words them again, each sentence whole
// with its site, vendor and status as values, so that they are read in the
// window's language. A sentence not listed here shows as the engine wrote it.
// Publishes `ZeltoAccessWords`.
(function() {
'use strict';

// The next steps a record may name: [text, button].
const STEPS = {
  chrome: ['Fetch each URL with Chrome, like a visitor.', 'Re-Crawl With Chrome'],
  allowlist: ['Give the site\'s IT team a rule that allows Zelto.', 'Allowlist header…'],
  agent: [
    'The site blocks a crawler that names itself after a bot it can verify (Googlebot, Bingbot) but is not. Re-crawl as ZeltoBot, or choose another user agent in New crawl.',
    ''
  ],
  slower: ['Reduce the crawl speed to 1 URL/s or less, then re-crawl.', ''],
  none: ['Not fixable from the crawler: the server decides which clients it serves.', ''],
  shopify: [
    'The site runs on Shopify. In its Shopify admin, Online Store › Preferences › Crawler access, create a signature for this domain, then paste its three headers (Signature-Input, Signature, Signature-Agent) in New Crawl › Authentication and Headers.',
    'Authentication and Headers…'
  ],
  retry: ['Wait until the site is back, then crawl again.', 'Crawl Again…'],
  check_url: [
    'Check the start address: open it in a browser on this computer, and correct it in New crawl if it is mistyped or moved.',
    ''
  ],
  robots: [
    'Allow this user agent in the site\'s robots.txt, or choose a user agent that robots.txt lets in.',
    ''
  ],
  auth: [
    'Give the crawl the site\'s user name and password in New Crawl › Authentication and Headers.',
    'Authentication and Headers…'
  ],
};

// What the site did, as the engine words it (the site first, as
// "shop.test" or "The site"), each with the window's sentence.
const TEXTS = [
  [
    /^(.+) answers the crawler with a block page from a bot protection\. The crawl stopped; what was fetched before is kept\.$/,
    (m) => `${
        m[1]} answers the crawler with a block page from a bot protection. The crawl stopped; what was fetched before is kept.`
  ],
  [
    /^(.+) answers the crawler with a block page from (.+)\. The crawl stopped; what was fetched before is kept\.$/,
    (m) => `${m[1]} answers the crawler with a block page from ${
        m[2]}. The crawl stopped; what was fetched before is kept.`
  ],
  [
    /^(.+) answers with a browser check from a bot protection that a crawler without a browser cannot pass\.$/,
    (m) => `${
        m[1]} answers with a browser check from a bot protection that a crawler without a browser cannot pass.`
  ],
  [
    /^(.+) answers with a browser check from (.+) that a crawler without a browser cannot pass\.$/,
    (m) => `${m[1]} answers with a browser check from ${
        m[2]} that a crawler without a browser cannot pass.`
  ],
  [
    /^(.+) asks for a CAPTCHA from a bot protection, which only a person can pass\.$/,
    (m) => `${m[1]} asks for a CAPTCHA from a bot protection, which only a person can pass.`
  ],
  [
    /^(.+) asks for a CAPTCHA from (.+), which only a person can pass\.$/,
    (m) => `${m[1]} asks for a CAPTCHA from ${m[2]}, which only a person can pass.`
  ],
  [
    /^(.+)'s robots\.txt disallows the user agent the crawl named itself as\.$/,
    (m) => `${m[1]}'s robots.txt disallows the user agent the crawl named itself as.`
  ],
  [
    /^(.+) answered 429 Too Many Requests: it limits how fast one client may ask\.$/,
    (m) => `${m[1]} answered 429 Too Many Requests: it limits how fast one client may ask.`
  ],
  [
    /^(.+) does not serve visitors from this computer's country or region\.$/,
    (m) => `${m[1]} does not serve visitors from this computer's country or region.`
  ],
  [/^Nothing answered the crawler at (.+)\.$/, (m) => `Nothing answered the crawler at ${m[1]}.`],
  [
    /^(.+)'s robots\.txt could not be read, so the crawl treats every address as disallowed, as the robots\.txt standard asks\.$/,
    (m) => `${
        m[1]}'s robots.txt could not be read, so the crawl treats every address as disallowed, as the robots.txt standard asks.`
  ],
  [
    /^Chrome could not be started on this computer, so the crawl of (.+) through Chrome did not begin\.$/,
    (m) => `Chrome could not be started on this computer, so the crawl of ${
        m[1]} through Chrome did not begin.`
  ],
  [
    /^(.+) showed a human verification in Chrome that was not solved before the timeout\.$/,
    (m) => `${m[1]} showed a human verification in Chrome that was not solved before the timeout.`
  ],
  [
    /^(.+) answered 503 Service Unavailable: it is down or in maintenance for now\.$/,
    (m) => `${m[1]} answered 503 Service Unavailable: it is down or in maintenance for now.`
  ],
  [
    /^(.+) asks for a user name and password before it answers\.$/,
    (m) => `${m[1]} asks for a user name and password before it answers.`
  ],
  [
    /^(.+) answers that the start address does not exist\.$/,
    (m) => `${m[1]} answers that the start address does not exist.`
  ],
  [
    /^(.+) failed with a server error on the crawler's request\.$/,
    (m) => `${m[1]} failed with a server error on the crawler's request.`
  ],
  [
    /^(.+) refused the crawler's requests without naming a bot protection\.$/,
    (m) => `${m[1]} refused the crawler's requests without naming a bot protection.`
  ],
];

// What was seen in the response, as the engine words it.
const EVIDENCE = [
  [/^status code (\d+)$/, (m) => `status code ${m[1]}`],
  [/^status code (\d+) on the start URL$/, (m) => `status code ${m[1]} on the start URL`],
  [
    /^status code (\d+): the server asks for a user name and password$/,
    (m) => `status code ${m[1]}: the server asks for a user name and password`
  ],
  [
    /^status code (\d+), the HTML says "(.+)"$/,
    (m) => `status code ${m[1]}, the HTML says "${m[2]}"`
  ],
  [
    /^status code (\d+) through Cloudflare's CDN, with no Cloudflare block or challenge page$/,
    (m) =>
        `status code ${m[1]} through Cloudflare's CDN, with no Cloudflare block or challenge page`
  ],
  [
    /^status code (\d+), no bot protection named in the response$/,
    (m) => `status code ${m[1]}, no bot protection named in the response`
  ],
  [/^robots\.txt disallows (.+)$/, (m) => `robots.txt disallows ${m[1]}`],
  [/^robots\.txt returned (\d+)$/, (m) => `robots.txt returned ${m[1]}`],
  [/^the page holds "(.+)"$/, (m) => `the page holds "${m[1]}"`],
  [/^header (.+)$/, (m) => `the response header ${m[1]}`],
  [/^cookie (.+)$/, (m) => `the cookie ${m[1]}`],
  [/^no response$/, () => 'No response'],
  [/^the domain does not resolve$/, () => 'the domain does not resolve'],
  [/^no response before the timeout$/, () => 'no response before the timeout'],
  [/^the TLS connection failed$/, () => 'the TLS connection failed'],
  [/^no response \(the connection failed\)$/, () => 'no response (the connection failed)'],
  [/^robots\.txt: the domain does not resolve$/, () => 'robots.txt: the domain does not resolve'],
  [
    /^robots\.txt: no response before the timeout$/,
    () => 'robots.txt: no response before the timeout'
  ],
  [/^robots\.txt: the TLS connection failed$/, () => 'robots.txt: the TLS connection failed'],
  [
    /^robots\.txt: no response \(the connection failed\)$/,
    () => 'robots.txt: no response (the connection failed)'
  ],
];

function said(table, text) {
  const t = String(text === undefined || text === null ? '' : text);
  for (const [re, say] of table) {
    const m = re.exec(t);
    if (m) return say(m);
  }
  return t;
}

// The headline of a record, by its code, vendor and status; the engine's
// own for a code the window does not know.
function head(record) {
  const r = record || {};
  const status =
      r.status === undefined || r.status === null || r.status === 0 ? '' : String(r.status);
  const vendor = r.vendor ? String(r.vendor) : '';
  const who = vendor || 'The site';
  switch (r.code) {
    case 'blocked':
      if (vendor)
        return status ? `Blocked by ${vendor} bot protection (${status})` :
                        `Blocked by ${vendor} bot protection`;
      return status ? `Blocked by bot protection (${status})` : 'Blocked by bot protection';
    case 'challenge':
      return status ? `${who} shows a browser check (${status})` : `${who} shows a browser check`;
    case 'interactive':
      return status ? `${who} shows a CAPTCHA (${status})` : `${who} shows a CAPTCHA`;
    case 'robots':
      return 'robots.txt disallows this user agent';
    case 'rate_limited':
      return status ? `Rate limited (${status}): the server requested fewer requests` :
                      'Rate limited: the server requested fewer requests';
    case 'geo':
      return status ? `Blocked in this country or region (${status})` :
                      'Blocked in this country or region';
    case 'unreachable':
      return 'No response from the site';
    case 'robots_unreachable':
      return 'robots.txt unreachable: crawl stopped';
    case 'no_chrome':
      return 'Fetch with Chrome failed to start';
    case 'not_verified':
      return 'Not verified: challenge not solved before the timeout';
    case 'unavailable':
      return status ? `The site is unavailable (${status})` : 'The site is unavailable';
    case 'auth':
      return status ? `The site asks for a login (${status})` : 'The site asks for a login';
    case 'not_found':
      return status ? `The start address was not found (${status})` :
                      'The start address was not found';
    case 'server_error':
      return status ? `The site failed with a server error (${status})` :
                      'The site failed with a server error';
    case 'refused':
      return status ? `The site blocked the crawl (${status})` : 'The site blocked the crawl';
    default:
      if (r.head) return String(r.head);
      return status ? `The site blocked the crawl (${status})` : 'The site blocked the crawl';
  }
}

function text(record) { return said(TEXTS, record && record.text); }

function evidence(record) { return said(EVIDENCE, record && record.evidence); }

// A step in the window's words: its text and button by its key, the
// engine's own for a key the window does not know.
function step(s) {
  const own = STEPS[s.key];
  return own ? {key: s.key, text: own[0], button: own[1]} :
               {key: s.key, text: String(s.text || ''), button: String(s.button || '')};
}

// The steps of a record: its own, else its known next keys.
function steps(record) {
  const r = record || {};
  if (Array.isArray(r.steps) && r.steps.length)
    return r.steps.filter((s) => s && (s.text || STEPS[s.key])).map(step);
  return (Array.isArray(r.next) ? r.next : []).filter((k) => STEPS[k]).map((k) => step({key: k}));
}

window.ZeltoAccessWords = {
  STEPS,
  head,
  text,
  evidence,
  steps
};
})();
