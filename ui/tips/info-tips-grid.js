// info-tips-grid.js: the tips of the grid's columns and of the crawl
// overview's counts. Each text states the limit the checks and the page's
// tones apply; adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Grid columns: pages and their answers.
  col_unique_inlinks: [
    'Unique Inlinks',
    'How many distinct HTML pages of this site link to the URL, each page counted once however many links it holds.'
  ],
  col_inlinks_body: [
    'Body Inlinks',
    'Internal links to the URL from the body of pages, outside the menu and the footer. They say most about which pages matter.'
  ],
  col_inlinks_nav: [
    'Menu and Footer Inlinks', 'Internal links to the URL from the menu or the footer of pages.'
  ],
  col_external_outlinks: ['External Outlinks', 'How many links the page holds to other sites.'],
  col_h1_len: [
    'H1 Length',
    'The first H1\'s length in characters. Orange when empty or above 70 characters, where Long <h1>: Over 70 Characters or 10 Words flags it.'
  ],
  col_indexability_status: [
    'Indexability Status',
    'Why a page is not indexable: noindex, a canonical to another URL, blocked by robots.txt, a redirect or an error.'
  ],
  col_evidence: [
    'Evidence',
    'What the check found on the URL: the value, the line or the element that raised the flag.'
  ],
  col_sec_headers: [
    'Security Headers',
    'The security headers the server sent with the page, such as Strict-Transport-Security and Content-Security-Policy.'
  ],
  col_fixes: ['Fixes', 'How many flagged checks ask for a fix on the URL.'],
  col_cat_flags: ['Flags in This Category', 'How many checks of this category flagged the URL.'],
  col_chg: ['Change', 'How the value moved since the previous crawl of the site.'],
  col_hl_langs:
      ['Hreflang Languages', 'The languages and regions the page\'s hreflang annotations name.'],
  col_hl_targets: ['Hreflang Targets', 'The URLs the page\'s hreflang annotations point to.'],
  col_sd_types: [
    'Schema Types',
    'The schema.org types in the page\'s structured data: JSON-LD, Microdata or RDFa.'
  ],
  col_im_pages: ['Inlinks', 'HTML pages of this crawl that use this image.'],
  col_im_alt: [
    'Alt Text',
    'The image\'s alt text as the page gives it. Image Alt Text Over 100 Characters flags longer ones.'
  ],
  col_im_size: ['Image Size', 'The image file\'s size. Image Over 100 KB flags larger ones.'],
  col_im_load: ['Loading', 'How the page asks for the image: loading="lazy", or at once.'],
  col_im_file: ['File', 'The image file\'s address.'],
  col_link_score: [
    'Link Score',
    'How much internal link weight the URL receives, compared with the site\'s other pages: links from well-linked pages count for more.'
  ],
  col_lk_scope:
      ['Scope', 'Whether the link points to this site (internal) or another one (external).'],
  col_lk_kind:
      ['Link Kind', 'The kind of link the page holds, such as a text link or an image link.'],
  col_lk_follow: [
    'Follow',
    'Whether search engines may follow the link: nofollow, sponsored or ugc tell them not to.'
  ],
  col_lk_anchor: [
    'Anchor Text', 'The link\'s visible text, or an image\'s alt text when the link is an image.'
  ],
  col_lk_pos: [
    'Link Position', 'Where on the page the link sits: the body, the menu, the footer or filters.'
  ],
  col_lk_path: ['Link Path', 'The link\'s place in the page\'s HTML.'],
  col_fl_sev: [
    'Severity',
    'Must Fix: the flag keeps pages out of results or breaks them for visitors. Review: it deserves a look and may be right for this site.'
  ],
  col_fl_check: ['Check', 'The check that raised the flag.'],

  // Grid columns: checks.
  col_ck_title: ['Check', 'The check\'s name, which says what it flags.'],
  col_ck_sev: ['Severity', 'Must Fix or Review: how much the check\'s flags matter.'],
  col_ck_cat:
      ['Category', 'The group the check belongs to, such as Indexability, Links or Content.'],
  col_ck_urls: ['URLs', 'How many URLs the check flagged.'],
  col_ck_pct:
      ['Flagged / Checked', 'The URLs the check flagged over the URLs it checked, and the share.'],
  col_ck_clicks: ['Clicks', 'Google Search Console clicks on the URLs this check flags.'],
  col_ck_visits: ['Visits', 'Microsoft Clarity sessions on the URLs this check flags.'],
  col_ck_sessions: [
    'Organic Sessions', 'Google Analytics 4 organic sessions landing on the URLs this check flags.'
  ],
  col_ck_keyev: [
    'Key Events', 'Google Analytics 4 key events in organic sessions on the URLs this check flags.'
  ],
  col_ck_why: ['Reason', 'Why the check flags, in a sentence.'],
  col_ck_idx: [
    'Indexable',
    'How many of the flagged URLs are indexable: status 2xx, no noindex, and a canonical to itself or none.'
  ],
  col_ck_chg: ['vs. Previous Crawl', 'How the check\'s flags moved since the previous crawl.'],
  col_check_id: ['Check ID', 'The check\'s fixed identity, the same in every crawl and report.'],
  col_ck_id: ['Check ID', 'The check\'s fixed identity, the same in every crawl and report.'],
  col_judged: ['Judged', 'How many URLs the check could judge: those it applies to.'],
  col_share: ['Share', 'The flagged URLs as a share of those judged.'],
  col_not_checkable: [
    'Not Checkable',
    'URLs the check applies to but could not judge, for example because a page did not answer.'
  ],
  col_type: ['Type', 'The kind of URL: an HTML page, an image, CSS, JavaScript or a document.'],
  col_count: ['Count', 'How many there are.'],
  col_template: [
    'Page Group',
    'The group of pages sharing a URL pattern and layout, such as /blog/ posts or product pages.'
  ],
  col_urls: ['URLs', 'How many URLs there are.'],
  col_name: ['Name', 'The name the row stands for.'],

  // Grid columns: search and visitor data.
  col_ctr: ['CTR', 'Clicks divided by impressions in Google Search, over the period read.'],
  col_clicks:
      ['Clicks', 'Clicks from Google Search to the URL, over the period read from Search Console.'],
  col_impressions: ['Impressions', 'How often Google Search showed the URL, over the period read.'],
  col_g_pos:
      ['Position', 'Average position in Google Search, from Google Search Console: 1 is the top.'],
  col_g_query: ['Top Query', 'The search that brought the URL the most clicks.'],
  col_g_queries: [
    'Queries',
    'Searches this URL appeared for in Google Search Console, its anonymized searches left out.'
  ],
  col_g_verdict: [
    'Google Index Status',
    'Whether Google says the URL is indexed, from Search Console\'s URL Inspection: green when it passes, red when it fails.'
  ],
  col_g_canonical: [
    'Google Canonical',
    'The URL Google chose as the page\'s canonical, which may differ from the one the page names.'
  ],
  col_g_lastcrawl: [
    'Last Googlebot Crawl', 'When Googlebot last fetched the URL, as URL Inspection reports it.'
  ],
  col_g_last: [
    'Last Googlebot Visit',
    'When verified Googlebot last asked for the URL, from the server\'s log.'
  ],
  col_ga_sessions: [
    'Organic Sessions', 'Sessions from Organic Search landing on this URL, from Google Analytics 4.'
  ],
  col_ga_engrate: [
    'Engagement Rate', 'Engaged organic sessions over organic sessions, from Google Analytics 4.'
  ],
  col_ga_keyev: [
    'Key Events', 'Key events in organic sessions landing on this URL, from Google Analytics 4.'
  ],
  col_ga_ai: [
    'AI-Referred Sessions',
    'Sessions referred by AI assistants such as ChatGPT, Perplexity, Copilot, Gemini or Claude landing on this URL, from Google Analytics 4.'
  ],
  col_ga_views:
      ['Views (GA4)', 'Page views of this URL from every channel, from Google Analytics 4.'],
  col_cl_sessions: ['Visits (Clarity)', 'Microsoft Clarity sessions on this URL.'],
  col_cl_friction: [
    'Friction',
    'Dead clicks, rage clicks and quick backs per 100 sessions, from Microsoft Clarity. Orange at 10 or more on a URL with at least 30 sessions.'
  ],

  // Grid columns: server log and crawlers.
  col_bot_visits: [
    'Bot Visits',
    'Requests for the URL from verified search engine and AI crawlers in the server\'s log.'
  ],
  col_log_refused: ['Refused', 'Crawler requests the server answered with 4xx or 5xx.'],
  col_o_visits: ['Visits', 'Requests for the URL in the server\'s log.'],
  col_o_status: ['Status', 'The status code the server last answered the URL with, in the log.'],
  col_o_last: ['Last Seen', 'When the log last shows a request for the URL.'],
  col_o_bots: ['Bots', 'Which crawlers asked for the URL.'],
  col_gets: ['Requests', 'How many requests the crawler made.'],
  col_robots_ok:
      ['Allowed by robots.txt', 'Whether the site\'s robots.txt lets this crawler fetch the URL.'],
  col_agent: ['User Agent', 'The name the crawler gives with its requests.'],
  col_visitor: ['Visitor', 'Who sends the crawler: a search engine, an AI company or a tool.'],
  col_assistant: ['AI Assistant', 'The AI assistant the crawler fetches for.'],
  col_role: [
    'Role',
    'What the crawler does: build a search index, train models, or fetch a page a user asked about.'
  ],
  col_other: ['Other', 'Requests from crawlers not listed above.'],

  // Crawl overview.
  ovFlags: ['Flags', 'Every flag the checks raised on this crawl: one per URL and check.'],
  ovTickets: [
    'Open Tickets',
    'The crawl\'s flags grouped into tickets, one per check and page group, not closed yet.'
  ],
  ovTop: [
    'Top Checks',
    'The Must Fix and Review checks with the most flagged URLs, Must Fix first, at most 8.'
  ],
  ovChanges: [
    'Changes vs. Previous Crawl',
    'The checks newly flagged and those resolved since the previous crawl of the property.'
  ],
  ovCats: ['By Category', 'The checks grouped by what they look at, with their flags.'],
  ovCatTop: ['Top Check', 'The category\'s check with the most flagged URLs.'],
  ovCatFix: ['Must Fix Checks', 'Checks of the category with Must Fix flags.'],
  ovCatRev: ['Review Checks', 'Checks of the category with Review flags.'],
  ovCatRun:
      ['Checks Run', 'How many of the category\'s checks ran on this crawl, of those it has.'],
  ovGroups: ['Page Groups', 'Pages that share a URL pattern and layout, with their flags.'],
  ovGrpPages: ['HTML Pages', 'HTML pages in the page group.'],
  ovGrpFix: ['Must Fix Checks', 'Checks with Must Fix flags on pages of the group. Red from 1.'],
  ovGrpRev: ['Review Checks', 'Checks with Review flags on pages of the group. Orange from 1.'],
  ovSummary: [
    'Crawl Summary',
    'The crawl in facts: its type, status, rendering, XML Sitemap coverage and the checks that ran.'
  ],
  ovSmCover: [
    'XML Sitemap URLs Fetched',
    'The URLs the XML Sitemaps list that the crawl fetched, of all they list.'
  ],
  ovChecksRun: [
    'Checks Run',
    'The checks that ran, of those that apply to this crawl. Not Run lists those that could not, each with what it needs.'
  ],
  ovNa: [
    'Not Applicable',
    'Checks with nothing to judge on this crawl, such as hreflang checks on a site in one language.'
  ],
  ovSample: [
    'Sample',
    'This crawl fetched a sample of URLs per page group, not every page: counts cover the sample. Crawl the Rest fetches what it left out, in the same crawl.'
  ],
  ovTypes:
      ['Content Types', 'The kinds of file the server said it sent, with how many URLs of each.'],
  ovNext: [
    'Next Actions',
    'What to do next: the checks that could not run, grouped by what they need, each with the way to it.'
  ],
  ovSteps: [
    'Crawl Steps',
    'The crawl\'s steps, from following links to running the checks, and how each ended.'
  ],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
