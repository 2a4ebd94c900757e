// One message to every channel routed for a site and switched on for the
// message's kind, and the crawl end message.
#include <cmath>

#include "chat.h"
#include "core/http.h"
#include "core/numbers.h"
#include "core/sqlite.h"
#include "folders/runs/runs.h"

namespace zelto::chat {

namespace {

constexpr std::size_t kAccessChars = 300;

struct Title {
  std::string_view state, text;
};
constexpr Title kTitles[] = {{"done", ": crawl finished"},
                             {"stopped", ": crawl stopped"},
                             {"blocked", ": crawl blocked"},
                             {"limit", ": crawl reached its URL limit"},
                             {"empty", ": crawl ended with nothing fetched"}};

// A short name for the kind of a failure.
std::string failure_kind(const std::exception& e) {
  if (auto* r = dynamic_cast<const http::RequestError*>(&e)) return r->kind();
  if (dynamic_cast<const sql::DbError*>(&e)) return "DatabaseError";
  if (dynamic_cast<const FileError*>(&e)) return "FileError";
  return "Error";
}

std::int64_t count_of(const Json& c, const char* key) {
  if (!c.contains(key) || !is_set(c[key])) return 0;
  const Json& v = c[key];
  if (v.is_number()) return static_cast<std::int64_t>(std::trunc(v.get<double>()));
  if (v.is_string()) {
    std::string s = v;
    std::size_t used = 0;
    long long n = 0;
    try {
      n = std::stoll(s, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used && used == s.size()) return n;
  }
  throw Error("The crawl summary's \"" + std::string(key) + "\" is not a count.");
}

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

std::string cut(const std::string& text, std::size_t n) {
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) break;
      ++count;
    }
  }
  return text.substr(0, i);
}

// Whether the user's move on to the XML Sitemaps, not a URL limit it
// reached, left the crawl's URLs unfetched.
bool moved_on_first(const Json& c) {
  if (count_of(c, "moved_on") <= 0) return false;
  const Json opts = c.contains("opts") && c["opts"].is_object() ? c["opts"] : Json::object();
  const std::int64_t max =
      opts.contains("max") && opts["max"].is_number() ? count_of(opts, "max") : 0;
  return !(max > 0 && count_of(c, "urls") >= max);
}

}  // namespace

Json send(const fs::path& data, const std::string& kind, const std::string& title,
          const std::vector<std::string>& lines, const std::string& host,
          const std::optional<fs::path>& runs) {
  Json out = Json::object();
  try {
    for (const auto& c : targets(data, host, runs)) {
      if (!c.contains(kind) || !is_set(c[kind])) continue;
      std::string id = c.at("id");
      std::string address = url_of(id);
      if (address.empty()) continue;
      out[id] = post(c.at("service").get<std::string>(), title, lines, address);
    }
  } catch (const std::exception& e) {
    out["error"] = failure_kind(e);
  }
  return out;
}

std::pair<std::string, std::vector<std::string>> crawl_lines(const Json& c) {
  std::string state =
      c.contains("state") && c["state"].is_string() ? c["state"].get<std::string>() : "";
  std::string host = c.contains("host") && is_set(c["host"]) ? text_of(c["host"]) : "";
  std::string title = host + ": crawl ended";
  for (const auto& t : kTitles)
    if (t.state == state) title = host + std::string(t.text);
  // The user's move on to the XML Sitemaps left URLs of the links unfetched:
  // no URL limit ended the crawl (a limit it reached tells itself).
  if (state == "limit" && moved_on_first(c))
    title = host + ": crawl moved on to the XML Sitemaps before every link was followed";
  // Where nothing answered, no site refused the crawl: it fetched nothing.
  if (state == "blocked" && c.contains("access") && c["access"].is_object() &&
      c["access"].value("code", std::string()) == "unreachable")
    title = host + ": crawl ended with nothing fetched";
  // A crawl whose checks did not run to their end holds no flags to count,
  // nor does one that fetched nothing.
  const bool checked = !(c.contains("checks_ran") && c["checks_ran"] == false);
  // A crawl that ran to its end over part of the site only (a depth limit,
  // a sample) or without its checks is not told as the site's.
  const bool part =
      c.contains("partial") && c["partial"].is_string() && !c["partial"].get<std::string>().empty();
  if (state == "done" && part)
    title = host +
            (checked ? ": crawl finished on part of the site" : ": crawl ended without its checks");
  // A step that gave up on part of its work (pages Chrome never rendered, a
  // field data read that failed): the crawl ran to its end, but not whole.
  const std::string gave_up =
      c.contains("gave_up") && c["gave_up"].is_string() ? c["gave_up"].get<std::string>() : "";
  if (state == "done" && !part && !gave_up.empty())
    title = host + ": crawl finished with a step that gave up";
  std::vector<std::string> lines;
  lines.push_back(format_thousands(count_of(c, "urls")) + " URLs fetched, " +
                  format_thousands(count_of(c, "html200")) + " HTML pages with status 200.");
  if (!checked) {
    lines.push_back("The checks did not run on this crawl.");
  } else if (c.contains("findings") && !c["findings"].is_null() && count_of(c, "urls") > 0) {
    const std::int64_t found = count_of(c, "findings");
    std::string flags = format_thousands(found) + (found == 1 ? " flag" : " flags");
    if (c.contains("open") && is_set(c["open"])) {
      const std::int64_t open = count_of(c, "open");
      flags += ", " + format_thousands(open) + (open == 1 ? " open ticket." : " open tickets.");
    } else {
      flags += ".";
    }
    lines.push_back(flags);
  }
  // Why the crawl does not stand for its whole site, in the run list's words.
  if (c.contains("partial") && c["partial"].is_string() && !c["partial"].get<std::string>().empty())
    lines.push_back("This crawl " + c["partial"].get<std::string>() + ".");
  if (!gave_up.empty()) lines.push_back("This crawl " + gave_up + ".");
  // A stop the crawl made itself (its disk's free space, the site's
  // slowness) says why, in the words every reader outside the window gives.
  const std::string why = c.contains("stopped_why") && c["stopped_why"].is_string()
                              ? c["stopped_why"].get<std::string>()
                              : "";
  if (state == "stopped" && (why.starts_with("by the disk") || why.starts_with("by the site's")))
    lines.push_back("It was stopped " + why + ".");
  if (state == "stopped") {
    // The URL limit a crawl keeps leaves its queue unfetched by a resume.
    const Json opts = c.contains("opts") && c["opts"].is_object() ? c["opts"] : Json::object();
    const std::int64_t max =
        opts.contains("max") && opts["max"].is_number() ? count_of(opts, "max") : 0;
    const bool held = max > 0 && count_of(c, "urls") >= max;
    const std::string stage = c.contains("stopped_stage") && c["stopped_stage"].is_string()
                                  ? c["stopped_stage"].get<std::string>()
                                  : "";
    if (!held && c.contains("left") && is_set(c["left"])) {
      lines.push_back(format_thousands(count_of(c, "left")) +
                      " URLs left: Resume in Zelto continues it.");
    } else if (!stage.empty()) {
      lines.push_back("Resume in Zelto continues it at its " + runs::stage_words(stage) + " step.");
    }
  }
  if (state == "blocked" && c.contains("access") && is_set(c["access"])) {
    const Json& a = c["access"];
    std::string evidence =
        a.is_object()
            ? (a.contains("evidence") && !a["evidence"].is_null() ? text_of(a["evidence"]) : "")
            : text_of(a);
    lines.push_back(cut(evidence, kAccessChars));
  }
  std::string label = c.contains("label") && is_set(c["label"]) ? text_of(c["label"]) : "";
  if (auto at = label.find("Zelto crawl"); at != std::string::npos) {
    label.replace(at, 11, "Crawl");
  }
  lines.push_back(label);
  std::vector<std::string> kept;
  for (auto& l : lines)
    if (!l.empty()) kept.push_back(std::move(l));
  return {title, kept};
}

}  // namespace zelto::chat
