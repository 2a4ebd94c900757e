// The page pass: one PageFacts per HTML page, and for each LocalBusiness
// node whether a visitor sees its street and telephone (the server's HTML
// first, the rendered page where that falls short).
#include <algorithm>

#include "audit/groups/schema_markup/schema_markup.h"
#include "core/text.h"
#include "local.h"

namespace zelto::checks::local {

// Google Maps (a Google domain's /maps, maps.google.*, goo.gl/maps,
// maps.app.goo.gl), Apple Maps, OpenStreetMap and Bing Maps.
const Regex MAP(R"(google\.[a-z]{2,3}(?:\.[a-z]{2})?/maps|maps\.google\.[a-z]{2,3}(?:\.[a-z]{2})?)"
                R"(|goo\.gl/maps|maps\.app\.goo\.gl|maps\.apple\.com|openstreetmap\.org)"
                R"(|bing\.com/maps)",
                Regex::IGNORECASE);
// The last character of the class is the no-break space U+00A0.
const Regex PHONE_RUN("\\+?\\(?\\d[\\d\\s().\\- \u00a0]{6,}\\d");

namespace {

const Regex WORD(R"([^\W_]+|#)");
const Regex FLAT_WORD(R"([^\W_]+)");

std::vector<std::string> runs_of(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& m : PHONE_RUN.findall(text)) out.push_back(digits(m));
  return out;
}

bool has_micro(const Doc& d) {
  for (const auto& v : d.root().xpath_strings("//*[@itemtype]/@itemtype | //*[@typeof]/@typeof")) {
    for (const auto& token : split_whitespace(v)) {
      if (LOCAL_TYPES.count(short_type(token))) return true;
    }
  }
  return false;
}

std::vector<std::string> tel_list(const Doc& d) {
  std::set<std::string> found;
  for (const auto& href : d.root().xpath_strings("//a/@href")) {
    if (!lower(strip(href)).starts_with("tel:")) continue;
    std::string number = href.substr(href.find(':') + 1);
    number = number.substr(0, number.find('?'));
    if (auto n = digits(number); !n.empty()) found.insert(n);
  }
  return {found.begin(), found.end()};
}

bool has_map(const Doc& d) {
  for (const auto& v : d.root().xpath_strings("//iframe/@src | //a/@href | //img/@src")) {
    if (MAP.test(v)) return true;
  }
  return false;
}

// The first LocalBusiness item of the page's microdata or RDFa, or none.
std::optional<NodeFacts> first_markup_node(const Doc& d, const std::string& base) {
  for (const auto& n : markup_nodes(d)) {
    if (!is_local(n)) continue;
    return node_facts(n, base);
  }
  return std::nullopt;
}

// A kept node's lists at their own length: it stays to the end of the
// audit.
void fit(NodeFacts& f) {
  f.hours.shrink_to_fit();
  f.req.shrink_to_fit();
  f.rec.shrink_to_fit();
}

}  // namespace

namespace {

std::vector<Json> nodes_of(const schema_markup::Blocks& blocks) {
  std::vector<Json> out;
  for (const auto& block : blocks) {
    if (!block.value) continue;
    schema_markup::nodes(*block.value, [&](const Json& n) {
      out.push_back(n);
      return true;
    });
  }
  return out;
}

}  // namespace

std::vector<Json> jsonld_nodes(const Doc& d) {
  return nodes_of(schema_markup::jsonld(d));
}

Visible visible_words(const Doc& d) {
  std::string text = body_text(d, false);
  std::set<std::string> words;
  for (auto& w : WORD.findall(lower(text))) words.insert(std::move(w));
  return {std::move(words), std::move(text)};
}

std::string flat(std::string_view s) {
  std::string out;
  for (const auto& w : FLAT_WORD.findall(casefold(s))) out += w;
  return out;
}

std::pair<bool, bool> shown(const NodeFacts& f, const Visible& v,
                            const std::vector<std::string>& runs,
                            const std::vector<std::string>& tels) {
  bool street = true;
  std::set<std::string> want = street_words(f.street);
  if (!want.empty()) {
    std::size_t hit = 0;
    for (const auto& w : want) {
      if (v.first.count(w)) {
        ++hit;
        continue;
      }
      // A page word counts in its short form too ("Street" for "st").
      for (const auto& [word, short_form] : STREET) {
        if (short_form == w && v.first.count(word)) {
          ++hit;
          break;
        }
      }
    }
    street = static_cast<double>(hit) / static_cast<double>(want.size()) >= 0.7;
  }
  bool phone = f.phone.empty();
  for (const auto& r : runs) {
    if (phone) break;
    phone = same_phone(f.phone, r);
  }
  for (const auto& t : tels) {
    if (phone) break;
    phone = same_phone(f.phone, t);
  }
  return {street, phone};
}

PageFacts facts(Crawl& c, const std::string& u, const Doc& d) {
  std::vector<Json> local;
  // The blocks the structured data group parses for this page, parsed once.
  for (auto& n : nodes_of(*schema_markup::page_blocks(c, u, d))) {
    if (is_local(n)) local.push_back(std::move(n));
  }
  PageFacts p;
  p.micro = has_micro(d);
  std::vector<std::string> tels = tel_list(d);
  p.map = has_map(d);
  std::string base = c.base_of(u, d);
  for (const auto& n : local) {
    if (p.lb.size() == kMaxNodes) break;
    p.lb.push_back(node_facts(n, base));
  }
  p.tels.assign(tels.begin(), tels.begin() + std::min(tels.size(), kMaxTels));
  if (p.lb.empty()) {
    if (p.micro) p.markup_node = first_markup_node(d, base);
    return p;
  }
  Visible own = visible_words(d);
  std::vector<std::string> own_runs = runs_of(own.second);
  std::optional<std::pair<Visible, std::vector<std::string>>> rendered;
  for (auto& f : p.lb) {
    auto [street, phone] = shown(f, own, own_runs, tels);
    if ((!street || !phone) && c.rendered().count(u)) {
      if (!rendered) {
        auto doc = c.rendered_here(u);
        Visible v = doc ? visible_words(*doc) : Visible{};
        std::vector<std::string> runs = runs_of(v.second);
        rendered.emplace(std::move(v), std::move(runs));
      }
      auto [s2, p2] = shown(f, rendered->first, rendered->second, tels);
      street = street || s2;
      phone = phone || p2;
    }
    f.street_shown = street;
    f.phone_shown = phone;
  }
  for (auto& f : p.lb) fit(f);
  return p;
}

}  // namespace zelto::checks::local
