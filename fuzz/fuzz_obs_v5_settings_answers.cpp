// Any bytes as OBS's protocol 5 answer to a settings check, for an input and
// for a filter: each gives exactly one message box, whatever the answer
// holds, with no line but the program's own, and leaves no container of the
// read behind.
#include <memory>

#include "core/utils/text_folding.h"
#include "fuzz_obs.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_settings_inspector.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ObsFuzzWorld w(net::ConnectionKind::Obs5, 0, "{}", {});
  auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
  const rt::ScriptedDialogBackend& dialogs = *scripted;
  w.scope.runtime.dialogs().set_backend(std::move(scripted));
  const std::size_t maps = w.scope.runtime.maps().count();
  const std::size_t lists = w.scope.runtime.lists().count();
  const std::string_view text = fuzz::text_of(data, size);
  integrations::obs::obs_v5_source_settings_answer(w.s, text);
  integrations::obs::obs_v5_filter_settings_answer(w.s, text);
  fuzz::check(dialogs.asked().size() == 2);
  // The box's lines are the program's own: whatever the names hold, its
  // only breaks are its line feeds and carriage returns.
  for (const rt::DialogRequest& asked : dialogs.asked()) {
    fuzz::check(rt::text::well_formed(asked.text));
    core::TextFolding folding(asked.text);
    for (core::FoldedChar c; folding.next(c);)
      fuzz::check(c.fold == core::Fold::Kept || c.code_point == '\n' || c.code_point == '\r');
  }
  fuzz::check(w.scope.runtime.maps().count() == maps && w.scope.runtime.lists().count() == lists);
  return 0;
}
