// What a paid local run will cost before it runs: calls, the price of one,
// the total and a sentence, held against the cap.
#include <cmath>
#include <cstdio>

#include "local.h"

namespace zelto::local {

namespace {

// Multiplies a number of calls by a unit price from the table, then reports the product as a
// record and as a sentence. The estimate carries the exact total and a coarser figure from
// rounded; the two text helpers serve just the sentence.
std::string grouped(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string printf_text(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

}  // namespace

// Rounds up to the next 0.5 below 5 and to the next whole number from 5 on, with one step as the
// least: 2.1 gives 2.5, 5.2 gives 6, 0 gives 0.5.
double rounded(double total) {
  double step = total < 5 ? 0.5 : 1.0;
  // Binary noise goes first, or a total a hair above 1.5 would be lifted to 2.
  double six = std::round(total * 1e6) / 1e6;
  return std::max(std::ceil(six / step) * step, step);
}

Json estimate(const std::string& kind, long long n, long long searches, const std::string& queue,
              double cap) {
  const Json& prices = PRICE().at(kind == "grid" ? "maps" : "business");
  std::string priced = prices.contains(queue) ? queue : "standard";
  double unit = prices.at(priced).get<double>();
  // 49 points with 2 searches make 98 calls; for another kind, searches has no effect.
  long long calls = kind == "grid" ? n * searches : n;
  double total = static_cast<double>(calls) * unit;
  Json out = Json::object();
  out["kind"] = kind;
  out["calls"] = calls;
  out["unit"] = unit;
  out["queue"] = priced;
  out["total"] = std::round(total * 1e4) / 1e4;
  out["rounded"] = rounded(total);
  out["cap"] = cap;
  out["read"] = READ;
  out["said"] = grouped(calls) + " calls at $" + printf_text("%g", unit) + " (" + priced +
                " queue): $" + printf_text("%.2f", total) + ", never more than your cap of $" +
                printf_text("%.2f", cap);
  return out;
}

}  // namespace zelto::local
