// A request whose member names a hostile client built to share one
// std::hash value is read and answered in about the time the same request
// of ordinary names takes, through the real engine host. Before, a request
// of 1 MB of such names held the server some twenty-five times as long,
// and one of 10 MB for seven minutes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colliding_names.h"
#include "core/json.h"
#include "runs_fixture.h"
#include "server_process.h"

namespace zelto::mcp_test {
namespace {

constexpr std::size_t kNames = 16384;

std::string ping_line(const std::vector<std::string>& names, int id) {
  std::string line = R"({"jsonrpc": "2.0", "id": )" + std::to_string(id) +
                     R"(, "method": "ping", "params": {"_meta": {)";
  for (std::size_t i = 0; i < names.size(); ++i)
    line += (i ? ",\"" : "\"") + names[i] + "\":" + std::to_string(i);
  return line + "}}}";
}

TEST(CollidingNames, ARequestOfNamesBuiltToCollideIsAnsweredInTime) {
  RunsFolder runs("CollidingNames");
  ServerProcess s({"serve", "--runs", runs.runs().string()},
                  {"ZELTO_DATA=" + runs.data().string()});
  s.initialize();
  const std::vector<std::string> built = testkit::colliding_names("k", kNames);
  const std::vector<std::string> ordinary = testkit::ordinary_names("k", kNames);
  int id = 10;
  auto answered = [&](const std::vector<std::string>& names) {
    const int asked = ++id;
    s.send_line(ping_line(names, asked));
    const std::optional<Json> reply = s.next_reply(600);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], asked);
    EXPECT_EQ((*reply)["result"], Json::object()) << dumps(*reply).substr(0, 300);
  };
  EXPECT_LT(testkit::slowdown([&] { answered(built); }, [&] { answered(ordinary); }),
            testkit::kAtMostSlower);
}

}  // namespace
}  // namespace zelto::mcp_test
