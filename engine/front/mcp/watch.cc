// watch: a watch crawl of listed pages, then the checks on it, then the
// alert rules against an earlier crawl, one child process after another.
//
// What the assistant passes is checked as start_crawl checks it: the site
// must be an http(s) URL of a host with a ".", the list a regular file, and
// only the list's addresses on the site's own host are fetched (the others
// are dropped and counted), so a list cannot send the crawler elsewhere. The
// rate is held to the settings' ceiling unless the site is the person's own,
// the three steps share a time limit, and of each step's output only the
// tail of its standard error is kept.
#include <cmath>
#include <fstream>
#include <map>

#include "core/clock.h"
#include "core/files.h"
#include "core/text.h"
#include "crawl/settings/settings.h"
#include "crawl_access.h"
#include "jobs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

constexpr auto WATCH_LIMIT = std::chrono::seconds(3600);
const char* const LIST_MESSAGE = "watch_list_path must be a file of URLs, one per line";

// The first address of a line, as the crawl module reads a list.
std::string address_in(const std::string& line) {
  std::size_t a = line.find("http://"), b = line.find("https://");
  std::size_t start = std::min(a, b);
  if (start == std::string::npos) return "";
  std::size_t end = line.find_first_of(" \t,;\"'<>", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct WatchList {
  std::vector<std::string> kept;
  std::size_t dropped = 0;
};

WatchList read_list(const fs::path& file, const std::string& host) {
  std::string text = repair_utf8(read_file(file));
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  WatchList list;
  std::vector<std::string> seen;
  for (const std::string& line : splitlines(text)) {
    std::string url = address_in(line);
    if (url.empty()) continue;
    if (std::find(seen.begin(), seen.end(), url) != seen.end()) continue;
    seen.push_back(url);
    std::string h;
    try {
      h = host_and_port(url);
    } catch (const Error&) {
      h.clear();
    }
    if (h == host) {
      list.kept.push_back(url);
    } else {
      ++list.dropped;
    }
  }
  return list;
}

double held_rate(const Context& ctx, const std::string& host, double rps) {
  if (!std::isfinite(rps) || rps <= 0) {
    throw ToolError("rps must be a number of URLs per second above 0, such as 2");
  }
  Json s = settings::for_property(settings::load(ctx.data), host);
  bool own = s.contains("own_site") && s["own_site"] == true;
  return std::min(rps, own ? settings::OWN_SITE_RPS : settings::MAX_RPS);
}

// The step's module, or the not-available-yet sentence when this engine
// folder has no such module.
void check_module(const Context& ctx, const std::string& name) {
  static const std::map<std::string, const char*> LABELS = {
      {"zelto_crawl", "the crawler module"},
      {"zelto_checks", "the audit module"},
      {"zelto_alerts", "the change alerts module"}};
  std::error_code ec;
  if (!fs::exists(module_library(ctx, name), ec)) {
    throw ToolError(
        NotYetError("the " + name.substr(6) + " step of a watch", LABELS.at(name)).what());
  }
}

std::string prefix_of(const std::string& name) {
  return name.substr(0, name.find('-'));
}

}  // namespace

Json watch(Context& ctx, const Json& a) {
  std::string site = site_url(a["site_url"].get<std::string>());
  std::string host = host_and_port(site);
  fs::path list_path = a["watch_list_path"].get<std::string>();
  std::error_code ec;
  if (!fs::is_regular_file(list_path, ec)) throw ToolError(LIST_MESSAGE);
  fs::path previous = crawl_dir(ctx, a["previous_crawl_id"]);
  double rps = held_rate(ctx, host, a["rps"].get<double>());
  WatchList list = read_list(list_path, host);
  if (list.kept.empty()) {
    throw ToolError("the watch list names no page of " + host + " (" +
                    std::to_string(list.dropped) +
                    " addresses of other sites were left out): list pages of the site");
  }
  check_module(ctx, "zelto_crawl");
  check_module(ctx, "zelto_checks");
  std::string stem = prefix_of(a["previous_crawl_id"].get<std::string>()) + "-" +
                     format_utc(now(), "%Y%m%d-%H%M") + "-watch";
  fs::path run = make_folder_exclusive(fs::absolute(ctx.runs), stem);
  fs::path kept = run / "watch-list.txt";
  std::string body;
  for (const std::string& u : list.kept) body += u + "\n";
  write_atomic(kept, body);

  const std::string b = bridge(ctx).string();
  const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
      {"zelto_crawl",
       {b, "-m", "zelto_crawl", "--list", kept.string(), "--rps", float_repr(rps), "--", site,
        run.string()}},
      {"zelto_checks", {b, "-m", "zelto_checks", "--", run.string()}},
      {"zelto_alerts",
       {b, "-m", "zelto_alerts", "--watch", kept.string(), "--", fs::absolute(previous).string(),
        run.string()}}};
  double deadline = now() + static_cast<double>(WATCH_LIMIT.count());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ctx.report(static_cast<double>(i), 3.0,
               std::string("step ") + std::to_string(i + 1) + " of 3: " + steps[i].first);
    auto left =
        std::chrono::seconds(std::max<long long>(1, static_cast<long long>(deadline - now())));
    check_module(ctx, steps[i].first);
    ChildEnd end = run_to_end(ctx, steps[i].second, left);
    if (end.cancelled) throw ToolError("the watch was cancelled during " + steps[i].first);
    if (end.timed_out) {
      throw ToolError("the watch took longer than " + std::to_string(WATCH_LIMIT.count() / 60) +
                      " minutes and was stopped during " + steps[i].first +
                      "; watch fewer pages at once");
    }
    if (end.status != 0) throw ToolError(steps[i].first + " failed: " + end.err_tail);
  }
  ctx.report(3.0, 3.0, "done");
  Json summary = read_json(run / "alerts" / "summary.json");
  return {{"crawl_id", run.filename().string()},
          {"previous_crawl_id", a["previous_crawl_id"]},
          {"site", a["site_url"]},
          {"watched", list.kept.size()},
          {"dropped_other_sites", list.dropped},
          {"rps", rps},
          {"summary", summary}};
}

}  // namespace zelto::mcp
