// Every text the program shows in a toast comes from the text table, so a
// language file reaches it: the sources hand an alert or a toast a table key
// or a looked-up text, never an English sentence of their own. The few
// texts that are fixed in English and never looked up are named below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/texts/english_texts.h"
#include "support/paths.h"

namespace {

// The fixed texts (or their fixed first piece) that are never looked up.
const std::set<std::string> kFixedToastTexts = {
    "Account ",        "Account [",    "OBS ",        "OBS [",          "OBS error: ",
    "Deleted File: ",  "Mod action: ", "New Follower, ", "Received a ", "PubSub had wrong data type.",
    "Why is there ",   "Report has been copied to clipboard.",
};

struct ToastLiteral {
  std::string where;
  std::string text;
};

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::size_t skip_spaces(const std::string& text, std::size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// At `at`, `word` (followed by spaces): the place after them, else npos.
std::size_t skip_word(const std::string& text, std::size_t at, std::string_view word) {
  if (text.compare(at, word.size(), word) != 0) return std::string::npos;
  return skip_spaces(text, at + word.size());
}

// The string literals from `at` on, joined (adjacent literals are one), or
// nullopt when no literal starts there.
std::optional<std::string> literal_at(const std::string& text, std::size_t at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::string joined;
  while (at < text.size() && text[at] == '"') {
    for (++at; at < text.size() && text[at] != '"'; ++at) {
      if (text[at] == '\\' && at + 1 < text.size()) joined += text[at++];
      joined += text[at];
    }
    at = skip_spaces(text, at + 1);
  }
  return joined;
}

// The first string literal handed to each scr_alert / alert / toast /
// csv_alert call (also through fill_placeholders, or after a first argument
// that is a plain name).
std::vector<ToastLiteral> literals_handed_to_toasts(const std::filesystem::path& source) {
  std::vector<ToastLiteral> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    for (std::string_view name : {"scr_alert", "alert", "toast", "csv_alert"}) {
      for (std::size_t found = text.find(name); found != std::string::npos; found = text.find(name, found + 1)) {
        if (found > 0 && identifier_char(text[found - 1])) continue;
        std::size_t at = skip_spaces(text, found + name.size());
        if (at >= text.size() || text[at] != '(') continue;
        at = skip_spaces(text, at + 1);
        // A first argument that is a plain name: toast(s, "key").
        std::size_t after_name = at;
        while (after_name < text.size() && identifier_char(text[after_name])) ++after_name;
        if (after_name > at && skip_spaces(text, after_name) < text.size() && text[skip_spaces(text, after_name)] == ',')
          at = skip_spaces(text, skip_spaces(text, after_name) + 1);
        if (const std::size_t past = skip_word(text, at, "core::"); past != std::string::npos) at = past;
        if (const std::size_t past = skip_word(text, at, "fill_placeholders"); past != std::string::npos &&
                                                                            past < text.size() && text[past] == '(')
          at = skip_spaces(text, past + 1);
        const std::optional<std::string> literal = literal_at(text, at);
        if (!literal) continue;
        const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(found), '\n') + 1;
        out.push_back({entry.path().lexically_relative(source).string() + ":" + std::to_string(line), *literal});
      }
    }
  }
  return out;
}

TEST(OwnTexts, EveryLiteralHandedToAToastIsATableKeyOrAFixedText) {
  std::set<std::string> sections, keys;
  for (const core::EnglishText& t : core::english_texts()) {
    sections.insert(std::string(t.section));
    keys.insert(std::string(t.key));
  }
  const std::filesystem::path source = std::filesystem::path(test_support::fixture_dir()) / ".." / ".." / "src";
  const std::vector<ToastLiteral> literals = literals_handed_to_toasts(source);
  // The scan sees the calls at all: the deck editor's toasts by key, the
  // command rows' by section and key.
  ASSERT_GT(literals.size(), 30u);
  for (const ToastLiteral& l : literals) {
    const bool table = keys.count(l.text) != 0 || sections.count(l.text) != 0;
    EXPECT_TRUE(table || kFixedToastTexts.count(l.text) != 0)
        << l.where << " hands \"" << l.text << "\" to a toast: put it in the text table and look it up";
  }
}

}  // namespace
