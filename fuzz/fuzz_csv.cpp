// CSV text as the CSV file reader reads it. Whatever it reads, written back
// field by field, must read back to the same lines, and the grid loaded
// from the same bytes must hold those lines, short ones filled with 0 (a
// byte order mark at the start of the file is no part of them). A
// line without quotes after the text stays a line of its own, however the
// text leaves its quotes.
#include "fuzz_support.h"
#include "runtime/containers/grids.h"
#include "runtime/files/csv.h"
#include "runtime/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  const auto read = rt::csv_parse(text.starts_with(kMark) ? text.substr(kMark.size()) : text);
  const std::string followed = std::string(text.substr(0, text.find('\0'))) + "\nlast";
  const auto last = rt::csv_parse(followed);
  fuzz::check(last && last->lines.back() == std::vector<std::string>{"last"});
  fuzz::Scope scope;
  scope.runtime.files().set_program_directory(fuzz::scratch_folder());
  fuzz::write_scratch("in.csv", text);
  const rt::Handle grid = rt::csv_load_grid(scope.runtime, "in.csv");
  if (!read) {
    fuzz::check(grid == rt::kNoHandle);
    return 0;
  }
  fuzz::check(!read->lines.empty() && read->lines.front().size() == read->width);
  rt::GridStore& grids = scope.runtime.grids();
  fuzz::check(grid != rt::kNoHandle && grids.width(grid) == read->width && grids.height(grid) == read->lines.size());
  std::string written;
  for (std::size_t y = 0; y < read->lines.size(); ++y) {
    const std::vector<std::string>& line = read->lines[y];
    fuzz::check(line.size() <= read->width);
    for (std::size_t x = 0; x < read->width; ++x) {
      const rt::Value cell = grids.get(grid, static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(y));
      fuzz::check(x < line.size() ? cell == rt::Value(line[x]) : cell == rt::Value(0));
    }
    const std::size_t start = written.size();
    for (const std::string& field : line) rt::csv_append_field(written, field);
    rt::csv_end_line(written, start);
  }
  const auto again = rt::csv_parse(written);
  fuzz::check(again && again->lines == read->lines);
  return 0;
}
