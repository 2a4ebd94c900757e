// info-tips-crawl.js: the tips of crawl settings, Crawls at Once and the
// memory a crawl takes, the running crawls' strip and the live crawl. Each
// text states the value this program applies; adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Crawl settings: New Crawl, Settings › Crawl and Resume With Changes.
  csOwn: [
    'Applies To',
    'Settings are kept for every property as defaults, and a property may keep its own. A setting marked Own Setting applies to that property only; every other setting follows the defaults, and Reset to Defaults drops the property\'s own ones.'
  ],
  csSitemaps: [
    'XML Sitemaps',
    'On by default. After following links, the crawler reads the XML Sitemaps robots.txt names (or, when it names none, /sitemap_index.xml and /sitemap.xml) and fetches the listed pages no link reached, at crawl depth 1.'
  ],
  csSitemapsAdd: [
    'Add XML Sitemaps',
    'XML Sitemaps read besides those robots.txt names, for every crawl of this property: one full URL per line.'
  ],
  csResources: [
    'Resources',
    'The files fetched besides HTML pages: images, CSS, JavaScript and PDFs, each once, after the pages. A kind left unticked is not fetched, and the checks that need it do not run.'
  ],
  csOrder: [
    'Crawl Order',
    'Pages First fetches every HTML page, then the XML Sitemaps\' pages, then the resources. By Depth fetches pages and files together, nearest the start URL first.'
  ],
  linkpos: [
    'Follow Links In',
    'Links in the menu, the footer or filters are recorded but not followed when their place is unticked. Links in the page\'s body are always followed.'
  ],
  csMax: [
    'URL Limit',
    'The most HTML pages the crawl fetches, resumes included; empty or 0 means no limit. At the limit the crawl ends normally, with the rest still queued: raise the limit and Resume goes on from there.'
  ],
  csDepth: [
    'Crawl Depth Limit',
    'The most clicks from the start URL a page may be. The start URL is at depth 0, and a redirect keeps the depth of the URL that redirected. Empty or 0 means no limit.'
  ],
  csMaxFolder: [
    'Max URLs per Folder',
    'The most pages recorded under each first folder, for example /products/. Empty or 0 means no limit.'
  ],
  csMaxLen: [
    'Max URL Length',
    'Page and file URLs longer than this many characters are left out; the start URL is always fetched. Empty or 0 means no limit.'
  ],
  csMaxQuery: [
    'Max Query Parameters',
    'URLs with more query parameters than this are left out, which keeps faceted navigation from filling the crawl. Empty or 0 means no limit.'
  ],
  csInclude: [
    'Include',
    'Regular expressions, one a line: only pages whose URL matches one of them are crawled. The start URL is always fetched, and resources are not held to these patterns.'
  ],
  csExclude: [
    'Exclude',
    'Regular expressions, one a line: URLs that match one of them are never crawled. Exclude wins over Include.'
  ],
  csRewrite: [
    'URL Rewriting',
    'One rule a line, written pattern => replacement: every page URL found is rewritten before it is queued, for example to drop tracking parameters.'
  ],
  csTest: [
    'Test a URL',
    'Type a URL to see whether the Include and Exclude patterns above let the crawl fetch it.'
  ],
  csParams: [
    'URL Parameters',
    'Crawl keeps query strings (?param=value) as separate URLs. Ignore leaves the query out of page URLs, so /a?x=1 and /a are one URL.'
  ],
  csNofollow: [
    'Follow Internal Nofollow',
    'Off by default: internal links with rel="nofollow" are recorded but not followed. On, the crawler follows them like any link.'
  ],
  csLower: [
    'Lowercase URLs',
    'Lower-cases page URLs before they are queued, so /Page and /page are one URL. For servers that ignore case.'
  ],
  csRobots: [
    'robots.txt',
    'Respect by default: the crawler reads robots.txt at every start and resume and fetches no URL it disallows, for its own user agent\'s group. Blocked URLs are still listed, so checks can report links to them.'
  ],
  csSpeed: [
    'Speed',
    'The most URLs a second the crawl asks for: 3 by default, up to 3 without confirming the site is yours, up to 50 with it. A 429 or 503, or an answer slower than 1,000 ms, halves the speed (never below 0.5); 20 good answers in a row raise it again by 30%, up to this limit.'
  ],
  csAgent: [
    'User Agent',
    'The name the crawler gives with every request: ZeltoBot by default, a search engine\'s or AI crawler\'s, a browser\'s, or your own text. robots.txt is read for that agent\'s group.'
  ],
  csChrome: [
    'Fetch With Chrome',
    'Fetches every page through Chrome, as a browser, for sites whose bot protection refuses crawlers. Slower: Chrome renders every page. Zelto does not solve challenges: any CAPTCHA is yours to solve.'
  ],
  csChromeApp: [
    'Google Chrome',
    'JavaScript Rendering, Lighthouse and Fetch With Chrome need Google Chrome on this computer. Without it, those steps do not run and the checks that need them say so.'
  ],
  csNode: [
    'Node.js',
    'Lighthouse runs in Node.js. Without it, Lighthouse does not run and its checks say so.'
  ],
  csPerCrawl: [
    'Chosen for Each Crawl',
    'The crawl level, scope, seed URLs, authentication and custom headers are not saved as settings: New Crawl asks for them each time.'
  ],

  // Crawls at Once and memory.
  setAtOnce: [
    'Crawls at Once',
    'How many crawls may run at the same time on this computer, from 1 to 4: 2 unless changed. A crawl that finds no free slot waits in the queue and starts on its own when one frees.'
  ],
  setMemOff: [
    'Memory, Rendering Off',
    'The memory these crawls take together when they fetch pages without rendering: about 700 MB each.'
  ],
  setMemOn: [
    'Memory, Rendering On',
    'The memory these crawls take together while Chrome renders pages: about 1,500 MB each.'
  ],
  setMemNow: [
    'With the Memory Free Now',
    'Whether that many crawls fit in the memory free now. A tenth of the computer\'s memory, at least 1 GB, is kept free for everything else.'
  ],
  pgRunning: [
    'Tasks Running Now',
    'Crawls, audits, check runs and other jobs working on this computer now; those waiting in the queue or for a person are not counted.'
  ],
  pgSlots: [
    'Crawl Slots in Use',
    'Crawls running against the Crawls at Once setting. When every slot is in use, a new crawl waits in the queue and starts on its own when one frees.'
  ],
  pgMemory: [
    'Free Memory',
    'The memory this computer has free now. A crawl takes about 700 MB, 1,500 MB while Chrome renders. Below 512 MB free no new crawl starts, and a tenth of the memory, at least 1 GB, is always kept free.'
  ],
  pgNext: [
    'Next Scheduled Run',
    'The next crawl a schedule starts, with its property. Open the calendar for every schedule.'
  ],
  hmQueue: [
    'Crawls in the Queue',
    'Crawls waiting for a free slot of Crawls at Once or for memory. Each starts on its own when its turn comes.'
  ],
  lvSwitch: [
    'Running Crawls',
    'Switch between the crawls running now: each keeps running while another one is shown.'
  ],

  // New Crawl: the size of the crawl ahead.
  wzPages: [
    'HTML Pages',
    'The HTML pages a full crawl is likely to meet: the larger of the URLs the XML Sitemaps list and the HTML pages of the site\'s latest crawl on this computer.'
  ],
  wzUrls: [
    'URLs',
    'The HTML pages plus the resources they use: as many per page as on the site\'s latest crawl, or 0.5 per page without one.'
  ],
  wzDisk: [
    'Disk',
    'The room the crawl takes on disk: the URLs times the bytes one URL took on the site\'s latest crawl, or 50,000 bytes a URL without one. A crawl stops safely when 3 GB are left on the disk, keeping everything it fetched.'
  ],
  wzMemory: [
    'Memory',
    'A crawl takes about 700 MB of memory, about 1,500 MB while Chrome renders pages. A tenth of the computer\'s memory, at least 1 GB, is kept free, and a crawl that does not fit waits in the queue.'
  ],

  // Live crawl: the URL Breakdown's parts.
  part_pages:
      ['Clean Page URLs', 'HTML page URLs with nothing odd about them: what a crawl is for.'],
  part_images: ['Images', 'Image files the pages use.'],
  part_files: ['CSS, JavaScript and Fonts', 'Style sheets, scripts and fonts the pages load.'],
  part_docs: ['Documents', 'PDFs and other documents the pages link to.'],
  part_media: ['Video and Audio', 'Video and audio files the pages use.'],
  part_other: ['Other Resources', 'Files of other kinds the pages link to: worth a look.'],
  part_res: [
    'Resources',
    'Every file the pages use, besides HTML pages: images, CSS, JavaScript, fonts, documents and media.'
  ],
  part_plinks:
      ['Pages From Links', 'HTML pages the crawler reached by following links from the start URL.'],
  part_psm: [
    'Pages From XML Sitemaps',
    'HTML pages only the XML Sitemaps list: no link the crawler followed reached them.'
  ],

  // Live crawl: the images card.
  imgPer: [
    'Pages per Group',
    'A sample fetches the images of this many pages of each page group: 5 unless changed.'
  ],
  imgImages: ['Images', 'The images the sample keeps, counted on the pages fetched so far.'],
  imgToFetch: ['To Fetch', 'The images of the sample not fetched yet.'],
  imgTime: [
    'Time',
    'How long the images left take at the crawl\'s current pace. It shows once the pace is measured.'
  ],
  jobLeft: [
    'Time Left',
    'An estimate from the URLs left and the crawl\'s recent pace. It changes as new URLs turn up and as the server speeds up or slows down.'
  ],

  // Live crawl.
  lvAcct: [
    'URL Breakdown',
    'Every URL the crawl finds, in one bucket each, so the count always adds up: clean page URLs, parameter variants, malformed URLs, crawl traps, images, CSS, JavaScript and fonts, documents, video and audio, and other resources. The first count comes within a minute.'
  ],
  lvChg: [
    'Change Settings',
    'Stops the crawl safely, keeping everything fetched, and goes on from the next URL with the new speed, user agent, limits and URL rules.'
  ],
  lvGrow: [
    'Discovery',
    'Every minute, where new URLs come from, by pattern. Patterns that look like crawl traps are flagged, and you can leave them out of the running crawl.'
  ],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
