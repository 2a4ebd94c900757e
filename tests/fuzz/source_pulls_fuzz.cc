// The sources' readers of their services' answers over any JSON: the
// first byte picks the source (Search Console, Analytics, Bing Webmaster
// Tools, saved Chrome UX Report answers, a Lighthouse report), the rest is
// the answer every request of its pull gets; the pages after a report's
// first are empty, as a service ends a report. Each pull runs whole into a
// fresh crawl database; none may throw anything but a sentence of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "core/options.h"
#include "core/sqlite.h"
#include "input_file.h"
#include "sources/analytics/analytics.h"
#include "sources/bing/bing.h"
#include "sources/client/client.h"
#include "sources/client/source_store.h"
#include "sources/lighthouse/lighthouse.h"
#include "sources/search_console/search_console.h"

namespace {

namespace fs = std::filesystem;
using zelto::Json;

enum Source : std::uint8_t { GSC, GA4, BING, CRUX, LIGHTHOUSE, SOURCES };

// The folder of this process's inputs, with the data folder the pulls
// read (empty: no archive, no keys) and the replay folder Bing reads.
const fs::path& folder() {
  static const fs::path f = [] {
    fs::path dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "replay");
    fs::create_directories(dir / "crux");
    ::setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    // The pulls' progress lines are not what is fuzzed.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    return dir;
  }();
  return f;
}

zelto::sql::Db fresh_db() {
  const fs::path path = folder() / "crawl.sqlite";
  std::error_code ec;
  for (const char* side : {"", "-journal", "-wal", "-shm"}) fs::remove(path.string() + side, ec);
  zelto::sql::Db db(path);
  db.script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
  db.execute("INSERT INTO settings VALUES('start', 'https://www.example.com/shop/')");
  db.commit();
  db.script(zelto::sources::SCHEMA);
  db.script(zelto::lighthouse::SCHEMA);
  return db;
}

zelto::Options options(std::vector<std::string> words) {
  zelto::OptionParser p("fuzz");
  p.option("--property", "", {.default_value = "123"});
  p.option("--days", "", {.default_value = "28", .type = zelto::OptionType::Int});
  p.option("--inspect", "", {.default_value = "0", .type = zelto::OptionType::Int});
  p.option("--site", "");
  p.option("--ai-export", "", {.repeat = true});
  return p.parse(words);
}

// Every request answered with `answer`, but a page after a report's first.
zelto::sources::Calls answering(const Json& answer) {
  zelto::sources::CallsOptions o;
  o.tries = 1;
  o.pause = [](double) {};
  o.http = [answer](const std::string&, const std::optional<Json>& body,
                    const zelto::http::Headers&, double) -> Json {
    const bool later = body && body->is_object() &&
                       ((body->contains("startRow") && (*body)["startRow"] != 0) ||
                        (body->contains("offset") && (*body)["offset"] != 0));
    return later ? Json{{"rows", Json::array()}} : answer;
  };
  return zelto::sources::Calls(std::move(o));
}

void pull(Source source, const Json& answer, std::string_view text) {
  zelto::sql::Db db = fresh_db();
  switch (source) {
    case GSC: {
      auto calls = answering(answer);
      zelto::gsc::gsc(db, folder().string(), options({}), calls);
      break;
    }
    case GA4: {
      auto calls = answering(answer);
      zelto::ga4::ga4(db, folder().string(), options({}), calls);
      break;
    }
    case BING: {
      for (const char* name : {"bing-GetPageStats.json", "bing-GetQueryStats.json"})
        zelto::fuzzing::input_file(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                   "replay/" + std::string(name));
      zelto::sources::Calls calls({.recorded = folder() / "replay", .pause = [](double) {}});
      zelto::bing::bing(db, folder().string(), options({}), calls);
      break;
    }
    case CRUX:
      (void)zelto::lighthouse::p75s(answer);
      zelto::fuzzing::input_file(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                 "crux/answer.json");
      (void)zelto::lighthouse::saved_crux(db, folder() / "crux");
      break;
    default: {
      Json compacted = zelto::lighthouse::compact(answer);
      (void)zelto::lighthouse::encode(compacted);
      (void)zelto::lighthouse::count_rows(answer);
      (void)zelto::lighthouse::trim(answer);
      break;
    }
  }
  db.commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  (void)folder();
  const auto source = static_cast<Source>(data[0] % SOURCES);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Json answer;
  try {
    answer = zelto::loads(text);
  } catch (const zelto::Error&) {
    return 0;
  }
  try {
    pull(source, answer, text);
  } catch (const zelto::Error&) {
    // A sentence of the source's own: an answer it cannot read.
  }
  return 0;
}
