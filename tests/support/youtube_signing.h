// How the program signs its token requests, for the fake token service to
// check the same way.
#pragma once

#include "integrations/youtube/youtube_services.h"
#include "peers/youtube_peer.h"

namespace test_support {

inline test_peers::YouTubeSigning program_youtube_signing() {
  namespace yt = integrations::youtube;
  test_peers::YouTubeSigning signing;
  signing.key = yt::kSigningDefaultKey;
  signing.cut_at = yt::kSigningDefaultCutAt;
  signing.cut_length = yt::kSigningDefaultCutLength;
  signing.swaps = yt::kSigningDefaultSwaps;
  return signing;
}

}  // namespace test_support
