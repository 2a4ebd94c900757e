// The competitors found for a domain, kept in its suggested.json for 30
// days in the same market, so a discovery asks for them only once.
#include "core/clock.h"
#include "market.h"
#include "sources/client/source_store.h"

namespace zelto::market {

Json suggested(const std::string& host, const std::optional<Json>& found, double days,
               const Json& mk_in) {
  auto file = std::filesystem::path(folder(host)) / "suggested.json";
  Json mk = sources::is_set(mk_in) ? mk_in : settings(host);
  if (found) {
    write_json(file, Json{{"at", now()}, {"market", mk}, {"found", *found}});
    return nullptr;
  }
  Json stored = read_json(file);
  if (!stored.is_object()) return nullptr;
  Json at = stored.value("at", Json(nullptr));
  double age = now() - (at.is_number() ? at.get<double>() : 0.0);
  if (age > days * 86400) return nullptr;
  Json market = stored.value("market", Json(nullptr));
  Json where = market.is_object() && !market.empty() ? market.value("location_code", Json(nullptr))
                                                     : Json(nullptr);
  if (where != mk.value("location_code", Json(nullptr))) return nullptr;
  return stored;
}

}  // namespace zelto::market
