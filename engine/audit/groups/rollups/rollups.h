// The roll-up checks: each combines several sources of one crawl.
#pragma once

#include <cstdint>
#include <string>

#include "audit/base/group.h"

namespace zelto::crawl {
class Doc;
}

namespace zelto::checks::rollups_group {

extern const Table EXPECT;

Results run(Crawl& c);

Final orphans(Crawl& c);        // LI-021
Final sni(Crawl& c);            // SE-019
Outcome titles_h1s(Crawl& c);   // TE-018B, deferred to the site stage
Outcome server_text(Crawl& c);  // TE-006B, deferred to the site stage

// Selects dialogs, modal layers and cookie, consent or GDPR widgets.
extern const std::string WIDGET;
// The words inside a document's outermost widgets (an element WIDGET
// selects that is not html, body, main or article and holds no main,
// article or h1).
std::int64_t widget_words(const crawl::Doc& d);

// The text of the first H1 of a document that has any: its words, else its
// images' alt texts, else its aria-label. "" for no document.
std::string h1_of(const crawl::Doc* d);

}  // namespace zelto::checks::rollups_group
