// info-tips-history.js: the tips of Historical Data and of Compare Crawls.
// Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Historical data.
  hiCrawls: [
    "Stored Crawls",
    "Every crawl of this property kept on this computer, complete or not. Deleting one moves it to the Trash, where Put Back restores it."
  ],
  hiOldest: [
    "Oldest Crawl",
    "The date of the first crawl kept: how far back the history of this property goes."
  ],
  hiGsc: [
    "Google Search Console Months Archived",
    "Months of Google Search Console data kept on this computer: clicks, impressions and queries per URL. Google deletes after 16 months; these stay as long as you keep them."
  ],
  hiGa4: [
    "Google Analytics Months Archived",
    "Months of Google Analytics 4 data kept on this computer: sessions per day, organic landing pages, channels, sources and countries. Google keeps event data 2 or 14 months; these stay as long as you keep them."
  ],
  hiCwv: [
    "Core Web Vitals Snapshots",
    "Readings of the Chrome UX Report kept on this computer. The report itself shows only the last 28 days; each snapshot keeps them."
  ],
  hiRobots: [
    "robots.txt Versions",
    "Each distinct robots.txt a crawl of this property read. A new version means the file changed: a rule added or removed can block or open whole folders. A row shows the lines added and removed."
  ],
  hiChanges: [
    "Changes Across Crawls",
    "Status code, title, meta description, H1, canonical and meta robots that changed on a URL between two consecutive crawls. Only URLs both crawls fetched are compared."
  ],
  hiSitemaps: [
    "XML Sitemaps",
    "What each crawl found in the XML Sitemaps: files read, URLs listed and files that failed. A sudden drop in URLs listed is a dropped file or a broken generator."
  ],
  gscMonth: ["Month", "The calendar month archived. A row opens Google Search Console."],
  gscMonUrls:
      ["URLs", "URLs of the site that had at least one impression in Google Search that month."],
  gscMonClicks: [
    "Clicks",
    "Clicks from Google Search to the site that month. ▲ green: more than the month before, ▼ red: fewer; a partial month is not set against a full one."
  ],
  gscMonImpr: [
    "Impressions",
    "Times a URL of the site showed in Google results that month. ▲ green: more than the month before, ▼ red: fewer."
  ],
  gscMonQueries: [
    "Queries",
    "Distinct searches that showed the site that month, as Google Search Console reports them. It leaves out rare searches, for privacy."
  ],
  gscMonState: [
    "Status",
    "Complete: the month is over and kept in full. Partial: the month is in progress, or Google Search Console has not finished it (it is about 2 days behind); the next archive completes it."
  ],
  ga4Month: ["Month", "The calendar month archived."],
  ga4MonSessions: [
    "Sessions",
    "Visits to the site that month, every channel. ▲ green: more than the month before, ▼ red: fewer; a partial month is not set against a full one."
  ],
  ga4MonOrganic: ["Organic", "Visits that month whose channel is Organic Search."],
  ga4MonKey: ["Key Events", "Key events (conversions) that month, every channel."],
  ga4MonPages: ["Landing Pages", "Pages where an organic visit started that month."],
  robFirst: ["First Seen", "The first crawl that read this version of the file."],
  robLast: [
    "Last Seen",
    "The latest crawl that read this version. A newer version replaced it after this date."
  ],
  robCrawls: ["Crawls", "How many stored crawls read this exact version."],
  robStatus: [
    "Status Code",
    "What the server answered for /robots.txt. 200: the file was read. 4xx: no file, every URL allowed. 5xx or No Response: Google stops crawling the site until it can read the file."
  ],
  robLines: [
    "Lines",
    "Lines in the file that are not empty, with ▲ or ▼ against the version before. A row opens the file, the lines added and removed first."
  ],
  smCrawl: ["Crawl", "The crawl that read the XML Sitemaps."],
  smFiles: ["Files", "XML Sitemap files the crawl read: index files and the sitemaps they list."],
  smUrls: [
    "URLs Listed",
    "URLs the XML Sitemaps list, each counted once, with ▲ or ▼ against the crawl before. A sudden drop is a dropped file or a broken generator."
  ],
  smFailed: [
    "Failed Files",
    "XML Sitemap files that could not be read: an error status code, no response or invalid XML. Red when any failed: the URLs they list are unknown to the crawl."
  ],
  chCrawl: ["Crawl", "The crawl where the change was first seen, against the crawl before it."],
  chUrl: ["URL", "The URL that changed. Click it to open it in the inspector, in All URLs."],
  chField: [
    "Field",
    "What changed: status code, title, meta description, H1, canonical or meta robots. The chips above filter by field."
  ],
  chBefore: [
    "Before",
    "The value in the crawl before. Status codes in their colors: 2xx green, 3xx orange, 4xx and 5xx red."
  ],
  chAfter: [
    "After",
    "The value in the crawl where the change was seen. Empty in red: a value that was filled before is gone."
  ],

  // Compare Crawls.
  cmpUrls: ['URLs (A → B)', 'The URLs each crawl fetched, Crawl A then Crawl B.'],
  cmpHtml: ['HTML Pages (A → B)', 'The HTML pages that answered 200 in each crawl.'],
  cmpFix: [
    'Must Fix Flags (A → B)',
    'Must Fix flags in each crawl, on the pages both crawls\' checks read alike: fewer is better. A flag on a page the other crawl\'s check could not read (its fetch failed, a source did not answer for it, Chrome rendered it in one crawl only) is left out, and the line under the figures counts it. When either crawl is partial, only flags on URLs in both are counted.'
  ],
  cmpRev: [
    'Review Flags (A → B)',
    'Review flags in each crawl, on the pages both crawls\' checks read alike: fewer is better. A flag on a page the other crawl\'s check could not read (its fetch failed, a source did not answer for it, Chrome rendered it in one crawl only) is left out, and the line under the figures counts it. When either crawl is partial, only flags on URLs in both are counted.'
  ],
  cmpTotal:
      ['Total', 'Every flag of the checks that ran on both crawls. AI-judged checks are left out.'],
  cmpBoth: [
    'In Both Crawls',
    'Flags of the same check on the same URL, with the same evidence, in both crawls.'
  ],
  cmpNewRes: [
    'Resolved or New',
    'On URLs in both crawls: flags of Crawl A gone in Crawl B (resolved), and flags of Crawl B that Crawl A did not have (new).'
  ],
  cmpOther: [
    'On URLs Not in the Other Crawl',
    'Flags on URLs the other crawl did not fetch: neither resolved nor new.'
  ],
  cmpTabNew: ['New URLs', 'URLs in Crawl B that Crawl A did not have.'],
  cmpTabNotA: [
    'URLs Not in Crawl A',
    'URLs of Crawl B missing from Crawl A. Crawl A is partial, so a URL missing from it is not necessarily new on the site.'
  ],
  cmpTabRemoved: ['Removed URLs', 'URLs of Crawl A that Crawl B no longer has.'],
  cmpTabNotB: [
    'URLs Not in Crawl B',
    'URLs of Crawl A missing from Crawl B. Crawl B is partial, so a URL missing from it is not necessarily removed from the site.'
  ],
  cmpTabChanged: [
    'Changed URLs',
    'URLs in both crawls whose status, indexability, title, description, H1, canonical, robots, depth or inlinks changed.'
  ],
  cmpTabFnew: ['New Flags', 'On URLs in both crawls, flags of Crawl B that Crawl A did not have.'],
  cmpTabFres:
      ['Resolved Flags', 'On URLs in both crawls, flags of Crawl A that Crawl B no longer has.'],
  cmpTabFgone: [
    'Flags on URLs Not in Crawl B',
    'Crawl B did not fetch these URLs, so these flags are neither resolved nor confirmed.'
  ],
  cmpTabFonly: [
    'Flags on URLs Not in Crawl A',
    'Crawl A did not fetch these URLs, so these flags cannot be called new.'
  ],
  cmpUrl: [
    'URL', 'The page or file. Open it for its details in Crawl B, or in Crawl A when B lacks it.'
  ],
  cmpTabTraffic: [
    'Changes Against Traffic',
    'Changed URLs with their search clicks and sessions in each crawl\'s period, largest fall first.'
  ],
  cmpTrWhat: ['What Changed', 'The fields that changed on the URL, each toned better or worse.'],
  cmpTrClicks: [
    'Clicks',
    'Search Console clicks in each crawl\'s period; per day when the periods differ in length.'
  ],
  cmpTrClicksChg: ['Clicks Change', 'Crawl B\'s clicks against Crawl A\'s.'],
  cmpTrSess: [
    'Sessions',
    'Analytics sessions in each crawl\'s period; per day when the periods differ in length.'
  ],
  cmpTrSessChg: ['Sessions Change', 'Crawl B\'s sessions against Crawl A\'s.'],
  cmpCode: [
    'Status Code',
    'What the server answered: 2xx green, 3xx orange (a redirect), 4xx and 5xx red (an error), no response grey.'
  ],
  cmpTitle: ['Title', 'The page\'s title.'],
  cmpInlinks: ['Inlinks', 'Internal links to the URL in its crawl.'],
  cmpCheck: ['Check', 'The check that raised the flag.'],
  cmpSeverity: ['Severity', 'Must Fix or Review.'],
  cmpEvidence: ['Evidence', 'What the check found on the URL.'],
  cmpField: ['Field', 'The page field that changed.'],
  cmpJudge: [
    'Change',
    'Better or worse: a status nearer 2xx, becoming indexable, a lower depth, more inlinks, losing noindex, or a title, description, H1 or canonical appearing is better; the reverse is worse. Anything else is Changed.'
  ],
  cmpValA: ['Crawl A', 'The value in Crawl A.'],
  cmpValB: ['Crawl B', 'The value in Crawl B.'],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
