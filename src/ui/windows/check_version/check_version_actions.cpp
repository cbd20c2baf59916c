// The update window's pass, its second half: the offered versions, the
// status icons, one action per product, the headings, the panel's border,
// "View Patch Notes", "Done" and what went wrong last.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/utils/alerts.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/check_version/check_version.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace ui::check_version {

namespace {

namespace updates = integrations::updates;

// Light red: the last failure, which the user should read before trying again.
constexpr Colour kFailure = Colour::bgr(0x7070FF);
constexpr double kFailureWidth = 225;
constexpr double kFailureLineHeight = 14;

struct ProductRow {
  double row_y;     // the texts and the icon
  double button_y;  // the action button
};
constexpr std::array<ProductRow, updates::kProductCount> kRows = {{{40, 32}, {82, 74}, {124, 116}}};

// How many bytes of `word`, a whole number of characters and at least its
// first, are no wider than the band. Halving the range: a path of a
// thousand characters is measured a few times, not once per character.
std::size_t fitting_start(rt::Display& d, std::string_view word) {
  std::vector<std::size_t> ends;  // where each character of the word ends
  for (std::size_t at = 1; at <= word.size(); ++at)
    if (at == word.size() || (static_cast<unsigned char>(word[at]) & 0xC0) != 0x80) ends.push_back(at);
  const auto fits = [&](std::size_t count) {
    return d.string_width(std::string(word.substr(0, ends[count - 1]))) <= kFailureWidth;
  };
  std::size_t fitting = 1, too_wide = ends.size();
  if (!fits(fitting)) return ends[0];
  while (too_wide - fitting > 1) {
    const std::size_t middle = fitting + (too_wide - fitting) / 2;
    (fits(middle) ? fitting : too_wide) = middle;
  }
  return ends[fitting - 1];
}

// The failure as it fits the window's bottom band: a word wider than the
// band (a file's path) is broken between characters, and lines past the
// band's height are left out, the last shown one ending in an ellipsis.
std::string fitted_failure(rt::Display& d, std::string_view failure, double room) {
  // A reason from the release host may be long; the band shows a few lines.
  failure = core::cut_text(failure, 1024);
  std::string words;
  std::size_t start = 0;
  while (start <= failure.size()) {
    std::size_t end = failure.find(' ', start);
    if (end == std::string_view::npos) end = failure.size();
    std::string_view word = failure.substr(start, end - start);
    if (!words.empty()) words += ' ';
    while (!word.empty() && d.string_width(std::string(word)) > kFailureWidth) {
      const std::size_t cut = fitting_start(d, word);
      words.append(word.substr(0, cut));
      words += ' ';
      word.remove_prefix(cut);
    }
    words.append(word);
    start = end + 1;
  }
  std::string shown = words;
  // The ellipsis may widen a full line: the cut goes on until both fit.
  while (!shown.empty() && (d.string_height_ext(shown, kFailureLineHeight, kFailureWidth) > room ||
                            d.string_width_ext(shown, kFailureLineHeight, kFailureWidth) > kFailureWidth)) {
    const std::size_t space = words.rfind(' ');
    words.resize(space == std::string::npos ? 0 : space);
    shown = words + "\u2026";
  }
  return shown;
}

// A version the manifest lacks is shown as a dash.
std::string offered(const std::optional<std::string>& version) { return version ? *version : "-"; }

int status_of(const updates::CheckVersion& r, int product) {
  switch (product) {
    case updates::kProductCore: return r.core;
    case updates::kProductDeck: return r.druvodeck;
    default: return r.bridge;
  }
}

}  // namespace

void ObjCheckVersion::draw_available_and_actions(updates::CheckVersion& r) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  const updates::UpdateManifest* shown = r.shown_manifest();

  if (shown)
    paint::drop_shadow_text_ext(
        ui, x + 400, y + 40,
        offered(shown->core) + "\n\n" + offered(shown->druvodeck) + "\n\n" + offered(shown->bridge), kRowLineHeight,
        kNoWrapping, palette::kText);

  if (assets)
    for (int product = 0; product < updates::kProductCount; ++product) {
      const int status = std::clamp(status_of(r, product), 0, 2);
      d.draw_sprite(assets->sprite(SpriteId::icon), r.icon_status[static_cast<std::size_t>(status)], x + 20,
                    y + kRows[static_cast<std::size_t>(product)].row_y);
    }

  draw_basic_button(ui, caller(), x + 15, y + 10, 240, 18, "");
  draw_basic_button(ui, caller(), x + 255, y + 10, 140, 18, "");
  draw_basic_button(ui, caller(), x + 395, y + 10, 140, 18, "");
  draw_basic_button(ui, caller(), x + 535, y + 10, 112, 18, "");

  // The caption of the update-or-revert action.
  const std::string update_caption = text("VersionCheck", r.beta ? "update" : "revert");
  for (int product = 0; product < updates::kProductCount; ++product)
    if (!draw_action_button(r, product, y + kRows[static_cast<std::size_t>(product)].button_y, update_caption)) return;
  // An action may have closed the record (a DRUVO Core update ends the program).
  if (!record()) return;

  if (assets) d.set_font(assets->font(FontId::label));
  paint::drop_shadow_text(ui, x + 20, y + 10, text("VersionCheck", "target"), palette::kText);
  paint::drop_shadow_text(ui, x + 260, y + 10, text("VersionCheck", "current"), palette::kText);
  paint::drop_shadow_text(ui, x + 400, y + 10, text("VersionCheck", r.beta ? "latest" : "previous"), palette::kText);
  paint::drop_shadow_text(ui, x + 540, y + 10, text("VersionCheck", "update"), palette::kText);
  if (assets) d.set_font(assets->font(FontId::normal));

  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 17, y + 31, x + 645, y + 158, true);
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(x + 16, y + 30, x + 644, y + 157, true);

  draw_failure(r);

  if (draw_basic_button(ui, caller(), x + 20, y + w_height - 47, 180, 27, text("VersionCheck", "patchNotes")))
    open_patch_notes();
  if (draw_basic_button(ui, caller(), x + w_width - 80, y + w_height - 47, 60, 27, text("Menu", "done"))) close_window();
}

bool ObjCheckVersion::draw_action_button(updates::CheckVersion& r, int product, double button_y,
                                         const std::string& update_caption) {
  Context& ui = context();
  const int status = status_of(r, product);
  // DRUVO Core is always installed: it has no download.
  const bool download = status == updates::kStatusNotInstalled && product != updates::kProductCore;
  const bool update = status == updates::kStatusDiffers || download;
  const std::string caption = download ? text("VersionCheck", "download")
                              : update ? update_caption
                                       : text("VersionCheck", "verify");
  if (!draw_basic_button(ui, caller(), x + 535, button_y, 110, 41, caption)) return true;
  const updates::UpdateManifest* shown = r.shown_manifest();
  if (product == updates::kProductCore && update && shown && shown->beta &&
      !ui.dialogs().show_question(text("VersionCheck", "betaPopup"), rt::QuestionDefault::No))
    return false;
  if (update)
    updates::start_update(r, update_services(), product);
  else
    updates::start_verify(r, update_services(), product);
  return true;
}

void ObjCheckVersion::draw_failure(const updates::CheckVersion& r) {
  if (r.failure.empty()) return;
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::label));
  // Down to the window's bottom edge, never across it.
  const double room = w_height - 163;
  paint::drop_shadow_text_ext(ui, x + 345, y + 163, fitted_failure(d, r.failure, room), kFailureLineHeight,
                              kFailureWidth, kFailure);
  if (assets) d.set_font(assets->font(FontId::normal));
  d.set_colour(palette::kText.runtime());
}

void ObjCheckVersion::open_patch_notes() {
  patch_notes::Services services;
  // The notes may outlive this window; the updater outlives every window.
  updates::Updater& updater = updater_;
  services.request_notes = services_.request_patch_notes;
  if (!services.request_notes) services.request_notes = [&updater] { return updater.request_patch_notes(); };
  services.awaiting = services_.patch_notes_awaited;
  if (!services.awaiting) services.awaiting = [&updater](std::int64_t id) { return updater.patch_notes_awaited(id); };
  patch_notes::open_latest(frame::Opener(*this, allow_click), context(), std::move(services));
}

}  // namespace ui::check_version
