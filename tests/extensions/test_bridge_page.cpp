// The Bridge page editor on texts: the exact blocks and where they go, the
// cut of an installed extension, the installed names read back, and every
// byte outside the edits kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "extensions/bridge_page.h"
#include "extensions/extension_file.h"
#include "extensions/extension_texts.h"

namespace {

using extension_test::kPage;
using extensions::BlockKind;
using extensions::ExtensionFile;
using extensions::InstalledNames;

ExtensionFile extension(std::string name, std::string command = "Bridge.command(a, b); // long enough") {
  ExtensionFile file;
  file.name = std::move(name);
  file.external = "<p>" + file.name + "</p>";
  file.command = std::move(command);
  file.hook = "hook();";
  file.script = "\r\nscript();";
  return file;
}

// The page with the extension installed, as the installer edits it.
std::string install(std::string_view page, const ExtensionFile& file) {
  std::string text(page);
  if (text.find(extensions::block_header(BlockKind::External, file.name)) != std::string::npos) {
    const auto blocks = extensions::find_blocks(text, file.name);
    EXPECT_TRUE(std::holds_alternative<extensions::Blocks>(blocks));
    text = extensions::cut_blocks(text, std::get<extensions::Blocks>(blocks));
  }
  const auto points = extensions::insertion_points(text);
  EXPECT_TRUE((std::holds_alternative<std::array<std::size_t, 4>>(points)));
  return extensions::insert_blocks(text, std::get<std::array<std::size_t, 4>>(points), file);
}

std::string uninstall(std::string_view page, std::string_view name) {
  const auto blocks = extensions::find_blocks(page, name);
  EXPECT_TRUE(std::holds_alternative<extensions::Blocks>(blocks)) << name;
  return extensions::cut_blocks(page, std::get<extensions::Blocks>(blocks));
}

std::vector<std::string> names(std::string_view page) {
  const InstalledNames installed = extensions::read_installed_names(page);
  EXPECT_EQ(installed.outcome, InstalledNames::Outcome::Listed);
  return installed.names;
}

// The page built the other way round: each marker's line followed by the
// blocks of the installed extensions, newest first.
std::string expected_page(std::string_view page, const std::vector<ExtensionFile>& newest_first) {
  std::string text;
  std::size_t from = 0;
  for (std::size_t k = 0; k < extensions::kMarkers.size(); ++k) {
    const std::size_t line_end = page.find('\n', page.find(extensions::kMarkers[k])) + 1;
    text.append(page.substr(from, line_end - from));
    for (const ExtensionFile& file : newest_first) {
      const std::string sections[] = {file.external, file.command, file.hook, file.script};
      text += extensions::block_text(extensions::kBlockKinds[k], file.name, sections[k]);
    }
    from = line_end;
  }
  text.append(page.substr(from));
  return text;
}

TEST(BridgePage, WritesTheFourBlocksBelowTheirMarkers) {
  const std::string page = install(kPage, extension("My Ext"));
  EXPECT_EQ(page,
            "<!DOCTYPE html>\n<!--Bridge V7 test page-->\n<body>\n<div id=\"tabs\"></div>\n<!--INSERT PART 1-->\n"
            "<!--My Ext external-->\n<div id=\"content-My_Ext\" class=\"tab-pane\" title=\"My Ext\"><p>My Ext</p>"
            "</div>\n<!--My Ext external end-->\n"
            "</body>\n<script>\nconst x = 1;\n/*INSERT PART 2*/\n"
            "//[My Ext command]\nBridge.command(a, b); // long enough\n//[My Ext command end]\n"
            "// hooks\n/*INSERT PART 3*/\n"
            "//[My Ext hook]\nhook();\n//[My Ext hook end]\n"
            "/*INSERT PART 4*/\n"
            "//[My Ext script]\n\r\nscript();\n//[My Ext script end]\n"
            "run();\n</script>\n");
  EXPECT_THAT(names(page), ::testing::ElementsAre("My Ext"));
  EXPECT_EQ(uninstall(page, "My Ext"), kPage);
}

// Sequences of installs, reinstalls and uninstalls, in several orders,
// against the page they must leave, byte for byte.
TEST(BridgePage, KeepsEveryByteOutsideItsEditsInEveryOrder) {
  const std::string crlf_page = [] {
    std::string text;
    for (char c : kPage) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
  }();
  const ExtensionFile a = extension("A"), b = extension("B"), c = extension("C c");
  const ExtensionFile a2 = extension("A", "Bridge.command(new, version); // again");
  struct Step {
    char op;  // i install, u uninstall
    const ExtensionFile* file;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<const ExtensionFile*> expected;  // newest first
  };
  const Case cases[] = {
      {"one", {{'i', &a}}, {&a}},
      {"two", {{'i', &a}, {'i', &b}}, {&b, &a}},
      {"two the other way", {{'i', &b}, {'i', &a}}, {&a, &b}},
      {"three", {{'i', &a}, {'i', &b}, {'i', &c}}, {&c, &b, &a}},
      {"reinstall moves to the top", {{'i', &a}, {'i', &b}, {'i', &a2}}, {&a2, &b}},
      {"middle one out", {{'i', &a}, {'i', &c}, {'i', &b}, {'u', &c}}, {&b, &a}},
      {"newest out", {{'i', &a}, {'i', &b}, {'u', &b}}, {&a}},
      {"oldest out", {{'i', &a}, {'i', &b}, {'u', &a}}, {&b}},
      {"all out", {{'i', &c}, {'i', &a}, {'u', &c}, {'u', &a}}, {}},
      {"back in", {{'i', &a}, {'i', &b}, {'u', &a}, {'i', &a}}, {&a, &b}},
  };
  for (const std::string* base : {&kPage, &crlf_page})
    for (const Case& test : cases) {
      std::string page = *base;
      for (const Step& step : test.steps)
        page = step.op == 'i' ? install(page, *step.file) : uninstall(page, step.file->name);
      std::vector<ExtensionFile> expected;
      for (const ExtensionFile* file : test.expected) expected.push_back(*file);
      EXPECT_EQ(page, expected_page(*base, expected)) << test.what;
      if (!expected.empty()) {
        std::vector<std::string> listed;
        for (const ExtensionFile& file : expected) listed.push_back(file.name);
        EXPECT_EQ(names(page), listed) << test.what;
      }
    }
}

TEST(BridgePage, RefusesPagesItCannotInstallInto) {
  using extensions::PageProblem;
  auto problem = [](std::string page) {
    const auto points = extensions::insertion_points(page);
    return std::holds_alternative<PageProblem>(points) ? std::get<PageProblem>(points) : static_cast<PageProblem>(99);
  };
  std::string old_version = kPage;
  old_version.replace(old_version.find("V7"), 2, "V6");
  std::string no_marker = kPage;
  no_marker.erase(no_marker.find("/*INSERT PART 3*/"), 17);
  std::string swapped = kPage;
  swapped.replace(swapped.find("/*INSERT PART 2*/"), 17, "/*INSERT PART 9*/");
  swapped.replace(swapped.find("/*INSERT PART 4*/"), 17, "/*INSERT PART 2*/");
  swapped.replace(swapped.find("/*INSERT PART 9*/"), 17, "/*INSERT PART 4*/");
  const std::string last = kPage.substr(0, kPage.find("\nrun();"));
  EXPECT_EQ(problem(old_version), PageProblem::NoHeader);
  EXPECT_EQ(problem(no_marker), PageProblem::NoMarker);
  EXPECT_EQ(problem(swapped), PageProblem::NoMarker);
  EXPECT_EQ(problem(last), PageProblem::NoLineFeed);
}

TEST(BridgePage, NamesTheFirstMissingFenceAndCutsNothingWrong) {
  const std::string two = install(install(kPage, extension("A")), extension("B"));
  auto missing = [](std::string page, std::string_view name) {
    const auto blocks = extensions::find_blocks(page, name);
    return std::holds_alternative<std::string>(blocks) ? std::get<std::string>(blocks) : std::string("found");
  };
  auto without = [&](std::string_view text) {
    std::string page = two;
    return page.erase(page.find(text), text.size());
  };
  EXPECT_EQ(missing(two, "a"), "external header");
  EXPECT_EQ(missing(without("//[A hook]\n"), "A"), "hook header");
  EXPECT_EQ(missing(without("//[B script end]\n"), "B"), "script ender");
  // B's hook ender gone: the first hook ender after B's header is A's, and
  // cutting to it would take A's hook block along.
  EXPECT_EQ(missing(without("//[B hook end]\n"), "B"), "hook ender");
  std::string swapped = two;
  const std::size_t a_hook = swapped.find("//[A hook end]");
  swapped.replace(a_hook, 14, "//[A hook END]");
  EXPECT_EQ(missing(swapped, "A"), "hook ender");
  EXPECT_EQ(missing(two, "A"), "found");
}

TEST(BridgePage, ListsNothingOrRefusesADamagedPage) {
  EXPECT_EQ(extensions::read_installed_names(kPage).outcome, InstalledNames::Outcome::NoExtension);
  const std::string three = install(install(install(kPage, extension("A")), extension("B")), extension("C"));
  std::string damaged = three;
  damaged.erase(damaged.find("//[B hook end]"), 14);
  std::string not_at_line_start = three;
  not_at_line_start.insert(not_at_line_start.find("<!--A external-->"), "x ");
  std::string stray = kPage;
  stray.insert(stray.find("</body>"), "<!--word external-->\n");
  for (const std::string* page : {&damaged, &stray})
    EXPECT_EQ(extensions::read_installed_names(*page).outcome, InstalledNames::Outcome::Modified);
  EXPECT_EQ(extensions::read_installed_names(not_at_line_start).outcome, InstalledNames::Outcome::Modified);
  // A header on the page's first line has no line start before it.
  const std::string first_line = "<!--A external-->\n" + install(kPage, extension("A"));
  EXPECT_EQ(extensions::read_installed_names(first_line).outcome, InstalledNames::Outcome::Modified);
}

TEST(BridgePage, AnExtensionWithShortScriptsWritesNothing) {
  ExtensionFile file = extension("A", "01234567890123456789");
  file.hook = "short";
  file.script = "short";
  EXPECT_FALSE(extensions::writes_blocks(file));
  file.hook = "012345678901234567890";
  EXPECT_TRUE(extensions::writes_blocks(file));
  // Characters are counted, not bytes: twenty of them in forty bytes.
  file.hook = "short";
  file.command = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  EXPECT_FALSE(extensions::writes_blocks(file));
  file.command += "\xE2\x82\xAC";
  EXPECT_TRUE(extensions::writes_blocks(file));
}

// A name may hold another's fence text ("V command] x" holds "//[V command]"
// in its own command header): each block is found by its whole fence lines.
TEST(BridgePage, FindsBlocksByTheirWholeFenceLines) {
  const ExtensionFile victim = extension("V"), other = extension("V command] x");
  const std::string with_victim = install(kPage, victim);
  const std::string both = install(with_victim, other);
  EXPECT_EQ(uninstall(both, "V"), install(kPage, other));
  EXPECT_EQ(uninstall(both, "V command] x"), with_victim);
  EXPECT_THAT(names(both), ::testing::ElementsAre("V command] x", "V"));

  // An editor turned every line end into CR LF: a block goes with its own.
  auto crlf = [](std::string_view page) {
    std::string text;
    for (char c : page) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
  };
  EXPECT_EQ(uninstall(crlf(both), "V"), crlf(install(kPage, other)));
  // A header that is only part of a line is no header.
  std::string inline_header = with_victim;
  inline_header.insert(inline_header.find("//[V hook]\n"), "x ");
  const auto blocks = extensions::find_blocks(inline_header, "V");
  ASSERT_TRUE(std::holds_alternative<std::string>(blocks));
  EXPECT_EQ(std::get<std::string>(blocks), "hook header");
}

}  // namespace
