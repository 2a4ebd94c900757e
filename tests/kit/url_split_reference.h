// The reference for the URL splitter: python3's urllib.parse.urlsplit run
// on a list of addresses, compared with zelto::url_split.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/url_split.h"

namespace zelto::testkit {

// The shell returns a non-zero status when it finds no python3, so a missing interpreter gives
// false.
inline bool have_python3() {
  return std::system("python3 -c pass >/dev/null 2>&1") == 0;
}

// For each address: "" when both splitters agree, else a line saying how
// they differ. Addresses go through a file as JSON, so any byte survives.
inline std::vector<std::string> urlsplit_differences(const std::vector<std::string>& urls) {
  auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test programs running at once apart. Calls within one process share these
  // file names, so they must not overlap.
  auto in = dir / ("zelto-urlsplit-" + std::to_string(::getpid()) + ".json");
  {
    Json list = Json::array();
    for (const auto& u : urls) list.push_back(u);
    // The replace handler writes U+FFFD for bytes that are not UTF-8, where the default one would
    // throw. The unnamed stream closes at the end of the statement, so the file is complete before
    // python3 opens it.
    std::ofstream(in) << list.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // Prints one item per address, null where urlsplit raises ValueError, so that item i of the
  // result belongs to urls[i].
  std::string script =
      "import json,sys\n"
      "from urllib.parse import urlsplit\n"
      "out=[]\n"
      "for u in json.load(open(sys.argv[1],encoding='utf-8')):\n"
      "  try: out.append(list(urlsplit(u)))\n"
      "  except ValueError: out.append(None)\n"
      "print(json.dumps(out))\n";
  auto py = dir / ("zelto-urlsplit-" + std::to_string(::getpid()) + ".py");
  std::ofstream(py) << script;
  std::string cmd = "python3 '" + py.string() + "' '" + in.string() + "'";
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[65536];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
    ::pclose(p);
  }
  // Removed only after pclose, which waits for python3 to end; earlier, the script could still
  // need them.
  std::filesystem::remove(in);
  std::filesystem::remove(py);
  Json ref = loads(text);
  std::vector<std::string> diffs;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    std::string ours;
    try {
      UrlSplit s = url_split(urls[i]);
      Json mine = Json::array({s.scheme, s.netloc, s.path, s.query, s.fragment});
      if (ref[i] != mine) ours = "python " + ref[i].dump() + " but ours " + mine.dump();
    } catch (const Error& e) {
      // A refusal on both sides counts as agreement, whatever the two error messages say.
      if (!ref[i].is_null()) ours = "python " + ref[i].dump() + " but ours failed: " + e.what();
    }
    if (ref[i].is_null() && ours.empty()) {
      try {
        url_split(urls[i]);
        ours = "python refused it but ours split it";
      } catch (const Error&) {
      }
    }
    diffs.push_back(ours.empty() ? "" : urls[i] + ": " + ours);
  }
  return diffs;
}

}  // namespace zelto::testkit
