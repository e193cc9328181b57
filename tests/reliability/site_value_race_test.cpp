// Nodes starting together must deal every date from one site value, also when "strikes.cfg" is
// there but holds no number (emptied by hand, cut short by a full disk): then every node makes a
// value of its own and replaces the file, and all of them must still end up with the same one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/site_value.h"
#include "records/site_value.h"
#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

TEST(SiteValueRace, NodesReplacingADamagedFileAgreeOnOneValue) {
  constexpr int kNodes = 16;
  constexpr int kRounds = 20;
  const char* damaged[] = {"", "0\r\n", "garbage\r\n"};
  for (int round = 0; round < kRounds; ++round) {
    const std::string content = damaged[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", file \"" + content + "\"");
    ScratchDir dir;
    write_file(dir / "strikes.cfg", content);
    StartGate gate;
    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    std::vector<std::unique_ptr<Child>> nodes;
    for (int node = 0; node < kNodes; ++node) {
      nodes.push_back(std::make_unique<Child>([&, node](Child&) {
        ::close(results[0]);
        gate.Wait();
        // Every node has its own time of day, so each makes a different value.
        const int32_t value =
            records::LoadSiteValue(dir.path(), engine::TimeOfDay{node, round, node, round});
        return ::write(results[1], &value, sizeof value) == sizeof value;
      }));
    }
    ::close(results[1]);
    gate.open();
    std::set<int32_t> values;
    int32_t value;
    int count = 0;
    while (::read(results[0], &value, sizeof value) == sizeof value) {
      values.insert(value);
      ++count;
    }
    ::close(results[0]);
    for (auto& node : nodes) EXPECT_TRUE(node->Succeeded());
    ASSERT_EQ(count, kNodes);
    const int32_t stored = engine::parse_site_value(read_file(dir / "strikes.cfg"));
    EXPECT_EQ(values, std::set<int32_t>{stored}) << "nodes deal from different site values";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"strikes.cfg"});
  }
}

}  // namespace
}  // namespace reliability
