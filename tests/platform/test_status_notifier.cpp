// The tray icon on a private session bus (a dbus-daemon the test starts):
// a fake StatusNotifierWatcher that the icon registers with, and a fake
// tray host that reads the icon's properties and menu and clicks them, both
// over libdbus. Without a watcher there is no tray, and the desktop's
// hidden/shown state works the same.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/tray_icon.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

// POSIX leaves it to the program to declare environ; posix_spawnp needs it to hand the daemon this
// process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using platform::TrayChoice;

// This is both the bus name that the fake watcher takes and the interface it answers on; kItem
// likewise begins the icon's bus name and names its interface.
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

// dbus-daemon on a bus of its own; ended with the object.
class PrivateBus {
 public:
  // Starts the daemon and blocks until it has printed its address. If the pipe, the start or the
  // read fails, pid_ or address_ stays unset and running() tells so.
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's standard output becomes the write end of the pipe, where --print-address puts
    // the address.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Its notes (it cannot raise its file limit as a test's child) are not the test's.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // --nofork keeps the daemon in the spawned process, so pid_ is the one to signal and reap
    // later. The casts are there because argv takes char*; the strings are not written to.
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"), const_cast<char*>("--nofork"),
                    const_cast<char*>("--nopidfile"), const_cast<char*>("--print-address"), nullptr};
    // The pid is unspecified after a failed spawn, so it is set back to the value that means no
    // daemon.
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or the read below would never see the end of the
    // pipe if the daemon died without printing an address.
    close(out[1]);
    // Read byte by byte only up to the line's end: the daemon lives on, so reading until the pipe
    // closes could wait for as long as it runs.
    char c = 0;
    while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(out[0]);
  }
  ~PrivateBus() {
    // This check matters beyond tidiness, since kill with 0 or -1 would signal the process group
    // or every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Reaps the daemon, so that no zombie stays behind for the tests that follow.
    waitpid(pid_, nullptr, 0);
  }
  // A copy would signal and reap the same pid a second time.
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool running() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A client of the bus, run by the test's loop.
class Peer {
 public:
  explicit Peer(const std::string& address) {
    // A private connection gives each peer its own name on the bus. dbus_connection_open would
    // share one connection per address, and watcher, host and notification service would then be a
    // single client.
    connection_ = dbus_connection_open_private(address.c_str(), nullptr);
    // Opening the connection does not introduce it to the bus; registering does, and a peer that
    // fails here is left with a null connection, on which pump does nothing.
    if (connection_ && !dbus_bus_register(connection_, nullptr)) close();
  }
  ~Peer() { close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  DBusConnection* connection() const { return connection_; }
  void pump() {
    if (!connection_) return;
    // With a time out of 0 this sends and reads what it can without waiting, which lets several
    // peers and the icon take turns on one thread.
    dbus_connection_read_write(connection_, 0);
    // Each dispatch call handles at most one message, so it repeats until none is left in the
    // queue.
    while (dbus_connection_dispatch(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
  }
  void close() {
    if (!connection_) return;
    // A private connection must be closed before its last reference goes. Setting the pointer to
    // null makes a second close, such as the destructor's, do nothing.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }

 private:
  DBusConnection* connection_ = nullptr;
};

// Takes the watcher's name and notes every item that registers.
class FakeWatcher : public Peer {
 public:
  explicit FakeWatcher(const std::string& address) : Peer(address) {
    if (!connection()) return;
    static const DBusObjectPathVTable vtable = {nullptr, &FakeWatcher::on_message, nullptr, nullptr, nullptr, nullptr};
    // libdbus keeps this pointer and hands it to on_message as self, so the object has to stay at
    // its address while connected; the tests hold it through a unique_ptr.
    dbus_connection_register_object_path(connection(), "/StatusNotifierWatcher", &vtable, this);
    // Without queueing, a name that is already taken fails at once, and owns_name() is true only
    // if calls to the name really reach this object.
    owns_name_ = dbus_bus_request_name(connection(), kWatcher, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
                 DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
  }
  bool owns_name() const { return owns_name_; }
  // Registrations are kept in order with repeats, so comparing with a list of one also shows that
  // the icon registered just once.
  std::vector<std::string> registered;

 private:
  static DBusHandlerResult on_message(DBusConnection* connection, DBusMessage* message, void* self) {
    // For anything that is not handled here, libdbus itself answers a method call with an error.
    if (!dbus_message_is_method_call(message, kWatcher, "RegisterStatusNotifierItem"))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* service = nullptr;
    // The text belongs to the message, so emplace_back makes a string of its own from it.
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &service, DBUS_TYPE_INVALID))
      static_cast<FakeWatcher*>(self)->registered.emplace_back(service);
    DBusMessage* reply = dbus_message_new_method_return(message);
    // Sending takes its own reference and may only queue the reply, hence the unref right after; a
    // later pump writes out what is left.
    dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  bool owns_name_ = false;
};

// The desktop's notification service: answers GetCapabilities with the
// capabilities it was given and notes every notification.
class FakeNotifications : public Peer {
 public:
  struct Shown {
    std::string app, summary, body;
  };
  FakeNotifications(const std::string& address, std::vector<std::string> capabilities)
      : Peer(address), capabilities_(std::move(capabilities)) {
    if (!connection()) return;
    static const DBusObjectPathVTable vtable = {nullptr, &FakeNotifications::on_message, nullptr, nullptr, nullptr,
                                                nullptr};
    dbus_connection_register_object_path(connection(), "/org/freedesktop/Notifications", &vtable, this);
    owns_name_ = dbus_bus_request_name(connection(), "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                       nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
  }
  bool owns_name() const { return owns_name_; }
  // Each accepted notification in order of arrival; its size also serves as the next id.
  std::vector<Shown> shown;

 private:
  static DBusHandlerResult on_message(DBusConnection* connection, DBusMessage* message, void* self) {
    auto& me = *static_cast<FakeNotifications*>(self);
    constexpr const char* kInterface = "org.freedesktop.Notifications";
    DBusMessage* reply = nullptr;
    if (dbus_message_is_method_call(message, kInterface, "GetCapabilities")) {
      reply = dbus_message_new_method_return(message);
      DBusMessageIter iter, list;
      dbus_message_iter_init_append(reply, &iter);
      // The array is opened and closed even when there are no capabilities, as the reply still
      // needs its list of strings.
      dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &list);
      for (const std::string& capability : me.capabilities_) {
        const char* text = capability.c_str();
        // libdbus takes the address of the value, and for a string the value is the char pointer,
        // so it needs a variable of its own.
        dbus_message_iter_append_basic(&list, DBUS_TYPE_STRING, &text);
      }
      dbus_message_iter_close_container(&iter, &list);
    } else if (dbus_message_is_method_call(message, kInterface, "Notify")) {
      const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      dbus_uint32_t replaces = 0;
      // get_args reads just the first five arguments and does not mind that more follow, so the
      // signature check is what covers the actions, hints and expiry time at the end.
      if (dbus_message_has_signature(message, "susssasa{sv}i") &&
          dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &replaces,
                                DBUS_TYPE_STRING, &icon, DBUS_TYPE_STRING, &summary, DBUS_TYPE_STRING, &body,
                                DBUS_TYPE_INVALID))
        me.shown.push_back({app, summary, body});
      reply = dbus_message_new_method_return(message);
      // The size is taken after the entry was added, so the first notification gets id 1 and the
      // second 2.
      const dbus_uint32_t id = static_cast<dbus_uint32_t>(me.shown.size());
      dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    } else {
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    // A caller may mark its message as needing no reply; the reply is then built and dropped
    // unsent.
    if (!dbus_message_get_no_reply(message)) dbus_connection_send(connection, reply, nullptr);
    dbus_message_unref(reply);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  std::vector<std::string> capabilities_;
  bool owns_name_ = false;
};

using Reply = std::unique_ptr<DBusMessage, decltype(&dbus_message_unref)>;

// The icon, the watcher, the notification service and the host share one thread and one private
// bus per test. Nothing moves by itself: a message gets across only while run_until polls the icon
// and pumps the peers, so no test may block waiting for the icon's answer.
class StatusNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests can count on a bus and a
    // connected host.
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon for the test";
    host = std::make_unique<Peer>(bus.address());
    ASSERT_NE(host->connection(), nullptr);
  }

  // Choices made in the tray end up in the list choices. The private address is given explicitly,
  // so the icon stays off the bus of the user's own session.
  std::unique_ptr<platform::TrayIcon> make_icon(platform::TrayPicture picture = {}) {
    return platform::make_status_notifier_icon([this](TrayChoice choice) { choices.push_back(choice); },
                                               std::move(picture), bus.address());
  }

  // Runs the icon's frames and the peers until done, for at most a few seconds.
  bool run_until(const std::function<bool()>& done) {
    // 3000 rounds with a pause of 1 ms make at least three seconds when nothing happens. Optional
    // members that a test has not made are left out.
    for (int round = 0; round < 3000; ++round) {
      if (icon) icon->poll();
      if (watcher) watcher->pump();
      if (notifications) notifications->pump();
      host->pump();
      // Checked after everyone had a turn, once per round, which run_rounds relies on for its
      // counting.
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }
  // For tests that expect nothing to happen: the condition only counts its own calls, so 200
  // rounds take about a fifth of a second or more. The count has to stay below the cap in
  // run_until.
  void run_rounds(int rounds) {
    int n = 0;
    run_until([&] { return ++n >= rounds; });
  }

  // The icon's bus name holds the process id and a number, such as
  // org.kde.StatusNotifierItem-4321-1 for process 4321. Every test has a bus of its own, so the
  // same name can return in each.
  std::string item_name() const { return std::string(kItem) + "-" + std::to_string(::getpid()) + "-1"; }

  // A call from the host to the icon, its reply once the icon's frames gave it.
  Reply call(const char* path, const char* interface, const char* method,
             const std::function<void(DBusMessage*)>& arguments = {}) {
    DBusMessage* message = dbus_message_new_method_call(item_name().c_str(), path, interface, method);
    if (arguments) arguments(message);
    DBusPendingCall* pending = nullptr;
    // Sent without blocking, because the icon answers from poll() on this same thread; a blocking
    // call would wait for a reply that nobody is there to give.
    dbus_connection_send_with_reply(host->connection(), message, &pending, 5000);
    dbus_message_unref(message);
    // libdbus leaves pending null if the connection is already closed, and the caller then gets an
    // empty Reply.
    if (!pending) return Reply(nullptr, dbus_message_unref);
    run_until([&] { return dbus_pending_call_get_completed(pending) != 0; });
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    dbus_pending_call_unref(pending);
    return Reply(reply, dbus_message_unref);
  }
  static bool is_error(const Reply& reply) {
    // An empty Reply counts as an error too, so a caller that has checked this may use the
    // message.
    return !reply || dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR;
  }

  Reply get_property(const char* path, const char* interface, const char* name) {
    return call(path, "org.freedesktop.DBus.Properties", "Get", [&](DBusMessage* m) {
      dbus_message_append_args(m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    });
  }
  // A string or object path property of the item.
  std::string item_text(const char* name) {
    // Failures come back as texts in parentheses, so a failed comparison shows what went wrong,
    // and an expected error can be compared like a value.
    Reply reply = get_property("/StatusNotifierItem", kItem, name);
    if (is_error(reply)) return "(error)";
    DBusMessageIter iter, variant;
    dbus_message_iter_init(reply.get(), &iter);
    // Get wraps the property in a variant, so the value itself is one level further down.
    dbus_message_iter_recurse(&iter, &variant);
    const int type = dbus_message_iter_get_arg_type(&variant);
    if (type != DBUS_TYPE_STRING && type != DBUS_TYPE_OBJECT_PATH) return "(not text)";
    const char* text = nullptr;
    dbus_message_iter_get_basic(&variant, &text);
    // The string is built from the message's memory before reply goes out of scope and frees it.
    return text;
  }

  // Sends one menu event with the arguments id, event name, data and time, in that order. Data
  // must be a variant whatever it holds, so it carries an integer zero.
  Reply menu_event(dbus_int32_t id, const char* event) {
    return call("/MenuBar", kMenu, "Event", [&](DBusMessage* m) {
      DBusMessageIter iter, variant;
      dbus_message_iter_init_append(m, &iter);
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &id);
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &event);
      dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "i", &variant);
      const dbus_int32_t nothing = 0;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &nothing);
      dbus_message_iter_close_container(&iter, &variant);
      const dbus_uint32_t time = 0;
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &time);
    });
  }

  // The menu's revision and its entries with their labels.
  using Layout = std::pair<dbus_uint32_t, std::vector<std::pair<int, std::string>>>;
  // Asks for the tree from the root (0) to any depth (-1) and returns the entries one level below
  // it. On an error or an unexpected signature the test is marked failed and the result is
  // revision 0 with no entries.
  Layout menu_layout() {
    Reply layout = call("/MenuBar", kMenu, "GetLayout", [](DBusMessage* m) {
      const dbus_int32_t parent = 0, depth = -1;
      DBusMessageIter iter, names;
      dbus_message_iter_init_append(m, &iter);
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &parent);
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &depth);
      // An empty list of names asks for all properties. It still has to be opened and closed, or
      // the call would lack its third argument.
      dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &names);
      dbus_message_iter_close_container(&iter, &names);
    });
    Layout result;
    // EXPECT and a separate return are used since ASSERT only works in functions that return void.
    EXPECT_FALSE(is_error(layout));
    if (is_error(layout) || !dbus_message_has_signature(layout.get(), "u(ia{sv}av)")) return result;
    auto& entries = result.second;
    {
      DBusMessageIter iter, root, children, child, node, props;
      dbus_message_iter_init(layout.get(), &iter);
      dbus_message_iter_get_basic(&iter, &result.first);
      dbus_message_iter_next(&iter);
      // The second value is the root's struct of id, properties and children; the two steps below
      // pass over the first two to reach the children.
      dbus_message_iter_recurse(&iter, &root);
      dbus_message_iter_next(&root);  // the root's id
      dbus_message_iter_next(&root);  // its props
      dbus_message_iter_recurse(&root, &children);
      // The type turns invalid at the end of the array, which ends the loop and also covers a menu
      // without entries.
      for (; dbus_message_iter_get_arg_type(&children) == DBUS_TYPE_VARIANT; dbus_message_iter_next(&children)) {
        // Each child is a variant around a struct, so it takes two steps down to reach its id.
        dbus_message_iter_recurse(&children, &child);
        dbus_message_iter_recurse(&child, &node);
        dbus_int32_t id = 0;
        dbus_message_iter_get_basic(&node, &id);
        dbus_message_iter_next(&node);
        std::string label;
        dbus_message_iter_recurse(&node, &props);
        for (; dbus_message_iter_get_arg_type(&props) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&props)) {
          DBusMessageIter pair, value;
          dbus_message_iter_recurse(&props, &pair);
          const char* key = nullptr;
          dbus_message_iter_get_basic(&pair, &key);
          dbus_message_iter_next(&pair);
          dbus_message_iter_recurse(&pair, &value);
          // Other properties are passed over, and an entry without a label keeps an empty text,
          // which shows up in the comparison.
          if (std::string(key) == "label" && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&value, &text);
            label = text;
          }
        }
        entries.emplace_back(id, label);
      }
    }
    return result;
  }

  // Declared first and so destroyed last: the icon and the peers close their connections while the
  // daemon still runs.
  PrivateBus bus;
  std::unique_ptr<Peer> host;
  std::unique_ptr<FakeWatcher> watcher;
  std::unique_ptr<FakeNotifications> notifications;
  std::unique_ptr<platform::TrayIcon> icon;
  std::vector<TrayChoice> choices;
};

TEST_F(StatusNotifierTest, TheIconRegistersWithTheWatcherAndShowsItsPropertiesAndPicture) {
  watcher = std::make_unique<FakeWatcher>(bus.address());
  ASSERT_TRUE(watcher->owns_name());
  // Two pixels in one row with four bytes each, alpha first: 255, 10, 20, 30 and then 128, 40, 50,
  // 60.
  platform::TrayPicture picture{2, 1, {255, 10, 20, 30, 128, 40, 50, 60}};
  icon = make_icon(picture);
  EXPECT_FALSE(icon->on_desktop());
  icon->show();
  ASSERT_TRUE(run_until([&] { return icon->on_desktop(); }));
  EXPECT_EQ(watcher->registered, std::vector<std::string>{item_name()});

  EXPECT_EQ(item_text("Id"), "druvo-core");
  EXPECT_EQ(item_text("Title"), "DRUVO Core");
  EXPECT_EQ(item_text("Status"), "Active");
  EXPECT_EQ(item_text("Category"), "ApplicationStatus");
  EXPECT_EQ(item_text("Menu"), "/MenuBar");
  // An unknown name must be answered with an error and not with an empty value.
  EXPECT_EQ(item_text("NoSuchProperty"), "(error)");

  // The property is an array of pictures, each a struct of width, height and bytes, so the reading
  // below goes down through variant, array and struct before it gets to the numbers.
  Reply pixmaps = get_property("/StatusNotifierItem", kItem, "IconPixmap");
  ASSERT_FALSE(is_error(pixmaps));
  DBusMessageIter iter, variant, array, entry, bytes;
  dbus_message_iter_init(pixmaps.get(), &iter);
  dbus_message_iter_recurse(&iter, &variant);
  ASSERT_EQ(dbus_message_iter_get_arg_type(&variant), DBUS_TYPE_ARRAY);
  dbus_message_iter_recurse(&variant, &array);
  ASSERT_EQ(dbus_message_iter_get_arg_type(&array), DBUS_TYPE_STRUCT);
  dbus_message_iter_recurse(&array, &entry);
  dbus_int32_t width = 0, height = 0;
  dbus_message_iter_get_basic(&entry, &width);
  dbus_message_iter_next(&entry);
  dbus_message_iter_get_basic(&entry, &height);
  dbus_message_iter_next(&entry);
  dbus_message_iter_recurse(&entry, &bytes);
  const std::uint8_t* data = nullptr;
  int count = 0;
  // This gives a pointer into the message without copying, so pixmaps has to live until the
  // comparison is done.
  dbus_message_iter_get_fixed_array(&bytes, &data, &count);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  // 2 x 1 pixels of 4 bytes make 8 bytes, and they must arrive in the order in which they were
  // given.
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + count), picture.argb);

  // Taken down, the name goes and the watcher's host sees the icon gone.
  icon->remove();
  // The icon's own state changes at once, while the bus may take some rounds to drop the name, so
  // the next check polls.
  EXPECT_FALSE(icon->on_desktop());
  EXPECT_TRUE(run_until([&] { return !dbus_bus_name_has_owner(host->connection(), item_name().c_str(), nullptr); }));
  EXPECT_EQ(item_text("Id"), "(error)");
}

TEST_F(StatusNotifierTest, ActivateTogglesAndTheMenuEntriesReachTheProgramAsTheirTypes) {
  watcher = std::make_unique<FakeWatcher>(bus.address());
  icon = make_icon();
  icon->show();
  ASSERT_TRUE(run_until([&] { return icon->on_desktop(); }));

  // Activate carries the screen position of the click as two integers.
  Reply activated = call("/StatusNotifierItem", kItem, "Activate", [](DBusMessage* m) {
    const dbus_int32_t x = 10, y = 20;
    dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
  });
  EXPECT_FALSE(is_error(activated));
  // The icon makes its choice while it handles the call, so it is in the list once the reply is
  // here, and exactly once.
  EXPECT_EQ(choices, std::vector<TrayChoice>{TrayChoice::Toggle});
  choices.clear();
  // The other clicks on the icon choose nothing; bad arguments are refused.
  for (const char* method : {"SecondaryActivate", "ContextMenu"}) {
    Reply reply = call("/StatusNotifierItem", kItem, method, [](DBusMessage* m) {
      const dbus_int32_t x = 1, y = 1;
      dbus_message_append_args(m, DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INVALID);
    });
    EXPECT_FALSE(is_error(reply)) << method;
  }
  // A string in place of the two integers has to be refused and must not toggle anything; the
  // check after it covers the two clicks above as well.
  EXPECT_TRUE(is_error(call("/StatusNotifierItem", kItem, "Activate", [](DBusMessage* m) {
    const char* text = "/etc/passwd";
    dbus_message_append_args(m, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  })));
  EXPECT_TRUE(choices.empty());

  // The layout: the root and its five entries with their labels.
  const std::vector<std::pair<int, std::string>> entries = menu_layout().second;
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "Show"}, {2, "Information"}, {3, "Check for Updates"}, {4, "Documentation"}, {5, "Quit"}};
  EXPECT_EQ(entries, expected);

  // Each entry's click is its Type; other events and ids choose nothing.
  const struct {
    dbus_int32_t id;
    const char* event;
    // Refused means an error reply. The root (0) exists, so a click on it is accepted and chooses
    // nothing, and so is hovering over 5; the ids 6 and -1 are not in the menu and are refused.
    bool refused;
    std::vector<TrayChoice> chosen;
  } cases[] = {
      {1, "clicked", false, {TrayChoice::Show}},
      {2, "clicked", false, {TrayChoice::Information}},
      {3, "clicked", false, {TrayChoice::CheckUpdates}},
      {4, "clicked", false, {TrayChoice::Documentation}},
      {5, "clicked", false, {TrayChoice::Quit}},
      {5, "hovered", false, {}},
      {0, "clicked", false, {}},
      {6, "clicked", true, {}},
      {-1, "clicked", true, {}},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so that a choice left from the row before cannot pass for this one.
    choices.clear();
    Reply reply = menu_event(c.id, c.event);
    EXPECT_EQ(is_error(reply), c.refused) << c.id << " " << c.event;
    EXPECT_EQ(choices, c.chosen) << c.id << " " << c.event;
  }

  // A group acts on its known entries and names the unknown ones.
  choices.clear();
  Reply group = call("/MenuBar", kMenu, "EventGroup", [](DBusMessage* m) {
    DBusMessageIter iter, array;
    dbus_message_iter_init_append(m, &iter);
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "(isvu)", &array);
    // One id from the menu and one that is not in it, both clicked in a single call.
    for (const dbus_int32_t id : {5, 77}) {
      DBusMessageIter one, variant;
      // libdbus wants no signature for a struct, unlike the array and the variant, whose content
      // type must be named.
      dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &one);
      dbus_message_iter_append_basic(&one, DBUS_TYPE_INT32, &id);
      const char* event = "clicked";
      dbus_message_iter_append_basic(&one, DBUS_TYPE_STRING, &event);
      dbus_message_iter_open_container(&one, DBUS_TYPE_VARIANT, "s", &variant);
      const char* nothing = "";
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &nothing);
      dbus_message_iter_close_container(&one, &variant);
      const dbus_uint32_t time = 0;
      dbus_message_iter_append_basic(&one, DBUS_TYPE_UINT32, &time);
      dbus_message_iter_close_container(&array, &one);
    }
    dbus_message_iter_close_container(&iter, &array);
  });
  ASSERT_FALSE(is_error(group));
  dbus_int32_t* unknown = nullptr;
  int unknown_count = 0;
  // The array of numbers stays in the reply's memory and must not be freed, so group has to
  // outlive its use.
  ASSERT_TRUE(dbus_message_get_args(group.get(), nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_INT32, &unknown, &unknown_count,
                                    DBUS_TYPE_INVALID));
  // The unknown 77 is named in the reply but does not hold up the click on 5, which still chooses
  // Quit.
  EXPECT_EQ(std::vector<int>(unknown, unknown + unknown_count), std::vector<int>{77});
  EXPECT_EQ(choices, std::vector<TrayChoice>{TrayChoice::Quit});
}

TEST_F(StatusNotifierTest, WithoutAWatcherThereIsNoTrayUntilOneComesAndNoneAfterItGoes) {
  icon = make_icon();
  icon->show();
  // Gives the icon time to register somewhere before the test concludes that it did not.
  run_rounds(200);
  EXPECT_FALSE(icon->on_desktop());

  watcher = std::make_unique<FakeWatcher>(bus.address());
  ASSERT_TRUE(watcher->owns_name());
  // show() is not called again: the icon has to notice by itself that a watcher has come.
  ASSERT_TRUE(run_until([&] { return icon->on_desktop(); }));
  EXPECT_EQ(watcher->registered, std::vector<std::string>{item_name()});

  // Ends the watcher's connection, upon which the daemon takes its name away, and the icon has to
  // see that.
  watcher.reset();
  EXPECT_TRUE(run_until([&] { return !icon->on_desktop(); }));
}

TEST_F(StatusNotifierTest, NoBusMeansNoTrayAndTheDesktopKeepsItsStateTheSame) {
  // The desktop as the program drives it, once with a tray that has no
  // watcher and once on a bus that is not there: the icon is "shown" to the
  // program, the window hides and shows, and no choice comes from nowhere.
  for (const std::string& address : {bus.address(), std::string("unix:path=/nonexistent/druvo-bus")}) {
    SCOPED_TRACE(address);
    platform::Desktop desktop;
    std::vector<TrayChoice> heard;
    desktop.set_tray_listener([&](TrayChoice choice) { heard.push_back(choice); });
    desktop.set_tray_icon(platform::make_status_notifier_icon(
        [&desktop](TrayChoice choice) { desktop.tray_choice(choice); }, {}, address));
    desktop.ShowIcon();
    // The fixture's run_until polls its own icon member, which is unset here, so the desktop's
    // tray is polled directly.
    for (int i = 0; i < 100; ++i) {
      desktop.poll_tray();
      std::this_thread::sleep_for(1ms);
    }
    // Two different questions: whether the program has shown its icon, and whether a tray really
    // displays it. Without a tray only the first is true.
    EXPECT_TRUE(desktop.icon_shown());
    EXPECT_FALSE(desktop.icon_on_desktop());
    // The argument says whether the window shows: 0 hides it and 1 brings it back.
    desktop.window_hide(0);
    EXPECT_FALSE(desktop.window_visible());
    desktop.tray_choice(TrayChoice::Close);  // the window's close button
    desktop.window_hide(1);
    EXPECT_TRUE(desktop.window_visible());
    // The close button's choice is the only one heard; hiding and showing the window adds none.
    EXPECT_EQ(heard, std::vector<TrayChoice>{TrayChoice::Close});
    desktop.DeleteIcon();
    EXPECT_FALSE(desktop.icon_shown());
  }
}

TEST_F(StatusNotifierTest, TheDesktopsIconRegistersAndItsChoicesReachTheListener) {
  watcher = std::make_unique<FakeWatcher>(bus.address());
  platform::Desktop desktop;
  std::vector<TrayChoice> heard;
  desktop.set_tray_listener([&](TrayChoice choice) { heard.push_back(choice); });
  desktop.set_tray_icon(platform::make_status_notifier_icon(
      [&desktop](TrayChoice choice) { desktop.tray_choice(choice); }, {}, bus.address()));
  EXPECT_FALSE(desktop.icon_on_desktop());  // not shown yet
  desktop.ShowIcon();
  // A loop of its own, because the desktop owns the icon here and polls it through poll_tray,
  // which the fixture's run_until does not call.
  auto run = [&](const std::function<bool()>& done) {
    for (int round = 0; round < 3000 && !done(); ++round) {
      desktop.poll_tray();
      watcher->pump();
      host->pump();
      std::this_thread::sleep_for(1ms);
    }
    return done();
  };
  ASSERT_TRUE(run([&] { return desktop.icon_on_desktop(); }));
  // Built by hand and sent without waiting for the reply, since the fixture's call() would run a
  // loop that never polls this desktop.
  DBusMessage* message = dbus_message_new_method_call(item_name().c_str(), "/MenuBar", kMenu, "Event");
  DBusMessageIter iter, variant;
  dbus_message_iter_init_append(message, &iter);
  // Entry 5 of the menu is Quit.
  const dbus_int32_t id = 5;
  const char* event = "clicked";
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &id);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &event);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "i", &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &id);
  dbus_message_iter_close_container(&iter, &variant);
  const dbus_uint32_t time = 0;
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &time);
  // The send may only queue the message; host->pump() in the loop below sees it on its way.
  dbus_connection_send(host->connection(), message, nullptr);
  dbus_message_unref(message);
  ASSERT_TRUE(run([&] { return !heard.empty(); }));
  // The choice has come from the menu through the icon to desktop.tray_choice and from there to
  // the listener, once.
  EXPECT_EQ(heard, std::vector<TrayChoice>{TrayChoice::Quit});
  desktop.DeleteIcon();
  EXPECT_FALSE(desktop.icon_on_desktop());
  EXPECT_TRUE(run([&] { return !dbus_bus_name_has_owner(host->connection(), item_name().c_str(), nullptr); }));
}

// A message as marshalled bytes, the form the fuzz target feeds.
std::vector<TrayChoice> choices_for(DBusMessage* message) {
  char* bytes = nullptr;
  int length = 0;
  // Sending would normally give a message its serial. This one is never sent, and a message with
  // serial 0 is not valid, so it is set by hand.
  dbus_message_set_serial(message, 1);
  EXPECT_TRUE(dbus_message_marshal(message, &bytes, &length));
  // The function takes over the caller's reference, so the message must not be used after the
  // call.
  dbus_message_unref(message);
  std::vector<TrayChoice> chosen =
      platform::tray_choices_for_message(reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length));
  // libdbus allocated the bytes, so they go back through its own free function.
  dbus_free(bytes);
  return chosen;
}

TEST(TrayMessages, OnlyActivateAndTheFixedMenuIdsOnOurPathsChoose) {
  const struct {
    const char* path;
    const char* interface;
    const char* method;
    // The menu id for Event; for Activate the same number serves as both coordinates.
    dbus_int32_t id;
    std::vector<TrayChoice> chosen;
  } cases[] = {
      {"/StatusNotifierItem", kItem, "Activate", 0, {TrayChoice::Toggle}},
      {"/StatusNotifierItem", nullptr, "Activate", 0, {TrayChoice::Toggle}},
      {"/MenuBar", kMenu, "Event", 4, {TrayChoice::Documentation}},
      {"/MenuBar", kMenu, "Event", 9, {}},
      {"/MenuBar", kItem, "Activate", 0, {}},
      {"/Elsewhere", kItem, "Activate", 0, {}},
      {"/StatusNotifierItem", kMenu, "Event", 4, {}},
  };
  // A choice needs path, interface and method to fit together: Activate sent to the menu's path
  // and Event sent to the item's path give none. The interface may be left out, as D-Bus allows,
  // and id 9 is not in the menu.
  for (const auto& c : cases) {
    DBusMessage* message = dbus_message_new_method_call("org.example.Host", c.path, c.interface, c.method);
    DBusMessageIter iter, variant;
    dbus_message_iter_init_append(message, &iter);
    if (std::string(c.method) == "Activate") {
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &c.id);
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &c.id);
    } else {
      const char* event = "clicked";
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &c.id);
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &event);
      dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, "i", &variant);
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &c.id);
      dbus_message_iter_close_container(&iter, &variant);
      const dbus_uint32_t time = 0;
      dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &time);
    }
    EXPECT_EQ(choices_for(message), c.chosen) << c.path << " " << c.method << " " << c.id;
  }
  // Input that is no message gives an empty list: these twelve bytes are fewer than the sixteen of
  // D-Bus's fixed header, and the next line passes no bytes at all.
  const std::uint8_t garbage[] = {'l', 1, 0, 1, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
  EXPECT_TRUE(platform::tray_choices_for_message(garbage, sizeof garbage).empty());
  EXPECT_TRUE(platform::tray_choices_for_message(nullptr, 0).empty());
}

// The menu speaks the program's language: new labels reach a tray that
// shows the menu with a LayoutUpdated signal and a new revision.
TEST_F(StatusNotifierTest, TheMenuTakesItsLabelsFromTheProgram) {
  watcher = std::make_unique<FakeWatcher>(bus.address());
  icon = make_icon();
  icon->show();
  ASSERT_TRUE(run_until([&] { return icon->on_desktop(); }));
  // The revision before the change, to compare with the later one.
  const Layout before = menu_layout();

  struct Heard {
    int updates = 0;
  } heard;
  // The daemon passes a broadcast signal only to connections that have asked for it with a match
  // rule.
  dbus_bus_add_match(host->connection(), "type='signal',interface='com.canonical.dbusmenu',member='LayoutUpdated'",
                     nullptr);
  // libdbus takes a plain function pointer, so the lambda captures nothing and gets its counter
  // through data. The result leaves the message to other handlers, as the filter only counts.
  const auto filter = [](DBusConnection*, DBusMessage* message, void* data) {
    if (dbus_message_is_signal(message, kMenu, "LayoutUpdated")) ++static_cast<Heard*>(data)->updates;
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  };
  dbus_connection_add_filter(host->connection(), filter, &heard, nullptr);
  // The last label ends in a byte that is not UTF-8. D-Bus strings must be valid UTF-8, so it has
  // to arrive as the replacement character U+FFFD.
  icon->set_labels({"Zeigen", "Information", "Nach Updates suchen", "Hilfe", std::string("Beenden \xff")});
  // Five labels change together, and one signal tells of them all.
  ASSERT_TRUE(run_until([&] { return heard.updates == 1; }));
  // The counter is a local variable while host outlives the test body, so the filter has to go
  // first. Removing it takes the same function and data pointer as adding it.
  dbus_connection_remove_filter(host->connection(), filter, &heard);

  const Layout after = menu_layout();
  EXPECT_GT(after.first, before.first);
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "Zeigen"}, {2, "Information"}, {3, "Nach Updates suchen"}, {4, "Hilfe"}, {5, "Beenden \uFFFD"}};
  EXPECT_EQ(after.second, expected);
}

// Balloons become desktop notifications, titled and worded as said, with
// text that reads as written whether or not the service reads markup.
TEST_F(StatusNotifierTest, BalloonsAreShownAsDesktopNotifications) {
  struct Case {
    // What the service says it can do decides the form of the body: with body-markup, <b> must
    // become &lt;b&gt; to be read as text, and without it the same text goes unchanged. Each byte
    // that is not UTF-8 becomes one U+FFFD.
    std::vector<std::string> capabilities;
    std::string text;
    std::string body;
  };
  const Case cases[] = {
      {{"body", "body-markup"}, "Minimized to Tray", "Minimized to Tray"},
      {{"body", "body-markup"}, "<b>viewer</b> & <img src=\"/etc/passwd\">",
       "&lt;b&gt;viewer&lt;/b&gt; &amp; &lt;img src=\"/etc/passwd\"&gt;"},
      {{"body"}, "<b>viewer</b> & co", "<b>viewer</b> & co"},
      {{"body"}, std::string("bad \xff\xc3 bytes"), "bad \uFFFD\uFFFD bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    notifications = std::make_unique<FakeNotifications>(bus.address(), c.capabilities);
    ASSERT_TRUE(notifications->owns_name());
    platform::Desktop desktop;
    desktop.set_tray_icon(platform::make_status_notifier_icon([](TrayChoice) {}, {}, bus.address()));
    desktop.ShowIcon();
    // No watcher is on the bus in this test, so a balloon must get through even though the icon
    // itself is not in any tray.
    desktop.ShowBubbleInfo("DRUVO Core", c.text);
    const auto run = [&](const std::function<bool()>& done) {
      for (int round = 0; round < 3000 && !done(); ++round) {
        desktop.poll_tray();
        notifications->pump();
        std::this_thread::sleep_for(1ms);
      }
      return done();
    };
    // The body's form depends on the capabilities, which the icon must learn over the bus, so the
    // first balloon may take several frames.
    ASSERT_TRUE(run([&] { return !notifications->shown.empty(); }));
    EXPECT_EQ(notifications->shown[0].app, "DRUVO Core");
    EXPECT_EQ(notifications->shown[0].summary, "DRUVO Core");
    EXPECT_EQ(notifications->shown[0].body, c.body);
    // The next balloon goes out at once: the service is known now.
    desktop.ShowBubbleInfo("Twitch", "second");
    ASSERT_TRUE(run([&] { return notifications->shown.size() == 2; }));
    EXPECT_EQ(notifications->shown[1].summary, "Twitch");
    desktop.DeleteIcon();
    // Gives up the service's name before the next case makes its own, as the new one would not
    // queue for a name still held.
    notifications.reset();
  }
}

TEST_F(StatusNotifierTest, WithoutANotificationServiceNothingShowsUntilOneComes) {
  icon = make_icon();
  icon->show();
  icon->notify("DRUVO Core", "nobody hears this");
  // Time for the first text to go out, with no service there to take it.
  run_rounds(200);
  notifications = std::make_unique<FakeNotifications>(bus.address(), std::vector<std::string>{"body"});
  ASSERT_TRUE(notifications->owns_name());
  icon->notify("DRUVO Core", "now it shows");
  // Looks at the newest entry and not at the count, so the check does not depend on whether the
  // earlier text is delivered late.
  ASSERT_TRUE(run_until([&] { return !notifications->shown.empty() && notifications->shown.back().body == "now it shows"; }));
  // A removed icon says nothing.
  const std::size_t shown = notifications->shown.size();
  // After the removal the count has to stay where it was, even though the service is still there
  // and pumped for 50 rounds.
  icon->remove();
  icon->notify("DRUVO Core", "after the end");
  run_rounds(50);
  EXPECT_EQ(notifications->shown.size(), shown);
}

// The frame polls the tray while it is connected to a desktop: from the
// show that connects it, until the remove or the poll that finds it gone.
class CountingTray final : public platform::TrayIcon {
 public:
  // Polls are counted in the test's own variable, which the test can set back between frames. With
  // connects false, show() acts like a tray that finds no desktop.
  CountingTray(int& polls, bool connects) : polls_(polls), connects_(connects) {}
  void show() override { connected_ = connects_; }
  void remove() override { connected_ = false; }
  // Stays false even while connected, so a frame that went by on_desktop() and not by connected()
  // would never poll this tray.
  bool on_desktop() const override { return false; }
  void notify(const std::string&, const std::string&) override {}
  void set_labels(const platform::TrayLabels&) override {}
  void poll() override {
    // Counted before the drop, so the poll that finds the desktop gone is itself included.
    ++polls_;
    if (drop_on_poll) connected_ = false;
  }
  bool connected() const override { return connected_; }
  bool drop_on_poll = false;  // the bus goes away

 private:
  int& polls_;
  bool connects_;
  bool connected_ = false;
};

TEST(TrayPolling, EveryFrameReadsAConnectedTray) {
  rt::Runtime runtime;
  int polls = 0;
  auto made = std::make_unique<CountingTray>(polls, true);
  // The desktop takes ownership below, so this reference is the test's only way to set
  // drop_on_poll later. It is used after DeleteIcon, which therefore has to keep the tray object.
  CountingTray& tray = *made;
  runtime.desktop().set_tray_icon(std::move(made));
  // Sets the counter back, runs n frames and returns the polls of just those frames.
  const auto frames = [&](int n) {
    polls = 0;
    for (int i = 0; i < n; ++i) runtime.instances().run_frame();
    return polls;
  };
  EXPECT_EQ(frames(3), 0) << "not shown yet";
  runtime.desktop().ShowIcon();
  EXPECT_EQ(frames(3), 3);
  runtime.desktop().DeleteIcon();
  EXPECT_EQ(frames(3), 0);
  // Shown by a handler in the middle of a frame: read in that frame.
  const auto show = runtime.instances().add_hook(rt::FramePoint::Input, [&] { runtime.desktop().ShowIcon(); });
  EXPECT_EQ(frames(1), 0) << "the tray is read before the keyboard and mouse";
  // Without the hook nothing shows the icon again, but the show it made still counts: the tray was
  // connected after that frame's read, so the next frame is the first to poll it.
  runtime.instances().remove_hook(show);
  EXPECT_EQ(frames(1), 1);
  tray.drop_on_poll = true;
  // The first of the three frames polls and loses the connection, and the other two leave the tray
  // alone.
  EXPECT_EQ(frames(3), 1);
  runtime.desktop().ShowIcon();
  // Showing it again connects it again; the one poll is counted before the tray drops once more.
  EXPECT_EQ(frames(1), 1);
}

TEST(TrayPolling, ATrayThatFindsNoDesktopIsNotRead) {
  rt::Runtime runtime;
  int polls = 0;
  runtime.desktop().set_tray_icon(std::make_unique<CountingTray>(polls, false));
  runtime.desktop().ShowIcon();
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  // The icon is shown as far as the program goes, yet without a connection the frames have nothing
  // to read.
  EXPECT_EQ(polls, 0);
}

}  // namespace
