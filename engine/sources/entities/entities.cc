/*
 * Asks Google Natural Language for the entities of a crawl's key pages and stores one source row
 * per page that gives a usable answer. The main path runs per page: text_of gets the text,
 * calls.json sends it, page_record turns the answer into a record, and that record is stored under
 * the page's address. A page that fails at any of these steps is skipped, so the final setting
 * counts stored rows, not pages tried.
 */
#include "entities.h"

#include <algorithm>

#include "core/endpoints.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"
#include "sources/search_console/search_console.h"

namespace zelto::entities {

namespace {

constexpr std::string_view NO_KEY =
    "not connected: needs a Google Cloud API key with the Natural Language API (Settings, "
    "Connections, Google)";

// The page's visible text, cut; "" when it has none or cannot be read.
std::string text_of(checks::Crawl& c, const std::string& url) {
  try {
    auto doc = c.doc(url);
    if (!doc) return "";
    // The cut counts code points, not bytes, so it cannot split a multi-byte character.
    return first_code_points(checks::body_text(*doc, false), TEXT_CHARS);
  } catch (const std::exception&) {
    // The caller treats "" as a page to skip, so one unreadable page does not end the run.
    return "";
  }
}

double salience_of(const Json& e) {
  auto s = e.find("salience");
  // A missing or non-numeric salience counts as 0, so such an entity sorts after those with a
  // positive one.
  return s != e.end() && s->is_number() ? s->get<double>() : 0;
}

Json item_of(const Json& e) {
  const Json& meta = e.value("metadata", Json());
  auto meta_text = [&](const char* k) {
    // Not every entity has metadata; an absent object or key is stored as "".
    return meta.is_object() && meta.contains(k) ? meta[k] : Json("");
  };
  const Json& mentions = e.value("mentions", Json());
  return Json{{"name", e.value("name", Json())},
              {"type", e.value("type", Json())},
              {"salience", e.contains("salience") ? e["salience"] : Json(0)},
              {"mid", meta_text("mid")},
              {"wikipedia", meta_text("wikipedia_url")},
              {"mentions", mentions.is_array() ? mentions.size() : 0}};
}

}  // namespace

std::optional<Json> page_record(const Json& answer, const std::string& title,
                                const std::string& h1) {
  if (!answer.is_object() || answer.empty() || answer.contains("error")) return std::nullopt;
  const Json all = answer.value("entities", Json::array());
  // These pointers refer into `all`, which must stay alive and unchanged until the list is built.
  std::vector<const Json*> found;
  for (const auto& e : all) {
    if (e.is_object()) found.push_back(&e);
  }
  // Equal salience keeps the answer's order, so the cut at KEPT gives the same entities for the
  // same answer.
  std::stable_sort(found.begin(), found.end(),
                   [](const Json* x, const Json* y) { return salience_of(*x) > salience_of(*y); });
  Json list = Json::array();
  for (std::size_t i = 0; i < found.size() && i < KEPT; ++i) list.push_back(item_of(*found[i]));
  return Json{{"entities", list}, {"title", title}, {"h1", h1}};
}

void entities(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls) {
  bool replay = calls.recorded && !calls.recorded->empty();
  // A replay leaves the keychain unread and sends no key header.
  std::string key = replay ? "" : sources::keychain(KEY_ITEM).value_or("");
  if (!replay && key.empty()) {
    sources::setting(db, "source_entities", NO_KEY);
    return;
  }
  db.commit();
  checks::Crawl c(run);
  db.execute("DELETE FROM source_rows WHERE source='entities'");
  auto pages = gsc::key_pages(c);
  // A negative --pages becomes 0 before the cast; cast directly, -1 would turn into a huge cap.
  auto cap = static_cast<std::size_t>(std::max<long long>(0, a.get_int("pages", 20)));
  if (pages.size() > cap) pages.resize(cap);
  http::Headers hdr;
  if (!key.empty()) hdr.set("X-Goog-Api-Key", key);
  std::string url = endpoint("GOOGLE_LANGUAGE") + "/v1/documents:analyzeEntities";
  int n = 0;
  for (const auto& page : pages) {
    std::string text = text_of(c, page);
    if (text.empty()) continue;
    Json body{{"document", Json{{"type", "PLAIN_TEXT"}, {"content", text}}},
              {"encodingType", "UTF8"}};
    auto answer = calls.json("entities-" + sources::page_name(page), url, body, hdr);
    if (!answer) continue;
    const checks::PageTexts& texts = c.page_texts(page);
    auto record = page_record(*answer, texts.title, texts.h1);
    if (!record) continue;
    sources::put(db, "entities", "page", page, *record);
    ++n;
  }
  sources::setting(db, "source_entities",
                   "Google Natural Language on " + std::to_string(n) + " key pages");
}

}  // namespace zelto::entities
