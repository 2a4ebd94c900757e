// Round trips through the real desktop secret service. These run inside
// the wrapper test zelto_secrets_keyring (with_keyring.sh), which starts a
// private D-Bus session with an unlocked gnome-keyring in a scratch home.
#include <gtest/gtest.h>

#include <filesystem>

#include "../paths/scratch.h"
#include "folders/paths/paths.h"
#include "folders/secrets/secrets.h"

namespace zelto::secrets {
namespace {
using testing::EnvGuard;
using testing::ScratchDir;

// Saves, reads and removes secrets through the installed secret-tool and a live desktop service,
// checking after each step what the service returns and what secrets.json holds. SetUp skips a
// test when the tool or the prepared session is absent, so an ordinary run never reaches the
// service. It also unsets the file-only switch, since with that set nothing would go to the
// service.
class Keyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!paths::find_program("secret-tool")) {
      GTEST_SKIP() << "secret-tool is not installed (Debian package libsecret-tools); "
                      "run scripts/setup.";
    }
    if (testing::env("ZELTO_KEYRING_SESSION") != "1") {
      GTEST_SKIP() << "needs a D-Bus session with gnome-keyring; it runs in the CTest test "
                      "zelto_secrets_keyring (tests/folders/secrets/with_keyring.sh).";
    }
    env_.set("ZELTO_DATA", (dir_ / "data").string());
    env_.unset("ZELTO_SECRETS_FILE");
  }
  std::string file_text() { return testing::read_text(dir_ / "data/secrets.json"); }
  ScratchDir dir_;
  EnvGuard env_;
};

TEST_F(Keyring, RoundTripThroughTheSecretService) {
  // The value is saved with blanks around it and read back below as "tok-123", so the surrounding
  // white space is gone by the time a caller sees it.
  ASSERT_TRUE(secret_set("keyring.token", "  tok-123 \n", "Zelto test token")) << LAST_ERROR;
  EXPECT_EQ(LAST_ERROR, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data/secrets.json"))
      << "a secret kept by the service must not reach the file";
  EXPECT_EQ(secret_get("keyring.token"), "tok-123");

  ASSERT_TRUE(secret_set("keyring.token", "tok-456", "Zelto test token"));
  EXPECT_EQ(secret_get("keyring.token"), "tok-456") << "a second save replaces the entry";

  secret_delete("keyring.token");
  EXPECT_EQ(secret_get("keyring.token"), std::nullopt);
}

TEST_F(Keyring, ServiceWinsAndCleansTheFile) {
  testing::write_text(dir_ / "data/secrets.json", R"({"keyring.both": "from-file", "x": "1"})");
  // Order matters here: this read has to come from the file, because the save that follows puts
  // the item in the service and takes it out of the file, leaving only "x".
  EXPECT_EQ(secret_get("keyring.both"), "from-file") << "nothing in the service yet";
  ASSERT_TRUE(secret_set("keyring.both", "from-service", "Zelto test"));
  EXPECT_EQ(file_text(), R"({"x": "1"})");
  EXPECT_EQ(secret_get("keyring.both"), "from-service");
  secret_delete("keyring.both");
  EXPECT_EQ(secret_get("keyring.both"), std::nullopt);
}

TEST_F(Keyring, FileOnlySwitchLeavesTheServiceAlone) {
  env_.set("ZELTO_SECRETS_FILE", "1");
  ASSERT_TRUE(secret_set("keyring.fileonly", "f", "Zelto test"));
  env_.unset("ZELTO_SECRETS_FILE");
  // With the switch off and the file deleted, the service is the only place left that could
  // answer, so an empty result proves the save never reached it.
  std::filesystem::remove(dir_ / "data/secrets.json");
  EXPECT_EQ(secret_get("keyring.fileonly"), std::nullopt) << "the service never saw it";
}

}  // namespace
}  // namespace zelto::secrets
