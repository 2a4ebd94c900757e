// Reading one answer of the MCP server: a JSON body, or a Server-Sent
// Events stream whose events may span several "data:" lines; server
// notifications are passed over and the last message with an id is taken.
#include "core/regex.h"
#include "core/text.h"
#include "zodaduv.h"

namespace zelto::zodaduv {

namespace {

std::vector<std::string> blocks_of(const std::string& body) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto at = body.find("\n\n", start);
    out.push_back(body.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 2;
  }
}

std::vector<std::string> lines_of(const std::string& block) {
  std::vector<std::string> out;
  std::string cur;
  for (std::size_t i = 0; i < block.size(); ++i) {
    char c = block[i];
    if (c == '\r' || c == '\n') {
      out.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < block.size() && block[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

}  // namespace

Json _read(const http::Response& answer) {
  std::string body = repair_utf8(answer.body);
  std::string type = answer.headers.get("Content-Type").value_or("");
  if (type.find("text/event-stream") != std::string::npos) {
    Json chosen = nullptr;
    for (const std::string& block : blocks_of(body)) {
      std::string data;
      bool any = false;
      for (const std::string& line : lines_of(block)) {
        if (!line.starts_with("data:")) continue;
        data += (any ? "\n" : "") + lstrip(line.substr(5));
        any = true;
      }
      if (data.empty()) continue;
      try {
        Json v = loads(data);
        if (v.is_object() && v.contains("id")) chosen = std::move(v);
      } catch (const ParseError&) {
      }
    }
    return chosen;
  }
  if (strip(body).empty()) return nullptr;
  try {
    return loads(body);
  } catch (const ParseError&) {
    throw Fail(
        // clang-format off
        "SEO Gets answered with a page, not MCP: the key may not be valid, or a firewall is in the way.");
    // clang-format on
  }
}

}  // namespace zelto::zodaduv
