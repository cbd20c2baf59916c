#include "runtime/system/open_url.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace rt {

namespace {

void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

std::size_t url_kind_end(std::string_view url) {
  const std::size_t delimiter = url.find_first_of(":/");
  return delimiter == std::string_view::npos ? url.size() : delimiter + 1;
}

bool is_web_address(std::string_view url) {
  const std::size_t colon = url.find_first_of(":/");
  if (colon == std::string_view::npos || url[colon] != ':') return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

namespace {

// One character of an address as the desktop's opener may come to read it,
// and whether someone else's text gave any byte of it.
struct Read {
  unsigned char c;
  bool inserted;
};
using Reading = std::vector<Read>;

bool octal_digit(unsigned char c) { return c >= '0' && c <= '7'; }
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(c) - 'a' + 10;
}
bool any_inserted(const Reading& in, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (in[i].inserted) return true;
  return false;
}

// The escapes xdg-open's reading of a file: address goes through: echo's
// (\0ooo, \\, \c, the letters), %XX, which it makes \xXX, and printf's
// (\xH[H], \o[o[o]], the letters). A run of backslashes may stand for one
// after echo halved it. \c ends what it reads, as a line break would.
Reading decoded_once(const Reading& in) {
  Reading out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = in[i].c;
    if (c == '%' && i + 2 < in.size() && std::isxdigit(in[i + 1].c) && std::isxdigit(in[i + 2].c)) {
      out.push_back({static_cast<unsigned char>(hex_value(in[i + 1].c) * 16 + hex_value(in[i + 2].c)),
                     any_inserted(in, i, i + 3)});
      i += 3;
      continue;
    }
    if (c != '\\') {
      out.push_back(in[i++]);
      continue;
    }
    std::size_t at = i;
    while (at < in.size() && in[at].c == '\\') ++at;
    const auto emit = [&](unsigned char value, std::size_t end) {
      out.push_back({value, any_inserted(in, i, end)});
      i = end;
    };
    const unsigned char next = at < in.size() ? in[at].c : 0;
    if (next == 'x' && at + 1 < in.size() && std::isxdigit(in[at + 1].c)) {
      std::size_t end = at + 1;
      int value = 0;
      for (; end < in.size() && end < at + 3 && std::isxdigit(in[end].c); ++end)
        value = value * 16 + hex_value(in[end].c);
      emit(static_cast<unsigned char>(value), end);
    } else if (octal_digit(next)) {
      std::size_t end = next == '0' ? at + 1 : at;
      const std::size_t last = end + 3;
      int value = 0;
      for (; end < in.size() && end < last && octal_digit(in[end].c); ++end) value = value * 8 + (in[end].c - '0');
      emit(static_cast<unsigned char>(value & 0xFF), end);
    } else if (next != 0 && std::strchr("abefnrtvc", next)) {
      static constexpr std::string_view kLetters = "abefnrtvc";
      static constexpr unsigned char kValues[] = {7, 8, 27, 12, '\n', '\r', '\t', 11, '\n'};
      emit(kValues[kLetters.find(static_cast<char>(next))], at + 1);
    } else {
      for (; i < at; ++i) out.push_back(in[i]);
    }
  }
  return out;
}

bool ends_segment(unsigned char c) { return c == '/' || c == '?' || c == '#' || c < 0x20 || c == 0x7F; }

enum class Kind : std::uint8_t { Dot, End, MayVanish, Other };
struct Token {
  Kind kind;
  bool inserted;
};

// What is left once read: a NUL, which the shell drops, and a printf
// directive or \u, \x escape no value follows, which print nothing or end
// the text, may vanish.
std::vector<Token> tokens_of(const Reading& in) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = in[i].c;
    std::size_t end = i + 1;
    Kind kind = Kind::Other;
    if (c == 0) {
      kind = Kind::MayVanish;
    } else if (ends_segment(c)) {
      kind = Kind::End;
    } else if (c == '.') {
      kind = Kind::Dot;
    } else if (c == '%') {
      while (end < in.size() && in[end].c != 0 && std::strchr("-+ #'0123456789.*", in[end].c)) ++end;
      if (end < in.size() && !ends_segment(in[end].c)) ++end;
      kind = Kind::MayVanish;
    } else if (c == '\\') {
      while (end < in.size() && in[end].c == '\\') ++end;
      if (end < in.size() && std::strchr("uUx", in[end].c) && in[end].c != 0) {
        ++end;
        kind = Kind::MayVanish;
      } else {
        end = i + 1;
      }
    }
    tokens.push_back({kind, any_inserted(in, i, end)});
    i = end;
  }
  return tokens;
}

// Whether someone else's text gives any of a ".." segment, or the end
// before or after it, as the opener may read the address.
bool inserted_dot_dot(const std::string& url, const std::vector<InsertedSpan>& inserted) {
  Reading reading;
  reading.reserve(url.size());
  for (unsigned char c : url) reading.push_back({c, false});
  bool any = false;
  for (const InsertedSpan& span : inserted)
    for (std::size_t i = span.begin; i < span.end && i < reading.size(); ++i) reading[i].inserted = any = true;
  if (!any) return false;
  // Two rounds of echo, then printf, and once more for a handler that
  // decodes what it is given.
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) reading = decoded_once(reading);

  const std::vector<Token> tokens = tokens_of(reading);
  bool end_inserted = false;
  for (std::size_t i = 0; i <= tokens.size(); ++i) {
    int dots = 0;
    bool given = end_inserted;
    bool may_be_dot_dot = true;
    for (; i < tokens.size() && tokens[i].kind != Kind::End; ++i) {
      if (!may_be_dot_dot) continue;
      given = given || tokens[i].inserted;
      switch (tokens[i].kind) {
        case Kind::MayVanish:
          // It may also end the text just after the two dots.
          if (dots == 2 && given) return true;
          break;
        case Kind::Dot: may_be_dot_dot = ++dots <= 2; break;
        default: may_be_dot_dot = false;
      }
    }
    end_inserted = i < tokens.size() && tokens[i].inserted;
    if (may_be_dot_dot && dots == 2 && (given || end_inserted)) return true;
  }
  return false;
}

}  // namespace

UrlRefusal url_refusal_of(const std::string& url, const std::vector<InsertedSpan>& inserted) {
  if (url.empty()) return UrlRefusal::Empty;
  // xdg-open takes "--help" and its like as its own options.
  if (url.front() == '-') return UrlRefusal::ReadAsOption;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return UrlRefusal::ControlCharacter;
  if (is_web_address(url)) return UrlRefusal::None;
  const std::size_t kind_end = url_kind_end(url);
  for (const InsertedSpan& span : inserted)
    if (span.begin < kind_end) return UrlRefusal::NotWebAddress;
  if (inserted_dot_dot(url, inserted)) return UrlRefusal::LeavesFolder;
  return UrlRefusal::None;
}

std::string url_refusal(const std::string& url, const std::vector<InsertedSpan>& inserted) {
  switch (url_refusal_of(url, inserted)) {
    case UrlRefusal::None: return "";
    case UrlRefusal::Empty: return "the address is empty";
    case UrlRefusal::ReadAsOption: return "the address begins with '-' and would be read as an option";
    case UrlRefusal::ControlCharacter: return "the address holds a control character";
    case UrlRefusal::NotWebAddress:
      return "its start came from an inserted text, which may give only a web address (http or https)";
    case UrlRefusal::LeavesFolder: return "an inserted text would leave the folder written before it (\"..\")";
  }
  return "";
}

namespace {

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv, std::string* error) {
  if (argv.empty() || argv[0].empty()) {
    set_error(error, "no program to start");
    return false;
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Our sockets and files are none of the browser's business, and a listening
  // socket it inherited would keep our port taken after we end.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // Signals we ignore (a broken pipe) or block are not the child's.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int code = posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
  if (code != 0) {
    if (code == ENOENT)
      set_error(error, "'" + argv[0] + "' is not installed");
    else
      set_error(error, "cannot start '" + argv[0] + "': " + std::strerror(code));
    return false;
  }
  // Not waited for, but reaped when it ends, so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool open_url(const std::string& url, std::string* error, const UrlLauncher& launcher) {
  const std::string why = url_refusal(url);
  if (!why.empty()) {
    set_error(error, "cannot open '" + url + "': " + why);
    return false;
  }
  const std::vector<std::string> argv = {"xdg-open", url};
  std::string message;
  const bool started = launcher(argv, &message);
  if (!started) {
    set_error(error, "cannot open '" + url + "': " + message);
    return false;
  }
  return true;
}

}  // namespace rt
