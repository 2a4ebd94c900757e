// The server's tools, page by page; one tool call flattened into its text
// and structured content; and the connection test's one sentence.
#include <algorithm>

#include "core/text.h"
#include "sources/client/source_store.h"
#include "zodaduv.h"

namespace zelto::zodaduv {

namespace {

constexpr std::size_t CALL_ERROR_CHARS = 300;
constexpr const char* NO_TOOLS =
    "Connected, but the key opens no tools. MCP is on the Core and Pro plans of SEO Gets.";
constexpr const char* NEEDS_PLAN =
    "Connected, but SEO Gets asks for a Core or Pro plan to open its MCP tools.";

bool is_set(const Json& v) {
  return sources::is_set(v);
}

// Anything that is no object reads as null, like a missing key, so lookups can be chained on a
// server's answer without checking its shape first.
Json member(const Json& o, const char* k) {
  if (!o.is_object()) return nullptr;
  auto v = o.find(k);
  return v == o.end() ? Json(nullptr) : *v;
}

std::string text_or_empty(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return is_set(v) ? dumps(v) : "";
}

}  // namespace

// Searched for in descriptions already put in lower case, so entries must be lower case too.
// "subscri" covers both "subscribe" and "subscription".
const std::vector<std::string_view> PLAN = {"subscri", "upgrade", "core or pro", "paid plan"};

// Gathers pages until the server gives no further cursor, repeats one, or MOST_PAGES requests have
// been made; in each case the tools gathered so far are returned. A failure on a later page throws
// and gives none of them.
Json Session::tools() {
  Json all = Json::array();
  std::vector<Json> seen;  // cursors asked so far: a repeated one ends the listing
  Json cursor = nullptr;
  for (int page = 0; page < MOST_PAGES; ++page) {
    Json params = cursor.is_null() ? Json::object() : Json{{"cursor", cursor}};
    Json r = post("tools/list", params);
    Json list = member(r, "tools");
    if (is_set(list) && list.is_array())
      for (const Json& t : list) all.push_back(t);
    Json next = member(r, "nextCursor");
    // With cursors A, B, A the third answer ends the loop: its tools are already added, and page A
    // is not asked for again.
    if (!is_set(next) || std::find(seen.begin(), seen.end(), next) != seen.end()) break;
    seen.push_back(next);
    cursor = next;
  }
  return all;
}

Json Session::call(const std::string& name, const Json& args) {
  Json r =
      post("tools/call", Json{{"name", name}, {"arguments", is_set(args) ? args : Json::object()}});
  Json content = member(r, "content");
  std::string text;
  bool first = true;
  if (content.is_array()) {
    for (const Json& part : content) {
      if (member(part, "type") != Json("text")) continue;
      // The newline depends on the part's position, not on whether text is empty, so the parts ""
      // and "a" give a newline and then "a". Parts of other types are skipped and add no newline.
      text += (first ? "" : "\n") + text_or_empty(member(part, "text"));
      first = false;
    }
  }
  // A tool that fails still answers with a normal result, which post lets through; the text
  // gathered above is then the error message. That is why this check follows the loop.
  if (is_set(member(r, "isError")))
    throw Fail("SEO Gets: " + first_code_points(text, CALL_ERROR_CHARS));
  return Json{{"text", text}, {"data", member(r, "structuredContent")}};
}

// Opens its own session with the saved key. A missing key or a refused connection throws Fail; a
// connection without usable tools is still "ok", with the level "warn".
Json test() {
  Session s;
  Json init = s.open();
  Json tools = s.tools();
  Json info = member(init, "serverInfo");
  Json name = member(is_set(info) ? info : Json::object(), "name");
  std::string server = is_set(name) ? text_or_empty(name) : "SEO Gets";
  if (tools.empty()) return Json{{"ok", true}, {"level", "warn"}, {"said", NO_TOOLS}};
  std::string described;
  for (std::size_t i = 0; i < tools.size(); ++i)
    described += (i ? " " : "") + text_or_empty(member(tools[i], "description"));
  described = lower(described);
  // Plan words count only when at most two tools are listed. With three or more, a description
  // that mentions an upgrade does not turn the result into a warning.
  if (tools.size() <= 2)
    for (std::string_view w : PLAN)
      if (described.find(w) != std::string::npos)
        return Json{{"ok", true}, {"level", "warn"}, {"said", NEEDS_PLAN}};
  Json names = Json::array();
  for (const Json& t : tools) names.push_back(member(t, "name"));
  std::size_t count = tools.size();
  return Json{{"ok", true},
              {"said", "Connected to " + server + ": " + std::to_string(count) + " tool" +
                           (count == 1 ? "" : "s") + "."},
              {"tools", names}};
}

}  // namespace zelto::zodaduv
