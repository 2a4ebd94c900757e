// "localseo get|collect|estimate|grid|listings HOST": the Local SEO panel's
// engine side, answered by zelto_local.
//   get       input {"run": RUN}: the site's stored state (zelto_local's
//             latest) with "connected" (a DataForSEO login is stored) and
//             "compare": each looked-up location page to "Not Found",
//             "Matches" or "Differs: " and what differs (phone, address,
//             website) against the first LocalBusiness node (JSON-LD,
//             microdata or RDFa) of that page in the crawl RUN, or "Not
//             Compared" when the crawl holds no such markup of the page; a
//             page still queued is left out
//   collect   the queued answers, at no cost
//   estimate  input {"kind", "n", "searches", "queue", "cap"}
//   grid      input the grid's input map
//   listings  input the Listings Check's input map ("live" runs as "priority")
// A refusal is the failure's sentence, as the page shows it.
#include <cctype>
#include <filesystem>

#include "audit/groups/local/local.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "folders/paths/paths.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "sources/client/source_store.h"
#include "sources/dataforseo/dataforseo.h"
#include "sources/local/local.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

// A profile found for a page the crawl holds no LocalBusiness markup of.
constexpr const char* NOT_COMPARED = "Not Compared";

Json input_of(const std::string& input) {
  if (strip(input).empty()) return Json::object();
  Json in = try_parse_json(input);
  if (!in.is_object()) {
    throw Error("The Local SEO request's input is not a JSON object; send one such as {}.");
  }
  return in;
}

// The first LocalBusiness node of each page of the crawl, by page address.
std::map<std::string, checks::local::NodeFacts> markup_of(const fs::path& dir) {
  std::map<std::string, checks::local::NodeFacts> out;
  runs::each_stored_html(dir, [&](const std::string& url, const std::string& html) {
    try {
      crawl::Doc d = crawl::parse_html(html);
      for (const auto& n : checks::local::page_nodes(d)) {
        if (!checks::local::is_local(n)) continue;
        out.emplace(url, checks::local::node_facts(n, url));
        break;
      }
    } catch (const Error&) {
      // A page that does not parse has no markup to compare.
    }
  });
  return out;
}

Json compare(const std::string& run, const Json& record) {
  Json out = Json::object();
  if (!record.is_object() || !record.contains("locations")) return out;
  std::map<std::string, checks::local::NodeFacts> marked;
  std::string site;
  if (!run.empty() && !run.starts_with(".")) {
    fs::path dir = paths::run_folder(engine_folders().runs, run);
    if (fs::is_regular_file(dir / "crawl.sqlite")) {
      marked = markup_of(dir);
      sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
      site = checks::local::bare_host(
          db.scalar("SELECT value FROM settings WHERE key = 'start'").as_text());
    }
  }
  for (const auto& row : record["locations"]) {
    if (!row.is_object() || !row.contains("page") || !row["page"].is_string()) continue;
    std::string page = row["page"].get<std::string>();
    if (!row.contains("profile") || !row["profile"].is_object()) {
      if (row.value("answered", false)) out[page] = "Not Found";
      continue;
    }
    std::string key = checks::normalize(page);
    auto m = marked.find(key.empty() ? page : key);
    if (m == marked.end()) {
      out[page] = NOT_COMPARED;
      continue;
    }
    std::vector<std::string> differ;
    for (const auto& [what, text] :
         checks::local::nap_differences(m->second, row["profile"], site)) {
      if (what != "name") differ.push_back(what);
    }
    std::string said;
    for (const auto& d : differ) said += (said.empty() ? "" : ", ") + d;
    out[page] = differ.empty() ? "Matches" : "Differs: " + said;
  }
  return out;
}

Json answer_of(const std::string& action, const std::string& host, Json in) {
  if (action == "get") {
    Json state = local::latest(host);
    auto login = sources::keychain(dataforseo::SECRET_ITEM);
    state["connected"] = login.has_value() && !strip(*login).empty();
    state["compare"] = compare(in.value("run", std::string()), state["listings"]);
    return state;
  }
  if (action == "collect") return local::collect(host);
  if (action == "estimate") {
    std::string kind = in.value("kind", std::string("grid"));
    return local::estimate(kind, in.value("n", kind == "grid" ? 49LL : 1LL),
                           in.value("searches", 1LL), in.value("queue", std::string("standard")),
                           in.value("cap", 2.0));
  }
  if (action == "grid") return local::grid(host, in);
  if (in.value("queue", std::string()) == "live") in["queue"] = "priority";
  return local::listings(host, in);
}

}  // namespace

std::string answer_localseo(const Words& args, const std::string& input) {
  std::string action =
      action_of("localseo", args, {"get", "collect", "estimate", "grid", "listings"});
  std::string host = args.size() > 1 ? args[1] : "";
  try {
    return dumps(answer_of(action, host, input_of(input)));
  } catch (const local::LocalError& e) {
    // The window shows the tools' message as a sentence of its own.
    std::string said = e.what();
    if (!said.empty())
      said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
    if (!said.empty() && said.back() != '.') said += '.';
    throw Error(said);
  } catch (const Json::exception&) {
    throw Error(
        "The Local SEO request's input has a member of the wrong kind; send numbers as "
        "numbers and texts as texts.");
  }
}

}  // namespace zelto::bridge
