// info-tips-tools.js: the tips of the tools: the site map and structure
// table, the robots.txt test, staging and migration, links to other sites,
// internal link suggestions, backlinks, the other tools and the server log.
// Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Site map and the structure table.
  tUrl: ['URL', 'The page or file. Open it for its details.'],
  tStatus: [
    'Status Code',
    'What the server answered: 2xx the page, 3xx a redirect, 4xx missing or refused, 5xx a server failure.'
  ],
  tTitle: ['Title', 'The page\'s title element.'],
  tmLayout: [
    'Layout',
    'Organic lets linked pages gather into clusters; Depth Rings puts the start URL in the center and each click from it on its own ring.'
  ],
  tmColor: [
    'Color By',
    'What the dots\' colors show: crawl depth, status code, page group, indexability, flags or search clicks. Choose a line of the key to highlight only those dots.'
  ],
  tmSize: [
    'Dot Size',
    'What a dot\'s size shows: its internal inlinks or, with Search Console, its search clicks.'
  ],
  tmOrphans: [
    'Pages No Link Reaches',
    'Pages found only through XML Sitemaps or other sources, that no followed link reaches: orphans. Choose a source to see them.'
  ],
  tmDepths: [
    'Pages by Crawl Depth',
    'How many pages lie at each click from the start URL, and those no link reaches.'
  ],
  tmShown: [
    'URLs on the Map',
    'Large crawls show the URLs nearest the start URL first, so the map stays readable. URLs found but not fetched are not shown.'
  ],
  tmKey: [
    'Key',
    'What each color means. Choose a line to highlight only those dots; choose it again to show every dot.'
  ],
  tsFolder:
      ['Folder', 'The site\'s folders, as the URLs name them. Expand a folder for those under it.'],
  tsHtml: ['HTML Pages', 'HTML pages in the folder and below it.'],
  tsE4: ['Client Error (4xx)', 'URLs in the folder that answered 404, 410 or another 4xx.'],
  tsE5: ['Server Error (5xx)', 'URLs in the folder that answered 500, 503 or another 5xx.'],
  tsNr: ['No Response', 'URLs with no status code: a timeout, a DNS or a connection error.'],
  tsFix: ['Must Fix Flags', 'Must Fix flags on the folder\'s URLs.'],
  tsRev: ['Review Flags', 'Review flags on the folder\'s URLs.'],
  tsAvg: ['Avg. Depth', 'The average clicks from the start URL of the folder\'s pages.'],
  tsMax: ['Max Depth', 'The most clicks from the start URL any of the folder\'s pages needs.'],
  tsDepth: ['Depth', 'How many folders deep the folder lies.'],
  tsSegment: [
    'Segments',
    'Your own groups of URLs, each a regular expression. The first match wins. Available as a column and a filter in All URLs.'
  ],
  tsSegHtml: ['HTML Pages', 'The segment\'s HTML pages.'],
  tsSegCodes:
      ['4xx, 5xx, No Response', 'The segment\'s URLs that answered an error or did not answer.'],
  tsSegFlagged: ['Flagged URLs', 'The segment\'s URLs with at least one flag.'],

  // The robots.txt test and its changes.
  trCrawler: ['Crawler', 'The crawler the rules are tested for, by its user agent token.'],
  trFor: ['For', 'What the crawler does: search results, AI answers, model training or a tool.'],
  trOwnGroup: [
    'Own Group',
    'Whether robots.txt has a group for this crawler. Without one it obeys the * group.'
  ],
  trHome: ['Home Page', 'Whether the crawler may fetch the home page.'],
  trFoundBlocked:
      ['Found URLs Blocked', 'The URLs this crawl fetched that the crawler may not request.'],
  trLineUrls: ['URLs', 'The URLs this crawl fetched that the rule matches.'],
  trNewBlocked: ['Newly Blocked', 'URLs the live robots.txt allows and the draft would block.'],
  trNewAllowed: ['Newly Allowed', 'URLs the live robots.txt blocks and the draft would allow.'],
  trBlockedTotal: ['Blocked in Total', 'URLs the draft would block for the crawler.'],
  trRule: [
    'Line That Blocks It',
    'The robots.txt line that blocks the URL for this crawler: where several match, the longest one decides.'
  ],
  trChange: ['Change', 'How the rule differs between the draft and the live file.'],

  // Staging and migration.
  tgOld: ['Old URL', 'A URL of the old site, as the crawl of it found it.'],
  tgNew: ['New URL', 'The new site\'s URL matched to it. No Match: none was found.'],
  tgMatch: [
    'Match',
    'How the new URL was matched to the old one, for example by its path or by its content.'
  ],
  tgConf: ['Confidence', 'How sure the match is: high, medium or low.'],
  tgLive: [
    'Live Redirect',
    'What the old URL does today: redirect to the matched URL (ok), redirect elsewhere, or answer without redirecting.'
  ],
  tgHigh: ['High Confidence', 'Matches to redirect as they are.'],
  tgMedium: ['Medium Confidence', 'Matches worth a glance before redirecting.'],
  tgLow: ['Low Confidence', 'Matches to check one by one.'],
  tgNone: [
    'No Match',
    'Old URLs with no counterpart on the new site: redirect them by hand, or let them answer 410.'
  ],
  tgPath: ['URL', 'The path, the same on staging and production.'],
  tgDiff: ['Difference', 'What differs between the two crawls for the path.'],
  tgStaging: ['Staging', 'The value on the staging site.'],
  tgProd: ['Production', 'The value on the live site.'],
  tgDStatus: ['Status Code', 'Paths that answer differently on staging and production.'],
  tgDNoindex: [
    'Noindex',
    'Paths noindex on one side only: a staging noindex that ships to production hides the page from search.'
  ],
  tgDCanonical: [
    'Canonical',
    'Paths whose canonical differs: a canonical that still points to staging sends search engines there.'
  ],
  tgDContent: ['Title, Meta Description, H1', 'Paths whose title, meta description or H1 differ.'],
  tgDOnly: ['Only in One Crawl', 'Paths one crawl found and the other did not.'],

  // Links to other sites.
  txBroken: [
    'Broken URLs',
    'Links to other sites that answer 4xx or 5xx, or do not answer, when Check External Links asked each once.'
  ],
  txUrls: ['External URLs', 'The distinct URLs on other sites the pages link to.'],
  txDomains: ['Domains', 'The other sites the pages link to.'],
  txSub: ['Subdomains', 'Links to other subdomains of this site\'s own domain.'],
  txHtml: ['External HTML Pages', 'Linked URLs on other sites that answered with an HTML page.'],
  txDownload: ['Download URLs', 'Linked PDFs, archives and media on other sites.'],
  txResult: [
    'Result',
    'What the URL answered when asked once, by HEAD, then GET when HEAD answered 400 or more, following up to 10 redirects, 15 seconds each.'
  ],
  txFinal: ['Final URL', 'Where the URL\'s redirects end.'],
  txType: ['Type', 'What the URL answered with: an HTML page, a download or another file.'],
  txPages: ['Linking HTML Pages', 'HTML pages of this site that link to the URL.'],
  txLinks: ['Links', 'Every link to the URL, several on one page counted each.'],
  txRel:
      ['Rel', 'The link\'s rel: nofollow, sponsored or ugc tell search engines not to follow it.'],
  txDepth: [
    'Crawl Depth of Linking HTML Page', 'How many clicks from the start URL the linking page lies.'
  ],
  txDomain: ['Domain', 'The other site.'],
  txDomBroken: ['Broken', 'The domain\'s linked URLs that answer an error or nothing.'],
  txDomBlocked: [
    'Refused',
    'URLs that refused the check: 403, 429 or a bot filter. They may well work for visitors.'
  ],
  txDomRedirect: ['Redirect', 'URLs that redirect: update the links to their final URL.'],
  txAnchor: ['Anchor Text', 'The link\'s visible text.'],
  txSrc: ['Source', 'The page of this site the link is on.'],
  txNotFound: ['Not Found', 'URLs that answered 404 or 410.'],
  txError: ['Error', 'URLs that answered another 4xx or a 5xx, or whose connection failed.'],
  txTimeout: ['Timeout', 'URLs that did not answer within 15 seconds.'],
  txSuccess: ['Success', 'URLs that answered 2xx, after any redirects.'],
  txUnchecked: [
    'Unchecked', 'URLs not asked: the check was off, or the host resolves to a private address.'
  ],

  // Internal link suggestions.
  tlTarget: ['Target URL', 'The page to link to: its topic appears in the source\'s text.'],
  tlAnchor: ['Anchor Text', 'The words of the source\'s text to turn into the link.'],
  tlSource: [
    'Source URL', 'The page whose main text mentions the target\'s topic without linking to it.'
  ],
  tlContext: ['Context', 'The sentence around the words, as the source page has it.'],
  tlInlinks: [
    'Internal Inlinks',
    'The target\'s internal inlinks now. With 1 or fewer, a new link helps it most.'
  ],
  tlTopics: [
    'Topics',
    'The phrases looked for: the queries each URL gets clicks for in Google Search Console, or each page\'s H1 without it.'
  ],
  tlTargets: ['Target URLs', 'The pages whose topics were looked for.'],
  tlLinks: ['Links', 'The links suggested.'],
  linkscore: [
    'Link Score',
    'How much internal link weight a URL receives, from 0 to 100: PageRank over the followed internal links of this crawl, on a log scale.'
  ],

  // Backlinks to reclaim.
  tbRating: [
    'Rating',
    'The provider\'s own strength score for the URL (URL Rating at Ahrefs, Trust Flow at Majestic, Page Authority at Moz, Authority Score at Semrush), from 0 to 100. Compare it within one provider only.'
  ],
  tbRefdom: [
    'Referring Domains',
    'Distinct sites linking to the URL, by the provider\'s index. One link from each of 50 sites weighs more than 50 links from one.'
  ],
  tbBacklinks: ['Backlinks', 'Every link to the URL from other sites, by the provider\'s index.'],
  tbInlinks: ['Inlinks', 'Internal links to the URL from the HTML pages of this crawl.'],
  tbRedirectTo: [
    'Redirects To',
    'Where the URL redirects now. Its backlinks pass through the redirect; a 4xx or 5xx loses them.'
  ],
  tbLooked: [
    'URLs Looked Up', 'URLs of this crawl sent to the provider, and the ones it returned data for.'
  ],
  tbReclaim: [
    'To Reclaim',
    'URLs that redirect, return an error or no response, yet still have backlinks: fix the URL or redirect it to the right page to win the links back. Select to list them.'
  ],

  // Other tools.
  tpUrl: ['URL', 'The HTML page the saved prompts were asked about. Open it for its details.'],
  xSaveTo: [
    'Save To',
    'Where the file goes: a folder, a drive or a server you added. The choice is kept for this property.'
  ],
  scType: [
    'Schedule Type',
    'What the schedule runs: a full site crawl, a Core Web Vitals snapshot, or a Google Search Console or Analytics archive.'
  ],
  scConfig: [
    'Configuration',
    'The crawl settings the scheduled crawl uses: this property\'s own, or the defaults.'
  ],
  ssHits: ['Occurrences', 'How often the text or pattern appears on the page.'],
  ssValues: ['Extracted Values', 'What the pattern took from the page.'],
  scCost: [
    'Each Run',
    'What each run takes: its URLs and time at the crawl\'s speed, or the requests it makes with your keys.'
  ],

  // Server log.
  lgRequests: ['Requests', 'Requests in the log read.'],
  lgVerified: [
    'Verified',
    'Requests from crawlers whose address belongs to them, checked against the search engine\'s or AI company\'s published addresses.'
  ],
  lgMatched: ['Matched to the Crawl', 'Requested URLs that this crawl also found.'],
  lgPeriod: ['Period', 'The first and last day the log covers.'],
  lgBot: ['Bot', 'The crawler, as its user agent names it.'],
  lgPurpose: ['Purpose', 'What the crawler is for: search, AI answers, training or a tool.'],
  lgReq: ['Requests', 'The crawler\'s requests.'],
  lgBlocked: ['Refused', 'Requests the server answered with 4xx or 5xx.'],
  lgHtml: ['HTML Pages', 'The crawler\'s requests for this crawl\'s HTML pages.'],
  lgLast: ['Last Request', 'When the crawler last asked.'],
  lgUnverified: [
    'Unverified',
    'Requests naming a known crawler from an address that is not its own: someone else using its name.'
  ],
  lgInlinks: [
    'Internal Inlinks',
    'The URL\'s internal inlinks in this crawl, beside how often crawlers ask for it.'
  ],
  lgType: ['Type', 'The kind of URL requested.'],
  lgBots: ['Bots', 'The crawlers that asked for the URL.'],
  lgLastStatus: ['Last Status', 'What the server last answered a crawler for the URL.'],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
