// The date commands: writing and reading the ISO template, and moving dates
// back a long way, which borrows through whole calendar cycles instead of
// one month at a time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "core/dates/date_extract.h"
#include "core/dates/date_format.h"
#include "core/dates/date_math.h"
#include "runtime/system/datetime.h"

namespace {

constexpr const char* kIso = "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}";

struct DatesBench {
  DatesBench() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    date = *clock.make(2024, 3, 5, 14, 7, 9);
  }
  rt::DateTime clock;
  double date = 0;
};

void BM_DateFormatIso(benchmark::State& state) {
  DatesBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(core::src_format_date(bench.clock, kIso, bench.date));
}

void BM_DateExtractIso(benchmark::State& state) {
  DatesBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(core::src_extract_date(bench.clock, kIso, "2024-03-05T14:07:09+05:30"));
}

void BM_DateMathBack(benchmark::State& state) {
  DatesBench bench;
  const double amount = -static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(core::src_math_date(bench.clock, bench.date, amount, "day"));
}

BENCHMARK(BM_DateFormatIso);
BENCHMARK(BM_DateExtractIso);
// A day, 400 years (in range) and far past any date: all take about as long.
BENCHMARK(BM_DateMathBack)->Arg(1)->Arg(146097)->Arg(100000000000);

}  // namespace
