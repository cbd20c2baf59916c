#include "ui/windows/ongoing_buttons/ongoing_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/widgets/click.h"

namespace ui::ongoing_buttons {

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool id_matches(std::string_view search, std::string_view button_id) {
  if (search.empty()) return true;
  const auto found = std::search(button_id.begin(), button_id.end(), search.begin(), search.end(),
                                 [](char a, char b) { return lower_ascii(a) == lower_ascii(b); });
  return found != button_id.end();
}

bool release_key(std::string_view key) {
  if (key.empty()) return false;
  return key.size() == 1 ? key[0] == ' ' : key[key.size() - 2] == ' ';
}

TimeLeft time_left(bool waiting, double now_ms, double ms_offset, double duration_ms) {
  if (waiting) return {TimeLeftKind::Waiting, {}};
  if (!(now_ms < ms_offset + duration_ms)) return {TimeLeftKind::Unknown, {}};
  const double tenths = std::round((ms_offset + duration_ms - now_ms) / 100);
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10);
  return {TimeLeftKind::Seconds, text};
}

PageWalk::PageWalk(double position_y, std::string_view search, int rows_per_page)
    : position_y_(position_y), search_(search), rows_per_page_(rows_per_page), rows_left_(rows_per_page) {
  for (char& c : search_) c = lower_ascii(c);
}

int PageWalk::place(std::string_view button_id) {
  int place = -1;
  if (rows_left_ > 0 && !(static_cast<double>(row_counter_) < position_y_) && id_matches(search_, button_id)) {
    place = rows_per_page_ - rows_left_;
    --rows_left_;
  }
  ++row_counter_;
  return place;
}

Page page_of(const std::vector<std::string_view>& button_ids, double position_y, std::string_view search,
             int rows_per_page) {
  Page page;
  PageWalk walk(position_y, search, rows_per_page);
  for (std::size_t row = 0; row < button_ids.size(); ++row) {
    const int place = walk.place(button_ids[row]);
    if (place >= 0) page.places.push_back({row, place});
  }
  page.row_counter = walk.row_counter();
  return page;
}

double limited_position(double fraction, std::size_t row_counter, int rows_per_page) {
  const double rows = static_cast<double>(row_counter);
  if (!(rows > rows_per_page)) return 0;
  return round_half_even(std::clamp(fraction, 0.0, 1.0) * (rows - rows_per_page));
}

double wheel_position(double position_y, bool up) {
  if (!up) return position_y + 2;
  return std::max(0.0, position_y - 2);
}

}  // namespace ui::ongoing_buttons
