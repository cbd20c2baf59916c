// The evaluation of a release against the installed products, and the
// rules that sort, name and confine a release's paths.
#include "integrations/updates/update_files.h"
#include "integrations/updates/update_world.h"
#include "runtime/files/ini.h"
#include "runtime/json/json.h"
#include "support/paths.h"

namespace update_tests {
namespace {

using integrations::updates::kStatusDiffers;
using integrations::updates::kStatusMatches;
using integrations::updates::kStatusNotInstalled;

// Each test arranges the installed files in the temporary folder, opens a window over two releases
// and reads the outcome from the returned CheckVersion, from the recorded alerts and from the
// dialogs that were asked.
class UpdateEvaluation : public UpdateWorld {
 protected:
  // Opens a window over the two releases as the router does, without the
  // network.
  CheckVersion& open_with(const Release& stable, const Release& latest) {
    // The manifests go in as plain JSON here; the scrambling that the fake host applies to a
    // manifest is not part of these tests.
    updater->open_update_window(rt::json::decode(runtime, stable.manifest()),
                                rt::json::decode(runtime, latest.manifest()));
    // Windows pile up in the recording host over a test, so the newest one is taken. This relies
    // on the call above having opened its window before it returns.
    return *windows.opened.back();
  }
  void install_deck(const std::string& version) { write_bytes(folder / "druvo deck/data.win", "xx\0Version " + version + "..."); }
  // The version stands between the marker and the closing dashes. The path is set here because
  // bridge_path starts out empty in the fixture.
  void install_bridge(const std::string& version) {
    write_bytes(folder / "bridge/bridge.html", "<html><!--Zentrovaxil V" + version + "--></html>");
    bridge_path = (folder / "bridge/bridge.html").string();
  }
  std::vector<std::string> dialog_texts() {
    std::vector<std::string> texts;
    for (const auto& request : dialogs->asked()) texts.push_back(request.text);
    return texts;
  }
};

// The versions are left at the defaults of Release, so a folder that holds these files and a
// Bridge page marked 2.10 counts as up to date.
Release current_release() {
  Release release;
  // The explicit length of 18 keeps the bytes after the embedded zero: 3 for "xx" and the zero, 8
  // for "Version ", 4 for "1.20" and 3 dots. Built from the bare literal, the string would end
  // after "xx".
  release.files = {{"*/DRUVO Core.exe", "core exe"}, {"druvo deck/data.win", std::string("xx\0Version 1.20...", 18)},
                   {"bridge/bridge.html", "page"}, {"bridge/extensions/a.js", "a"}};
  return release;
}

TEST_F(UpdateEvaluation, ReleasesAgainstInstalledVersionsGiveTheOfferedStatusesAndTheOneMessage) {
  struct Case {
    const char* name;
    std::function<void(Release&)> release;     // changes to the release in view
    std::function<void(UpdateEvaluation&)> installed;  // changes to the installed files
    // The expected status of each product: 1 where it matches, 0 where it differs, 2 where it is
    // not installed.
    int core, druvodeck, bridge;
    // Compared as a prefix, so a case may give just the beginning of a longer message; the dialog
    // text below is compared whole.
    std::string toast;   // the one toast, or empty
    std::string dialog;  // the one dialog, or empty
  };
  const std::string all_check = "All versions check!";
  const std::string wrong_number = "Files are matching, but the version number seems to be wrong.";
  const std::string different = "Although the versions are all matching";
  // A differing version alone and differing files alone lead to a toast, while both together for
  // DRUVO Core lead to the dialog. With core "2023.1.0" over unchanged files, for example, the
  // status is 0 and the toast doubts the version number. A missing DRUVO Core file leaves the
  // status at 1, because the version still matches, and shows up only in the toast.
  const Case cases[] = {
      {"everything matches", [](Release&) {}, [](UpdateEvaluation&) {}, 1, 1, 1, all_check, ""},
      {"a new DRUVO Core", [](Release& r) { r.core = "2023.1.0"; r.files["*/DRUVO Core.exe"] = "new exe"; },
       [](UpdateEvaluation&) {}, 0, 1, 1, "", "New Version Available!"},
      {"a new version number over the same files", [](Release& r) { r.core = "2023.1.0"; }, [](UpdateEvaluation&) {}, 0,
       1, 1, wrong_number, ""},
      {"DRUVO Deck not installed", [](Release& r) { r.files.erase("druvo deck/data.win"); },
       [](UpdateEvaluation& w) { fs::remove_all(w.folder / "druvo deck"); }, 1, 2, 1, wrong_number, ""},
      {"only a DRUVO Deck file differs", [](Release&) {},
       [](UpdateEvaluation& w) { write_bytes(w.folder / "druvo deck/data.win", "xx Version 1.20 changed"); }, 1, 0, 1,
       different, ""},
      {"a new Bridge", [](Release& r) { r.bridge = "2.11"; }, [](UpdateEvaluation&) {}, 1, 1, 0, "",
       "New Version Available!"},
      {"a changed Bridge page alone is no difference", [](Release&) {},
       [](UpdateEvaluation& w) { write_bytes(w.folder / "bridge/bridge.html", "<!--Zentrovaxil V2.10 other"); }, 1, 1, 1,
       all_check, ""},
      {"the Bridge page missing", [](Release&) {},
       [](UpdateEvaluation& w) { fs::remove(w.folder / "bridge/bridge.html"); }, 1, 1, 2, "", "New Version Available!"},
      {"a missing DRUVO Core file", [](Release&) {},
       [](UpdateEvaluation& w) { fs::remove(w.folder / "DRUVO Core.exe"); }, 1, 1, 1, different, ""},
      {"no file table for this machine", [](Release& r) { r.no_table = true; r.core = "9"; }, [](UpdateEvaluation&) {},
       0, 1, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the folder is emptied to keep one case's changes out of the
    // next.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Release release = current_release();
    // Installed from the release while it is still unchanged. Were c.release applied first, "new
    // exe" would be installed too and there would be no difference left to find.
    install_locally(release);
    // Replaces the "page" bytes that install_locally has just written, so it must come second. The
    // page's digest therefore differs from the listed one even in the case where everything
    // matches, which shows that the page is judged by its version alone.
    install_bridge("2.10");
    c.installed(*this);
    c.release(release);
    alerts.texts.clear();
    // The record of dialogs is not emptied between cases, so a case that expects none compares the
    // count with this one.
    const std::size_t asked = dialogs->asked().size();
    // The same release serves as stable and latest, so it does not matter which of the two is in
    // view.
    CheckVersion& window = open_with(release, release);
    EXPECT_EQ(window.core, c.core);
    EXPECT_EQ(window.druvodeck, c.druvodeck);
    EXPECT_EQ(window.bridge, c.bridge);
    EXPECT_EQ(window.update_on, -1);
    EXPECT_EQ(window.initial_check, 0);
    if (c.toast.empty()) {
      // The text after the check is evaluated only when the check fails, that is when the list has
      // an entry, so front() is not reached on an empty list.
      EXPECT_TRUE(alerts.texts.empty()) << alerts.texts.front();
    } else {
      ASSERT_EQ(alerts.texts.size(), 1u);
      // A backward search that starts at position 0 can match only there, which makes this a test
      // for a prefix.
      EXPECT_EQ(alerts.texts[0].rfind(c.toast, 0), 0u) << alerts.texts[0];
    }
    const std::vector<std::string> texts = dialog_texts();
    if (c.dialog.empty())
      EXPECT_EQ(texts.size(), asked);
    else
      EXPECT_EQ(texts.back(), c.dialog);
    // The std::string makes this a comparison of text; two character pointers would be compared by
    // address.
    if (c.name == std::string("no file table for this machine")) {
      EXPECT_FALSE(window.archi.has_value());
    }
  }
}

TEST_F(UpdateEvaluation, InstalledVersionsAreReadFromTheirMarkers) {
  Release release = current_release();
  release.files.clear();
  release.druvodeck = "9.99";
  install_deck("1.23");
  EXPECT_EQ(open_with(release, release).druvodeck_version, "9.99");  // all (no) Deck files match: the release's
  write_bytes(folder / "druvo deck/data.win", "VVersion 1.23");      // a broken match does not start again
  // With a Deck file listed that is not installed, the Deck no longer matches the release, so its
  // version has to be read from data.win.
  release.files = {{"druvo deck/x", "x"}};
  EXPECT_EQ(open_with(release, release).druvodeck_version, "Unknown");
  write_bytes(folder / "druvo deck/data.win", "xVersion 1.");  // fewer than four bytes after the marker
  EXPECT_EQ(open_with(release, release).druvodeck_version, "1.");
  fs::remove_all(folder / "druvo deck");
  CheckVersion& missing = open_with(release, release);
  EXPECT_EQ(missing.druvodeck_version, "Missing");
  EXPECT_EQ(missing.druvodeck, kStatusNotInstalled);
  // Four characters are read after the marker, so a version of two takes the first two dashes of
  // the comment's end with it.
  install_bridge("ab");
  EXPECT_EQ(open_with(release, release).bridge_version, "ab--");
  // Without a marker the Bridge version is empty, whereas the Deck's becomes "Unknown".
  write_bytes(folder / "bridge/bridge.html", "no marker");
  EXPECT_EQ(open_with(release, release).bridge_version, "");
}

TEST_F(UpdateEvaluation, TheShippedBridgePageTellsItsVersion) {
  // A page that cannot be read comes back as an empty string, which the search for the marker
  // below then reports.
  const std::string page = read_bytes(fs::path(test_support::fixture_dir()) / "../../bridge/bridge.html");
  ASSERT_NE(page.find("<!--Bridge V7"), std::string::npos);  // and still a page extensions install into
  Release release = current_release();
  install_locally(release);
  // Must follow install_locally, which writes the release's own "page" bytes to the same path.
  write_bytes(folder / "bridge/bridge.html", page);
  bridge_path = (folder / "bridge/bridge.html").string();
  release.bridge = "7.00";
  alerts.texts.clear();
  CheckVersion& window = open_with(release, release);
  EXPECT_EQ(window.bridge_version, "7.00");
  EXPECT_EQ(window.bridge, kStatusMatches);
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"All versions check!"});
}

TEST_F(UpdateEvaluation, TheStartUpQuestionShowsTheWindowOrPostponesTheCheckByTwoDays) {
  Release release = current_release();
  install_locally(release);
  install_bridge("2.10");
  release.core = "2030.1";
  // The file has to change along with the version: a new number over matching files brings a toast
  // and no question.
  release.files["*/DRUVO Core.exe"] = "new exe";
  checkVersionStartup = 1;
  // Queued beforehand, since the question is asked while the window is being opened.
  dialogs->push_answer({true, ""});
  open_with(release, release);
  EXPECT_EQ(checkVersionStartup, 0);

  checkVersionStartup = 1;
  dialogs->push_answer({false, ""});
  CheckVersion& declined = open_with(release, release);
  EXPECT_EQ(checkVersionStartup, 2);
  // Together with the comparison below this also catches a missing key, which would read as the
  // default 0.
  EXPECT_GT(declined.twoDaysAfter, 0);
  const rt::Handle ini = runtime.ini().open("settings.ini");
  EXPECT_DOUBLE_EQ(runtime.ini().read_real(ini, "settings", "autoCheckUpdatesLast", 0), declined.twoDaysAfter);
  runtime.ini().close(ini);
}

TEST_F(UpdateEvaluation, TheReleaseInViewFollowsMostRecentAndTheSwitchWritesItBack) {
  Release stable = current_release();
  Release latest = current_release();
  latest.core = "2030.1";
  install_locally(stable);
  install_bridge("2.10");
  // Written before the window opens, because the opening reads it to choose the release in view.
  write_bytes(folder / "settings.ini", "[settings]\nmost_recent=0\n");
  CheckVersion& window = open_with(stable, latest);
  EXPECT_FALSE(window.beta);
  EXPECT_EQ(window.core, kStatusMatches);
  const std::size_t asked = dialogs->asked().size();
  integrations::updates::set_release(window, updater->services(), true);
  EXPECT_EQ(window.core, kStatusDiffers);
  EXPECT_EQ(dialogs->asked().size(), asked);  // a switch shows no new-version message
  EXPECT_FALSE(window.beta_click);
  // Only the disappearance of the old value is checked, so the test does not depend on how the new
  // one is spelled.
  EXPECT_EQ(file_text("settings.ini").find("most_recent=0"), std::string::npos) << file_text("settings.ini");
}

TEST_F(UpdateEvaluation, PathsAreSortedNamedAndConfinedByTheirText) {
  using namespace integrations::updates;
  EXPECT_EQ(product_of("Bridge/x.js"), kProductBridge);
  EXPECT_EQ(product_of("DRUVO Deck/data.win"), kProductDeck);
  EXPECT_EQ(product_of("*/bridge/x.js"), kProductCore);
  EXPECT_EQ(product_of("lib/bridge/x.js"), kProductCore);
  // Letters become lower case, and slashes, dots, spaces and the star drop out.
  EXPECT_EQ(temporary_name("bridge/bridge.html"), "bridgebridgehtml");
  EXPECT_EQ(temporary_name("*/DRUVO Core.exe"), "druvocoreexe");
  // Only the leading star stands for the architecture; a later one stays as it is.
  EXPECT_EQ(remote_path("*/a/*/b", "x64"), "x64/a/*/b");
  EXPECT_EQ(local_path("*/a/*/b"), "a/*/b");
  for (const char* good : {"a", "DRUVO Core.exe", "druvo deck/data.win", "a/b c/d.e"}) EXPECT_TRUE(path_is_confined(good)) << good;
  for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "./a", "a/.", "C:/x", "a\\..\\x", "a/\nb"})
    EXPECT_FALSE(path_is_confined(bad)) << bad;
}

TEST_F(UpdateEvaluation, AFileTableThatLeadsOutsideTheProgramFolderIsRefusedWhole) {
  for (const char* path : {"../outside.txt", "*/../../outside", "/tmp/outside", "druvo deck/../../x"}) {
    SCOPED_TRACE(path);
    Release release = current_release();
    release.files[path] = "evil";
    alerts.texts.clear();
    CheckVersion& window = open_with(release, release);
    EXPECT_FALSE(window.archi.has_value());
    EXPECT_TRUE(window.core_update_list.empty());
    EXPECT_NE(window.failure.find("outside the program folder"), std::string::npos);
    EXPECT_TRUE(alerted("outside the program folder"));
  }
}

TEST_F(UpdateEvaluation, AnInstalledFileBehindALinkOutsideTheFolderHasNoDigest) {
  // A sibling whose name begins with the folder's full path, so a bare prefix comparison of the
  // resolved paths would take it for a part of the folder.
  const fs::path outside = folder.string() + "-outside";
  write_bytes(outside / "data.win", "secret");
  fs::create_directory_symlink(outside, folder / "druvo deck");
  EXPECT_EQ(integrations::updates::installed_sha1(runtime, "druvo deck/data.win"), "");
  write_bytes(folder / "plain.txt", "plain");
  // The counterpart: a regular file in the folder does get its digest, so the empty results come
  // from the links.
  EXPECT_EQ(integrations::updates::installed_sha1(runtime, "plain.txt"), sha1_of("plain"));
  fs::create_symlink(outside / "data.win", folder / "link.txt");
  EXPECT_EQ(integrations::updates::installed_sha1(runtime, "link.txt"), "");
  // Lies beside the program folder, so the fixture's own clean-up does not reach it.
  fs::remove_all(outside);
}

TEST_F(UpdateEvaluation, OnlyTlsOrThisMachineIsAllowedAsTheReleaseHost) {
  // Plain http is accepted for loopback hosts only, and the scheme may be in capitals.
  for (const char* good : {"https://updates.example.org/", "HTTPS://x/", "http://127.0.0.1:8080/", "http://localhost/a",
                           "http://[::1]:9/"})
    EXPECT_TRUE(integrations::updates::update_address_allowed(good)) << good;
  for (const char* bad : {"http://updates.example.org/", "http://127.0.0.1.evil.org/", "http://127.0.0.1:80@evil.org/",
                          "http://localhost.evil.org/", "ftp://127.0.0.1/", "file:///etc/passwd", "", "https://"})
    EXPECT_FALSE(integrations::updates::update_address_allowed(bad)) << bad;
}

}  // namespace
}  // namespace update_tests
