// Sitemap files cut at the size cap. A cut that goes through an entry once
// queued a partial address (the host and part of the port of the next
// entry); each case marks where the cap falls and names the addresses that
// must be kept, so a reader test serves the whole file and lowers the cap
// to the mark.
#pragma once

#include <string>
#include <vector>

namespace zelto::testkit {

struct CutSitemap {
  // The whole file; "{o}" stands for the serving origin and "|" marks the
  // cap (the first byte that is not read). The mark is not served.
  std::string body;
  const char* content_type;
  std::vector<std::string> kept;  // paths of the addresses kept, in order
  const char* what;
};

const std::vector<CutSitemap>& cut_sitemaps();

// The case's body for origin, without the mark, and the cap the mark gives.
struct ServedCut {
  std::string body;
  std::size_t cap;
};
ServedCut served_cut(const CutSitemap& c, const std::string& origin);

}  // namespace zelto::testkit
