// "siteinfo <target>": what the New Crawl sheet reads about a site before
// its crawl. The address forms of the target are asked first (as the
// "variants" word does) to pick the start; the crawler module then reads
// that start's home page, robots.txt and XML Sitemaps (site_facts.cc).
// The answer is the variants record with the site facts laid over it.
#include "core/errors.h"
#include "core/json.h"
#include "crawl/crawler/entries/site_facts_entry.h"
#include "folders/runs/runs.h"
#include "frame/module_entry.h"
#include "frame/requests.h"

namespace zelto::bridge {

namespace {

// Why no form of the address can start the crawl: the first that answered
// says with what status code (a site refusing the crawler still answers);
// else the first form's error, which is the form the address gave.
std::string unread_sentence(const std::string& address, const Json& variants) {
  std::string why = "no address form answered";
  bool found = false;
  for (const Json& v : variants) {
    if (v["status"].is_number()) {
      why = v["url"].get<std::string>() + " answered with status code " + v["status"].dump();
      found = true;
      break;
    }
  }
  for (const Json& v : variants) {
    if (found) break;
    if (v["error"].is_string()) {
      why = v["error"].get<std::string>();
      break;
    }
  }
  while (!why.empty() && why.back() == '.') why.pop_back();
  return "Reading " + address + " failed: " + why + ".";
}

}  // namespace

std::string answer_siteinfo(const Words& args, const std::string&) {
  if (args.empty() || args[0].empty()) {
    throw UsageError("The siteinfo request needs the site's address.",
                     "usage: bridge siteinfo ADDRESS");
  }
  Json forms = runs::variants(args[0]);
  if (!forms["pick"].is_string()) throw Error(unread_sentence(args[0], forms["variants"]));
  auto entry = module_entry_as<ZeltoSiteFactsFn>("libzelto_crawl.so", "zelto_site_facts",
                                                 "crawler module", "site facts entry");
  int status = 1;
  char* text = entry(forms["pick"].get<std::string>().c_str(), &status);
  std::string said = take_entry_answer(text, status, "crawler module");
  Json facts = loads(said);
  facts["variants"] = forms["variants"];
  facts["answers_200"] = forms["answers_200"];
  facts["error"] = nullptr;
  return dumps(facts);
}

}  // namespace zelto::bridge
