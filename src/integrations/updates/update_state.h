// The update window's state record (`obj_check_version`) and the face the
// window calls: the evaluation of the two manifests against the installed
// products, the download and installation of one product, and the check of
// its installed files. The window keeps its frame (place, size, name,
// input) itself, draws from the record and calls these functions; of the
// record it writes only `beta`, by its checkbox.
//
// Products are numbered 0 DRUVO Core, 1 DRUVO Deck, 2 DRUVO Bridge; a
// product status is 0 (differs from the release), 1 (matches) or 2 (not
// installed).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}  // namespace core
namespace platform {
class Launcher;
}

namespace integrations::updates {

inline constexpr int kProductCore = 0;
inline constexpr int kProductDeck = 1;
inline constexpr int kProductBridge = 2;
inline constexpr int kProductCount = 3;

inline constexpr int kStatusDiffers = 0;
inline constexpr int kStatusMatches = 1;
inline constexpr int kStatusNotInstalled = 2;

// The largest release file an update takes, in MB, when the setting
// "update_file_limit_mb" does not say otherwise: far beyond any file of a
// release, and a bound on the disk a hostile host can fill.
inline constexpr double kDefaultFileLimitMb = 512;

// The flags the verification ORs into `initial_check`, by product.
inline constexpr std::array<int, kProductCount> kProductFlag = {2, 4, 8};

// One file of a release: its path as the file table lists it (with its
// "*/" when it has one) and the SHA-1 of its bytes, 40 lowercase digits.
struct FileEntry {
  std::string path;
  std::string sha1;
};
// A decoded file table, in the manifest's order.
using FileTable = std::vector<FileEntry>;

// One decoded `update_manifest`: the keys the program reads. A key that is
// absent (or holds no text) is nullopt, which equals no version text.
struct UpdateManifest {
  std::optional<std::string> core;
  std::optional<std::string> druvodeck;
  std::optional<std::string> bridge;
  bool beta = false;
  // The file tables by architecture ("x64", "x86"), each a JSON text.
  std::map<std::string, std::string> file_tables;
  std::string stable;
};

// The state record of `obj_check_version`.
struct CheckVersion {
  // ---- The two releases ----
  // The previous (stable) and the latest release; both set before the
  // window's first draw.
  std::optional<UpdateManifest> version_list;
  std::optional<UpdateManifest> beta_list;
  // True: `beta_list` is evaluated and offered; false: `version_list`.
  // Read from settings.ini "most_recent" at creation (set_release writes it).
  bool beta = true;
  // True only during the evaluation that a release switch runs.
  bool beta_click = false;

  // ---- What the evaluation found ----
  int core = 0;                   // 1 when the release's "core" is this program's version
  std::string druvodeck_version;  // four characters, "Unknown" or "Missing"
  int druvodeck = 0;              // product status
  std::string bridge_version;     // four characters, "" or "Missing"
  int bridge = 0;                 // product status
  // The evaluated release's file table for this architecture; nullopt
  // when there is none (absent, not JSON, or naming a file outside the
  // program folder).
  std::optional<FileTable> archi;
  std::vector<std::string> core_update_list;
  std::vector<std::string> druvodeck_update_list;
  std::vector<std::string> bridge_update_list;
  // path as listed -> fraction downloaded, 0 to 1; a path present counts as
  // requested. Emptied by every action before it starts.
  std::map<std::string, double> updating_list;
  std::array<int, kProductCount> icon_status = {45, 30, 31};
  // -1 when idle; else the product being verified or downloaded.
  int update_on = -1;
  // 1 + product flags during the evaluation's verification; else 0.
  int initial_check = 0;
  // Unix seconds until which the automatic start-up check stays quiet.
  double twoDaysAfter = 0;

  // ---- The download under way ----
  // While downloading: the 0-based position of the file being fetched;
  // while checking and installing: the position of the file in hand.
  int count = 0;
  // The path in hand, as listed.
  std::string file;
  // Base address and release folder of the current update.
  std::string url;
  // The request id of the download in flight; 0 when none.
  std::int64_t download_request = 0;

  // ---- What the user is told ----
  // The last failure of an update or a check, as the user reads it (what
  // went wrong and what to do); empty when the last one went well. Every
  // failure is also shown as a toast; the window may show this text too.
  std::string failure;
  // True once a DRUVO Core update is installed and the restart was started:
  // the program is to end now.
  bool restart_started = false;

  // `update_target`[product]: the list of that product's paths.
  std::vector<std::string>& update_target(int product);
  const std::vector<std::string>& update_target(int product) const;
  // `shown_manifest`: `beta_list` when `beta` is set, else `version_list`;
  // null before the router has stored them.
  const UpdateManifest* shown_manifest() const;
  // Whether the window may be closed now (no download or check running).
  bool can_close() const { return update_on == -1; }
};

// The extensions of the Bridge page, which a new page must get back; the
// extensions subsystem implements it. Null in the services: not done.
class BridgeExtensions {
 public:
  virtual ~BridgeExtensions() = default;
  // The names of the extensions installed in the current page, read
  // before the page is replaced; -1 for none.
  virtual rt::Handle installed_extensions() = 0;
  // Installs them again into the new page; takes the list.
  virtual void reinstall_extensions(rt::Handle names) = 0;
};

// What the updates use of the program, each owned elsewhere.
struct UpdateServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  // `http_demands`: every download is registered there as "Updating".
  const rt::Handle& http_demands;
  // The release host's base address (the setting). Only https, or plain
  // http to this machine (the tests' fake host), is ever spoken.
  const std::string& update_address;
  // The largest file a download may bring, in MB (the setting); a value
  // that is no positive number stands for kDefaultFileLimitMb.
  const double& update_file_limit_mb;
  // `global_variable`, whose "Architecture" names the file table.
  const rt::Handle& global_variable;
  // `bridge_path`: the Bridge page; an installation may set it.
  std::string& bridge_path;
  // `checkVersionStartup` of obj_main.
  double& checkVersionStartup;
  // Starts the new program after a DRUVO Core update (argv, no shell).
  platform::Launcher& launcher;
  // The running program's executable and its arguments: a restart starts
  // the same path with the same arguments and rights, never elevated.
  // Empty: end_program starts the program again itself.
  std::vector<std::string> restart_argv;
  BridgeExtensions* bridge_extensions = nullptr;
  // Ends the program after a DRUVO Core update has started its successor
  // (obj_main's `already_running` set to 1 first); empty in tests.
  std::function<void()> end_program;
};

// ---- The window's handlers ----

// Create handler: the record's starting values, `beta` from settings.ini.
void check_version_create(CheckVersion& window, UpdateServices& services);
// Stores the two decoded manifests (maps the router hands over; this takes
// and frees them) and runs the evaluation.
void check_version_open(CheckVersion& window, UpdateServices& services, rt::Handle stable, rt::Handle latest);
// Destroy handler: the update under way stops, `checkVersionStartup` goes
// back to 0. The opener's re-enabling is the window's.
void check_version_destroy(CheckVersion& window, UpdateServices& services);

// User event 0: the evaluation of the release in view.
void evaluate(CheckVersion& window, UpdateServices& services);
// The checkbox: shows the other release (writes "most_recent") and
// evaluates it without the new-version message.
void set_release(CheckVersion& window, UpdateServices& services, bool beta);

// The actions of a product row. Each empties `updating_list`, sets
// `update_on` and starts its work; the window shows progress while
// `update_on` is not -1.
// Update, revert or download: fetches every file of the product (user
// event 1).
void start_update(CheckVersion& window, UpdateServices& services, int product);
// Verify: checks the installed files and repairs the product when one
// differs (user event 2).
void start_verify(CheckVersion& window, UpdateServices& services, int product);
// Stops the update under way: its download is cancelled, and what it wrote
// of the product's files so far is removed.
void stop_update(CheckVersion& window, UpdateServices& services);

// User event 1 (one run of the download chain) and user event 2 (the
// verification of `update_on`), as the router and the evaluation run them.
void update_step(CheckVersion& window, UpdateServices& services);
void verify_product(CheckVersion& window, UpdateServices& services);

// ---- What the reply router reports ----
void download_progress(CheckVersion& window, const std::string& file, double fraction);
// A download ended: `ok` whether a whole body was written, whatever the
// server's code (an error page fails the digest check like any wrong
// file); `too_large` whether it was cut off at the limit.
void download_ended(CheckVersion& window, UpdateServices& services, const std::string& file, bool ok,
                    bool too_large);

// ---- Start-up ----
// Puts an interrupted installation right: files of an installation that did
// not finish go back to their old content, one that finished is cleaned up.
// Runs before anything reads the program's files. Returns a text for the
// user when something was put back, else empty.
std::string recover_interrupted_install(rt::Runtime& runtime);

}  // namespace integrations::updates
