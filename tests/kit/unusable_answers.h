// Answers a client cannot use, from a site that is up: a body past the
// crawler's 50 MiB cap, gzip that does not inflate, bytes that are no
// HTTP/1 answer (an HTTP/2-only server), a status line of a megabyte, a
// header line past libcurl's limit, headers past what browsers read, a
// body shorter than its Content-Length before the close, a body that
// trickles past the client's timeout. Each case names the words the page's
// stored failure holds, so the fetcher's tests and a loopback crawl share
// one table.
#pragma once

#include <string>
#include <vector>

#include "raw_answers.h"

namespace zelto::testkit {

struct UnusableAnswer {
  const char* what;
  const char* slug;  // a path part naming the case: "/<slug>/<n>"
  RawAnswer answer;
  std::string named;  // the page's failure holds this
  bool slow = false;  // it ends only when the client's timeout runs out
};

const std::vector<UnusableAnswer>& unusable_answers();

// One more than the crawler reads of a body.
inline constexpr std::uint64_t PAST_BODY_CAP = (50u << 20) + 1;

}  // namespace zelto::testkit
