// The pickers by the names the check table gives them.
#include <map>

#include "pick.h"

namespace zelto::checks::reading {

namespace {

// Maps each picker name to its function, so that a check can name its picker as text and
// built_picker can find it. A picker declared in pick.h can be reached by name only once it has a
// row here. Keys must be unique, since a map keeps one entry per key and drops a repeated one
// without an error. The table is filled while the module loads and not changed later.
const std::map<std::string, Picker> PICKERS = {
    {"p_steps", p_steps},
    {"p_howto", p_howto},
    {"p_answer_late", p_answer_late},
    {"p_thin", p_thin},
    {"p_video", p_video},
    {"p_video_only", p_video_only},
    {"p_custom_control", p_custom_control},
    {"p_pre", p_pre},
    {"p_hidden_states", p_hidden_states},
    {"p_css_bg", p_css_bg},
    {"p_geo", p_geo},
    {"p_semantic_key", p_semantic_key},
    {"p_table_caption", p_table_caption},
    {"p_semantic", p_semantic},
    {"p_alt_missing", p_alt_missing},
    {"p_img_alt_empty", p_img_alt_empty},
    {"p_multimodal", p_multimodal},
    {"p_audio", p_audio},
    {"p_speakable", p_speakable},
    {"p_hidden", p_hidden},
    {"p_rel_links", p_rel_links},
    {"p_aria_current", p_aria_current},
    {"p_chart", p_chart},
    {"p_queries", p_queries},
    {"p_versions", p_versions},
    {"p_qa", p_qa},
    {"p_question_heads", p_question_heads},
    {"p_repeat", p_repeat},
    {"p_numbers", p_numbers},
    {"p_pronoun", p_pronoun},
    {"p_faq", p_faq},
    {"p_dates", p_dates},
    {"p_dated_article", p_dated_article},
    {"p_info_media", p_info_media},
    {"p_trouble", p_trouble},
    {"p_explain", p_explain},
    {"p_walls", p_walls},
    {"p_definition", p_definition},
    {"p_comparison", p_comparison},
    {"p_byline", p_byline},
    {"p_hype", p_hype},
    {"p_acronyms", p_acronyms},
    {"p_long_tldr", p_long_tldr},
    {"p_paywall", p_paywall},
    {"p_ai_use", p_ai_use},
};

}  // namespace

Picker built_picker(const std::string& name) {
  auto it = PICKERS.find(name);
  // An unknown name gives an empty Picker instead of an exception, so the result must be tested
  // before it is called.
  return it == PICKERS.end() ? nullptr : it->second;
}

}  // namespace zelto::checks::reading
