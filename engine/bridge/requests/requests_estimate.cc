// "estimate get <site>" (input, optional: {"sitemap_urls": N}): how many
// URLs a full crawl of the site will meet and the disk it will take, for the
// New Crawl sheet; the crawler module makes it (driver/estimate.h there).
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "crawl/crawler/entries/estimate_entry.h"
#include "frame/engine_folders.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

std::string answer_estimate(const Words& args, const std::string& input) {
  action_of("estimate", args, {"get"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The estimate request needs the site after \"get\".",
                     "usage: bridge estimate get SITE");
  }
  long long listed = 0;
  if (input.find_first_not_of(" \t\r\n") != std::string::npos) {
    Json in = try_parse_json(input);
    if (!in.is_object())
      throw Error("The estimate's input must be a JSON object such as {\"sitemap_urls\": 120}.");
    if (in.contains("sitemap_urls") && !in["sitemap_urls"].is_null()) {
      if (!in["sitemap_urls"].is_number_integer() || in["sitemap_urls"].get<long long>() < 0) {
        throw Error("The estimate's \"sitemap_urls\" must be a whole number of at least 0.");
      }
      listed = in["sitemap_urls"].get<long long>();
    }
  }
  auto entry = module_entry_as<ZeltoCrawlEstimateFn>("libzelto_crawl.so", "zelto_crawl_estimate",
                                                     "crawler module", "estimate entry");
  int status = 1;
  char* text = entry(args[1].c_str(), listed, engine_folders().runs.c_str(), &status);
  return take_entry_answer(text, status, "crawler module");
}

}  // namespace zelto::bridge
