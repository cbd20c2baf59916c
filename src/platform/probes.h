// Facts about the machine the program asks the operating system for, and
// the lock by which a running copy of the program makes itself known.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Whether the process runs with the rights of the superuser (effective
// user id 0).
bool running_as_administrator();

// The processor architecture as the kernel names it ("x86_64", "aarch64",
// "i686" ...); empty when it does not say.
std::string machine_architecture();

// The IPv4 address of the first network interface that is up and is not
// the loopback, in dotted form; empty when there is none.
std::string lan_ipv4_address();

// An exclusive lock (flock) on a file, held until the object goes away or
// the process ends, however it ends; the system drops it then.
class InstanceLock {
 public:
  enum class Result { Acquired, HeldElsewhere, Failed };

  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates the file when missing and takes the lock without waiting. lock
  // is set only on Acquired; error says why on Failed.
  static Result acquire(std::string_view path, std::unique_ptr<InstanceLock>& lock,
                        std::string* error = nullptr);

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
