// Rendering a page inside a crawl that fetches through Chrome: the crawl
// hands its own browser, loop and context (the one that passed the site's
// verification) and its crawl database, so the render does not meet the
// site's challenge again. The crawl reaches this by name at run time
// (libzelto_render.so links the crawl, so the crawl cannot link it).
#pragma once

extern "C" {

struct ZeltoRenderPage {
  void* child;            // zelto::browser::Child*
  void* loop;             // zelto::http::AsyncClient*
  const char* context;    // the crawl's browser context
  const char* url;        // the page
  const char* root_host;  // the crawled site's host
  double rps;             // the pace of the site's own requests while rendering
  int timeout;            // the no-activity limit in seconds
  void* db;               // zelto::sql::Db*: the crawl database (rows not committed)
  int audit;              // non-zero: the page audit runs too
  // Out: the page's state ("rendered", "render_timeout", "render_error"), or
  // on status 1 the sentence saying why the page was not rendered.
  char said[512];
};

// Status 0: the rows were written; 1: the page was not rendered.
int zelto_render_page(ZeltoRenderPage* page);

using ZeltoRenderPageFn = int (*)(ZeltoRenderPage*);
}
