// Where tests find their fixtures.
#pragma once

namespace test_support {
inline const char* fixture_dir() { return DRUVO_FIXTURE_DIR; }
}  // namespace test_support
