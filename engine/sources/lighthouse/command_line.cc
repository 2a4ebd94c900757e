// The command line: bridge -m zelto_lighthouse RUN [--per-family N] [--max N]
// [--urls FILE] [--reports DIR] [--timeout S] [--crux-responses DIR] [--left].
// The Chrome UX Report key is read from the secret item zelto-crux-key.
#include "core/options.h"
#include "folders/secrets/secrets.h"
#include "lighthouse.h"

namespace {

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
  Options o = p.parse(argc, argv);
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
  j.crux_key = secrets::secret_get(lighthouse::CRUX_SECRET).value_or("");
  lighthouse::main(j);
  return 0;
}

}  // namespace

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_lighthouse", body, argc, argv);
}
