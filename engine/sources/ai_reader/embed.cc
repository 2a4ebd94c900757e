// Embeddings from the local server in batches of 32, word-count maps in the
// recorded mode, and the cosine similarity of either form.
#include <unicode/uchar.h>

#include <cmath>

#include "ai_reader.h"
#include "core/text.h"

namespace zelto::reader {

namespace {

// Turns texts into something that can be compared, and compares it. Reader::embed picks the form:
// in recorded mode each text becomes a Bag through word_bag with no server involved, otherwise
// post_local fetches number vectors batch by batch. Each form has its own cosine overload, and
// both give 0.0 when one side has no length.
constexpr std::size_t kBatch = 32;
constexpr std::size_t kTextCap = 6000;  // characters of one text sent

// Letters and anything with a numeric value count. Combining marks, apostrophes, hyphens and
// underscores do not, so they end a word.
bool word_char(char32_t ch) {
  const auto cat = u_charType(static_cast<UChar32>(ch));
  const bool letter = cat == U_UPPERCASE_LETTER || cat == U_LOWERCASE_LETTER ||
                      cat == U_TITLECASE_LETTER || cat == U_MODIFIER_LETTER ||
                      cat == U_OTHER_LETTER;
  return letter || u_getNumericValue(static_cast<UChar32>(ch)) != U_NO_NUMERIC_VALUE;
}

}  // namespace

Bag word_bag(std::string_view text) {
  Bag out;
  std::u32string u = to_u32(lower(text));
  std::u32string run;
  auto flush = [&] {
    // Length is counted in code points, and shorter runs are dropped: "don't stop 42 times" leaves
    // "don", "stop" and "times".
    if (run.size() >= 3) ++out[from_u32(run)];
    run.clear();
  };
  for (char32_t ch : u) {
    if (word_char(ch))
      run += ch;
    else
      flush();
  }
  // A text that ends in a word character still has its last run pending here.
  flush();
  return out;
}

// For {cat: 2, dog: 1} against {cat: 1} the dot product is 2 and the lengths are √5 and 1, giving
// about 0.894.
double cosine(const Bag& a, const Bag& b) {
  long long dot = 0, aa = 0, bb = 0;
  for (const auto& [w, n] : a) {
    aa += n * n;
    auto it = b.find(w);
    if (it != b.end()) dot += n * it->second;
  }
  for (const auto& [w, n] : b) bb += n * n;
  const double la = std::sqrt(static_cast<double>(aa)), lb = std::sqrt(static_cast<double>(bb));
  if (la == 0 || lb == 0) return 0.0;
  return static_cast<double>(dot) / (la * lb);
}

double cosine(const std::vector<double>& a, const std::vector<double>& b) {
  double dot = 0, aa = 0, bb = 0;
  // Only the shared positions are multiplied, but the lengths below use each vector in full, so
  // surplus members lower the result.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) dot += a[i] * b[i];
  for (double x : a) aa += x * x;
  for (double x : b) bb += x * x;
  const double la = std::sqrt(aa), lb = std::sqrt(bb);
  if (la == 0 || lb == 0) return 0.0;
  return dot / (la * lb);
}

// Gives all or nothing: when one batch fails, the vectors of earlier batches are dropped and the
// result is nullopt. An empty input gives an empty vector form in every mode.
std::optional<Vectors> Reader::embed(const std::vector<std::string>& texts) {
  if (texts.empty()) return Vectors{std::vector<std::vector<double>>{}};
  if (mode == "recorded") {
    std::vector<Bag> bags;
    for (const auto& t : texts) bags.push_back(word_bag(t));
    return Vectors{std::move(bags)};
  }
  if (!embed_model || embed_model->empty()) return std::nullopt;
  std::vector<std::vector<double>> out;
  // 70 texts go out as batches of 32, 32 and 6, and the vectors are appended in that order.
  for (std::size_t i = 0; i < texts.size(); i += kBatch) {
    Json input = Json::array();
    for (std::size_t k = i; k < std::min(texts.size(), i + kBatch); ++k)
      input.push_back(cut_code_points(texts[k], kTextCap));
    Json body = Json::object();
    body["model"] = *embed_model;
    body["input"] = input;
    body["keep_alive"] = std::string(KEEP);
    auto answer = post_local("/api/embed", body);
    if (!answer || answer->empty() || !answer->is_object() || !answer->contains("embeddings") ||
        !(*answer)["embeddings"].is_array())
      return std::nullopt;
    try {
      // The conversion throws when an entry is not a list of numbers, which the shape test above
      // does not look into.
      for (const auto& v : (*answer)["embeddings"]) out.push_back(v.get<std::vector<double>>());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return Vectors{std::move(out)};
}

}  // namespace zelto::reader
