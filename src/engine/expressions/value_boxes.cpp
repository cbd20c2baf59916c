#include "engine/expressions/value_boxes.h"

namespace engine {

rt::Value scr_parse_parameters(const EvalScope& scope, const rt::Value& box) {
  return box.is_string() ? scr_parse_parameters(scope, std::string_view(box.string())) : rt::Value();
}

rt::Value scr_parse_parameters(const EvalScope&, std::string_view) { return {}; }

rt::Value scr_parse_box(const EvalScope&, const rt::Value& text) { return text; }

}  // namespace engine
