// The 2-D application runtime: one owner of every runtime service.
//
// The program builds one Runtime and hands it to the code that uses it; tests
// build a fresh one per test. Services reach their siblings through the
// Runtime they were made with, never through statics.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/value.h"

namespace platform {
class Desktop;
}

namespace rt {

class MapStore;
class ListStore;
class GridStore;
class QueueStore;
class PriorityQueueStore;
class StackStore;
class BufferStore;
class IniStore;
class Files;
class InstanceSystem;
class DialogService;
class Display;
class Input;
class Clipboard;
class Random;
class Sockets;
class Http;
class Sound;

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  MapStore& maps() { return *maps_; }
  ListStore& lists() { return *lists_; }
  GridStore& grids() { return *grids_; }
  QueueStore& queues() { return *queues_; }
  PriorityQueueStore& priority_queues() { return *priority_queues_; }
  StackStore& stacks() { return *stacks_; }
  BufferStore& buffers() { return *buffers_; }
  IniStore& ini() { return *ini_; }
  Files& files() { return *files_; }
  InstanceSystem& instances() { return *instances_; }
  DialogService& dialogs() { return *dialogs_; }
  Display& display() { return *display_; }
  Input& input() { return *input_; }
  Clipboard& clipboard() { return *clipboard_; }
  Random& random() { return *random_; }
  Sockets& sockets() { return *sockets_; }
  Http& http() { return *http_; }
  Sound& sound() { return *sound_; }
  platform::Desktop& desktop() { return *desktop_; }

  // Microseconds on the frame loop's clock; 0 while the frame loop is being
  // made or taken down, for services that ask in the meantime.
  std::int64_t now_us() const;

 private:
  // Order matters: later services may use earlier ones while being destroyed.
  std::unique_ptr<MapStore> maps_;
  std::unique_ptr<ListStore> lists_;
  std::unique_ptr<GridStore> grids_;
  std::unique_ptr<QueueStore> queues_;
  std::unique_ptr<PriorityQueueStore> priority_queues_;
  std::unique_ptr<StackStore> stacks_;
  std::unique_ptr<BufferStore> buffers_;
  std::unique_ptr<Files> files_;  // before ini_: INI files resolve their paths through it
  std::unique_ptr<IniStore> ini_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Clipboard> clipboard_;
  std::unique_ptr<Sound> sound_;  // after files_: streams are read through it
  std::unique_ptr<Input> input_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<DialogService> dialogs_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<Sockets> sockets_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<InstanceSystem> instances_;
};

}  // namespace rt
