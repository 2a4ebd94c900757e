// The tool functions of the registry, one per tool, each in the file that
// owns its family (read_*.cc, crawl_control.cc, watch.cc, settings_tools.cc).
#pragma once

#include "mcp.h"

namespace zelto::mcp {

Json list_crawls(Context& ctx, const Json& a);
Json crawl_summary(Context& ctx, const Json& a);
Json pages(Context& ctx, const Json& a);
Json page(Context& ctx, const Json& a);
Json findings(Context& ctx, const Json& a);
Json tickets(Context& ctx, const Json& a);
Json alerts(Context& ctx, const Json& a);
Json templates(Context& ctx, const Json& a);
Json checks_catalogue(Context& ctx, const Json& a);
Json watch(Context& ctx, const Json& a);
Json get_settings(Context& ctx, const Json& a);
Json set_settings(Context& ctx, const Json& a);
Json start_crawl(Context& ctx, const Json& a);
Json stop_crawl(Context& ctx, const Json& a);
Json delete_crawl(Context& ctx, const Json& a);
Json diagnose_crawl(Context& ctx, const Json& a);

// A text argument that is null or empty counts as not given.
inline bool given(const Json& v) {
  return v.is_string() && !v.get<std::string>().empty();
}

}  // namespace zelto::mcp
