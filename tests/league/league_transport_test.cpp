// How packets leave a board: file boxes, a Binkley-style outbound and its busy flags, and
// refused packets moved aside, on small directories of real files.
#include "league/league_transport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "league/league_bundle.h"
#include "tests/records/records_fixture.h"

namespace fs = std::filesystem;

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Delivers a queue of two small packets through real directories and checks the report lines, the
// files that arrive and what stays behind. The fixture fills board 1's queue before each of its
// tests, and deliver() turns on a file box, an outbound, or both. Process ids written into flags
// and temporary names decide whether leftovers belong to a live program or to a killed run. The
// remaining tests cover moving packets aside, recognising their names and writing files whole.
constexpr const char* kFirst = "pnvl-007-002-0000000001.lpk";
constexpr const char* kSecond = "pnvl-007-002-0000000002.lpk";

class LeagueTransport : public ::testing::Test {
 protected:
  // Creates only the queue and the sent directory, so a test can see whether delivery made "out"
  // or "outbound" itself.
  LeagueTransport() {
    fs::create_directories(queue_);
    fs::create_directories(sent_);
    write_file(queue_ / kFirst, "first");
    write_file(queue_ / kSecond, "second");
  }
  std::vector<std::string> deliver(const std::string& address, bool boxes, bool bso) const {
    // An empty path turns that way of sending off.
    return records::deliver_queue(queue_, sent_, 1, address, boxes ? dir_ / "out" : fs::path(),
                                  bso ? dir_ / "outbound" : fs::path());
  }
  std::vector<std::string> queued() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(queue_)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must be declared before queue_ and sent_: members are initialised in this order, and both
  // paths are built from it.
  TempDir dir_;
  fs::path queue_ = dir_ / "league.queue" / "1";
  fs::path sent_ = dir_ / "league.sent";
};

TEST_F(LeagueTransport, FileBoxGetsEveryPacketWholeAndTheQueueEmpties) {
  // A killed run's temporary, and one of a writer that still runs (another program's).
  const fs::path box = dir_ / "out" / "2.250.1.0";
  fs::create_directories(box);
  const std::string killed =
      std::string(kFirst) + ".tmp." + std::to_string(records_test::dead_pid()) + ".1f";
  // The parent process is certainly another one and is expected to be running still, so its
  // temporary must survive while the dead process's is removed.
  const std::string running = std::string(kFirst) + ".tmp." + std::to_string(::getppid()) + ".2f";
  write_file(box / killed, "partial");
  write_file(box / running, "partial");
  const std::vector<std::string> lines = deliver("2:250/1", true, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "sent " + std::string(kFirst) + " to board 1 (2:250/1): file box " + box.string());
  EXPECT_EQ(read_file(box / kFirst), "first");
  EXPECT_EQ(read_file(box / kSecond), "second");
  EXPECT_FALSE(fs::exists(box / killed));
  EXPECT_TRUE(fs::exists(box / running));
  EXPECT_TRUE(queued().empty());
}

TEST_F(LeagueTransport, BinkleyOutboundListsEachPacketForDeletionAfterSending) {
  const std::vector<std::string> lines = deliver("2:250/1.4", false, true);
  ASSERT_EQ(lines.size(), 2u);
  // Net 250 is 00fa and node 1 is 0001 in hexadecimal. A point gets a file of its own in the
  // node's .pnt directory, here point 4.
  const fs::path flo = dir_ / "outbound" / "00fa0001.pnt" / "00000004.flo";
  // The list names the copies in the sent directory, since the packets have left the queue by
  // then. The ^ in front asks the mailer to delete each one after sending.
  EXPECT_EQ(read_file(flo), "^" + fs::absolute(sent_ / kFirst).string() + "\n^" +
                                fs::absolute(sent_ / kSecond).string() + "\n");
  EXPECT_EQ(read_file(sent_ / kSecond), "second");
  EXPECT_FALSE(fs::exists(dir_ / "outbound" / "00fa0001.pnt" / "00000004.bsy"));
  EXPECT_TRUE(queued().empty());
}

TEST_F(LeagueTransport, BusyFlagsAreHonouredOrTakenOverByWhoHoldsThem) {
  struct Case {
    const char* what;
    std::string flag;
    bool sent;
  };
  // A flag is taken over only if it names a process that has ended; one without a readable process
  // id counts as held. The case that sends comes last because it empties the queue, while the busy
  // ones leave both packets for the next round.
  const Case cases[] = {
      {"a running process's flag", std::to_string(::getppid()) + "\n", false},
      {"a flag naming no process", "", false},
      {"a flag of text", "mailer\n", false},
      {"an ended process's flag", std::to_string(records_test::dead_pid()) + "\n", true},
  };
  const fs::path flag = dir_ / "outbound" / "00fa0001.bsy";
  fs::create_directories(flag.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(flag, c.flag);
    const std::vector<std::string> lines = deliver("2:250/1", false, true);
    // Sending reports one line for each packet, a busy board a single line for the whole queue.
    ASSERT_EQ(lines.size(), c.sent ? 2u : 1u);
    if (c.sent) {
      EXPECT_TRUE(queued().empty());
      EXPECT_FALSE(fs::exists(flag)) << "removed once the packets are listed";
    } else {
      EXPECT_EQ(lines[0],
                "busy board 1 (2:250/1): 00fa0001.bsy is there; 2 packets wait for "
                "the next run");
      EXPECT_EQ(queued(), (std::vector<std::string>{kFirst, kSecond}));
      EXPECT_EQ(read_file(flag), c.flag) << "someone else's flag is left alone";
    }
  }
}

TEST_F(LeagueTransport, NothingQueuedRemovesOnlyAKilledRunsFlag) {
  fs::remove(queue_ / kFirst);
  fs::remove(queue_ / kSecond);
  const fs::path flag = dir_ / "outbound" / "00fa0001.bsy";
  fs::create_directories(flag.parent_path());
  // The flag has no newline here, unlike those in the test above.
  write_file(flag, std::to_string(::getppid()));
  EXPECT_TRUE(deliver("2:250/1", false, true).empty());
  EXPECT_TRUE(fs::exists(flag));
  write_file(flag, std::to_string(records_test::dead_pid()));
  EXPECT_TRUE(deliver("2:250/1", false, true).empty());
  // An ended process's flag is cleared even when there is nothing to send, so it does not stay
  // behind to block the board.
  EXPECT_FALSE(fs::exists(flag));
}

TEST_F(LeagueTransport, AnAddressThatIsNoneHoldsThePackets) {
  const std::vector<std::string> lines = deliver("2:250", true, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "held 2 packets for board 1: its address \"2:250\" is not Z:N/F[.P]");
  EXPECT_EQ(queued().size(), 2u);
  // Both ways are turned on, yet no file box directory appears for an address without a node
  // number.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(LeagueTransport, MovedAsideUnderAFreeNameWithItsBytes) {
  const fs::path bad = dir_ / "league.bad";
  fs::create_directory(bad);
  write_file(bad / kFirst, "older");
  // The plain name and the one ending in .1 are both taken, so the packet gets .2 and neither
  // older file is overwritten.
  write_file(bad / (std::string(kFirst) + ".1"), "older still");
  const fs::path moved = records::move_aside(queue_ / kFirst, bad);
  EXPECT_EQ(moved, bad / (std::string(kFirst) + ".2"));
  EXPECT_EQ(read_file(moved), "first");
  EXPECT_EQ(read_file(bad / kFirst), "older");
  EXPECT_FALSE(fs::exists(queue_ / kFirst));
}

TEST(LeagueTransportNames, PacketsAndTheirTemporariesAreWhatMayBeTidied) {
  EXPECT_TRUE(records::is_packet_name(kFirst));
  EXPECT_TRUE(records::is_packet_name("pnvl-007-001-1767225600.lpb"));  // a bundle
  // The first name contains a complete packet name, so a match on its beginning is not enough; the
  // ending must fit too.
  for (const char* name : {"pnvl-007-002-0000000001.lpk.tmp", "README", "0000fa01.flo", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(records::is_packet_name(name));
  }
}

TEST(LeagueTransportWrite, AFileIsWholeUnderItsNameAndNoTemporaryStays) {
  const TempDir dir;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  records::write_whole_unflushed(dir / "packet", bytes);
  records::write_whole_unflushed(dir / "packet", bytes);  // replaces
  base::flush_file_system(dir.path());
  EXPECT_EQ(test_support::read_bytes(dir / "packet"), bytes);
  // The list must hold exactly one name, which shows both that the second write replaced the first
  // and that no temporary was left.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"packet"});
}

// More packets than one system call takes pieces: the file is the frame's bytes all the same.
TEST(LeagueTransportWrite, ABundleOnDiskIsItsFramesBytesInOrder) {
  const TempDir dir;
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < 1500; ++i) {
    // Sizes run from 112 to 118 and the fill byte follows i, so neighbouring packets differ in
    // both. A piece lost, repeated or out of place would change the file.
    packets.emplace_back(static_cast<std::size_t>(112 + i % 7), static_cast<uint8_t>(i));
  }
  // The spans point into the packets' own memory, so packets must stay unchanged until the last
  // comparison.
  const std::vector<std::span<const uint8_t>> spans(packets.begin(), packets.end());
  records::write_bundle_unflushed(dir / "pnvl-007-001-0000000009.lpb", 7, 1, spans);
  EXPECT_EQ(test_support::read_bytes(dir / "pnvl-007-001-0000000009.lpb"),
            records::encode_bundle(7, 1, spans));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"pnvl-007-001-0000000009.lpb"});
}

}  // namespace
