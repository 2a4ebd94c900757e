// pagefacts get RUN: facts read once from the stored HTML of a crawl, for
// the category screens: four maps keyed by URL,
//   hreflang  URL -> [[language, target]]   (link elements and Link headers)
//   schema    URL -> [type name]            (JSON-LD, microdata, RDFa)
//   images    image URL -> {"alt", "pages"} (the first alt seen, or null;
//                                            the HTML pages using it)
//   local     URL -> [{"type", "name", "phone", "address", "has_hours",
//             "lat", "lng", "req", "rec", "street", "locality", "country"}]
//             (the nodes the local business checks read)
// Each page is read by the crawler module's parser (zelto_page_facts);
// pages without a fact are left out of that map.
//
// international get RUN: the hreflang versions of the crawl with the
// countries of their Search Console clicks and GA4 sessions, from the same
// hreflang facts.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "audit/groups/local/local.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/entries/page_facts_entry.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"
#include "outputs/crawl_tools/crawl_tools.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

ZeltoPageFactsFn load_page_facts() {
  return module_entry_as<ZeltoPageFactsFn>("libzelto_crawl.so", "zelto_page_facts",
                                           "crawler module", "page facts entry");
}

fs::path stored_run(const std::string& run) {
  fs::path dir = paths::run_folder(engine_folders().runs, run);
  if (run.empty() || run.starts_with(".") || !fs::is_regular_file(dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run + "\" to read page facts from; open a stored crawl.");
  }
  return dir;
}

// The Link header values of every page, joined by line feeds, by URL.
std::map<std::string, std::string> link_headers(const fs::path& dir) {
  std::map<std::string, std::string> out;
  sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
  if (!db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'headers'").as_int()) return out;
  db.each("SELECT url, headers FROM headers", {}, [&](const sql::Row& row) {
    Json list = try_parse_json(row[1].as_text());
    if (!list.is_array()) return true;
    for (const Json& pair : list) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        continue;
      if (ascii_lower(pair[0].get<std::string>()) != "link") continue;
      std::string& joined = out[row[0].as_text()];
      if (!joined.empty()) joined += '\n';
      joined += pair[1].get<std::string>();
    }
    return true;
  });
  return out;
}

Json facts_of(ZeltoPageFactsFn read, const std::string& url, const std::string& html,
              const std::string& links) {
  std::unique_ptr<char, decltype(&std::free)> text(
      read(url.c_str(), html.data(), html.size(), links.c_str()), &std::free);
  if (!text) return nullptr;
  Json facts = try_parse_json(text.get());
  return facts.is_discarded() ? Json(nullptr) : facts;
}

void add_images(Json& images, const Json& used) {
  std::set<std::string> once;
  for (const Json& img : used) {
    const std::string src = img[0].get<std::string>();
    if (!images.contains(src)) images[src] = {{"alt", nullptr}, {"pages", 0}};
    Json& entry = images[src];
    if (entry["alt"].is_null() && img[1].is_string()) entry["alt"] = img[1];
    if (once.insert(src).second) entry["pages"] = entry["pages"].get<long long>() + 1;
  }
}

// The page's LocalBusiness nodes, in JSON-LD, microdata or RDFa, as the
// local business checks read a node: type, name, phone, address,
// has_hours, lat, lng, req, rec, street, locality and country; the
// crawler's short list when the page does not parse or none is read.
Json local_nodes(const std::string& url, const std::string& html, const Json& brief) {
  Json out = Json::array();
  try {
    crawl::Doc d = crawl::parse_html(html);
    for (const auto& n : checks::local::page_nodes(d)) {
      if (!checks::local::is_local(n)) continue;
      checks::local::NodeDetails f = checks::local::node_facts(n, url);
      out.push_back({{"type", f.type},
                     {"name", f.name},
                     {"phone", f.phone},
                     {"address", f.address},
                     {"has_hours", f.has_hours},
                     {"lat", f.lat},
                     {"lng", f.lng},
                     {"req", f.req},
                     {"rec", f.rec},
                     {"street", f.street},
                     {"locality", f.locality},
                     {"country", f.country}});
    }
  } catch (const Error&) {
    return brief;
  }
  return out.empty() ? brief : out;
}

}  // namespace

std::string answer_pagefacts(const Words& args, const std::string&) {
  action_of("pagefacts", args, {"get"});
  if (args.size() < 2) {
    throw UsageError("The pagefacts request needs the run folder name.",
                     "usage: bridge pagefacts get RUN");
  }
  fs::path dir = stored_run(args[1]);
  ZeltoPageFactsFn read = load_page_facts();
  auto links = link_headers(dir);
  Json out = {{"hreflang", Json::object()},
              {"schema", Json::object()},
              {"images", Json::object()},
              {"local", Json::object()}};
  runs::each_stored_html(dir, [&](const std::string& url, const std::string& html) {
    auto found = links.find(url);
    Json facts = facts_of(read, url, html, found == links.end() ? std::string() : found->second);
    if (facts.is_null()) return;
    if (!facts["local"].empty()) facts["local"] = local_nodes(url, html, facts["local"]);
    for (const char* key : {"hreflang", "schema", "local"})
      if (!facts[key].empty()) out[key][url] = facts[key];
    add_images(out["images"], facts["images"]);
  });
  return dumps(out);
}

std::string answer_international(const Words& args, const std::string&) {
  action_of("international", args, {"get"});
  if (args.size() < 2) {
    throw UsageError("The international request needs the run folder name.",
                     "usage: bridge international get RUN");
  }
  fs::path dir = stored_run(args[1]);
  ZeltoPageFactsFn read = load_page_facts();
  auto links = link_headers(dir);
  crawltools::HreflangOf hreflang;
  runs::each_stored_html(dir, [&](const std::string& url, const std::string& html) {
    auto found = links.find(url);
    Json facts = facts_of(read, url, html, found == links.end() ? std::string() : found->second);
    if (facts.is_null() || !facts["hreflang"].is_array()) return;
    for (const Json& pair : facts["hreflang"]) {
      if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
        hreflang[url].emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  });
  return dumps(crawltools::markets(dir, hreflang));
}

}  // namespace zelto::bridge
