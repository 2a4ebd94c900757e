// The category every deliverable files a check under: the library's, then
// the group's, then the id prefix's, then "Other"; named as the
// deliverables print it.
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

using Categories = SmallLibrary;

TEST_F(Categories, TheLibraryFirstThenTheGroupThenThePrefix) {
  struct Row {
    Json check;
    const char* category;  // category_of
    const char* shown;     // category
  } rows[] = {
      // The library's category wins over the group and the prefix.
      {{{"check_id", "P1"}, {"grp", "images"}}, "Links", "Internal & External Links"},
      {{{"check_id", "G1"}, {"grp", "indexation"}}, "Content", "Content"},
      // An alias is filed where its primary is.
      {{{"check_id", "A2"}, {"grp", "reading"}}, "Links", "Internal & External Links"},
      // Ids the library does not know, or knows without a category.
      {{{"check_id", "Z1"}, {"grp", "hreflang"}}, "International", "International"},
      {{{"check_id", "QQ-1"}, {"grp", "external"}}, "Links", "Internal & External Links"},
      {{{"check_id", "IM-900"}}, "Images", "Images"},
      {{{"check_id", "TE-017B"}, {"grp", "history"}}, "AI Search", "AI Search"},
      {{{"check_id", "UX-900"}}, "Other", "Other"},
      {{{"check_id", "in-001"}}, "Other", "Other"},
      {{{"check_id", 7}}, "Other", "Other"},
      {Json::object(), "Other", "Other"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(category_of(r.check, lib), r.category) << dumps(r.check);
    EXPECT_EQ(category(r.check, lib), r.shown) << dumps(r.check);
  }
  EXPECT_EQ(category_order(lib),
            (std::vector<std::string>{"Indexability", "Links", "Content", "Other"}));
}

// dress() writes the same category into the check record the outputs read.
TEST_F(Categories, DressWritesTheSameCategory) {
  for (const char* id : {"P1", "A2", "Z1", "IM-900", "UX-900"}) {
    Json c{{"check_id", id}, {"grp", "hreflang"}};
    Json dressed = c;
    dress(dressed, lib);
    EXPECT_EQ(dressed["category"], category_of(c, lib)) << id;
  }
}

}  // namespace
}  // namespace zelto::library::test
