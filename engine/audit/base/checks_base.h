// The check base: everything a check group uses, in one include.
//   outcome.h  Final, Finding, Pending, Later, Results, state_of
//   crawl.h    Crawl (the crawl context) and SCHEMA
//   scan.h     the head scan record
//   runners.h  check_pages, check_scan, needs_headers, check_items,
//              needs_links, partial_graph, robots_not_checkable
//   helpers.h  normalize, words, body_text, element tests ...
//   code_text.h  code and signature markup, SVG and MathML content
//   history.h  the earlier crawl of the same site
//   group.h    the group module contract with the audit driver
#pragma once

#include "audit/base/code_text.h"
#include "audit/base/crawl.h"
#include "audit/base/group.h"
#include "audit/base/helpers.h"
#include "audit/base/history.h"
#include "audit/base/outcome.h"
#include "audit/base/runners.h"
#include "audit/base/scan.h"
#include "audit/base/template_of.h"
