// The command line: bridge -m zelto_lighthouse RUN [--per-family N] [--max N]
// [--urls FILE] [--reports DIR] [--timeout S] [--crux-responses DIR] [--left].
// The Chrome UX Report key is the variable ZELTO_CRUX_KEY when it holds one,
// else the secret item zelto-crux-key. There is deliberately no --crux-key:
// a key in a command line is readable by every process of the computer (the
// process list), so the option is refused with a sentence saying so.
#include <cstdlib>

#include "core/options.h"
#include "folders/secrets/secrets.h"
#include "lighthouse.h"

namespace {

constexpr const char* kKeyVariable = "ZELTO_CRUX_KEY";

// The key the variable holds, else the secret store's; "" when neither has one.
std::string crux_key() {
  const char* given = std::getenv(kKeyVariable);
  if (given && *given) return given;
  return zelto::secrets::secret_get(zelto::lighthouse::CRUX_SECRET).value_or("");
}

std::optional<std::filesystem::path> path_of(const zelto::Options& o, const std::string& dest) {
  auto v = o.maybe(dest);
  if (!v || v->empty()) return std::nullopt;
  return std::filesystem::path(*v);
}

int body(int argc, char** argv) {
  using namespace zelto;
  OptionParser p("zelto_lighthouse");
  p.positional("run", "the run folder of a finished crawl");
  p.option("--per-family", "", {.default_value = "1", .type = OptionType::Int});
  p.option("--max", "", {.default_value = "25", .type = OptionType::Int});
  p.option("--urls", "");
  p.option("--reports", "");
  p.option("--timeout", "", {.default_value = "45", .type = OptionType::Int});
  p.option("--crux-responses",
           "a folder of saved Chrome UX Report answers instead of asking the API");
  p.flag("--left", "measure only the pages of the sample this crawl has no report of yet");
  p.option("--crux-key",
           "not taken: set ZELTO_CRUX_KEY or keep the key in Settings, Connections instead");
  Options o = p.parse(argc, argv);
  if (o.maybe("crux_key"))
    throw UsageError(
        "--crux-key is not taken: a key on a command line can be read by every process of this "
        "computer. Set ZELTO_CRUX_KEY, or keep the key in Settings, Connections.",
        p.usage());
  lighthouse::JobOptions j;
  j.run = o.get("run");
  j.per_family = static_cast<int>(o.get_int("per_family"));
  j.cap = static_cast<int>(o.get_int("max"));
  j.urls_file = path_of(o, "urls");
  j.reports = path_of(o, "reports");
  j.timeout = static_cast<int>(o.get_int("timeout"));
  if (j.timeout < 1)
    throw UsageError(
        "--timeout must be 1 second or more: it is how long Lighthouse waits for a "
        "page to load.",
        p.usage());
  j.crux_saved = path_of(o, "crux_responses");
  j.left_only = o.flag("left");
  j.crux_key = crux_key();
  lighthouse::main(j);
  return 0;
}

}  // namespace

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_lighthouse", body, argc, argv);
}
