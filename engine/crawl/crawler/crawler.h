// The crawler as the other modules use it: addresses, the page reader, the
// few requests made outside a crawl, the sitemaps and the crawl folder. The
// layers' other headers are the crawler's own. Each header reached from here
// includes its siblings by their path beside it, so that this one header
// stands for the layers.
#pragma once

#include "address/groups.h"
#include "address/scope.h"
#include "address/url.h"
#include "common/constants.h"
#include "driver/page_rules.h"
#include "html/charset.h"
#include "html/codecs.h"
#include "html/css_refs.h"
#include "html/document.h"
#include "html/extract.h"
#include "html/heading.h"
#include "html/html.h"
#include "html/link_position.h"
#include "html/page_limit.h"
#include "html/xpath_descend.h"
#include "net/external_check.h"
#include "net/identity.h"
#include "net/origin_robots.h"
#include "sitemaps/sitemaps.h"
#include "store/store.h"
