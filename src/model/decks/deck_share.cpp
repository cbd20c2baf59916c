#include "model/decks/deck_share.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "core/hashing/sha256_text.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/shown_text.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/command_lists/command_list_check.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_cipher.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_records.h"
#include "model/decks/deck_share_checks.h"
#include "model/decks/button_index.h"
#include "model/decks/deck_store.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/system/datetime.h"
#include "runtime/system/random.h"

namespace model {
namespace {

// Appended to the deck text before hashing; every build that exchanges
// share strings must use this very text.
constexpr std::string_view kVerificationText = "DrvDeckVerify_4kQ9xT2mW7pL5nZ8rB3";
static_assert(kVerificationText.size() == 33);

constexpr std::string_view kPieces[3] = {" ", "\t", "\r\n"};

// Keys a deck must hold to be imported, in the order they are reported.
constexpr const char* kDeckKeys[] = {deck_keys::deck_name,         deck_keys::unique_id, deck_keys::background_color, deck_keys::on,
                                     deck_keys::grid_x,            deck_keys::grid_y,    deck_keys::snap_grid,        deck_keys::adaptive_resizing,
                                     deck_keys::background_image,  deck_keys::kv_version, deck_keys::button_list};

std::string file_name_part(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A map of a JSON object text; kNoHandle for any other text (the runtime's
// reader would wrap it in a "default" member).
rt::Handle decode_object(rt::Runtime& runtime, std::string_view text) {
  const std::optional<rt::Value> value = rt::json::decode_value(text);
  if (!value || !value->is_struct()) return rt::kNoHandle;
  return rt::json::decode(runtime, text);
}

// Writer padding: a generator of its own seeded with the CRC-32 register of
// the deck text, so a deck text always gets the same padding (every copy of
// the program writes the same string for it) and the program's seeded
// generator is left where it was.
std::string writer_padding(rt::Runtime& runtime, std::string_view deck_text) {
  rt::Random generator(runtime);
  generator.set_seed(static_cast<std::int64_t>(rt::BufferStore::crc32_bytes(deck_text)));
  const auto count = static_cast<int>(std::floor(generator.random_real(50)));
  std::string padding;
  for (int i = 0; i < count; ++i) padding += kPieces[static_cast<int>(std::floor(generator.random_real(3)))];
  return padding;
}

// Image names of a deck in the order they are offered.
std::vector<std::string> image_names(rt::Runtime& runtime, rt::Handle deck) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::vector<std::string> names;
  auto offer = [&](const rt::Value& value) {
    if (value.is_string() && !value.string().empty()) names.push_back(file_name_part(value.string()));
  };
  offer(maps.find(deck, deck_keys::background_image));
  if (!maps.is_list(deck, deck_keys::button_list)) return names;
  const rt::Handle buttons = maps.find(deck, deck_keys::button_list).handle();
  for (std::size_t b = 0; b < lists.size(buttons); ++b) {
    if (!lists.is_map(buttons, b)) continue;
    const rt::Handle button = lists.get(buttons, b).handle();
    offer(maps.find(button, button_keys::image));
    for (const char* key : {button_keys::command_list, button_keys::release_list}) {
      if (!maps.is_list(button, key)) continue;
      const rt::Handle commands = maps.find(button, key).handle();
      for (std::size_t c = 0; c < lists.size(commands); ++c) {
        if (!lists.is_map(commands, c)) continue;
        const rt::Handle command = lists.get(commands, c).handle();
        if (maps.find(command, command_keys::cmd).real() == command_type_id(CommandType::ModifyButtonGroup))
          offer(maps.find(command, command_keys::b2));
      }
    }
  }
  return names;
}

struct IncomingImage {
  std::string name;
  std::string bytes;
  rt::Image picture;  // decoded once: to check the bytes, then as the sprite
};

struct IncomingImages {
  std::vector<IncomingImage> images;
  std::size_t too_large = 0;  // pictures left out for their size
};

// The images of a share string, all checked before any is written. A
// member whose name is not a bare file name, or whose data is not Base64 of
// a picture the program can read, is skipped with its data; a picture past
// the size limits is left out before a pixel of it is decoded. False when
// there are too many or one is too big to read at all.
bool read_images(rt::Runtime& runtime, rt::Handle share, IncomingImages& incoming) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.is_map(share, "include_image")) return true;  // anything else brings no image
  const rt::Handle included = maps.find(share, "include_image").handle();
  if (maps.size(included) > kMaxShareImages) return false;
  // Decoding a large picture takes long: the app clients are answered
  // meanwhile, as while a modal dialog is open. Nothing of the import has
  // changed the decks yet.
  rt::DecodeLimits limits;
  limits.max_side = kMaxShareImageSide;
  limits.between_rows = [&runtime] { runtime.instances().run_network_work(); };
  std::int64_t pixels_left = kMaxShareImagePixels;
  for (rt::Value key = maps.first(included); !key.is_undefined(); key = maps.next(included, key)) {
    const rt::Value data = maps.find(included, key);
    // The name is not printed: it may hold anything, terminal controls too.
    if (!key.is_string() || !is_image_file_name(key.string())) {
      std::fprintf(stderr, "druvo: an image of the imported deck is skipped: its name is no bare file name\n");
      continue;
    }
    const std::string& name = key.string();
    if (data.is_string() && data.string().size() / 4 * 3 > kMaxShareImageBytes) return false;
    std::optional<std::string> bytes = data.is_string() ? bytes_of_base64(runtime.buffers(), data.string()) : std::nullopt;
    const auto* raw = bytes ? reinterpret_cast<const std::uint8_t*>(bytes->data()) : nullptr;
    const std::optional<rt::ImageSize> size = bytes ? rt::read_image_size(raw, bytes->size()) : std::nullopt;
    if (size && (size->width > kMaxShareImageSide || size->height > kMaxShareImageSide || size->pixels() > pixels_left)) {
      std::fprintf(stderr, "druvo: the image %s of the imported deck is left out: %lldx%lld pixels, %lld frame(s)\n",
                   name.c_str(), static_cast<long long>(size->width), static_cast<long long>(size->height),
                   static_cast<long long>(size->frames));
      ++incoming.too_large;
      continue;
    }
    // What the header claims is spent whether the pixels decode or not.
    if (size) pixels_left -= size->pixels();
    limits.max_pixels = size ? size->pixels() : 0;
    rt::Image picture;
    if (!size || !rt::load_image_memory(raw, bytes->size(), picture, nullptr, limits)) {
      std::fprintf(stderr, "druvo: the image %s of the imported deck is skipped: its data is no picture\n",
                   name.c_str());
      continue;
    }
    incoming.images.push_back({name, std::move(*bytes), std::move(picture)});
    runtime.instances().run_network_work();
  }
  return true;
}

// Writes the pictures image/ lacks and loads them as sprites. A file that
// is there already is left as it is, and so is its sprite.
void write_images(rt::Runtime& runtime, Decks& decks, IncomingImages& incoming) {
  rt::Files& files = runtime.files();
  for (IncomingImage& image : incoming.images) {
    const std::string path = "image/" + image.name;
    if (files.file_exists(path)) continue;
    std::string error;
    if (!files.directory_create("image", &error) || !files.write_file(path, image.bytes, &error)) {
      std::fprintf(stderr, "druvo: the image %s of the imported deck was not written: %s\n", image.name.c_str(),
                   error.c_str());
      continue;
    }
    rt::Display& display = runtime.display();
    rt::MapStore& maps = runtime.maps();
    const rt::Handle sprite = display.sprite_create(image.picture, 1, 0, 0);
    if (maps.exists(decks.loaded_sprites)) {
      // One of a file since deleted gives way; the name is looked up afresh
      // wherever it is drawn.
      const rt::Value old = maps.find(decks.loaded_sprites, image.name);
      if (old.is_number() && old.real() >= 0 && display.sprite_exists(old.handle())) display.sprite_delete(old.handle());
      maps.set(decks.loaded_sprites, image.name, sprite);
    }
    // The sprite holds the pixels now; this copy goes at once.
    image.picture = rt::Image();
    image.bytes = std::string();
    runtime.instances().run_network_work();
  }
}

// Where a deck with this unique_id is in main_json, or -1.
std::ptrdiff_t deck_index_of(rt::Runtime& runtime, const Decks& decks, const rt::Value& unique_id) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(decks.main_json)) return -1;
  for (std::size_t i = 0; i < lists.size(decks.main_json); ++i)
    if (lists.is_map(decks.main_json, i) && maps.find(lists.get(decks.main_json, i).handle(), deck_keys::unique_id) == unique_id)
      return static_cast<std::ptrdiff_t>(i);
  return -1;
}

void refuse(DeckServices& services, rt::Handle share, rt::Handle deck, const char* key) {
  rt::MapStore& maps = services.runtime.maps();
  services.alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", key));
  if (deck != rt::kNoHandle) maps.destroy(deck);
  maps.destroy(share);
}

}  // namespace

std::string deck_verification_code(const rt::BufferStore& buffers, std::string_view deck_text) {
  std::string hashed(deck_text);
  hashed += kVerificationText;
  return buffers.sha1_text(hashed);
}

std::string deck_share_string(rt::Runtime& runtime, rt::Handle deck, bool include_images) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle share = maps.create();
  maps.set(share, "unique_id", maps.find(deck, deck_keys::unique_id));

  const bool held = maps.has(deck, deck_keys::current_encryption);
  const rt::Value cache = maps.find(deck, deck_keys::current_encryption);
  if (held) maps.remove(deck, deck_keys::current_encryption);
  std::string text = rt::json::encode_map(runtime, deck);
  if (held) maps.set(deck, deck_keys::current_encryption, cache);

  const bool protect = maps.find(deck, deck_keys::encrypted).truthy();
  if (protect) {
    const std::string scrambled = cipher::scr_encrypt_deck(runtime.buffers(), writer_padding(runtime, text) + text, true);
    // The code covers what the reader recovers: both paddings and the text.
    const std::string recovered = cipher::scr_encrypt_deck(runtime.buffers(), scrambled, false);
    maps.set(share, "deck_verification_code", deck_verification_code(runtime.buffers(), recovered));
    maps.set(share, "deck_data", scrambled);
    maps.set(share, "encrypted", true);
  } else {
    maps.set(share, "deck_verification_code", deck_verification_code(runtime.buffers(), text));
    maps.set(share, "deck_data", text);
  }

  const rt::Handle images = maps.create();
  maps.set_map(share, "include_image", images);
  if (include_images) {
    for (const std::string& name : image_names(runtime, deck)) {
      if (!is_image_file_name(name) || maps.has(images, name)) continue;
      const std::optional<std::string> bytes = runtime.files().read_file("image/" + name);
      if (bytes) maps.set(images, name, base64_of(runtime.buffers(), *bytes));
    }
  }
  std::string out = rt::json::encode_map(runtime, share);
  maps.destroy(share);
  return out;
}

bool copy_deck_to_clipboard(rt::Runtime& runtime, core::CoreState& core, const Decks& decks, core::Alerts& alerts,
                            double selected_deck) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(decks.main_json) || !(selected_deck >= 0) ||
      selected_deck >= static_cast<double>(lists.size(decks.main_json)))
    return false;
  const auto at = static_cast<std::ptrdiff_t>(selected_deck);
  if (!lists.is_map(decks.main_json, at)) return false;
  const rt::Handle deck = lists.get(decks.main_json, at).handle();
  if (maps.find(deck, deck_keys::encrypted).truthy()) {
    const std::string answer =
        runtime.dialogs().get_string(core::src_lan_message(core, "generalAlerts", "copyKeyRequired"), "");
    // A deck marked protected without a stored digest has no password.
    const rt::Value key = maps.find(deck, deck_keys::encryption_key);
    if (!key.is_string() || core::sha256(answer) != key.string()) {
      alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "copyKeyWrong"));
      return false;
    }
  }
  const bool images = runtime.dialogs().show_question(core::src_lan_message(core, "generalAlerts", "copyIncludeImages"));
  runtime.clipboard().set_text(deck_share_string(runtime, deck, images));
  alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "jsonCopied"));
  return true;
}

void scr_install_deck(DeckServices& services, Decks& decks, std::string_view share_string, const rt::Value& quiet,
                      DeckArrival arrival, rt::Handle editor_deck) {
  rt::Runtime& runtime = services.runtime;
  core::Alerts& alerts = services.alerts;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  const rt::Handle share = decode_object(runtime, share_string);
  if (share == rt::kNoHandle) {
    alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "notProperJSON"));
    return;
  }
  for (const char* key : {"deck_data", "include_image", "unique_id", "deck_verification_code"}) {
    if (maps.has(share, key)) continue;
    runtime.dialogs().show_message_async(core::src_lan_message(services.core, "generalAlerts", "dataMissing"),
                                         rt::Side::Program);
    maps.destroy(share);
    return;
  }
  const rt::Value data = maps.find(share, "deck_data");
  if (!data.is_string()) return refuse(services, share, rt::kNoHandle, "dataWrong");
  const bool scrambled = maps.find(share, "encrypted").truthy();
  const std::string deck_text = scrambled ? cipher::scr_encrypt_deck(runtime.buffers(), data.string(), false) : data.string();

  const std::string code = maps.find(share, "deck_verification_code").to_text();
  const bool verified = deck_verification_code(runtime.buffers(), deck_text) == code;
  // The code is made with a text every copy of the program holds, so it
  // guards nothing: a hand-edited deck is imported with a warning.
  if (!verified) alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "manuallyEdited"));

  const rt::Handle deck = decode_object(runtime, deck_text);
  if (deck == rt::kNoHandle) return refuse(services, share, rt::kNoHandle, "dataWrong");
  bool missing = false;
  for (const char* key : kDeckKeys) {
    if (maps.has(deck, key)) continue;
    alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "keyIsMissing", key));
    missing = true;
  }
  if (missing) {
    maps.destroy(deck);
    maps.destroy(share);
    return;
  }
  if (!maps.is_list(deck, deck_keys::button_list)) return refuse(services, share, deck, "buttonListNotArray");
  normalise_deck_commands(runtime, deck);
  IncomingImages images;
  if (!read_images(runtime, share, images)) return refuse(services, share, deck, "dataWrong");
  maps.destroy(share);
  // The cache is the store's own: a share string must not choose the bytes
  // that stand for this deck in the store file.
  maps.remove(deck, deck_keys::current_encryption);
  const rt::Value incoming_id = maps.find(deck, deck_keys::unique_id);
  if (!incoming_id.is_string() || !is_safe_unique_id(incoming_id.string()))
    maps.set(deck, deck_keys::unique_id, deck_unique_id(services.clock.current_fields(), runtime.random()));
  const rt::Value unique_id = maps.find(deck, deck_keys::unique_id);
  // The flag the deck list's box sets: no trigger, hotkey or timer of the
  // deck starts a run until the user switches it on.
  if (arrival == DeckArrival::SwitchedOff) maps.set(deck, deck_keys::on, false);

  const std::ptrdiff_t existing = deck_index_of(runtime, decks, unique_id);
  if (existing >= 0 && !quiet.truthy()) {
    const std::string name =
        core::shown_name(maps.find(lists.get(decks.main_json, existing).handle(), deck_keys::deck_name).to_text());
    if (!runtime.dialogs().show_question(core::src_lan_message(services.core, "generalAlerts", "alreadyExists", name),
                                         rt::QuestionDefault::No)) {
      maps.destroy(deck);
      return;
    }
  }
  write_images(runtime, decks, images);

  // The question and the pictures let network work through: runs started
  // meanwhile take their copies too, and the deck is looked for again.
  services.triggers.keep_commands_of_runs();
  if (!lists.exists(decks.main_json)) decks.main_json = lists.create();
  const std::ptrdiff_t found = deck_index_of(runtime, decks, unique_id);
  if (found >= 0) {
    lists.set(decks.main_json, found, deck);
    lists.mark_map(decks.main_json, found);
  } else {
    lists.add(decks.main_json, deck);
    lists.mark_map(decks.main_json, static_cast<std::ptrdiff_t>(lists.size(decks.main_json)) - 1);
  }

  // Ids already indexed (the replaced copy's included) give way to free ones.
  const bool indexed = maps.exists(decks.button_id_list);
  const rt::Handle buttons = maps.find(deck, deck_keys::button_list).handle();
  std::set<std::string> given;
  long long n = 1;
  for (std::size_t b = 0; b < lists.size(buttons) && indexed; ++b) {
    if (!lists.is_map(buttons, b)) continue;
    const rt::Handle button = lists.get(buttons, b).handle();
    if (!maps.has(decks.button_id_list, maps.find(button, button_keys::button_id))) continue;
    while (maps.has(decks.button_id_list, "ID" + std::to_string(n)) || given.count("ID" + std::to_string(n))) ++n;
    const std::string id = "ID" + std::to_string(n);
    given.insert(id);
    maps.set(button, button_keys::button_id, id);
  }

  // The list the app clients read follows the deck's switch, whichever way
  // it came in.
  if (maps.exists(decks.disabled_deck_list)) {
    if (maps.find(deck, deck_keys::on).truthy())
      maps.remove(decks.disabled_deck_list, unique_id);
    else
      maps.set(decks.disabled_deck_list, unique_id, true);
  }

  // A failed save has told the user already.
  (void)scr_save_project(runtime, services.core, decks, services.notices);
  scr_reinit_decks(services, decks, editor_deck);
  if (images.too_large > 0)
    alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "imagesTooLarge",
                                           static_cast<double>(images.too_large), kMaxShareImageSide,
                                           kMaxShareImageSide, static_cast<double>(kMaxShareImagePixels / 1000000)));
  if (arrival == DeckArrival::SwitchedOff)
    alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "deckAddedOff",
                                           maps.find(deck, deck_keys::deck_name)));
}

}  // namespace model
