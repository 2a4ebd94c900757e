// The search engine's news for the window's Links & News box: ranking
// incidents from the status dashboard, the blog and the documentation
// updates, each read from the address its setting names (news.cc).
#pragma once

#include <filesystem>

#include "core/json.h"

namespace zelto::news {

// The items of an RSS or Atom feed's body ({title, url, day} each); the
// ranking incidents of the status dashboard's JSON answer at `address`.
// Each throws Error when the body is not XML or not a JSON list.
Json feed_items(const std::string& body);
Json incidents(const std::string& body, const std::string& address);

// {updates, blog, docs, error}: the answer kept in `data` (news.json) while
// it is fresh, unless `refresh` asks to read the feeds again.
Json news(bool refresh, const std::filesystem::path& data);

}  // namespace zelto::news
