// The reasons of Google's error answers and the rules' order where several fit.
#include <gtest/gtest.h>

#include "sources/google/google.h"

namespace zelto::google {
namespace {

// Passes literal error bodies and status codes to drive_reasons and drive_said, without a server.
// The first collects reasons from the error list and then the status, skipping repeats and entries
// without a reason; the second gives one sentence, or an empty string when no rule fits.
TEST(DriveWording, ReasonsOnceEachAndNoneForOtherShapes) {
  auto [reasons, message] = drive_reasons(
      R"({"error": {"errors": [{"reason": "rateLimitExceeded"}, {"reason": "rateLimitExceeded"},
          "odd", {"domain": "x"}], "status": "RESOURCE_EXHAUSTED", "message": "Slow down."}})");
  EXPECT_EQ(reasons, (std::vector<std::string>{"rateLimitExceeded", "RESOURCE_EXHAUSTED"}));
  EXPECT_EQ(message, "Slow down.");
  for (const char* other : {"", "not json", "[1]", R"({"error": "invalid_grant"})"}) {
    auto [r, m] = drive_reasons(other);
    EXPECT_TRUE(r.empty()) << other;
    EXPECT_EQ(m, "") << other;
  }
}

TEST(DriveWording, TheFirstRuleThatFitsSpeaks) {
  struct Case {
    int code;
    const char* raw;
    const char* starts;  // "" for no sentence
  };
  // The first body names the rate limit before the full storage, yet the storage sentence is
  // given: the rules' order decides, not the body's. Likewise a missing scope goes before the
  // general sentence for 401.
  const Case cases[] = {
      {403,
       R"({"error": {"errors": [{"reason": "rateLimitExceeded"}, {"reason": "storageQuotaExceeded"}]}})",
       "The Google Drive of this Google account is full"},
      {401, R"({"error": {"errors": [{"reason": "insufficientScopes"}]}})",
       "Google Drive is not allowed for this Google account"},
      {403, R"({"error": {"status": "SERVICE_DISABLED"}})", "The Google Drive API is off"},
      {401, "not json", "Google ended the sign-in of this Google account"},
      {500, "not json", ""},
      {403, R"({"error": {"message": "Nope..."}})",
       "Google Drive returned status code 403 for this Google account: Nope."},
  };
  for (const auto& c : cases) {
    std::string said = drive_said(c.code, c.raw, "");
    // An empty prefix fits every string, so the case without a sentence needs an exact comparison.
    if (*c.starts) {
      EXPECT_TRUE(said.starts_with(c.starts)) << c.raw << " -> " << said;
    } else {
      EXPECT_EQ(said, "") << c.raw;
    }
  }
  // Compared in full because the prefix check above would also accept "Nope..." with its three
  // dots.
  EXPECT_EQ(drive_said(403, R"({"error": {"message": "Nope..."}})", ""),
            "Google Drive returned status code 403 for this Google account: Nope.");
}

}  // namespace
}  // namespace zelto::google
