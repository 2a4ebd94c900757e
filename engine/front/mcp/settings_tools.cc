// get_settings and set_settings over the crawl settings file of the data
// folder. A change that loosens a crawl's limits (robots.txt ignored,
// own_site, a higher rps, another agent, checks switched off) takes two
// calls with a confirm token, as starting a crawl does: text on a crawled
// page can try to steer an assistant, so the person says yes first.
#include <algorithm>

#include "core/clock.h"
#include "crawl/settings/settings.h"
#include "jobs.h"
#include "tools.h"

namespace zelto::mcp {

namespace {

const char* const HOST_EXAMPLE = "property is a host, for example example.com";

std::string host_arg(const std::string& property) {
  return settings::property_name(property);
}

// "5", "2.5": a rate as people write it.
std::string rate_text(double rps) {
  std::string t = float_repr(rps);
  return t.ends_with(".0") ? t.substr(0, t.size() - 2) : t;
}

// A rate the crawl would not use: above MAX_RPS for a site not marked as
// the person's own, the crawler lowers it. Refused before anyone is asked
// to agree to it, so a stored speed is the speed the next crawl runs at.
void refuse_unusable_rate(const Json& d, const std::string& host, const Json& changes) {
  if (!changes.is_object() || !changes.contains("rps") || !changes["rps"].is_number()) return;
  const double rps = changes["rps"].get<double>();
  const Json& level = host.empty() ? d["defaults"] : d["properties"][host];
  const bool own = level.value("own_site", false) == true ||
                   (!host.empty() && d["defaults"].value("own_site", false) == true &&
                    !level.contains("own_site"));
  if (own || rps <= settings::MAX_RPS) return;
  throw ToolError(
      "A speed of " + rate_text(rps) + " URL/s is above the " + rate_text(settings::MAX_RPS) +
      " URL/s a crawl of " + (host.empty() ? std::string("a site") : host) +
      " may use while it is not marked as your own site; ask for " + rate_text(settings::MAX_RPS) +
      " URL/s or less, or set own_site true for a site you run.");
}

Json answer_for(const Context& ctx, const Json& property) {
  Json d;
  try {
    d = settings::load(ctx.data);
  } catch (const FileError& e) {
    throw ToolError(e.what());  // unreadable, or not a regular file: no JSON was read
  } catch (const Error& e) {
    throw ToolError(std::string("crawl-settings.json is not valid JSON: ") + e.what());
  }
  Json described = Json::object();
  for (const settings::SettingKey& k : settings::KEYS) {
    described[std::string(k.key)] = std::string(k.help);
  }
  // Keys a newer version wrote block nothing and are kept; they are listed
  // apart so that problems names only what a crawl or a change refuses.
  Json out = {{"file", settings::path(ctx.data).string()},
              {"exclude", d["exclude"]},
              {"defaults", d["defaults"]},
              {"properties", d["properties"]},
              {"settings", described},
              {"problems", settings::known_key_problems(d)},
              {"kept_unknown", settings::unknown_keys(d)}};
  if (given(property)) {
    std::string host = host_arg(property.get<std::string>());
    out["property"] = host;
    out["applies"] = settings::for_property(d, host);
  }
  return out;
}

double rate(const Json& v, double fallback) {
  return v.is_number() ? v.get<double>() : fallback;
}

std::vector<std::string> texts(const Json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const Json& x : v) out.push_back(x.is_string() ? x.get<std::string>() : dumps(x));
  return out;
}

// What a set of changes would loosen, as short phrases for the question.
std::vector<std::string> loosened(const Json& before, const Json& changes) {
  std::vector<std::string> out;
  if (!changes.is_object()) return out;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    Json old = before.contains(k) ? before[k] : Json();
    if (k == "robots" && v == "ignore" && old != "ignore") out.push_back("ignore robots.txt");
    if (k == "own_site" && v == true && old != true) out.push_back("treat the site as your own");
    if (k == "rps" && v.is_number() && v.get<double>() > rate(old, settings::MAX_RPS)) {
      out.push_back("raise the speed to " + dumps(v) + " URLs per second");
    }
    if ((k == "agent" || k == "user_agent") && !v.is_null() && v != old) {
      out.push_back("crawl as another agent (" + k + " " + dumps(v) + ")");
    }
    if (k == "checks" && v.is_object()) {
      std::vector<std::string> was =
          texts(old.is_object() && old.contains("off") ? old["off"] : Json());
      for (const std::string& id : texts(v.contains("off") ? v["off"] : Json())) {
        if (std::find(was.begin(), was.end(), id) == was.end()) {
          out.push_back("switch off " + id);
        }
      }
    }
  }
  return out;
}

void apply(Json& d, const std::string& host, const Json& changes, const Json& exclude) {
  Json& properties = d["properties"];
  Json* target = &d["defaults"];
  if (!host.empty()) {
    if (!properties.contains(host)) properties[host] = Json::object();
    target = &properties[host];
  }
  if (changes.is_object()) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
      if (it.value().is_null()) {
        target->erase(it.key());
      } else {
        (*target)[it.key()] = it.value();
      }
    }
  }
  if (!host.empty() && properties[host].empty()) properties.erase(host);
  if (!exclude.is_null()) d["exclude"] = exclude;
}

// The problems of the changed document as the window's saves check it (a
// key of a newer version already in the file is kept), and a key of these
// changes that no setting names, which is a slip of the caller's.
std::vector<std::string> change_problems(const Json& changed, const std::string& host,
                                         const Json& changes) {
  std::vector<std::string> problems = settings::known_key_problems(changed);
  if (!changes.is_object()) return problems;
  const std::string where = host.empty() ? "defaults" : "properties." + host;
  for (auto it = changes.begin(); it != changes.end(); ++it) {
    if (it.value().is_null() || settings::find_key(it.key())) continue;
    for (std::string& t : settings::check_one(it.key(), it.value(), where))
      problems.push_back(std::move(t));
  }
  return problems;
}

}  // namespace

Json get_settings(Context& ctx, const Json& a) {
  return answer_for(ctx, a["property"]);
}

Json set_settings(Context& ctx, const Json& a) {
  Json changes = a["changes"], exclude = a["exclude"], property = a["property"];
  if (given(a["confirm_token"])) {
    // The second call makes exactly the change the person was asked about.
    Json what = ctx.tokens.use_token(a["confirm_token"].get<std::string>(), "set_settings", now());
    changes = what["changes"];
    exclude = what["exclude"];
    property = what["property"];
  }
  Json d = settings::load(ctx.data);
  std::string host;
  if (given(property)) {
    host = host_arg(property.get<std::string>());
    if (host.find('.') == std::string::npos) throw ToolError(HOST_EXAMPLE);
  }
  // A value out of range is named before anyone is asked to agree to it.
  Json changed = d;
  apply(changed, host, changes, exclude);
  std::vector<std::string> problems = change_problems(changed, host, changes);
  if (!problems.empty()) throw ToolError(settings::ProblemsError(problems).what());
  refuse_unusable_rate(changed, host, changes);
  if (!given(a["confirm_token"])) {
    Json before = host.empty() ? d["defaults"] : settings::for_property(d, host);
    std::vector<std::string> risky = loosened(before, changes);
    if (!risky.empty()) {
      std::string token = ctx.tokens.token_for(
          "set_settings", {{"changes", changes}, {"property", property}, {"exclude", exclude}},
          now());
      std::string list;
      for (const std::string& r : risky) list += (list.empty() ? "" : ", ") + r;
      std::string where = host.empty() ? "every crawl" : "crawls of " + host;
      return {{"changed", false},
              {"loosens", Json(risky)},
              {"confirm_token", token},
              {"ask", "Change the crawl settings for " + where + " to " + list + "?"}};
    }
  }
  try {
    settings::save(ctx.data, changed);
  } catch (const settings::ProblemsError& e) {
    throw ToolError(e.what());
  }
  return answer_for(ctx, host.empty() ? Json() : Json(host));
}

}  // namespace zelto::mcp
