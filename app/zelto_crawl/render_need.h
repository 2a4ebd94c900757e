// Whether a page's text is in the HTML the server sent or only shows once
// scripts run, judged from the HTML alone: "server", "partial" or
// "javascript", with one line saying why ("#__next app root with 480 words,
// hydrated (__NEXT_DATA__)").
#pragma once

#include <string>
#include <string_view>

#include "document.h"

namespace zelto::crawl {

struct RenderNeed {
  std::string need;  // "server", "partial" or "javascript"
  std::string why;
};

// doc is the parsed page (any element of it), body the raw response body.
// Throws on a failure while measuring; never returns an empty need.
RenderNeed render_need(const Node& doc, std::string_view body);

}  // namespace zelto::crawl
