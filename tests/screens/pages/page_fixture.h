// A tournament page run against FakeDoor in a fresh data directory, at a chosen date, with play
// logs written through the tracker.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "records/dailyplay.h"
#include "screens/screens.h"
#include "tests/support/fake_door.h"
#include "tests/support/files/temp_dir.h"
#include "tests/support/records/tracker_steps.h"
#include "tests/support/screen_checks.h"

namespace pages_test {

namespace fs = std::filesystem;

using test_support::AttrAt;
using test_support::expect_attrs;

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    today(2025, 9, 13);
    fake_.start_from_a_clear_screen();
  }

  void today(int year, int month, int day) {
    year_ = year;
    month_ = month;
    day_ = day;
    fake_.set_now({year, month, day, 12, 0, 0, 0});
  }

  records::TDailyTracker tracker() const {
    const engine::CalendarDate today = engine::encode_date(year_, month_, day_);
    return records::TDailyTracker([today] { return today; }, dir_);
  }

  void Play(std::string_view name, int score, int year, int month, int day) {
    records::TrackerSteps::RecordPlay(tracker(), name, score, engine::encode_date(year, month, day),
                                      10);
  }
  // A play in the month of today.
  void Play(std::string_view name, int score, int day) { Play(name, score, year_, month_, day); }

  screens::Context Ctx() { return screens::Context{fake_.door(), dir_, ""}; }

  // Runs a page over the typed keys; false when it was still waiting for a key when they ran
  // out (the door then ends the session on its idle limit).
  template <typename Page>
  bool run(const std::string& keys, Page page) {
    fake_.type(keys);
    screens::Context ctx = Ctx();
    bool returned = true;
    try {
      page(ctx);
    } catch (const door::SessionEnded&) {
      returned = false;
    }
    fake_.door().flush();  // what the page drew after its last wait for a key
    return returned;
  }

  test_support::Terminal& screen() { return fake_.screen(); }
  std::string Text(int column, int row, int length) { return screen().text(column, row, length); }
  int Attr(int column, int row) { return screen().at(column, row).attr(); }
  // The rows from `first_row` down show `lines` from `column` on, a cell for each character.
  void expect_rows(int column, int first_row, std::initializer_list<std::string_view> lines) {
    int row = first_row;
    for (const std::string_view line : lines) {
      // UTF-8: each byte that does not continue a character starts one.
      const auto cells = std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      });
      EXPECT_EQ(Text(column, row, static_cast<int>(cells)), line) << "row " << row;
      ++row;
    }
  }

  // The screen as it stood right after the first time `needle` was drawn: the full stream up to
  // there, fed into a fresh terminal. Shows a message that a later redraw has cleared.
  std::unique_ptr<test_support::Terminal> ScreenAfter(std::string_view needle, int nth = 1) {
    const std::string& sent = fake_.drawn();
    std::size_t at = 0;
    for (int i = 0; i < nth; ++i) {
      at = sent.find(needle, i == 0 ? 0 : at + 1);
      if (at == std::string::npos) {
        ADD_FAILURE() << "never sent: " << needle;
        return std::make_unique<test_support::Terminal>();
      }
    }
    auto terminal = std::make_unique<test_support::Terminal>();
    terminal->feed(std::string_view(sent).substr(0, at + needle.size()));
    return terminal;
  }

  // How many times `needle` was drawn (in the full stream: what is sent skips what is there).
  int TimesSent(std::string_view needle) {
    const std::string& sent = fake_.drawn();
    int n = 0;
    for (std::size_t at = sent.find(needle); at != std::string::npos;
         at = sent.find(needle, at + needle.size())) {
      ++n;
    }
    return n;
  }

  test_support::TempDir tmp_{"pages"};
  fs::path dir_ = tmp_.path();
  test_support::FakeDoor fake_;
  int year_ = 0, month_ = 0, day_ = 0;
};

}  // namespace pages_test
