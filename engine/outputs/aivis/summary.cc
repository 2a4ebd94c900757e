// The summary's three parts: rendering over the HTML pages, the AI bot
// view's agents, the AI Search checks.
#include <dlfcn.h>
#include <algorithm>

#include "aivis.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/text.h"

namespace zelto::aivis {

const std::vector<std::pair<std::string, std::string>> RENDER = {
    {"server", "In the HTML"},
    {"partial", "Partly in the HTML"},
    {"javascript", "Needs JavaScript"}};

namespace {

std::map<std::string, std::string> say_of() {
  std::map<std::string, std::string> m;
  for (const auto& [code, label] : RENDER) m[code] = label;
  return m;
}

constexpr std::string_view AI_SEARCH = "AI Search";
const std::string OTHER_PAGES = "Other pages";

std::optional<Json> LIB;
std::filesystem::path LIB_FILE;

// The pointer reaches into m, so it holds while m lives unchanged. Null stands for an absent key
// and for an m that is not an object; a key whose value is JSON null gives a real pointer.
const Json* member(const Json& m, std::string_view k) {
  if (!m.is_object()) return nullptr;
  auto it = m.find(k);
  return it == m.end() ? nullptr : &*it;
}

std::string text_or_empty(const Json& m, std::string_view k) {
  // The qualified name is needed: in this namespace the two-argument overload hides the
  // one-argument function from a plain call.
  return aivis::text_or_empty(member(m, k));
}

std::int64_t count_or_zero(const Json& m, std::string_view k) {
  const Json* v = member(m, k);
  // A value of another type, such as the text "3" or true, counts as 0, so a badly typed count
  // does not fail the summary.
  if (empty(v) || !v->is_number()) return 0;
  return v->get<std::int64_t>();
}

const Json& required(const Json& m, std::string_view k, std::string_view what) {
  const Json* v = member(m, k);
  // Absence alone throws. A key that is present with null or "" passes and is handed on as it
  // stands.
  if (!v) {
    throw Error("The run pack holds " + std::string(what) + " without \"" + std::string(k) +
                "\", so the AI visibility summary cannot be made; pack the run again.");
  }
  return *v;
}

const Json& list(const Json& pack, std::string_view k) {
  // Static because the function returns a reference: a local empty array would be gone when the
  // caller loops over it.
  static const Json none = Json::array();
  const Json* v = member(pack, k);
  return v && v->is_array() ? *v : none;
}

std::string template_of(const Json& page) {
  std::string g = text_or_empty(page, "group");
  // The group wins over the template. When both are empty the "" goes on: the group rows turn it
  // into "Other pages", while the page's own row keeps "".
  return g.empty() ? text_or_empty(page, "template") : g;
}

Json rendering(const PageSource& each_page) {
  RenderCounts counts;
  std::vector<Json> rows;  // the pages that need JavaScript, in page order
  each_page([&](const Json& page) {
    std::string need = counts.judge(member(page, "content_type"), member(page, "status"),
                                    member(page, "render_need"));
    if (need.empty()) return;
    std::string t = template_of(page);
    counts.group(t, need);
    // Pages the server sends whole are counted above but get no row. The test also keeps SAY.at
    // from throwing on a need outside the known codes, and "url" is demanded just of pages that
    // are listed.
    if (need == "javascript" || need == "partial") {
      const Json& url = required(page, "url", "a page");
      rows.push_back(Json::array({url, t, SAY.at(need), text_or_empty(page, "render_why")}));
    }
  });
  // Column 2 holds the label, not the code, hence the comparison with SAY. Pages that need
  // JavaScript come first, then the partial ones, by URL within both: a partial /a stands after a
  // JavaScript /b.
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    bool ja = a[2] == SAY.at("javascript"), jb = b[2] == SAY.at("javascript");
    if (ja != jb) return ja;
    return text_form(&a[0]) < text_form(&b[0]);
  });
  Json out = counts.take();
  out["pages"] = Json(rows);
  return out;
}

// The checks each outside source whose read failed left not checkable
// (the pack's "sources_failed"): check id -> the source's name.
std::map<std::string, std::string> left_by_failed_sources(const Json& pack) {
  std::map<std::string, std::string> out;
  const Json* failed = member(pack, "sources_failed");
  if (!failed || !failed->is_array()) return out;
  for (const auto& s : *failed) {
    const Json* checks = s.is_object() ? member(s, "checks") : nullptr;
    if (!checks || !checks->is_array()) continue;
    // emplace keeps the first entry, so a check listed under two failed sources is put down to the
    // one that comes first in the pack.
    for (const auto& id : *checks) out.emplace(text_form(&id), text_or_empty(s, "name"));
  }
  return out;
}

// The state the checks ended in, as ai_checks reads them: each counted
// check by id, in the words of the run's checks ("cant", "na", "clean"),
// where the pack says which checks the crawl counts ("counted", as the
// window and the report's tables count them: no guess, an alias in its
// primary); else each check run as it stands.
std::vector<std::pair<std::string, std::string>> counted_states(const Json& pack) {
  std::vector<std::pair<std::string, std::string>> out;
  const Json* counted = member(pack, "counted");
  // An empty "counted" object still decides: the result is then empty, with no fall back to the
  // pack's "checks".
  if (counted && counted->is_object()) {
    for (const auto& [id, word] : counted->items()) {
      const std::string w = text_form(&word);
      // ai_checks tests for "cant" and "na" alone, so "ran" can stand for whatever other outcome
      // the pack names.
      out.emplace_back(id, w == "not_run" ? "cant" : w == "not_applicable" ? "na" : "ran");
    }
    return out;
  }
  for (const auto& c : list(pack, "checks"))
    out.emplace_back(text_form(&required(c, "check_id", "a check run")), text_or_empty(c, "state"));
  return out;
}

// The title of a check of the pack, "" when no check run of it is listed.
std::string check_title(const Json& pack, const std::string& id) {
  for (const auto& c : list(pack, "checks"))
    if (text_form(&required(c, "check_id", "a check run")) == id) return text_or_empty(c, "title");
  return "";
}

Json ai_checks(const Json& pack, const std::map<std::string, std::int64_t>& found) {
  const Json& lib = library();
  const std::map<std::string, std::string> failed_left = left_by_failed_sources(pack);
  std::int64_t ran = 0, not_run = 0, passed = 0, by_failure = 0;
  std::vector<std::string> failed_names;
  std::vector<Json> flagged;
  for (const auto& [id, state] : counted_states(pack)) {
    const Json* def = lib.is_object() ? member(lib, id) : nullptr;
    // A check the library does not know, or holds as an empty entry, is left out of all the
    // counts; with no library, every count stays 0.
    if (empty(def)) continue;
    if (!def->is_object()) {
      throw Error("The check library's entry for " + id + " is not a record; reinstall Zelto.");
    }
    const Json* cat = member(*def, "category");
    if (!cat || !cat->is_string() || cat->get<std::string>() != AI_SEARCH) continue;
    // A check that did not apply to the crawl is neither run nor waiting.
    if (state == "cant") ++not_run;
    // by_failure grows only where not_run has just grown, so it is a part of not_run and never
    // more. not_run_words relies on this when it subtracts one from the other.
    if (state == "cant") {
      if (auto at = failed_left.find(id); at != failed_left.end()) {
        ++by_failure;
        if (std::find(failed_names.begin(), failed_names.end(), at->second) == failed_names.end())
          failed_names.push_back(at->second);
      }
    }
    if (state == "cant" || state == "na") continue;
    ++ran;
    // No entry in found means no findings, which is a pass. Findings of a check that did not run
    // are not looked at, as the loop has moved on by now.
    std::int64_t n = found.count(id) ? found.at(id) : 0;
    if (n == 0) {
      ++passed;
    } else {
      flagged.push_back(Json::array({id, check_title(pack, id), n}));
    }
  }
  // Most findings first; checks with equal numbers keep the order of counted_states.
  std::stable_sort(flagged.begin(), flagged.end(), [](const Json& a, const Json& b) {
    return a[2].get<std::int64_t>() > b[2].get<std::int64_t>();
  });
  Json out{{"ran", ran}, {"passed", passed}, {"flagged", Json(flagged)}, {"not_run", not_run}};
  if (by_failure > 0) {
    out["not_run_failed"] = by_failure;
    out["failed_sources"] = failed_names;
  }
  return out;
}

std::filesystem::path default_library_file() {
  Dl_info info{};
  // The address of this very function tells dladdr which loaded module holds the code, so the
  // library is looked for beside that module and not in the working directory.
  if (::dladdr(reinterpret_cast<void*>(&default_library_file), &info) == 0 || !info.dli_fname) {
    return {};
  }
  return std::filesystem::absolute(info.dli_fname).parent_path() / "checks" / "library.json";
}

}  // namespace

// Built from RENDER, which must stay defined earlier in this file: globals of one source file are
// initialised in order of definition.
const std::map<std::string, std::string> SAY = say_of();

bool empty(const Json* v) {
  if (!v || v->is_null()) return true;
  if (v->is_boolean()) return !v->get<bool>();
  // Numbers are compared by value, so 0 and 0.0 are both empty, whereas the text "0" is not.
  if (v->is_number()) return v->get<double>() == 0;
  if (v->is_string() || v->is_array() || v->is_object()) return v->empty();
  return false;
}

std::string text_form(const Json* v) {
  if (!v || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  return dumps(*v);
}

std::string text_or_empty(const Json* v) {
  return empty(v) ? std::string() : text_form(v);
}

std::string RenderCounts::judge(const Json* content_type, const Json* status,
                                const Json* render_need) {
  // A prefix test, so that "text/html; charset=utf-8" passes too.
  if (!text_form(content_type).starts_with("text/html")) return "";
  if (text_form(status) != "200") return "";
  // Counted before the need is looked at: html_ less judged_ is the number of HTML pages without a
  // render need.
  ++html_;
  std::string need = text_or_empty(render_need);
  if (need.empty()) return need;
  ++judged_;
  // Any code is counted here, but take reports the three known ones, so their sum falls short of
  // judged_ if a page carries another.
  ++by_need_[need];
  return need;
}

void RenderCounts::group(const std::string& group, const std::string& need) {
  std::string name = group.empty() ? OTHER_PAGES : group;
  // The size is the index the new row will get: a third new name gets 2. For a known name emplace
  // changes nothing and gives back the stored index. Indexes stay good when push_back moves the
  // rows.
  auto [it, fresh] = group_at_.emplace(name, groups_.size());
  if (fresh) groups_.push_back({name});
  Group& g = groups_[it->second];
  ++g.all;
  if (need == "server") ++g.server;
  if (need == "partial") ++g.partial;
  if (need == "javascript") ++g.javascript;
}

Json RenderCounts::take() const {
  // Sorting a copy leaves groups_ in first-seen order, which group_at_ points into and which
  // settles ties.
  std::vector<Group> groups = groups_;
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.all > b.all; });
  Json group_rows = Json::array();
  for (const auto& g : groups) {
    // The total comes right after the name, unlike in the struct; readers take these columns by
    // position.
    group_rows.push_back(Json::array({g.name, g.all, g.server, g.partial, g.javascript}));
  }
  auto n = [&](const char* need) { return by_need_.count(need) ? by_need_.at(need) : 0; };
  return Json{{"html", html_},
              {"judged", judged_},
              {"server", n("server")},
              {"partial", n("partial")},
              {"javascript", n("javascript")},
              {"groups", group_rows}};
}

void library_file_for_tests(const std::filesystem::path& file) {
  LIB_FILE = file;
  // Dropping the cache makes the next library() call read the new file. References handed out by
  // earlier calls are no longer valid after this.
  LIB.reset();
}

const Json& library() {
  if (LIB) return *LIB;
  Json top;
  try {
    std::string bytes = read_file(LIB_FILE.empty() ? default_library_file() : LIB_FILE);
    if (!is_valid_utf8(bytes)) throw Error("not UTF-8");
    top = loads(bytes);
  } catch (const std::exception&) {
    // Storing an empty record, not leaving LIB unset, keeps later calls from trying the file
    // again. The errors thrown further down store nothing.
    LIB = Json::object();
    return *LIB;
  }
  if (!top.is_object()) {
    throw Error("The check library file is not a JSON object; reinstall Zelto.");
  }
  const Json* checks = member(top, "checks");
  // Tested before the type, so an empty array or null counts as no checks, while a filled array is
  // an error.
  if (empty(checks)) {
    LIB = Json::object();
  } else if (!checks->is_object()) {
    throw Error("The check library's \"checks\" member is not a record; reinstall Zelto.");
  } else {
    LIB = *checks;
  }
  return *LIB;
}

Json summary(const Json& pack) {
  std::map<std::string, std::int64_t> found;
  for (const auto& f : list(pack, "findings")) {
    ++found[text_form(&required(f, "check_id", "a finding"))];
  }
  return summary(pack, found);
}

Json summary(const Json& pack, const std::map<std::string, std::int64_t>& found) {
  return summary(pack, found, [&](const std::function<void(const Json&)>& fn) {
    for (const auto& page : list(pack, "pages")) fn(page);
  });
}

std::string not_run_words(const Json& a) {
  const Json* all = member(a, "not_run");
  const std::int64_t not_run = all && all->is_number() ? all->get<std::int64_t>() : 0;
  const Json* failed = member(a, "not_run_failed");
  const std::int64_t by_failure = failed && failed->is_number() ? failed->get<std::int64_t>() : 0;
  std::string out;
  if (by_failure > 0) {
    std::string names;
    const Json* listed = member(a, "failed_sources");
    if (listed && listed->is_array()) {
      // The separator goes before a name: three names give "A, B and C", two give "A and B".
      for (std::size_t i = 0; i < listed->size(); ++i)
        names += (i == 0                    ? ""
                  : i + 1 == listed->size() ? " and "
                                            : ", ") +
                 text_form(&(*listed)[i]);
    }
    out = std::to_string(by_failure) + " more need a source whose read failed on this crawl (" +
          names + ")";
  }
  // With 5 not run and 2 of them by failed sources, 3 remain for this part; with 2 and 2 it is
  // left out.
  if (not_run > by_failure) {
    out += (out.empty() ? "" : "; ") + std::to_string(not_run - by_failure) +
           " more need a connection or a setting this crawl did not have";
  }
  return out.empty() ? out : out + ".";
}

std::string gave_up_sentence(const Json& pack) {
  const Json* r = member(pack, "rendering");
  if (empty(r) || !r->is_object()) return "";
  const std::int64_t failed = count_or_zero(*r, "failed"), tried = count_or_zero(*r, "tried");
  // A missing or non-numeric count was read as 0, so it gives no sentence.
  if (failed <= 0) return "";
  return "Chrome gave up rendering " + format_thousands(failed) + " of the " +
         format_thousands(tried) + (tried == 1 ? " page" : " pages") +
         " it tried: those are counted here from the HTML the server sends alone, not from a "
         "rendering.";
}

Json summary(const Json& pack, const std::map<std::string, std::int64_t>& found,
             const PageSource& pages) {
  Json render = rendering(pages);
  if (const std::string gave = gave_up_sentence(pack); !gave.empty()) render["gave_up"] = gave;
  const Json* bv = member(pack, "bot_view");
  static const Json nothing = Json::object();
  // Both arms are lasting objects, so view is a plain reference without a copy. A bot view that is
  // not an object is treated as absent and gives no agents.
  const Json& view = empty(bv) || !bv->is_object() ? nothing : *bv;
  Json agents = Json::array();
  std::int64_t sampled = 0;
  for (const auto& a : list(view, "agents")) {
    Json r = {{"name", required(a, "name", "an AI agent of the bot view")},
              {"assistant", text_or_empty(a, "assistant")},
              {"role", text_or_empty(a, "role")},
              {"robots_allowed", count_or_zero(a, "robots_allowed")},
              {"robots_of", count_or_zero(a, "robots_of")},
              {"gets_page", count_or_zero(a, "gets_page")},
              {"sampled", count_or_zero(a, "sampled")}};
    // The summary's figure is the largest sample among the agents: 5, 8 and 3 give 8, and no
    // agents give 0.
    sampled = std::max(sampled, r["sampled"].get<std::int64_t>());
    agents.push_back(std::move(r));
  }
  const Json* only = member(view, "robots_only");
  Json checks = ai_checks(pack, found);
  return Json{{"rendering", render},
              {"agents", agents},
              {"robots_only", empty(only) ? Json::array() : *only},
              {"checked_on", text_or_empty(view, "checked_on")},
              {"sampled", sampled},
              {"ai_checks", checks}};
}

std::string robots_word(const Json& r) {
  // This must come first: with 0 of 0 the equality below would say "Allowed". Of 12 pages, 12
  // allowed is "Allowed", 5 "Partly blocked" and 0 "Blocked".
  if (empty(member(r, "robots_of"))) return "No HTML page";
  const Json& allowed = required(r, "robots_allowed", "a crawler record");
  if (allowed == required(r, "robots_of", "a crawler record")) return "Allowed";
  return empty(&allowed) ? "Blocked" : "Partly blocked";
}

std::string served_word(const Json& a) {
  // Comes first for the same reason: 0 of 0 would read as "Full page". Of 3 samples, 2 give "Not
  // always" and 0 "Never the page".
  if (empty(member(a, "sampled"))) return "Not checked";
  const Json& gets = required(a, "gets_page", "an agent record");
  if (gets == required(a, "sampled", "an agent record")) return "Full page";
  return empty(&gets) ? "Never the page" : "Not always";
}

}  // namespace zelto::aivis
