// A page's JSON-LD as the reading group reads it, over any text: the text
// stands in a script block of a page between two blocks that parse, and
// jsonld lists the objects of every block that parses within the bound,
// the parsed objects themselves; types and the list's head text follow.
// The block before it always reads.
// Every JSON reader agrees on the bound: text that nests past it is
// refused by each, whatever else it holds.
//
// The mutator knows the structure: most mutations parse the text and wrap
// a value of it in arrays or objects, up to thousands deep, or flatten one
// to a leaf, so the fuzzer reaches the bound and beyond it at once.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "audit/groups/reading/reading.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "crawl/crawler/html/html.h"

namespace {

using zelto::Json;

// The page around the block: one typed block before it and one after.
std::string page_of(std::string_view block) {
  std::string html =
      R"(<html><head><script type="application/ld+json">{"@type": "WebPage"}</script>)"
      R"(<script type="application/ld+json">)";
  html.append(block);
  html += R"(</script><script type="application/ld+json">)"
          R"([{"@type": "Article", "author": {"@type": "Person"}}]</script></head><body>)"
          R"(<p>Tea.</p></body></html>)";
  return html;
}

// Whether read(text) gives a value (false: it refused with a ParseError).
template <typename Read>
bool reads(Read read, std::string_view text) {
  try {
    (void)read(text);
    return true;
  } catch (const zelto::ParseError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace reading = zelto::checks::reading;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool deep = zelto::nesting_past(text) != std::string_view::npos;
  const bool loaded = reads([](std::string_view t) { return zelto::loads(t); }, text);
  const bool strict = reads([](std::string_view t) { return zelto::parse_json(t); }, text);
  const bool lenient = reads([](std::string_view t) { return zelto::parse_json(t, true); }, text);
  if (deep && (loaded || strict || lenient)) __builtin_trap();
  if (deep && !zelto::try_parse_json(text).is_discarded()) __builtin_trap();
  if (strict && !lenient) __builtin_trap();  // lenient takes all strict takes

  zelto::crawl::Doc d = zelto::crawl::parse_html(page_of(text), "utf-8");
  const reading::JsonLd objects = reading::jsonld(d);
  std::vector<const Json*> all;
  for (const Json& o : objects) {
    if (!o.is_object()) __builtin_trap();
    all.push_back(&o);
  }
  // The block before it always parses, whatever the text does to the page.
  if (all.empty()) __builtin_trap();
  (void)reading::types(d);
  (void)reading::json_head(all, 1200);
  return 0;
}

#ifdef ZELTO_LIBFUZZER

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max);

namespace {

// Every value of v, v first, at most `most` of them.
void values_of(Json& v, std::vector<Json*>& out, std::size_t most = 5000) {
  std::vector<Json*> stack{&v};
  while (!stack.empty() && out.size() < most) {
    Json* x = stack.back();
    stack.pop_back();
    out.push_back(x);
    if (x->is_structured())
      for (auto& child : *x) stack.push_back(&child);
  }
}

void change(Json& doc, std::minstd_rand& rng) {
  std::vector<Json*> all;
  values_of(doc, all);
  Json& v = *all[rng() % all.size()];
  switch (rng() % 5) {
    case 0:
    case 1: {
      // Wrapped in levels of arrays or objects, a few or thousands.
      const std::size_t levels = rng() % 3 == 0 ? 400 + rng() % 800 : 1 + rng() % 8;
      const bool objects = rng() % 2 == 0;
      Json wrapped = std::move(v);
      for (std::size_t i = 0; i < levels; ++i)
        wrapped = objects ? Json{{rng() % 2 ? "@graph" : "a", std::move(wrapped)}}
                          : Json::array({std::move(wrapped)});
      v = std::move(wrapped);
      break;
    }
    case 2:
      v = Json{{"@type", rng() % 2 ? "Question" : "HowTo"}, {"name", "x"}};
      break;
    case 3:
      v = rng() % 2 ? Json("text") : Json(nullptr);
      break;
    default: {
      const Json copy = *all[rng() % all.size()];
      v = copy;
      break;
    }
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max, unsigned int seed) {
  std::minstd_rand rng(seed);
  if (size > 0 && rng() % 4 != 0) {
    Json doc = Json::parse(data, data + size, nullptr, false);
    if (!doc.is_discarded()) {
      change(doc, rng);
      std::string text;
      try {
        text = doc.dump();
      } catch (const std::exception&) {
        return LLVMFuzzerMutate(data, size, max);
      }
      if (rng() % 8 == 0) text.resize(text.size() - rng() % (text.size() / 2 + 1));
      if (text.size() <= max) {
        std::memcpy(data, text.data(), text.size());
        return text.size();
      }
    }
  }
  return LLVMFuzzerMutate(data, size, max);
}

#endif  // ZELTO_LIBFUZZER
