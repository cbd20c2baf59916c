/*
 * Sorts a text by decoding it into a temporary map and looking at its members, then turns the
 * class into a message key or the text to store. Callers classify first and pass the result on; an
 * empty object is reported by Validate but does not stop a save.
 */
#include "ui/windows/initial_variables/init_text.h"

#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace ui::initial_variables {

InitClass classify(rt::Runtime& runtime, std::string_view text) {
  const rt::Handle map = rt::json::decode(runtime, text);
  if (map == rt::kNoHandle) return InitClass::Unreadable;
  rt::MapStore& maps = runtime.maps();
  InitClass kind = InitClass::Valid;
  const std::size_t size = maps.size(map);
  // The first match decides: {"global": 1, "x": 2} is Reserved whatever else it holds, while
  // {"default": 1, "x": 2} has two members and is Valid.
  if (size == 0)
    kind = InitClass::Empty;
  else if (maps.has(map, "global") || maps.has(map, "local"))
    kind = InitClass::Reserved;
  else if (size == 1 && maps.has(map, "default"))
    kind = InitClass::NotObject;
  maps.destroy(map);
  return kind;
}

std::string stored_text(InitClass kind, const std::string& text) { return kind == InitClass::Empty ? "" : text; }

const char* validate_message(InitClass kind) {
  switch (kind) {
    case InitClass::Unreadable:
    case InitClass::NotObject: return "invalidFormat";
    case InitClass::Empty: return "jsonEmpty";
    case InitClass::Reserved: return "notGlobalLocal";
    case InitClass::Valid: break;
  }
  return "jsonValid";
}

const char* refusal_message(InitClass kind) {
  switch (kind) {
    case InitClass::Unreadable:
    case InitClass::NotObject: return "invalidFormat";
    case InitClass::Reserved: return "notGlobalLocal";
    case InitClass::Empty:
    case InitClass::Valid: break;
  }
  return nullptr;
}

}  // namespace ui::initial_variables
