// The stored crawl: one finished crawl's folder read back, as the audit's
// check groups, the outside sources, the after-crawl steps and the outputs
// read it. Pages are parsed with the crawler's own parser and named in its
// normal form.
//   crawl.h            Crawl (the crawl context), its page and site records
//   outcome.h          what a check answers: Final, Finding, Pending, Later,
//                      Results, state_of
//   page_list.h …      the compact address table, page lists, page maps,
//                      response records and URL states the context holds
//   scan.h             the head scan record
//   helpers.h          normalize, words, body_text, element tests …
//   walk.h             one pass over a parsed page's tree
//   code_text.h        code and signature markup, SVG and MathML content
//   template_of.h      the template pair of a crawled page
//   history.h          the earlier crawl of the same site
//   lighthouse_data.h  the stored Lighthouse and Chrome UX Report data
//   page_cut.h         what the reading limit leaves unjudgeable on a long page
#pragma once

#include "code_text.h"
#include "crawl.h"
#include "helpers.h"
#include "history.h"
#include "lighthouse_data.h"
#include "page_cut.h"
#include "template_of.h"
#include "walk.h"
