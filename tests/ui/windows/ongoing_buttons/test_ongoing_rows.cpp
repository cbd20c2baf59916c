/*
 * Checks the rules behind the ongoing buttons list as plain functions, without a window: search,
 * release keys, time left, paging and scrolling. A page holds 20 rows, and the position from the
 * scroll functions is the row at which page_of starts.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "ui/windows/ongoing_buttons/ongoing_rows.h"

namespace {

using namespace ui::ongoing_buttons;

TEST(OngoingSearch, ButtonIdCaseInsensitive) {
  struct Case {
    std::string_view search, id;
    bool match;
  };
  const std::vector<Case> cases = {
      {"", "anything", true},   {"AbC", "xxabcxx", true}, {"abc", "XXABC", true}, {"abc", "ab-c", false},
      {" ", "a b", true},       {" ", "ab", false},       {"long search", "lo", false},
  };
  for (const Case& c : cases) EXPECT_EQ(id_matches(c.search, c.id), c.match) << c.search << " in " << c.id;
}

// The keys that count as release keys contain a space, even if it is the whole key; those without
// one, the empty key included, do not.
TEST(OngoingQueue, ReleaseKeys) {
  EXPECT_TRUE(release_key("button7 r"));
  EXPECT_TRUE(release_key("group 2"));
  EXPECT_FALSE(release_key("button7"));
  EXPECT_FALSE(release_key(""));
  EXPECT_TRUE(release_key(" "));
  EXPECT_FALSE(release_key("a"));
}

TEST(OngoingTime, WaitingUnknownAndTenths) {
  EXPECT_EQ(time_left(true, 1000, 0, 10000).kind, TimeLeftKind::Waiting);
  // 10000 - 2380 leaves 7620 ms, shown as 7.6; the 7660 ms below round up to 7.7.
  const TimeLeft left = time_left(false, 2380, 0, 10000);
  EXPECT_EQ(left.kind, TimeLeftKind::Seconds);
  EXPECT_EQ(left.seconds, "7.6");
  EXPECT_EQ(time_left(false, 2340, 0, 10000).seconds, "7.7");
  // 500 - 400 has used up all 100 ms, and nothing left counts as unknown, not as 0.0.
  EXPECT_EQ(time_left(false, 500, 400, 100).kind, TimeLeftKind::Unknown);  // run out
  EXPECT_EQ(time_left(false, 0, 0, 0).kind, TimeLeftKind::Unknown);        // no planned length
  EXPECT_EQ(time_left(false, 0, 0, 120000).seconds, "120.0");
}

std::vector<int> rows_of(const Page& page) {
  std::vector<int> rows;
  for (const PagePlace& p : page.places) rows.push_back(static_cast<int>(p.row));
  return rows;
}

TEST(OngoingPage, TwentyRowsAPageAndEveryRowCounts) {
  std::vector<std::string_view> ids(25, "run");
  Page page = page_of(ids, 0, "");
  ASSERT_EQ(page.places.size(), 20u);
  EXPECT_EQ(page.places.back().place, 19);
  EXPECT_EQ(page.row_counter, 25u);

  page = page_of(ids, 3, "");
  EXPECT_EQ(page.places.front().row, 3u);
  EXPECT_EQ(page.places.front().place, 0);

  // Rows the search leaves out take no place but still count.
  const std::vector<std::string_view> mixed = {"Alpha", "beta", "ALPHA2", "gamma", "alpha3"};
  page = page_of(mixed, 0, "alpha");
  EXPECT_EQ(rows_of(page), (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(page.places[1].place, 1);
  EXPECT_EQ(page.row_counter, 5u);
  // Row 1 does not match, so the page begins with the next match, row 2.
  page = page_of(mixed, 1, "alpha");
  EXPECT_EQ(rows_of(page), (std::vector<int>{2, 4}));
}

TEST(OngoingScroll, PositionStaysInsideTheList) {
  EXPECT_EQ(limited_position(0.5, 20), 0);
  EXPECT_EQ(limited_position(1, 0), 0);
  // The last start for 25 rows is 25 - 20 = 5. The fraction is taken of that: 6 / 5 of 5 is 6,
  // held at 5.
  EXPECT_EQ(limited_position(6.0 / 5, 25), 5);  // a wheel step past the end
  EXPECT_EQ(limited_position(0.5, 25), 2);      // 2.5 to the even neighbour
  EXPECT_EQ(limited_position(0.7, 25), 4);      // 3.5 to the even neighbour
  EXPECT_EQ(wheel_position(1, true), 0);
  EXPECT_EQ(wheel_position(0, true), 0);
  // Down goes by two without an upper limit here, as the row count is not passed in;
  // limited_position sets that limit.
  EXPECT_EQ(wheel_position(4, false), 6);
}

}  // namespace
