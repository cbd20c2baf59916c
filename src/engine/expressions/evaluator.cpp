#include "engine/expressions/evaluator.h"

namespace engine {

rt::Value scr_evaluate_string(const EvalScope&, std::string_view) { return {}; }

}  // namespace engine
