#include "platform/probes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool running_as_administrator() { return ::geteuid() == 0; }

std::string machine_architecture() {
  struct utsname names = {};
  if (::uname(&names) != 0) return {};
  return names.machine;
}

std::string lan_ipv4_address() {
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  for (const struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const struct sockaddr_in*>(entry->ifa_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
      found = text;
      break;
    }
  }
  ::freeifaddrs(list);
  return found;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

InstanceLock::Result InstanceLock::acquire(std::string_view path, std::unique_ptr<InstanceLock>& lock,
                                           std::string* error) {
  const std::string file(path);
  // In a folder others may write a link planted in its place would make us
  // create the file it names; a FIFO there would hold the start.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) {
    if (error) *error = "cannot open " + file + ": " + std::strerror(errno);
    return Result::Failed;
  }
  struct stat file_status;
  if (::fstat(fd, &file_status) != 0 || !S_ISREG(file_status.st_mode)) {
    ::close(fd);
    if (error) *error = "cannot use " + file + ": it is not a regular file";
    return Result::Failed;
  }
  int status;
  do {
    status = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return Result::HeldElsewhere;
    if (error) *error = "cannot lock " + file + ": " + std::strerror(code);
    return Result::Failed;
  }
  lock.reset(new InstanceLock(fd));
  return Result::Acquired;
}

}  // namespace platform
