// Dates: a template of the date token language read against a text, the
// same template written out for a date, and the text read as an amount to
// move a date by.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

#include "core/dates/date_extract.h"
#include "core/dates/date_format.h"
#include "core/dates/date_math.h"
#include "fuzz_support.h"
#include "runtime/system/datetime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rt::DateTime clock;
  FuzzedDataProvider input(data, size);
  const double date = input.ConsumeFloatingPoint<double>();
  const std::string date_template = input.ConsumeRandomLengthString(256);
  const std::string text = input.ConsumeRemainingBytesAsString();
  (void)core::src_format_date(clock, date_template, date);
  // Every day of the years a date can hold, by whole days from 30 December 1899.
  if (std::isfinite(date)) (void)core::src_format_date(clock, date_template, std::trunc(std::fmod(date, 3000000.0)));
  (void)core::src_extract_date(clock, date_template, text);
  (void)core::src_math_date(clock, clock.now(), rt::Value(text), "day");
  return 0;
}
