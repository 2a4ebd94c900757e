#include "kept_imports_step.h"

#include <algorithm>
#include <cstdio>

#include "core/site.h"
#include "core/sqlite.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

std::string name_of(const std::string& word) {
  for (const auto& [source, name] : dataimport::SOURCES) {
    if (source == word) return name;
  }
  return word;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The source's line as the crawl now holds it.
std::string said_now(const fs::path& run_dir, const std::string& word) {
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key=?", {"source_" + word});
    return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
  } catch (const std::exception&) {
    return "";
  }
}

// One line for what applying did to a source.
std::string line_of(const fs::path& run_dir, const std::string& word, const std::string& note) {
  const std::string name = name_of(word);
  if (note == "removed") return name + ": the rows a removed import brought left this crawl.";
  if (note == dataimport::LIVE_READ_KEPT)
    return name + ": the file kept for the site is not used on this crawl, because its live read " +
           "brought the same kinds of data (" + said_now(run_dir, word) + ").";
  return name + ": " + note + ".";
}

}  // namespace

std::vector<std::string> kept_import_sources(const fs::path& run_dir) {
  std::vector<std::string> out;
  try {
    const Json files = dataimport::kept(dataimport::run_start(run_dir.string()));
    for (const auto& [word, name] : dataimport::SOURCES) {
      for (const Json& f : files) {
        const Json sources = f.value("sources", Json::array());
        if (sources.is_array() &&
            std::find(sources.begin(), sources.end(), Json(word)) != sources.end()) {
          out.push_back(word);
          break;
        }
      }
    }
  } catch (const std::exception&) {
    out.clear();  // the applying names what keeps them from the crawl
  }
  return out;
}

Json apply_kept_imports(Job& job) {
  Json applied;
  try {
    applied = dataimport::apply(job.run_dir().string(), {}, std::nullopt, true);
  } catch (const std::exception& e) {
    std::string why = e.what();
    if (!why.empty() && why.back() == '.') why.pop_back();
    job.tag("@NOTE",
            {"sources", "The files kept for " + address_of(job.host()) +
                            " in Settings, Connections were not applied to this crawl: " + why +
                            ". The crawl keeps what it held; run its checks again once "
                            "the files can be read, or remove them there."});
    return Json::object();
  }
  Json out = Json::object();
  for (const auto& [word, note] : applied.items()) {
    const std::string text = note.is_string() ? note.get<std::string>() : "";
    say(line_of(job.run_dir(), word, text));
    if (text == dataimport::LIVE_READ_KEPT) continue;
    out[word] = text == "removed" ? said_now(job.run_dir(), word) : text;
  }
  return out;
}

void merge_outcomes(Json& outcomes, const Json& imported) {
  if (!outcomes.is_object()) outcomes = Json::object();
  for (const auto& [word, said] : imported.items()) outcomes[word] = said;
}

}  // namespace zelto::bridge
