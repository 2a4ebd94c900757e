// The sources command: reads one outside data source into the crawl
// database of one run folder, then prints the crawl's source_ settings as
// one line in Python's dict form. The same command line signs in to Google
// and estimates a paid data run.
//
//   bridge -m zelto_sources RUN SOURCE [options]
//   bridge -m zelto_sources google-signin [CLIENT] [--client FILE]
//   bridge -m zelto_sources estimate [--pages N] [--prompts-count N] …
#pragma once

#include <string>

#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::sources {

// The options of the command; fields named as the options without dashes.
const OptionParser& command_options();

// The source operations, by source word.
using Source = void (*)(sql::Db& db, const std::string& run, const Options& a, const Calls& calls);
Source source_named(const std::string& word);

// The closing line: every settings row whose key is LIKE 'source_%'.
std::string source_line(sql::Db& db);

}  // namespace zelto::sources

extern "C" int zelto_main(int argc, char** argv);
