// pack_site: several runs of one site as one labelled bundle. The bundle
// trusts its caller to pass crawls of one site; its name is the first
// crawl's site as every module names it ("site-127.0.0.1_41801"), so two
// sites that share a host and differ by port never share a copy on the
// share service (the copy's id is a digest of the name).
#include "core/site.h"
#include "core/clock.h"
#include "core/text.h"
#include "pack.h"

namespace zelto::pack {

Packed pack_site(const std::vector<std::string>& runs, const std::vector<std::string>& labels) {
  Json crawls = Json::array();
  for (std::size_t i = 0; i < runs.size() && i < labels.size(); ++i) {
    Json one = record(runs[i]);
    one["label"] = labels[i];
    crawls.push_back(std::move(one));
  }
  if (crawls.empty()) {
    throw Error("A site bundle needs at least one crawl with a label; none was given.");
  }
  const Json& site = crawls[0]["site"];
  const std::string name = site.is_string() ? site_of(site.get<std::string>()).key() : "";
  if (name.empty()) {
    throw Error(
        "The first crawl of the bundle has no site address with a host name, so the "
        "bundle cannot be named; put a crawl of the site with a start address first.");
  }
  Packed out;
  out.record = Json::object();
  out.record["format"] = FORMAT;
  out.record["bundle"] = true;
  out.record["site"] = site;
  out.record["crawl_id"] = "site-" + name;
  out.record["packed_on"] = date_text(now());
  out.record["crawls"] = std::move(crawls);
  out.json = serialise(out.record);
  out.gz = gzip9(out.json);
  return out;
}

}  // namespace zelto::pack
