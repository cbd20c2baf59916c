// Where tests find their fixtures.
#pragma once

namespace test_support {
// Defined in a file generated at configure time, so that the checkout's path
// is in one object only, not on every test file's command line.
const char* fixture_dir();
// The checkout's own folder, for the peers kept beside the benchmarks.
const char* source_dir();
}  // namespace test_support
