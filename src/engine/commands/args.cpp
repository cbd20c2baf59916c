#include "engine/commands/args.h"

#include <cstdlib>

#include "engine/commands/command_services.h"
#include "engine/runs/run_state.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

rt::Value Args::raw(std::string_view key) const {
  const rt::MapStore& maps = services_.runtime.maps();
  if (!maps.exists(record_)) return {};
  return maps.find(record_, key);
}

// Inserts and value boxes are read by the expression layer once it lands;
// until then a box is its stored text and a value box a number or that text.
rt::Value Args::box(std::string_view key) const { return raw(key); }

std::string Args::text(std::string_view key) const { return box(key).to_text(); }

rt::Value Args::value(std::string_view key) const {
  rt::Value stored = raw(key);
  if (!stored.is_string()) return stored;
  const std::string& text = stored.string();
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (!text.empty() && end == text.c_str() + text.size()) return number;
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return stored;
}

double Args::number(std::string_view key) const {
  const rt::Value read = value(key);
  if (read.is_string()) return std::strtod(read.string().c_str(), nullptr);
  return read.real();
}

double Args::option(std::string_view key) const { return raw(key).real(); }

}  // namespace engine
