// One DataForSEO run: the login, the site and its brand, the prompts, the
// key pages, then the sections in order, each committed when it ends so
// that paid rows outlive a later failure, and the earlier run's rows
// replaced by what this run was answered.
#include <algorithm>
#include <filesystem>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/url_split.h"
#include "run_state.h"
#include "sources/client/source_store.h"
#include "sources/search_console/search_console.h"

namespace zelto::dataforseo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NOT_CONNECTED =
    "not connected: needs a DataForSEO login (Settings, Connections, SEO Data)";
constexpr std::string_view REPLAY_PROMPTS = "prompts.txt";

// The sections a run makes, in order. The sections whose rows a check
// reads (the AI answers with the probe of the pages they cite, the AI
// Overview) come first, so that a cap reached leaves the others unasked,
// never those. Each has the word and the name its outcome is kept under.
struct Section {
  void (*make)(RunState&);
  std::string_view word, name;
};
constexpr Section SECTIONS[] = {
    {ai_answers, "ai_answers", "AI answers"},
    {probe_cited_pages, "cited", "cited pages"},
    {ai_overview, "ai_overview", "AI Overview"},
    {index_checks, "index", "index checks of key pages"},
    {brand_and_business, "brand", "brand search and business listing"},
    {copies_check, "copies", "copies check"},
};

// One prompt a line, trimmed, blank lines skipped, repeats kept.
std::vector<std::string> prompts_in(const fs::path& file) {
  std::string text;
  try {
    text = read_file(file);
  } catch (const Error&) {
    throw Error("Zelto could not read the prompts file " + file.string() +
                ", so DataForSEO was not asked; check that the file exists and can be read.");
  }
  if (!is_valid_utf8(text)) {
    throw Error("The prompts file " + file.string() +
                " is not UTF-8 text, so DataForSEO was not asked; save it as UTF-8.");
  }
  std::vector<std::string> out;
  for (const auto& line : splitlines(text)) {
    std::string p = strip(line);
    if (!p.empty()) out.push_back(std::move(p));
  }
  return out;
}

std::vector<std::string> read_prompts(const Options& a, const sources::Calls& calls, bool replay) {
  std::string given = a.get("prompts");
  std::vector<std::string> out;
  if (!given.empty()) out = prompts_in(given);
  if (out.empty() && replay) {
    fs::path recorded = *calls.recorded / REPLAY_PROMPTS;
    if (fs::is_regular_file(recorded)) out = prompts_in(recorded);
  }
  return out;
}

std::string brand_of(const Options& a, const std::string& host) {
  std::string given = a.get("brand");
  if (!given.empty()) return given;
  return host.substr(0, host.find('.'));
}

std::vector<std::string> key_pages(checks::Crawl& c, long long count) {
  auto pages = gsc::key_pages(c);
  auto n = static_cast<std::size_t>(std::max<long long>(0, count));
  if (pages.size() > n) pages.resize(n);
  return pages;
}

// A row that says a call was not answered (a failure, or the cap reached
// before it was asked), as SQL on the row's data.
constexpr std::string_view FAILED_ROW =
    "(json_extract(%.data, '$.failed') IS NOT NULL OR json_extract(%.data, '$.answered') IS 0)";

std::string failed_row(std::string_view table) {
  std::string out(FAILED_ROW);
  for (auto at = out.find('%'); at != std::string::npos; at = out.find('%', at)) {
    out.replace(at, 1, table);
  }
  return out;
}

// A failed row that says its call was not sent (the cost cap).
constexpr std::string_view UNSENT_ROW =
    "(instr(coalesce(json_extract(%.data, '$.failed'), json_extract(%.data, '$.error'), ''), "
    "'not asked:') = 1)";

// The earlier rows a run left: those whose call this run sent and that
// failed (a row of the same key that failed, or, when some call failed, a
// kind this run wrote nothing of, such as the panel of a brand search that
// failed), and those this run did not ask (not sent, or not written).
struct Kept {
  std::int64_t failed = 0, unasked = 0;
};

// The rows of this run replace the earlier run's, kind and key by kind and
// key, except where this run has only a failure and the earlier run an
// answer: that answer was paid for and stays. An earlier row whose key this
// run did not write stays too, unless this run answered rows of its kind
// (the key pages, prompts or tracked searches changed). Gives the earlier
// rows left.
Kept replace_older(sql::Db& db, double started, bool some_failed) {
  const std::string older = "(%.fetched_at IS NULL OR %.fetched_at < ?1)";
  auto of = [](std::string text, std::string_view table) {
    for (auto at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
      text.replace(at, 1, table);
    }
    return text;
  };
  const std::string same = "n.source='dataforseo' AND n.kind=o.kind AND n.key IS o.key";
  db.execute("DELETE FROM source_rows AS o WHERE o.source='dataforseo' AND " + of(older, "o") +
                 " AND NOT EXISTS (SELECT 1 FROM source_rows n WHERE " + same +
                 " AND n.fetched_at >= ?1) AND o.kind IN (SELECT kind FROM source_rows a WHERE "
                 "a.source='dataforseo' AND a.fetched_at >= ?1 AND NOT " +
                 failed_row("a") + ")",
             {started});
  Kept kept;
  kept.failed = db.scalar("SELECT count(*) FROM source_rows AS o WHERE o.source='dataforseo' AND " +
                              of(older, "o") + " AND ((NOT " + failed_row("o") +
                              " AND EXISTS (SELECT 1 FROM source_rows n WHERE " + same +
                              " AND n.fetched_at >= ?1 AND " + failed_row("n") + " AND NOT " +
                              of(std::string(UNSENT_ROW), "n") +
                              ")) OR (?2 AND NOT EXISTS (SELECT 1 FROM source_rows n WHERE "
                              "n.source='dataforseo' AND n.kind=o.kind AND n.fetched_at >= ?1)))",
                          {started, some_failed ? 1 : 0})
                    .as_int();
  db.execute(
      "DELETE FROM source_rows AS n WHERE n.source='dataforseo' AND n.fetched_at >= ?1 AND " +
          failed_row("n") +
          " AND EXISTS (SELECT 1 FROM source_rows o WHERE o.source='dataforseo' AND "
          "o.kind=n.kind AND o.key IS n.key AND " +
          of(older, "o") + " AND NOT " + failed_row("o") + ")",
      {started});
  db.execute("DELETE FROM source_rows AS o WHERE o.source='dataforseo' AND " + of(older, "o") +
                 " AND EXISTS (SELECT 1 FROM source_rows n WHERE " + same +
                 " AND n.fetched_at >= ?1)",
             {started});
  kept.unasked = db.scalar(
                       "SELECT count(*) FROM source_rows WHERE source='dataforseo' AND "
                       "(fetched_at IS NULL OR fetched_at < ?)",
                       {started})
                     .as_int() -
                 kept.failed;
  return kept;
}

// Makes one section and keeps its outcome: read when every call it sent
// was answered, failed (with the first failure) when one was not. A
// section that sent no call (no prompts, the cost limit reached) keeps
// none: it bought nothing that could fail.
void make_section(RunState& r, const Section& s) {
  const std::size_t failed = r.paid.calls_failed, answered = r.paid.calls_answered;
  s.make(r);
  if (r.paid.calls_failed > failed) {
    sources::part_outcome(r.db, SOURCE, s.word, s.name, sources::part::FAILED,
                          r.paid.failures.at(failed));
  } else if (r.paid.calls_answered > answered) {
    sources::part_outcome(r.db, SOURCE, s.word, s.name, sources::part::READ);
  }
}

// What the status line adds after the summary: that no call was answered
// and why, and which earlier rows stay for which reason.
std::string after_summary(const PaidCalls& paid, const Kept& kept) {
  std::string out;
  if (paid.calls_answered == 0 && paid.calls_failed > 0) {
    out += "; DataForSEO answered none of the " + std::to_string(paid.calls_failed) +
           " calls sent: " + paid.first_failure;
    if (paid.refused) out += " (check the DataForSEO login in Settings, Connections, SEO Data)";
  }
  if (kept.failed > 0)
    out += "; the " + std::to_string(kept.failed) +
           " rows of an earlier run are kept where this run's calls failed";
  if (kept.unasked > 0)
    out += "; " + std::to_string(kept.unasked) +
           " rows of an earlier run are kept for what this run did not ask";
  return out;
}

}  // namespace

std::string site_host(const std::string& url) {
  std::string netloc;
  try {
    netloc = url_split(url).netloc;
  } catch (const Error&) {
    return "";
  }
  // A browser ends the host part at a backslash as at a slash, so a page
  // named "evil.test\@site" is on evil.test, never on the site.
  netloc = netloc.substr(0, netloc.find('\\'));
  netloc = netloc.substr(netloc.rfind('@') == std::string::npos ? 0 : netloc.rfind('@') + 1);
  std::string h;
  if (auto open = netloc.find('['); open != std::string::npos) {
    h = netloc.substr(open + 1, netloc.find(']', open) - open - 1);
  } else {
    h = netloc.substr(0, netloc.find(':'));
  }
  h = lower(h);
  return h.starts_with("www.") ? h.substr(4) : h;
}

std::string text_at(const Json& o, const char* key) {
  if (!o.is_object()) return "";
  auto v = o.find(key);
  return v != o.end() && v->is_string() ? v->get<std::string>() : "";
}

const Json& list_at(const Json& o, const char* key) {
  static const Json none = Json::array();
  if (!o.is_object()) return none;
  auto v = o.find(key);
  return v != o.end() && v->is_array() ? *v : none;
}

bool true_at(const Json& o, const char* key) {
  if (!o.is_object()) return false;
  auto v = o.find(key);
  return v != o.end() && v->is_boolean() && v->get<bool>();
}

void append_members(Json& into, const Json& from) {
  for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = it.value();
}

std::vector<const Json*> result_items(const Json& res) {
  std::vector<const Json*> out;
  if (!res.is_array()) return out;
  for (const auto& result : res) {
    for (const auto& item : list_at(result, "items")) {
      if (item.is_object()) out.push_back(&item);
    }
  }
  return out;
}

std::string RunState::failure(std::string_view path) const {
  auto m = paid.errors.find(std::string(path));
  if (m == paid.errors.end() || !m->is_string()) return std::string(NO_ANSWER);
  return m->get<std::string>();
}

Json RunState::search_task(const std::string& keyword) const {
  return Json{{"keyword", keyword},
              {"location_code", a.get_int("location", 2840)},
              {"language_code", a.get("language", "en")}};
}

void RunState::put(std::string_view kind, std::string_view key, const Json& data) {
  sources::put(db, SOURCE, kind, key, data);
}

void dataforseo(sql::Db& db, const std::string& run, const Options& a,
                const sources::Calls& calls) {
  bool replay = calls.recorded && !calls.recorded->empty();
  sources::forget_parts(db, SOURCE);
  std::optional<std::string> login;
  if (!replay) {
    login = sources::keychain(SECRET_ITEM);
    if (!login || strip(*login).empty()) {
      sources::setting(db, "source_dataforseo", NOT_CONNECTED);
      return;
    }
  }
  std::string site = sources::site_of(db);
  std::string host = site_host(site);
  auto prompts = read_prompts(a, calls, replay);
  PaidCalls paid(calls, login, a.get_float("max_cost", 1.0));
  // Rows of an earlier run stay until this run brings rows of their kind.
  const double started = now();
  // The crawl is opened on a connection of its own, which must not wait on this one.
  db.commit();
  RunState r{.db = db, .a = a, .calls = calls, .paid = paid};
  r.crawl = std::make_unique<checks::Crawl>(run);
  r.site = site;
  r.host = host;
  r.brand = brand_of(a, host);
  r.prompts = std::move(prompts);
  r.pages = key_pages(*r.crawl, a.get_int("pages", 20));
  r.replay = replay;
  for (const Section& s : SECTIONS) {
    make_section(r, s);
    db.commit();
  }
  // A run whose every call failed brought nothing: the rows it wrote (its
  // failures, and those it made with no call, such as a page with no
  // sentence to search) go, so that the crawl holds only what earlier runs
  // were answered and no check takes the failed read for data.
  const bool none_answered = paid.calls_answered == 0 && paid.calls_failed > 0;
  if (none_answered) {
    db.execute("DELETE FROM source_rows WHERE source='dataforseo' AND fetched_at >= ?", {started});
  }
  const Kept kept = replace_older(db, started, paid.calls_failed > 0);
  summary(r);
  const std::string line =
      db.scalar("SELECT value FROM settings WHERE key='source_dataforseo'").as_text() +
      after_summary(paid, kept);
  sources::setting(db, "source_dataforseo", line);
  // A run whose every call failed brought nothing: it ends as failed, its
  // line saying why, so no step takes it for a read that went well.
  if (none_answered) {
    throw sources::ReadFailed("DataForSEO was not read: " + paid.first_failure + ".");
  }
}

}  // namespace zelto::dataforseo
