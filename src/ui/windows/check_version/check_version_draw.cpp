// The update window's pass, its first half: start-up states, the frame, the
// progress of a download, the close mark, the release checkbox, the labels,
// the installed versions and the Beta marks.
#include <string>

#include "core/texts/texts.h"
#include "core/version.h"
#include "core/utils/value_args.h"
#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/click.h"
#include "ui/windows/check_version/check_version.h"

namespace ui::check_version {

namespace {

namespace updates = integrations::updates;

constexpr Colour kColumn = Colour::bgr(0x292929);
constexpr Colour kBarFrame = Colour::bgr(0x444444);
constexpr Colour kBarFill = Colour::bgr(0x00FF00);
constexpr Colour kBetaFill = Colour::bgr(0x404040);
// The numbers read blue, green, red from the highest byte down: 0xF69040 is blue F6, green 90, red
// 40, a light blue.
constexpr Colour kBetaText = Colour::bgr(0xF69040);

// The path as shown: without its first "*/" only.
std::string shown_path(std::string path) {
  // find() stops at the first hit, wherever in the path it stands; a path without one is returned
  // unchanged.
  if (const std::size_t at = path.find("*/"); at != std::string::npos) path.erase(at, 2);
  return path;
}

// The cast drops the fraction toward zero, so 12.9 is shown as "12".
std::string whole_number(double n) { return std::to_string(static_cast<long long>(n)); }

}  // namespace

// The record is asked for anew in each pass, because the updater may have closed it since the last
// one. The second half runs only when the first returns true: not while a download is shown, and
// not after the close mark was pressed.
void ObjCheckVersion::on_draw() {
  updates::CheckVersion* r = record();
  if (!r) return;
  if (!draw_frame_and_installed(*r)) return;
  draw_available_and_actions(*r);
}

bool ObjCheckVersion::draw_frame_and_installed(updates::CheckVersion& r) {
  Context& ui = context();
  rt::Display& d = ui.display();
  // A reference into the updater's services, so the reset below changes the shared value and not a
  // copy. It is a double, hence the bands around 1 and 2 instead of tests for equality.
  double& startup = update_services().checkVersionStartup;
  if (startup > 0.5 && startup < 1.5) {
    // A check that started itself stays out of sight; its frame is still drawn.
    set_visible(false);
  } else if (startup > 1.5 && startup < 2.5) {
    // Back to 0 once the window is given up; left at 2, the value would make the next update
    // window destroy itself in its first pass too.
    destroy();
    startup = 0;
    return false;
  }
  // Tested after the start-up states, which therefore take effect even in a pass that draws
  // nothing.
  if (!ui.update_visual) return false;
  follow_pointer();
  frame::draw_window_body(ui, x, y, w_width, w_height, window_name, tab_width());
  d.set_colour(palette::kPanel.runtime());
  d.draw_rectangle(x + 17, y + 31, x + 645, y + 158, false);
  d.set_colour(kColumn.runtime());
  d.draw_rectangle(x + 17, y + 31, x + 255, y + 158, false);
  d.draw_rectangle(x + 395, y + 31, x + 535, y + 158, false);
  d.set_colour(palette::kText.runtime());

  // -1 means no download; any other value is the product being fetched. The pass then ends before
  // the checkbox and the action buttons, so neither can change the release nor start a second
  // action meanwhile.
  if (r.update_on != -1) {
    draw_progress(r);
    // Closing stays possible: it stops the download and installs nothing.
    if (frame::draw_close_icon(ui, caller(), x, y, w_width)) close_window();
    return false;
  }
  // Closing the window also closes the record that r refers to, so the pass must end here and not
  // read r again.
  if (frame::draw_close_icon(ui, caller(), x, y, w_width)) {
    close_window();
    return false;
  }
  d.set_colour(palette::kText.runtime());

  const bool shown_beta = draw_checkbox(ui, caller(), x + 220, y + 180, r.beta ? 1 : 0,
                                        text("VersionCheck", "latestVersion"));
  // Called only in the frame where the checkbox differs from the record, not in every frame.
  if (shown_beta != r.beta) updates::set_release(r, update_services(), shown_beta);

  // Two line feeds of 21 px put the names at y + 40, 82 and 124, the same rows the second half
  // uses for its icons.
  paint::drop_shadow_text_ext(ui, x + 50, y + 40, "DRUVO Core\n\nDRUVO Deck\n\nDRUVO Bridge", kRowLineHeight, kNoWrapping,
                              palette::kText);
  paint::drop_shadow_text_ext(ui, x + 260, y + 40,
                              std::string(core::kProgramVersion) + "\n\n" + r.druvodeck_version + "\n\n" + r.bridge_version,
                              kRowLineHeight, kNoWrapping, palette::kText);

  const updates::UpdateManifest* shown = r.shown_manifest();
  if (shown && shown->beta) {
    draw_beta_mark(0, 0);
    // The shift puts a second mark on the DRUVO Deck row: its box starts at x + 475, y + 86
    // instead of x + 496, y + 44.
    if (r.druvodeck_version == "Unknown" || r.druvodeck_version == "Missing") draw_beta_mark(-21, 42);
  }
  return true;
}

void ObjCheckVersion::draw_progress(const updates::CheckVersion& r) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const std::size_t total = r.update_target(r.update_on).size();
  d.set_colour(palette::kText.runtime());
  d.draw_text(x + 30, y + 30,
              ui.text("VersionCheck", "downloadFile", shown_path(r.file), whole_number(r.count),
                      whole_number(static_cast<double>(total))));
  d.set_colour(kBarFrame.runtime());
  d.draw_rectangle(x + 25, y + 75, x + 640, y + 110, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 30, y + 80, x + 630, y + 100, false);
  // A file with no entry yet counts as 0 and shows an empty bar.
  const auto found = r.updating_list.find(r.file);
  const double fraction = found == r.updating_list.end() ? 0 : found->second;
  // A host that sends no length gives minus the bytes so far: no share to show.
  const double filled = fraction < 0 ? 0 : clamp_unit(fraction);
  d.set_colour(kBarFill.runtime());
  // The bar is 600 px long: a share of 0.25 fills it from x + 30 to x + 180, and a full one ends
  // at x + 630 with the black ground.
  d.draw_rectangle(x + 30, y + 80, x + 30 + 600 * filled, y + 100, false);
  d.set_colour(palette::kText.runtime());
  if (fraction < 0)
    d.draw_text(x + 30, y + 115,
                ui.text("VersionCheck", "bytesReceived", whole_number(-fraction)));
  // Said while a download can still be stopped.
  d.draw_text(x + 30, y + w_height - 40, text("VersionCheck", "closingStops"));
}

// The black box outline and text go first, one pixel right and down, as a shadow under the light
// ones. Font and colour are set back to normal at the end, since later drawing relies on them.
void ObjCheckVersion::draw_beta_mark(double dx, double dy) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  d.set_colour(kBetaFill.runtime());
  d.draw_rectangle(x + 496 + dx, y + 44 + dy, x + 525 + dx, y + 56 + dy, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 496 + dx, y + 44 + dy, x + 525 + dx, y + 56 + dy, true);
  if (assets) d.set_font(assets->font(FontId::label));
  d.set_colour(kBlack.runtime());
  d.draw_text(x + 498 + dx, y + 42 + dy, "Beta");
  d.set_colour(kBetaText.runtime());
  d.draw_text(x + 497 + dx, y + 41 + dy, "Beta");
  if (assets) d.set_font(assets->font(FontId::normal));
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(x + 495 + dx, y + 43 + dy, x + 524 + dx, y + 55 + dy, true);
}

}  // namespace ui::check_version
