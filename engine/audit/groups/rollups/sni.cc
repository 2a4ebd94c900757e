// SE-019: with the site's name sent through SNI, the server presents a
// certificate for another name (from the crawl's TLS probe).
#include "core/json.h"
#include "core/text.h"
#include "rollups.h"

namespace zelto::checks::rollups_group {
namespace {

constexpr std::size_t kReasonShown = 120;
constexpr std::size_t kVerifyShown = 140;
constexpr const char* kOtherName[] = {"hostname mismatch", "doesn't match", "not valid for"};

std::string text_member(const Json& record, const char* key) {
  return record.contains(key) && record[key].is_string() ? record[key].get<std::string>() : "";
}

}  // namespace

Final sni(Crawl& c) {
  if (!c.start().starts_with("https://")) return {{}, 0, 0, "TLS probe (an http site)"};
  std::optional<Probe> tls;
  for (auto& p : c.probes()) {
    if (p.purpose == "tls") {
      tls = std::move(p);
      break;
    }
  }
  if (!tls) return {{}, 0, 1, "TLS probe (not made by this crawl)"};
  std::string body = tls->body.value_or("");
  Json record = loads(body.empty() ? "{}" : body);
  if (!record.is_object() || !record.contains("verify")) {
    auto reason = text_member(record, "verify_error");
    if (reason.empty()) reason = text_member(record, "cert_error");
    if (reason.empty()) reason = "no answer";
    return {
        {},
        0,
        1,
        "TLS probe (the TLS connection failed: " + first_code_points(reason, kReasonShown) + ")"};
  }
  auto verify = text_member(record, "verify");
  auto folded = lower(verify);
  for (const char* words : kOtherName) {
    if (folded.find(words) == std::string::npos) continue;
    return {{{tls->url,
              "with the site's name sent (SNI), the server answers with a certificate for another "
              "name: " +
                  first_code_points(verify, kVerifyShown)}},
            1,
            0,
            "TLS probe"};
  }
  return {{}, 1, 0, "TLS probe"};
}

}  // namespace zelto::checks::rollups_group
