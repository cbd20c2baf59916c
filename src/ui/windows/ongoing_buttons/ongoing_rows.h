// The ongoing buttons window's list apart from its drawing: the running
// runs first, then the queued ones, filtered by the search text and cut to
// one page; the time-left column and the scroll position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui::ongoing_buttons {

inline constexpr int kRowsPerPage = 20;
inline constexpr double kRowHeight = 21;

// The search text occurs in the button id, upper and lower case alike
// (ASCII letters); an empty search keeps every id.
bool id_matches(std::string_view search, std::string_view button_id);

// A queue key of release runs: its next-to-last character is a space (for
// a one-character key, that character).
bool release_key(std::string_view key);

// The time column of a running run: "Waiting" while it waits, the seconds
// left to the nearest tenth while its planned length lasts, else "Unknown".
enum class TimeLeftKind { Waiting, Seconds, Unknown };
struct TimeLeft {
  TimeLeftKind kind = TimeLeftKind::Unknown;
  std::string seconds;  // "7.6" when kind is Seconds
};
TimeLeft time_left(bool waiting, double now_ms, double ms_offset, double duration_ms);

// One page of the list: which rows (by their index in the whole list) get
// a place, and the number of rows passed, which sizes the scroll bar. Rows
// before position_y and rows the search leaves out take no place but count.
struct PagePlace {
  std::size_t row;  // index into the whole list
  int place;        // 0 .. rows per page - 1
};
struct Page {
  std::vector<PagePlace> places;
  std::size_t row_counter = 0;
};
Page page_of(const std::vector<std::string_view>& button_ids, double position_y, std::string_view search,
             int rows_per_page = kRowsPerPage);

// The same, one row at a time, for a list too long to copy every frame.
class PageWalk {
 public:
  PageWalk(double position_y, std::string_view search, int rows_per_page = kRowsPerPage);
  // The row's place on the page, or -1 when it gets none; every row counts.
  int place(std::string_view button_id);
  std::size_t row_counter() const { return row_counter_; }

 private:
  double position_y_;
  std::string search_;  // lower case
  int rows_per_page_;
  int rows_left_;
  std::size_t row_counter_ = 0;
};

// The scroll position after a full pass: the bar's fraction over the range
// when the rows do not fit, else 0.
double limited_position(double fraction, std::size_t row_counter, int rows_per_page = kRowsPerPage);
// A wheel step: up by 2 (not below 0) or down by 2 (the bar limits it).
double wheel_position(double position_y, bool up);

}  // namespace ui::ongoing_buttons
