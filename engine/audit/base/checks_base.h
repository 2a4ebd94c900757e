// The check base: everything a check group uses, in one include.
//   stored_crawl.h  the stored crawl: Crawl (the crawl context), the outcome
//                   kinds (Final, Finding, Pending, Later, Results,
//                   state_of), the head scan record, the page helpers, the
//                   template pair and the earlier crawl of the same site
//   runners.h  check_pages, check_scan, needs_headers, check_items,
//              needs_links, partial_graph, robots_not_checkable
//   group.h    the group module contract with the audit driver
#pragma once

#include "audit/base/group.h"
#include "audit/base/runners.h"
#include "crawl/stored_crawl/stored_crawl.h"
