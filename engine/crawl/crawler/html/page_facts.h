// What the page facts list reads from one stored page: its hreflang pairs
// (link elements and Link headers), the names of its schema types (JSON-LD,
// microdata, RDFa), its images with their alt text, and its LocalBusiness
// entries. Every address is resolved against the page's base and brought to
// normal form, as the crawl stores them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::crawl {

struct LocalEntry {
  std::string type, name, phone;
};

struct ImageUse {
  std::string src;
  std::optional<std::string> alt;  // none: the img has no alt attribute
};

struct PageFacts {
  std::vector<std::pair<std::string, std::string>> hreflang;  // (language, target)
  std::vector<std::string> schema;                            // distinct, in order found
  std::vector<ImageUse> images;
  std::vector<LocalEntry> local;
};

// The facts of one stored HTML body fetched from url; link_headers are the
// values of its Link response headers. A body that does not parse gives the
// hreflang pairs of the headers alone.
PageFacts page_facts(std::string_view url, std::string_view body,
                     const std::vector<std::string>& link_headers = {});

// A schema type as its last segment after "/", "#" or ":"
// ("https://schema.org/Product" is "Product").
std::string schema_type_name(std::string_view type);

}  // namespace zelto::crawl
