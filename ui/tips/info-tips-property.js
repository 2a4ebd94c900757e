// info-tips-property.js: the tips of a property's page (its counts, crawls,
// buttons and files), the Rendering view and the crawl overview's flagged
// URLs. Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // A property's page.
  prUrls: [
    'URLs',
    'The URLs the crawl fetched: pages, images, CSS, JavaScript and documents. Open them in the URL list.'
  ],
  prMustFix: [
    'Must Fix Checks',
    'Checks that flagged at least one URL and whose flags keep pages out of results or break them for visitors. They come once the crawl ends and its checks run.'
  ],
  prReview: [
    'Review Checks',
    'Checks that flagged at least one URL and deserve a look: they may be right for this site. They come once the crawl ends and its checks run.'
  ],
  prNewChecks: [
    'Checks Newly Flagged',
    'Checks that flag URLs on this crawl and flagged none on the crawl compared with.'
  ],
  prResolved: [
    'Checks Resolved',
    'Checks that flagged URLs on the crawl compared with and flag none on this one.'
  ],
  prGscClicks: [
    'Clicks',
    'Google Search clicks to the crawl\'s pages, from Search Console, over the days it covers.'
  ],
  prGscImpr:
      ['Impressions', 'How often Google Search showed the crawl\'s pages, over the same days.'],
  prGscFlagged: [
    'Clicks on Flagged URLs',
    'Clicks to pages with at least one flag: the traffic the flags put at risk.'
  ],
  prCatChecks: [
    'All Checks',
    'Every check of this category that flagged a URL on the crawl, Must Fix and Review together.'
  ],
  prPlanItems: ['Items', 'The items of the property\'s Action Plan.'],
  prPlanTodo: ['To Do', 'Items of the Action Plan not marked done.'],
  prPlanDone: ['Done', 'Items of the Action Plan marked done.'],
  prClient: [
    'For the Client',
    'The files made from the crawl for a client or a team: the PDF report, the flags workbook and, with tickets, the client pack. Each is saved in Downloads.'
  ],
  prFiles: [
    'Files', 'The files made from this property\'s crawls, newest first, and where each was saved.'
  ],

  // The property's crawls.
  crCrawl: ['Crawl', 'When the crawl started.'],
  crType: ['Type', 'The crawl\'s level: Crawl Only, Site Audit or Full Audit.'],
  crStatus: ['Status', 'How the crawl ended, or whether it is still running.'],
  crUrls: ['URLs', 'The URLs the crawl fetched. Open them in the URL list.'],
  crHtml: ['HTML Pages', 'The HTML pages that answered 200.'],
  crFlags: [
    'Flags',
    'The flags the checks raised, with the change against the earlier crawl it compares with: fewer is better.'
  ],
  crTickets: [
    'Open Tickets', 'The crawl\'s tickets not closed yet: flags grouped into work to hand over.'
  ],

  // The property's buttons.
  btnRecrawl: [
    'Re-Crawl',
    'A new crawl of the site with its crawl settings. The earlier crawls stay in Historical Data.'
  ],
  btnAudit: [
    'Run a Full Audit',
    'Everything at once: the crawl, the connected data, Core Web Vitals, the competitors, the Action Plan, the analysis and the PDF.'
  ],
  btnPropSettings: [
    'Property Settings', 'The property\'s color, portfolio, code, crawl settings and schedules.'
  ],
  btnResume: [
    'Resume',
    'Goes on with the crawl from where it stopped, with the same settings. Everything fetched is kept and nothing is fetched twice.'
  ],
  btnRest: ['Crawl the Rest', 'Fetches what this sample left out, in the same crawl.'],

  // Files made from crawls.
  flFile: ['File', 'The file\'s name and kind.'],
  flWhere: [
    'Where',
    'The folder, drive or server the file was saved to; Moved or Deleted when it is no longer there.'
  ],
  flCrawl: ['Crawl', 'The crawl the file was made from.'],
  flMade: ['Made', 'When the file was made.'],
  flSize: ['Size', 'The file\'s size.'],

  // The Rendering view.
  rnOnly: [
    'What Only JavaScript Shows',
    'The HTML the server sent compared with the page once JavaScript ran in Chrome, on the pages rendered: what a crawler that does not run JavaScript misses.'
  ],
  rnWhat: [
    'Rendering Check',
    'What the check compares between the HTML the server sent and the rendered page.'
  ],
  rnPages: [
    'HTML Pages',
    'The HTML pages the check flagged. Red for the checks that cost the most: main text or internal links only in the rendered page, and JavaScript that removes noindex or nofollow or redirects. Not Checked: rendering was off or the check could not run.'
  ],
  rnCheck: ['Check', 'The check\'s identity. Open it for every flagged URL.'],
  rnAi: [
    'AI Crawlers',
    'What AI crawlers may fetch under robots.txt and what the site serves them, tried from this computer with each crawler\'s published user agent. The site may treat the real crawlers differently: only its server logs settle that.'
  ],
  rnBot: ['Crawler', 'The AI crawler and the assistant it fetches for.'],
  rnRobots:
      ['robots.txt', 'How many HTML pages robots.txt lets this crawler fetch, of those tried.'],
  rnServed: [
    'Served',
    'How many of the requests sent with this crawler\'s user agent got the page itself, not a block or a challenge.'
  ],
  rnGroups: [
    'By Page Group',
    'How each page group shows its content: in the HTML, partly, or only with JavaScript.'
  ],
  rnGroup: ['Page Group', 'Pages sharing a URL pattern and layout.'],
  rnGAll: ['HTML Pages', 'The group\'s HTML pages that answered 200 and were judged.'],
  rnGServer: ['In the HTML', 'Pages whose content is in the HTML the server sends.'],
  rnGPartial:
      ['Partly', 'Pages whose HTML holds content that JavaScript then takes over and completes.'],
  rnGJs: ['Needs JavaScript', 'Pages that show their content only once JavaScript runs.'],
  rnGShare: [
    'Share in the HTML',
    'The group\'s pages with their content in the HTML. Red under 50%, orange under 90%.'
  ],
  rnPagesCard: [
    'Pages Not All in the HTML',
    'The pages that need JavaScript for some or all of their content, and why, up to 2,000 rows.'
  ],
  rnNeed: [
    'Rendering',
    'Needs JavaScript: the HTML holds next to no content, such as an empty app root or a notice asking for JavaScript. Partly in the HTML: the content is there, and a framework takes it over in the browser.'
  ],
  rnWhy: [
    'Why', 'What in the page\'s HTML led to the verdict: its words, its scripts, or its app root.'
  ],

  // Crawl overview: flagged URLs.
  afClicks: [
    'Clicks on Flagged URLs',
    'Google Search Console clicks summed over the distinct URLs with at least one flag: the traffic the flags put at risk.'
  ],
  afUrls: ['URLs With Flags', 'The distinct URLs at least one check flagged.'],

  // Competitor crawls.
  szSitemap: [
    'XML Sitemaps',
    'The XML Sitemaps say how many pages the site declares. Links usually lead to about a fifth more URLs than that, so the limit proposed leaves room for them.'
  ],

  // Check categories.
  catGsc: [
    'Search Traffic',
    'Checks that read Google Search Console: pages that earn clicks and lose them, or answer errors while they earn them. They run once Search Console is connected.'
  ],
  catUx: [
    'Visitor Behavior',
    'Checks that read visitor data from Microsoft Clarity and analytics: pages where visitors struggle or leave. They run once a service is connected.'
  ],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
