#include "runtime/runtime.h"

#include "platform/desktop.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/http/http.h"
#include "runtime/net/sockets.h"
#include "runtime/system/clipboard.h"
#include "runtime/sound/sound.h"
#include "runtime/system/random.h"

namespace rt {

Runtime::Runtime()
    : maps_(std::make_unique<MapStore>(*this)),
      lists_(std::make_unique<ListStore>(*this)),
      grids_(std::make_unique<GridStore>(*this)),
      queues_(std::make_unique<QueueStore>(*this)),
      priority_queues_(std::make_unique<PriorityQueueStore>(*this)),
      stacks_(std::make_unique<StackStore>(*this)),
      buffers_(std::make_unique<BufferStore>(*this)),
      files_(std::make_unique<Files>(*this)),
      ini_(std::make_unique<IniStore>(*this)),
      random_(std::make_unique<Random>(*this)),
      clipboard_(std::make_unique<Clipboard>(*this)),
      sound_(std::make_unique<Sound>(*this)),
      input_(std::make_unique<Input>(*this)),
      display_(std::make_unique<Display>(*this)),
      dialogs_(std::make_unique<DialogService>(*this)),
      desktop_(std::make_unique<platform::Desktop>()),
      sockets_(std::make_unique<Sockets>(*this)),
      http_(std::make_unique<Http>(*this)),
      instances_(std::make_unique<InstanceSystem>(*this)) {
  desktop_->set_tray_listener([this](platform::TrayChoice choice) {
    const Handle event = maps_->create();
    maps_->set(event, "Type", static_cast<int>(choice));
    instances_->queue_async(AsyncEvent::System, event);
  });
  // The tray's clicks arrive with the frame's other outside news, while an
  // icon is connected to the desktop.
  const InstanceSystem::HookId tray = instances_->add_hook(FramePoint::SocketPoll, [this] { desktop_->poll_tray(); });
  desktop_->set_tray_poll_listener([this, tray](bool polls) { instances_->set_hook_asleep(tray, !polls); });
  // A modal dialog stops the frames, not the connections; nor the window's
  // answers to the desktop: another program that asks for the clipboard
  // the program holds would wait on it until the dialog closed, give up,
  // and leave a request for a window that is gone. Input taken meanwhile
  // waits for the frames, as it would have in SDL's queue.
  dialogs_->set_modal_work([this] { instances_->run_network_work(); });
  dialogs_->set_modal_window_work([this] { input_->pump_sdl_events(); });
  // The INI file kept between commands reaches the disk once a frame; a
  // failed save is reported through the INI store's report, once.
  ini_->flush_every_frame(instances_.get());
}

std::int64_t Runtime::now_us() const { return instances_ ? instances_->clock().now_us() : 0; }

Runtime::~Runtime() {
  // Instances first: their destroy handlers may still free containers.
  instances_.reset();
  ini_->flush_every_frame(nullptr);
  desktop_->set_tray_poll_listener(nullptr);
  http_.reset();
  sockets_.reset();
  desktop_.reset();
  dialogs_.reset();
  display_.reset();
}

}  // namespace rt
