/*
 * Packs the program's JSON files, thumbnails and button images into one string of zero-terminated
 * fields, and puts such a string back. Saving writes what backup_content builds. Loading has two
 * steps: backup_files reads the fields in the same order into a list of RestoredFile in memory,
 * then put_backup_files hands the whole list to the restore journal. Writer and reader walk the
 * same two tables, kJsonFiles and kFolders, and must stay in step field by field. A failure in the
 * first step leaves the disk untouched.
 */
#include "model/decks/backup.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/version.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_share_checks.h"
#include "model/decks/restore_journal.h"
#include "runtime/containers/lists.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"

namespace model {
namespace {

// The order is part of the file format: a backup holds the data of these files by position,
// without their names. Moving, adding or removing an entry would put the data of existing backups
// under the wrong path or read them out of step.
constexpr const char* kJsonFiles[] = {"json/decks_data.json", "json/global_variable.json", "json/obsinfo.json",
                                      "json/twitch.json", "json/youtube.json"};
// Stored order as well: the first list of names in a backup belongs to thumbnail/, the second to
// image/.
constexpr const char* kFolders[] = {"thumbnail", "image"};

// The terminator is written for an empty text too, so that text still makes a field. Neither
// Base64 nor a file name contains a zero byte, so no field is split by its own content.
void put_string(std::string& out, std::string_view text) {
  out += text;
  out += '\0';
}

// The strings of a backup, one at a time, never past the end of the data.
class BackupReader {
 public:
  // Keeps a view, not a copy: the content must outlive the reader and the fields taken from it.
  explicit BackupReader(std::string_view content) : content_(content) {}
  // Bytes after the last terminator are not a field. From the bytes a, b, 0, 0 the calls give "ab"
  // (position_ 3), then an empty string (position_ 4), then nullopt. Callers must tell those last
  // two apart: an empty field has a meaning, nullopt is a backup cut short.
  std::optional<std::string_view> next() {
    const std::size_t end = content_.find('\0', position_);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view field = content_.substr(position_, end - position_);
    position_ = end + 1;
    return field;
  }

 private:
  std::string_view content_;
  std::size_t position_ = 0;
};

// A string_view promises no terminator, so both texts are printed by their length.
void skipped(std::string_view folder, std::string_view name, const char* why) {
  std::fprintf(stderr, "druvo: the backup's file \"%.*s\" for %.*s/ is skipped: %s\n", static_cast<int>(name.size()),
               name.data(), static_cast<int>(folder.size()), folder.data(), why);
}

// The account and connection files hold tokens and passwords.
bool holds_secrets(std::string_view path) {
  return path == "json/obsinfo.json" || path == "json/twitch.json" || path == "json/youtube.json";
}

// A later file of the same name replaces an earlier one, as writing them in
// turn did.
void add_restored(std::vector<RestoredFile>& restored, std::string path, std::string bytes) {
  for (RestoredFile& file : restored)
    if (file.path == path) {
      // The entry keeps its place and its secret flag, which depends on the path alone.
      file.bytes = std::move(bytes);
      return;
    }
  // Worked out before the push: the braces are evaluated left to right, so path would already be
  // moved from when the flag is reached.
  const bool secret = holds_secrets(path);
  restored.push_back({std::move(path), std::move(bytes), secret});
}

}  // namespace

std::string backup_content(rt::Runtime& runtime) {
  rt::Files& files = runtime.files();
  rt::BufferStore& buffers = runtime.buffers();
  std::string out;
  put_string(out, core::kProgramVersion);
  for (const char* path : kJsonFiles) {
    // A file that exists but cannot be read is stored like a missing one, as an empty field, so
    // that the files after it keep their positions.
    const std::optional<std::string> bytes = files.file_exists(path) ? files.read_file(path) : std::nullopt;
    put_string(out, bytes ? base64_of(buffers, *bytes) : "");
  }
  for (const char* folder : kFolders) {
    for (const std::string& name : files.list_directory(folder, "*.*")) {
      const std::optional<std::string> bytes = files.read_file(std::string(folder) + "/" + name);
      // Left out before its name is written; a name without data would shift every later field by
      // one.
      if (!bytes) continue;
      put_string(out, name);
      put_string(out, base64_of(buffers, *bytes));
    }
    // Written for an empty folder too, since the reader goes on taking names until it meets this
    // mark.
    put_string(out, "");
  }
  return out;
}

namespace {

// The files a backup holds, checked: what a restore would write.
core::Result<std::vector<RestoredFile>> backup_files(rt::Runtime& runtime, std::string_view content) {
  using core::fail;
  rt::BufferStore& buffers = runtime.buffers();
  BackupReader reader(content);
  // The version only has to be there; its text is not compared with anything.
  if (!reader.next()) return fail("the backup ends before its version");
  std::vector<RestoredFile> restored;
  for (const char* path : kJsonFiles) {
    const std::optional<std::string_view> data = reader.next();
    if (!data) return fail(std::string("the backup ends before ") + path);
    if (data->empty()) continue;
    std::optional<std::string> bytes = bytes_of_base64(buffers, *data);
    if (!bytes) return fail(std::string("the data of ") + path + " is not Base64");
    add_restored(restored, path, std::move(*bytes));
  }
  for (const char* folder : kFolders) {
    // The count includes members that are skipped. The end mark is tested before the limit, so
    // 10000 names and then the mark pass, while a 10001st name is refused.
    for (std::size_t count = 0;; ++count) {
      const std::optional<std::string_view> name = reader.next();
      if (!name) return fail(std::string("the backup ends inside the files of ") + folder);
      if (name->empty()) break;
      if (count == kMaxBackupFolderFiles) return fail(std::string("too many files for ") + folder);
      // Taken before the name is judged, so that a skip leaves the reader at the next name and not
      // at this member's data.
      const std::optional<std::string_view> data = reader.next();
      if (!data) return fail("the backup ends before the data of " + std::string(*name));
      // A member that cannot be put back is skipped; the others still are.
      if (!is_plain_file_name(*name)) {
        skipped(folder, *name, "not a plain file name");
        continue;
      }
      if (is_restore_temporary(*name)) {
        skipped(folder, *name, "the name of a restore's own temporary file");
        continue;
      }
      std::optional<std::string> bytes = bytes_of_base64(buffers, *data);
      if (!bytes) {
        skipped(folder, *name, "its data is not Base64");
        continue;
      }
      // A button picture is held to what a deck import takes of one.
      if (std::string_view(folder) == "image") {
        // Only a size that could be read and is over the limit leads to a skip; a file with no
        // readable picture size is kept.
        const auto size = rt::read_image_size(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        if (size && (size->width > kMaxShareImageSide || size->height > kMaxShareImageSide)) {
          skipped(folder, *name, "the picture is wider or higher than a button picture may be");
          continue;
        }
      }
      add_restored(restored, std::string(folder) + "/" + std::string(*name), std::move(*bytes));
    }
  }

  return restored;
}

core::Result<> put_backup_files(rt::Runtime& runtime, const std::vector<RestoredFile>& restored, const RestoreHooks& hooks) {
  // Every folder a restored path can start with is created before the files are put there.
  for (const char* folder : {"json", "thumbnail", "image"}) runtime.files().directory_create(folder);
  return put_restored_files(runtime, restored, hooks);
}

}  // namespace

core::Result<> restore_backup_content(rt::Runtime& runtime, std::string_view content, const RestoreHooks& hooks) {
  const core::Result<std::vector<RestoredFile>> restored = backup_files(runtime, content);
  if (!restored) return restored.failure();
  return put_backup_files(runtime, restored.value(), hooks);
}

bool scr_backup_save(rt::Runtime& runtime) {
  const std::string path = runtime.dialogs().get_save_filename("DRUVO backup file|*.dvb", "");
  if (path.empty()) return false;
  // A backup saved into a folder of the user's is out of reach of the
  // start-up's sweep: the temporaries that killed saves of any backup left
  // there go now.
  const std::string folder = std::filesystem::path(runtime.files().resolve(path)).parent_path().string();
  for (const std::string_view extension : {".dvb", ".kvb"}) rt::remove_interrupted_saves_ending(folder, extension);
  std::string error;
  // It carries the account files and their tokens.
  if (runtime.files().write_private_file(path, backup_content(runtime), &error)) return true;
  std::fprintf(stderr, "druvo: the backup was not written: %s\n", error.c_str());
  return false;
}

// Runs the two steps itself instead of calling restore_backup_content, so that a refused format
// and a failure to put the files in place get different messages.
void scr_backup_load(rt::Runtime& runtime, core::CoreState& core, const Decks& decks, core::Alerts& alerts) {
  rt::DialogService& dialogs = runtime.dialogs();
  // With no deck loaded the question is not asked at all. Otherwise No is the default, and
  // declining returns before a file is chosen.
  if (runtime.lists().exists(decks.main_json) && runtime.lists().size(decks.main_json) > 0 &&
      !dialogs.show_question(core::src_lan_message(core, "BackUp", "loadWarning"), rt::QuestionDefault::No))
    return;
  const std::string path = dialogs.get_open_filename("DRUVO backup file|*.kvb;*.dvb", "");
  if (path.empty()) return;
  // A backup that is not one says so; one the system could not read or put
  // in place says the system's reason. Either way nothing was changed.
  std::string reason;
  const std::optional<std::string> content = runtime.files().read_file(path, &reason);
  if (!content) {
    std::fprintf(stderr, "druvo: the backup %s was not restored: %s\n", path.c_str(), reason.c_str());
    alerts.scr_alert(core::src_lan_message(core, "BackUp", "loadFailed", reason));
    return;
  }
  const core::Result<std::vector<RestoredFile>> files = backup_files(runtime, *content);
  if (!files) {
    std::fprintf(stderr, "druvo: the backup %s was not restored: %s\n", path.c_str(), files.reason().c_str());
    alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "improperFormat"));
    return;
  }
  if (const core::Result<> put = put_backup_files(runtime, files.value(), {}); !put) {
    std::fprintf(stderr, "druvo: the backup %s was not restored: %s\n", path.c_str(), put.reason().c_str());
    alerts.scr_alert(core::src_lan_message(core, "BackUp", "loadFailed", put.reason()));
    return;
  }
  dialogs.show_message(core::src_lan_message(core, "BackUp", "loadDone"));
  // Reached only once the files are in place; every earlier way out returns and leaves the program
  // running.
  runtime.instances().end_program();
}

}  // namespace model
