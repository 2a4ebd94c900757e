// The ISO 639-1 language codes: the 184 two-letter codes ISO 639-2
// assigns, built once from one space-separated text.

#include "core/text.h"
#include "helpers.h"

namespace zelto::checks {

namespace {

// Each line but the last ends in a blank because adjacent literals are joined as they stand:
// without it "cr" and "cs" would become one code, "crcs".
constexpr std::string_view kIso639_1 =
    "aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch co cr "
    "cs cu cv cy da de dv dz ee el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu "
    "gv ha he hi ho hr ht hu hy hz ia id ie ig ii ik io is it iu ja jv ka kg ki kj kk "
    "kl km kn ko kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms "
    "mt my na nb nd ne ng nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro "
    "ru rw sa sc sd se sg si sk sl sm sn so sq sr ss st su sv sw ta te tg th ti tk tl "
    "tn to tr ts tt tw ty ug uk ur uz ve vi vo wa wo xh yi yo za zh zu";

std::set<std::string> as_set(std::vector<std::string> codes) {
  return {std::make_move_iterator(codes.begin()), std::make_move_iterator(codes.end())};
}

}  // namespace

// Filled during static initialization, so an initializer in another source file must not rely on
// it; the extern declaration in helpers.h gives this const external linkage.
const std::set<std::string> ISO639_1 = as_set(split_whitespace(kIso639_1));

}  // namespace zelto::checks
