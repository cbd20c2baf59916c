/*
 * Picks the path list of a product and the manifest in view; a product number other than Deck or
 * Bridge gets the core list.
 */
#include "integrations/updates/update_state.h"

namespace integrations::updates {

std::vector<std::string>& CheckVersion::update_target(int product) {
  switch (product) {
    case kProductDeck: return druvodeck_update_list;
    case kProductBridge: return bridge_update_list;
    default: return core_update_list;
  }
}

const std::vector<std::string>& CheckVersion::update_target(int product) const {
  // The cast only lets both overloads share one switch.
  return const_cast<CheckVersion&>(*this).update_target(product);
}

const UpdateManifest* CheckVersion::shown_manifest() const {
  const std::optional<UpdateManifest>& shown = beta ? beta_list : version_list;
  return shown ? &*shown : nullptr;
}

}  // namespace integrations::updates
