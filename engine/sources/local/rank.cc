// Grid geometry, finding the site's business among one answer's listings,
// and the figures of one search's cells.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/regex.h"
#include "core/text.h"
#include "local.h"

namespace zelto::local {

namespace {

// Holds the calculations behind a grid, with no files or calls involved. grid_points and zoom_of
// shape the questions, match reads one answer and is_business decides on a single listing, and
// summary condenses the cells of one search. Missing fields read as null throughout, so incomplete
// answers lead to empty results instead of errors.
const Regex NOT_DIGIT(R"(\D)");
const Regex NOT_WORD(R"(\W+)");

// x rounded to `places` decimals, correctly (the printf of the exact
// double, ties to even), still a double.
double round_to(double x, int places) {
  // Large enough for the greatest double, which has 309 digits before the point.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", places, x);
  return std::strtod(buf, nullptr);
}

std::string phone_digits(const Json& v) {
  if (!truthy(v)) return "";
  std::u32string d = to_u32(NOT_DIGIT.sub("", number_text(v)));
  // Keeping the last ten digits sets a country prefix aside: "+1 555 010 2233" and "(555)
  // 010-2233" both give 5550102233.
  if (d.size() > 10) d = d.substr(d.size() - 10);
  return from_u32(d);
}

std::string name_form(const std::string& s) {
  return NOT_WORD.sub(" ", lower(s));
}

const Json& field(const Json& o, const char* key) {
  static const Json none;
  if (!o.is_object()) return none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

// One matching mark is enough, tried from the exact identifiers down to the name. A mark the
// business lacks is skipped, so two missing values don't count as a match.
bool is_business(const Json& item, const Json& who) {
  const Json& pid = field(who, "place_id");
  if (truthy(pid) && field(item, "place_id") == pid) return true;
  const Json& cid = field(who, "cid");
  // Compared as text, because one side may hold the number and the other its digits in a string.
  if (truthy(cid) && !field(item, "cid").is_null() &&
      number_text(field(item, "cid")) == number_text(cid)) {
    return true;
  }
  const Json& host = field(who, "host");
  if (truthy(host)) {
    const Json& domain = field(item, "domain");
    const Json& url = field(item, "url");
    std::string where = truthy(domain) ? number_text(domain) : truthy(url) ? number_text(url) : "";
    if (bare(where) == bare(number_text(host))) return true;
  }
  const Json& phone = field(who, "phone");
  if (truthy(phone)) {
    std::string d = phone_digits(field(item, "phone"));
    if (!d.empty() && d == phone_digits(phone)) return true;
  }
  const Json& name = field(who, "name");
  if (truthy(name)) {
    const Json& title = field(item, "title");
    std::string t = truthy(title) ? number_text(title) : "";
    // The listing's title may say more than the name: "Acme Inc." becomes "acme inc" and is found
    // in "Acme, Inc - Downtown". Without strip, the space left by the final dot would have to
    // match too.
    if (name_form(t).find(strip(name_form(number_text(name)))) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

Json grid_points(double lat, double lng, long long size, double spacing_km) {
  const double to_deg = 180 / M_PI, to_rad = M_PI / 180;
  Json out = Json::array();
  // Steps from the centre to the edge: 3 for size 7, so the cell at row 3, column 3 is the
  // location itself.
  long long h = size / 2;
  // A degree of longitude shrinks towards the poles; at 60 degrees north the cosine is 0.5 and the
  // same distance takes twice the degrees. The floor of 0.01 keeps the division below from blowing
  // up near a pole.
  double c = std::max(std::cos(lat * to_rad), 0.01);
  for (long long r = 0; r < size; ++r) {
    for (long long col = 0; col < size; ++col) {
      // Row 0 is the northern edge and column 0 the western one. With size 7 and 1 km, row 0 lies
      // 3 km north, about 0.02698 degrees.
      double dy = static_cast<double>(h - r) * spacing_km;
      double dx = static_cast<double>(col - h) * spacing_km;
      double la = lat + (dy / EARTH_KM) * to_deg;
      double lo = lng + (dx / (EARTH_KM * c)) * to_deg;
      Json p = Json::object();
      p["row"] = r;
      p["col"] = col;
      p["lat"] = round_to(la, 7);
      p["lng"] = round_to(lo, 7);
      out.push_back(std::move(p));
    }
  }
  return out;
}

// Expects kilometres: 0.5 gives 15z, 1 and 3 give 14z, and 2 miles, being over 3 km, give 13z.
std::string zoom_of(double spacing_km) {
  if (spacing_km < 1) return "15z";
  return spacing_km <= 3 ? "14z" : "13z";
}

std::pair<Json, std::string> match(const Json& items, const Json& who) {
  if (!items.is_array()) return {nullptr, ""};
  for (const auto& item : items) {
    const Json& type = field(item, "type");
    // Items of another kind are passed over; an item without a type is still considered.
    if (!type.is_null() && type != "maps_search") continue;
    if (!is_business(item, who)) continue;
    // A rank is a number; a value of another kind ranks the business nowhere.
    const Json& group = field(item, "rank_group");
    Json rank = truthy(group) ? group : field(item, "rank_absolute");
    if (!rank.is_number()) rank = nullptr;
    const Json& title = field(item, "title");
    // The first matching listing decides, even when it has no usable rank; the title is then
    // returned with a null rank.
    return {rank, truthy(title) ? number_text(title) : ""};
  }
  return {nullptr, ""};
}

Json summary(const Json& cells) {
  std::vector<double> ranks;
  long long asked = 0;
  for (const auto& cell : cells) {
    const Json& rank = field(cell, "rank");
    if (truthy(rank) && rank.is_number()) ranks.push_back(rank.get<double>());
    if (field(cell, "asked") == true) ++asked;
  }
  auto share = [&](double limit) -> Json {
    // Without an answered point there is nothing to divide by, so the share is null and not 0.
    if (asked == 0) return nullptr;
    double n = 0;
    for (double r : ranks) n += r <= limit ? 1 : 0;
    return round_to(n / static_cast<double>(asked), 3);
  };
  Json out = Json::object();
  out["points"] = cells.size();
  out["asked"] = asked;
  out["found"] = ranks.size();
  if (ranks.empty()) {
    out["avg"] = nullptr;
  } else {
    double sum = 0;
    for (double r : ranks) sum += r;
    // The average covers just the points where the business was found, while the shares divide by
    // the points answered: ranks 2 and 5 among 40 answers give avg 3.5, top3 0.025 and top10 0.05.
    out["avg"] = round_to(sum / static_cast<double>(ranks.size()), 1);
  }
  out["top3"] = share(3);
  out["top10"] = share(10);
  return out;
}

}  // namespace zelto::local
