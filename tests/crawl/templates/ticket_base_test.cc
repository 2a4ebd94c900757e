// Ticket bases from ticket keys.
#include <gtest/gtest.h>

#include "core/digest.h"
#include "crawl/templates/templates.h"

namespace zelto::templates {
namespace {

// Checks how a ticket key becomes a base name: the text before the first bar is the head, the rest
// the tail. A plain tail is kept as it stands, while a path becomes a slug followed by six hex
// digits of a SHA-1, which h6 works out for the expected values.
std::string h6(const std::string& s) {
  return sha1_hex(s).substr(0, 6);
}

TEST(TicketBase, Table) {
  // /blog/{n} and /blog/n share the slug blog-n, and only the hash parts them. A key without a bar
  // has an empty tail and takes the slug home, whereas a tail of two euro signs leaves the slug
  // empty.
  const std::pair<std::string, std::string> cases[] = {
      {"IN-018B|category-paged", "IN-018B_category-paged"},
      {"IN-018B|not-fetched", "IN-018B_not-fetched"},
      {"IN-018B|t-1a2b3c4d", "IN-018B_t-1a2b3c4d"},
      {"IN-018B|t-1a2b3c4d-paged", "IN-018B_t-1a2b3c4d-paged"},
      {"A|b|c", "A_b_c"},
      {"AC-001|/blog/{n}", "AC-001_blog-n-359868"},
      {"AC-001|/blog/n", "AC-001_blog-n-" + h6("/blog/n")},
      {"AC-001|/shop/*/reviews", "AC-001_shop-x-reviews-" + h6("/shop/*/reviews")},
      {"AC-001|/", "AC-001_home-" + h6("/")},
      {"AC-001|//", "AC-001_home-" + h6("//")},
      {"AC-001|/search?q", "AC-001_search-qq-" + h6("/search?q")},
      {"AC-001|/a/é/b", "AC-001_a---b-" + h6("/a/é/b")},
      {"AC-001|/café/ü", "AC-001_caf-" + h6("/café/ü")},
      {"AC-001|/x|y", "AC-001_x-y-" + h6("/x|y")},
      {"AC-001|€€", "AC-001_-" + h6("€€")},
      {"no bar here", "no-bar-here_home-" + h6("")},
      {"", "_home-" + h6("")},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ticket_base(key), want) << key;
}

TEST(TicketBase, TheSlugIsCutButTheHashCoversTheWhole) {
  std::string a = "/" + std::string(100, 'a');
  std::string b = a + "/b";
  EXPECT_EQ(ticket_base("X|" + a), "X_" + std::string(80, 'a') + "-" + h6(a));
  // b differs from a only after the 80-letter cut, so both slugs are equal and the hash alone
  // keeps the bases apart.
  EXPECT_NE(ticket_base("X|" + a), ticket_base("X|" + b));
}

TEST(TicketBase, AnAlertHeadCannotLeaveTheTicketsFolder) {
  // Alert heads hold a rule's name as the user wrote it.
  const std::pair<std::string, std::string> cases[] = {
      {"ALERT-../../etc/x|/blog/{n}", "ALERT-..-..-etc-x_blog-n-359868"},
      {"ALERT-Price drop!|/p/*", "ALERT-Price-drop_p-x-" + h6("/p/*")},
      {"ALERT-ok|/p/*", "ALERT-ok_p-x-" + h6("/p/*")},
  };
  for (const auto& [key, want] : cases) {
    std::string base = ticket_base(key);
    EXPECT_EQ(base, want) << key;
    // Each slash in the head becomes a hyphen while the dots stay, so the base remains a single
    // path component.
    EXPECT_EQ(base.find('/'), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace zelto::templates
