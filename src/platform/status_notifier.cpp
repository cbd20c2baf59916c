// The tray icon as a StatusNotifierItem with a com.canonical.dbusmenu menu,
// on a private connection to the session bus. Nothing here waits on the bus
// once connected: every call goes out with its reply handled by a later
// poll, and poll() reads, answers and writes only what is there.
//
// What a peer on the bus can do is call our methods: only Activate and the
// fixed menu ids map to choices; nothing a message carries names a file or
// a program.
#include <dbus/dbus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tray_icon.h"

namespace platform {

namespace {

// Well-known names, object paths and interfaces of the peers and of our own two objects. kBus,
// kWatcher and kNotifications each serve both as destination and as interface of the calls made to
// them.
constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
// Shown in three places: the item's Title property, the heading of its tooltip, and the
// application name sent with each balloon.
constexpr const char* kTitle = "DRUVO Core";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Balloons said before the notification service answered wait for it, up
// to this many.
constexpr std::size_t kWaitingNotesKept = 16;

// A flood on the bus costs a frame this many messages at most; the rest
// wait for the next frame.
constexpr int kMessagesPerPoll = 64;
// A group of menu events acts on this many at most.
constexpr int kEventsPerGroup = 16;

// One menu line. The label is a pointer to a member of TrayLabels, so the table can be constant
// while the texts are looked up in whichever TrayLabels is passed in.
struct MenuEntry {
  std::int32_t id;
  std::string TrayLabels::*label;
  TrayChoice choice;
};
// The ids travel to the host in GetLayout and come back in Event, so they must stay unique. Id 0
// must not be used here: it stands for the root of the menu throughout this code.
constexpr MenuEntry kMenuEntries[] = {
    {1, &TrayLabels::show, TrayChoice::Show},
    {2, &TrayLabels::information, TrayChoice::Information},
    {3, &TrayLabels::check_updates, TrayChoice::CheckUpdates},
    {4, &TrayLabels::documentation, TrayChoice::Documentation},
    {5, &TrayLabels::quit, TrayChoice::Quit},
};

// Null for an id that is not in the table, and that includes the root's 0. Callers that accept the
// root test for 0 themselves before they treat null as an unknown entry.
const MenuEntry* menu_entry(std::int32_t id) {
  for (const MenuEntry& entry : kMenuEntries)
    if (entry.id == id) return &entry;
  return nullptr;
}

// What Introspect returns for the item's path. The properties listed are the ones in kItemNames,
// and the argument types are the ones item_method checks, so a change to either belongs here too.
constexpr const char* kItemIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/><property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/><property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/><property name=\"Menu\" type=\"o\" access=\"read\"/>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "<signal name=\"NewIcon\"/><signal name=\"NewStatus\"><arg type=\"s\"/></signal></interface>"
    "<interface name=\"org.freedesktop.DBus.Properties\"><method name=\"Get\"><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
    "</interface></node>\n";

// The same for the menu's path. Its types must agree with the signatures menu_method checks and
// with the containers it opens for its replies.
constexpr const char* kMenuIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"com.canonical.dbusmenu\">"
    "<property name=\"Version\" type=\"u\" access=\"read\"/>"
    "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
    "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
    "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
    "<arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
    "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
    "<arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
    "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
    "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
    "</method>"
    "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
    "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
    "<arg type=\"ai\" direction=\"out\"/></method>"
    "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal></interface>"
    "<interface name=\"org.freedesktop.DBus.Properties\"><method name=\"Get\"><arg type=\"s\" direction=\"in\"/>"
    "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
    "<method name=\"GetAll\"><arg type=\"s\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"out\"/></method>"
    "</interface></node>\n";

// ---- Writing values ----

void append_basic(DBusMessageIter* iter, int type, const void* value) { dbus_message_iter_append_basic(iter, type, value); }

// libdbus takes the address of the value, which for a string is the address of the pointer to it.
// The parameter is this function's own copy of the pointer, so its address can be taken here.
void append_string(DBusMessageIter* iter, const char* text) { append_basic(iter, DBUS_TYPE_STRING, &text); }

// Opens a variant, lets fill write its content and closes it again. Fill must write exactly one
// complete value of the type named by signature; libdbus treats any mismatch as a programming
// error.
template <typename Fill>
void append_variant(DBusMessageIter* iter, const char* signature, Fill fill) {
  DBusMessageIter variant;
  dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, signature, &variant);
  fill(&variant);
  dbus_message_iter_close_container(iter, &variant);
}

void variant_string(DBusMessageIter* iter, const char* text) {
  append_variant(iter, "s", [&](DBusMessageIter* v) { append_string(v, text); });
}

void variant_bool(DBusMessageIter* iter, bool value) {
  // A D-Bus boolean is read through a pointer to dbus_bool_t, which is wider than bool, so the
  // value is copied into one first.
  const dbus_bool_t b = value ? 1 : 0;
  append_variant(iter, "b", [&](DBusMessageIter* v) { append_basic(v, DBUS_TYPE_BOOLEAN, &b); });
}

// a(iiay): the picture, or none.
void append_pixmaps(DBusMessageIter* iter, const TrayPicture& picture) {
  DBusMessageIter array;
  dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "(iiay)", &array);
  // Four bytes a pixel, with negative sides counted as 0: a 22 by 22 picture needs 22 * 22 * 4 =
  // 1936 bytes.
  const std::size_t bytes = static_cast<std::size_t>(std::max(picture.width, 0)) *
                            static_cast<std::size_t>(std::max(picture.height, 0)) * 4;
  // A picture that is empty, or whose data does not have exactly the size its sides call for, is
  // left out. The array is still opened and closed, so the reader gets a valid a(iiay) with no
  // element.
  if (bytes > 0 && picture.argb.size() == bytes) {
    DBusMessageIter entry, data;
    dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
    const dbus_int32_t width = picture.width, height = picture.height;
    append_basic(&entry, DBUS_TYPE_INT32, &width);
    append_basic(&entry, DBUS_TYPE_INT32, &height);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "y", &data);
    // As with strings, the fixed-array call wants the address of the pointer to the data, hence
    // the named variable.
    const std::uint8_t* start = picture.argb.data();
    dbus_message_iter_append_fixed_array(&data, DBUS_TYPE_BYTE, &start, static_cast<int>(bytes));
    dbus_message_iter_close_container(&entry, &data);
    dbus_message_iter_close_container(&array, &entry);
  }
  dbus_message_iter_close_container(iter, &array);
}

// The props of a menu entry (a{sv}); id 0 is the root.
void append_entry_props(DBusMessageIter* iter, std::int32_t id, const TrayLabels& labels) {
  DBusMessageIter props, pair;
  dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{sv}", &props);
  // Writes one dictionary entry: the name, then whatever fill appends, which has to be a single
  // variant for the {sv} type to hold.
  auto prop = [&](const char* name, auto fill) {
    dbus_message_iter_open_container(&props, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
    append_string(&pair, name);
    fill(&pair);
    dbus_message_iter_close_container(&props, &pair);
  };
  // The root has no label, only the mark that it holds a submenu. An id that is neither 0 nor in
  // the table yields an empty dictionary, which is still valid on the wire.
  if (id == 0) {
    prop("children-display", [](DBusMessageIter* i) { variant_string(i, "submenu"); });
  } else if (const MenuEntry* entry = menu_entry(id)) {
    prop("label", [&](DBusMessageIter* i) { variant_string(i, (labels.*(entry->label)).c_str()); });
    prop("enabled", [](DBusMessageIter* i) { variant_bool(i, true); });
    prop("visible", [](DBusMessageIter* i) { variant_bool(i, true); });
  }
  dbus_message_iter_close_container(iter, &props);
}

// (ia{sv}av): the entry and, to `depth` levels (-1 all), its children.
void append_layout(DBusMessageIter* iter, std::int32_t id, std::int32_t depth, const TrayLabels& labels) {
  DBusMessageIter node, children;
  dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &node);
  const dbus_int32_t own = id;
  append_basic(&node, DBUS_TYPE_INT32, &own);
  append_entry_props(&node, id, labels);
  dbus_message_iter_open_container(&node, DBUS_TYPE_ARRAY, "v", &children);
  // The menu is one level deep, so only the root has children, and any depth but 0 gives the same
  // result: -1, 1 and 5 all list the five entries, 0 gives the root alone. The children are
  // written with depth 0, which ends the recursion after one step. For parent 3 the result is that
  // entry with an empty child list.
  if (id == 0 && depth != 0)
    for (const MenuEntry& entry : kMenuEntries)
      append_variant(&children, "(ia{sv}av)", [&](DBusMessageIter* v) { append_layout(v, entry.id, 0, labels); });
  dbus_message_iter_close_container(&node, &children);
  dbus_message_iter_close_container(iter, &node);
}

// ---- Reading values ----

bool next_int(DBusMessageIter* iter, std::int32_t& out) {
  // Reads and steps forward only when the current argument is an int32. On another type, or at the
  // end of the list, the iterator stays put and out is untouched, which is how the loops over id
  // lists come to their end.
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_INT32) return false;
  dbus_int32_t value = 0;
  dbus_message_iter_get_basic(iter, &value);
  out = value;
  dbus_message_iter_next(iter);
  return true;
}

bool next_string(DBusMessageIter* iter, std::string& out) {
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_STRING) return false;
  // libdbus hands out a pointer into the message. The text is copied into out, so it stays valid
  // after the message is released.
  const char* value = nullptr;
  dbus_message_iter_get_basic(iter, &value);
  out = value ? value : "";
  dbus_message_iter_next(iter);
  return true;
}

// D-Bus carries only well-formed UTF-8 (libdbus aborts on anything else):
// a byte that starts no valid character becomes U+FFFD.
std::string well_formed(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    // The length comes from the top bits of the first byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx
    // is 3, 11110xxx is 4. A continuation byte or any other pattern gives 0, which counts as
    // malformed, as does a character cut off by the end of the text.
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    bool ok = length > 0 && i + length <= text.size();
    // The mask keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 that leaves 0x03, and the loop below makes it (0x03 << 6) | 0x29 = 0xE9.
    std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; ok && k < length; ++k) {
      ok = (byte(i + k) & 0xC0) == 0x80;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code point each length may carry, indexed by length. It rejects overlong forms:
    // C0 80 decodes to 0, below 0x80, and comes out as two U+FFFD, one for each byte.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Length 0 never reaches a real decision here, since ok is already false. Surrogates and
    // values past 0x10FFFF are refused, and so is NUL: the texts are passed on as C strings, which
    // a NUL would cut short.
    ok = ok && cp >= kLeast[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && cp != 0;
    if (ok) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, not the length the first byte promised, so intact text behind a
      // broken start survives: E2 followed by "A" becomes U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

// A body the server reads as markup shows the text as it was written.
std::string escape_markup(std::string_view text) {
  // One pass over the original characters, so the ampersands it adds are not escaped a second
  // time: "<&" becomes "&lt;&amp;".
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Owns the bus connection and serves both objects on it. show() opens the connection and sends the
// first call; from then on poll() drives everything. Incoming messages reach on_signal and
// on_message during its dispatch, and answers to our own calls are picked up by take_replies,
// where answered() sends the next call of the start-up chain. A click becomes a TrayChoice handed
// to the chooser from inside poll(). The capability flags, waiting balloons and pending calls
// belong to one connection, and disconnect() resets them together.
class StatusNotifierIcon final : public TrayIcon {
 public:
  StatusNotifierIcon(TrayChooser choose, TrayPicture picture, std::string address)
      : choose_(std::move(choose)), picture_(std::move(picture)), address_(std::move(address)) {
    // For process 4242 the name is org.kde.StatusNotifierItem-4242-1. The final number is fixed,
    // so a second icon in the same process would ask for the same name and be refused while the
    // first one holds it.
    name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
  }
  ~StatusNotifierIcon() override { disconnect(); }

  void show() override {
    // Does nothing while a connection exists, so repeated calls are harmless. The icon is not on
    // the desktop when this returns: on_desktop() turns true only after later polls have taken the
    // watcher's answer.
    if (!connection_) connect();
  }
  void remove() override { disconnect(); }
  bool on_desktop() const override { return registered_; }
  bool connected() const override { return connection_ != nullptr; }

  void set_labels(const TrayLabels& labels) override {
    // Texts from a language file reach the bus only as well-formed UTF-8.
    for (const MenuEntry& entry : kMenuEntries) labels_.*(entry.label) = well_formed(labels.*(entry.label));
    // Counted up even without a connection, so that a layout fetched later carries the number of
    // the labels it shows. One call before show() makes the first reported revision 2.
    ++menu_revision_;
    if (!connection_) return;
    DBusMessage* signal = dbus_message_new_signal(kMenuPath, kMenu, "LayoutUpdated");
    if (!signal) return;
    // The arguments are the new revision and the entry whose subtree changed. Parent 0 is the
    // root, so the host is told to fetch the whole menu again. Both go through variables because
    // libdbus reads them by address.
    const dbus_uint32_t revision = menu_revision_;
    const dbus_int32_t parent = 0;
    dbus_message_append_args(signal, DBUS_TYPE_UINT32, &revision, DBUS_TYPE_INT32, &parent, DBUS_TYPE_INVALID);
    dbus_connection_send(connection_, signal, nullptr);
    dbus_message_unref(signal);
  }

  // The service's markup capability is asked once; until it answers, what
  // is said waits (a frame or two), so no text shows its escapes.
  void notify(const std::string& title, const std::string& text) override {
    // Without a connection the balloon is dropped, not kept for a later show().
    if (!connection_) return;
    // When 16 notes are waiting, the oldest is given up for the new one. This can only build up
    // before the capabilities are known, because send_notes() empties the list each time.
    if (waiting_notes_.size() >= kWaitingNotesKept) waiting_notes_.erase(waiting_notes_.begin());
    waiting_notes_.push_back({well_formed(title), well_formed(text)});
    if (markup_known_) {
      send_notes();
    } else if (!capabilities_asked_) {
      // Set before the call goes out, so that further balloons only join the queue and do not ask
      // again. The answer clears it, and so does disconnect().
      capabilities_asked_ = true;
      call(dbus_message_new_method_call(kNotifications, kNotificationsPath, kNotifications, "GetCapabilities"),
           Awaiting::Capabilities);
    }
  }

  // One message as the bus would hand it over.
  DBusHandlerResult answer(DBusMessage* message) {
    // Also reached directly from tray_choices_for_message, without a connection, so nothing on
    // this path may assume one. Where this returns "not yet handled" for a method call from the
    // bus, libdbus answers the caller with an unknown-method error itself.
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // The path selects the object: the item, the menu, or neither. Path, interface and member can
    // each be null in a message, so each is checked before it becomes a string_view.
    const std::string_view path = dbus_message_get_path(message) ? dbus_message_get_path(message) : "";
    const bool item = path == kItemPath;
    if (!item && path != kMenuPath) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char* interface = dbus_message_get_interface(message);
    const std::string_view member = dbus_message_get_member(message) ? dbus_message_get_member(message) : "";
    if (interface && std::string_view(interface) == kIntrospectable && member == "Introspect") {
      DBusMessage* reply = dbus_message_new_method_return(message);
      const char* xml = item ? kItemIntrospection : kMenuIntrospection;
      if (reply) dbus_message_append_args(reply, DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID);
      send(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (interface && std::string_view(interface) == kProperties) return properties(message, member, item);
    // A call without an interface names the method alone.
    const char* own = item ? kItem : kMenu;
    // A call that names an interface must name the one this object has; Introspect and the
    // properties were dealt with above.
    if (interface && std::string_view(interface) != own) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    return item ? item_method(message, member) : menu_method(message, member);
  }

  void poll() override {
    if (!connection_) return;
    // A time-out of 0 moves the bytes that can be moved now and returns at once. It only fills the
    // incoming queue; the handlers run in the dispatch below.
    dbus_connection_read_write(connection_, 0);
    if (!dbus_connection_get_is_connected(connection_)) {
      // The bus went away: no tray until the next show().
      disconnect();
      return;
    }
    // Each dispatch handles one message, and the loop ends early as soon as the queue is empty.
    // Replies to our own calls are marked complete here as well, so take_replies() has to come
    // after it.
    for (int i = 0; i < kMessagesPerPoll; ++i)
      if (dbus_connection_dispatch(connection_) != DBUS_DISPATCH_DATA_REMAINS) break;
    take_replies();
    // Our answers go out now rather than a frame later.
    if (connection_) dbus_connection_read_write(connection_, 0);
  }

 private:
  // Which call a pending reply belongs to. The first four form the start-up chain, each sent once
  // the one before it has been answered; Capabilities is started separately by notify().
  enum class Awaiting { Hello, Name, WatcherOwner, Registration, Capabilities };
  // Holds one reference to the pending call, released either in take_replies() or in disconnect().
  struct Pending {
    DBusPendingCall* call;
    Awaiting what;
  };

  void connect() {
    const char* from_environment = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An address given to the constructor wins over the environment variable; if neither is there,
    // the result is empty and no connection is tried.
    const std::string address = !address_.empty() ? address_ : from_environment ? from_environment : "";
    // No session bus, no tray; never start one.
    if (address.empty()) return;
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of libdbus in this process, so
    // disconnect() may close it without cutting them off. On failure connection_ stays null, and
    // the next show() tries again.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (!connection_) {
      std::fprintf(stderr, "druvo: no tray icon: %s\n", error.message ? error.message : "no session bus");
      dbus_error_free(&error);
      return;
    }
    // Losing the bus must not end the process; poll() notices it and disconnects instead.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    static const DBusObjectPathVTable vtable = {nullptr, &StatusNotifierIcon::on_message, nullptr, nullptr,
                                                nullptr, nullptr};
    // Both paths lead to on_message with this object as user data; answer() tells them apart by
    // the path. The filter sees each incoming message before the path handlers do and picks out
    // the watcher's coming and going.
    dbus_connection_register_object_path(connection_, kItemPath, &vtable, this);
    dbus_connection_register_object_path(connection_, kMenuPath, &vtable, this);
    dbus_connection_add_filter(connection_, &StatusNotifierIcon::on_signal, this, nullptr);
    // The bus accepts nothing else from a new connection before Hello. It is sent by hand, with
    // its reply taken by a later poll, because the ready-made libdbus function for it blocks.
    call(dbus_message_new_method_call(kBus, kBusPath, kBus, "Hello"), Awaiting::Hello);
  }

  // Sent without asking for a reply: nothing here waits on the service.
  void send_notes() {
    // Called only once the capabilities are known, so markup_ is settled. A note whose message
    // cannot be created is skipped, and the list is emptied at the end either way.
    for (const Note& note : waiting_notes_) {
      DBusMessage* message = dbus_message_new_method_call(kNotifications, kNotificationsPath, kNotifications, "Notify");
      if (!message) continue;
      // Escaped here and not when the note was queued, since only now is it known whether the
      // service reads markup. Without that capability "a < b" goes out as it is; with it, as "a
      // &lt; b". The title is never escaped.
      const std::string body = markup_ ? escape_markup(note.text) : note.text;
      const char* app = kTitle;
      const char* icon = "";
      const char* summary = note.title.c_str();
      const char* body_text = body.c_str();
      // 0 replaces no earlier balloon, and -1 leaves the display time to the service.
      const dbus_uint32_t replaces = 0;
      const dbus_int32_t expires = -1;
      DBusMessageIter args, empty;
      dbus_message_iter_init_append(message, &args);
      append_string(&args, app);
      append_basic(&args, DBUS_TYPE_UINT32, &replaces);
      append_string(&args, icon);
      append_string(&args, summary);
      append_string(&args, body_text);
      // The empty list of actions and the empty dictionary of hints cannot be left out: the
      // service expects the signature susssasa{sv}i, and the order of the appends here is that
      // signature.
      dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &empty);
      dbus_message_iter_close_container(&args, &empty);
      dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &empty);
      dbus_message_iter_close_container(&args, &empty);
      append_basic(&args, DBUS_TYPE_INT32, &expires);
      dbus_message_set_no_reply(message, TRUE);
      dbus_connection_send(connection_, message, nullptr);
      dbus_message_unref(message);
    }
    waiting_notes_.clear();
  }

  // Used by remove(), the destructor and poll() alike, and may run when nothing is connected. The
  // capability flags are reset because another notification service may be there on the next
  // connection.
  void disconnect() {
    registered_ = false;
    waiting_notes_.clear();
    capabilities_asked_ = false;
    markup_known_ = false;
    markup_ = false;
    // Cancelled before the connection is closed, so no late reply is tracked for a connection that
    // is gone. Then our reference to each call is released.
    for (const Pending& pending : pending_) {
      dbus_pending_call_cancel(pending.call);
      dbus_pending_call_unref(pending.call);
    }
    pending_.clear();
    // What follows keeps an order: libdbus requires a private connection to be closed before its
    // last reference is dropped, and the filter is removed while the connection object still
    // exists.
    if (!connection_) return;
    // Our name goes with the connection: the watcher sees the icon go.
    dbus_connection_close(connection_);
    dbus_connection_remove_filter(connection_, &StatusNotifierIcon::on_signal, this);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }

  // Takes over the message and releases it on each path, so callers can pass a freshly made one
  // without checking it for null.
  void call(DBusMessage* message, Awaiting what) {
    if (!message) return;
    DBusPendingCall* pending = nullptr;
    // libdbus can report success and still leave pending null when the connection is already down;
    // such a call is not tracked, because no reply would ever come.
    if (dbus_connection_send_with_reply(connection_, message, &pending, DBUS_TIMEOUT_USE_DEFAULT) && pending)
      pending_.push_back({pending, what});
    dbus_message_unref(message);
  }

  void call_bus(const char* method, const std::string& argument, Awaiting what) {
    DBusMessage* message = dbus_message_new_method_call(kBus, kBusPath, kBus, method);
    if (!message) return;
    const char* text = argument.c_str();
    // RequestName takes a flags word after the string; the other method called through here,
    // NameHasOwner, takes the string alone. Without queueing, the bus answers at once whether we
    // own the name, and we are never made its owner later on.
    if (std::string_view(method) == "RequestName") {
      const dbus_uint32_t flags = DBUS_NAME_FLAG_DO_NOT_QUEUE;
      dbus_message_append_args(message, DBUS_TYPE_STRING, &text, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    } else {
      dbus_message_append_args(message, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    }
    call(message, what);
  }

  // Reached in two ways: when the watcher was already running at start-up, and from on_signal when
  // one appears later. registered_ changes only once the reply is in.
  void register_with_watcher() {
    DBusMessage* message = dbus_message_new_method_call(kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem");
    if (!message) return;
    const char* name = name_.c_str();
    dbus_message_append_args(message, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    call(message, Awaiting::Registration);
  }

  // Replies that have come in, in the order of the calls.
  void take_replies() {
    // The list is split, and pending_ replaced, before any reply is handled, because answered()
    // makes new calls that append to pending_. Going through pending_ itself while doing so would
    // invalidate the loop.
    std::vector<Pending> waiting;
    std::vector<Pending> done;
    for (const Pending& pending : pending_)
      (dbus_pending_call_get_completed(pending.call) ? done : waiting).push_back(pending);
    pending_ = std::move(waiting);
    for (const Pending& pending : done) {
      // Stealing the reply makes it ours to release, apart from the pending call. An error reply
      // is passed on with ok false, so that answered() can end that step.
      DBusMessage* reply = dbus_pending_call_steal_reply(pending.call);
      dbus_pending_call_unref(pending.call);
      if (!reply) continue;
      const bool ok = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
      if (connection_) answered(pending.what, ok, reply);
      dbus_message_unref(reply);
    }
  }

  // One step for each answer: Hello, then RequestName, then AddMatch with NameHasOwner, then the
  // registration. A step that fails before the registration just returns: the connection stays
  // open, and on_desktop() stays false.
  void answered(Awaiting what, bool ok, DBusMessage* reply) {
    switch (what) {
      case Awaiting::Hello: {
        const char* unique = nullptr;
        if (!ok || !dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID)) return;
        // Since Hello was sent by hand, libdbus has to be told the unique name the bus gave this
        // connection.
        dbus_bus_set_unique_name(connection_, unique);
        call_bus("RequestName", name_, Awaiting::Name);
        return;
      }
      case Awaiting::Name: {
        // Anything but primary owner, such as a name already held by another connection, ends the
        // chain here.
        dbus_uint32_t result = 0;
        if (!ok || !dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &result, DBUS_TYPE_INVALID) ||
            result != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
          return;
        // A watcher that comes or goes later is heard of.
        DBusMessage* match = dbus_message_new_method_call(kBus, kBusPath, kBus, "AddMatch");
        if (match) {
          const std::string rule = std::string("type='signal',sender='") + kBus +
                                   "',interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" + kWatcher +
                                   "'";
          const char* text = rule.c_str();
          dbus_message_append_args(match, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
          dbus_connection_send(connection_, match, nullptr);
          dbus_message_unref(match);
        }
        // Asked after the match rule has been sent. A watcher that starts between the two is then
        // announced by the signal, and one that was there before is found by this question, so
        // neither case is missed.
        call_bus("NameHasOwner", kWatcher, Awaiting::WatcherOwner);
        return;
      }
      case Awaiting::WatcherOwner: {
        dbus_bool_t has = 0;
        if (ok && dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID) && has)
          register_with_watcher();
        return;
      }
      case Awaiting::Registration: registered_ = ok; return;
      case Awaiting::Capabilities: {
        // Cleared on failure too, and markup_known_ stays false then, so the next notify() asks
        // again.
        capabilities_asked_ = false;
        if (!ok) {
          // No notification service: nothing is shown; one that comes later
          // is asked at the next balloon.
          waiting_notes_.clear();
          return;
        }
        // An answer of an unexpected shape still counts as known. markup_ then stays false, and
        // the texts go out unescaped.
        markup_known_ = true;
        DBusMessageIter args, list;
        if (dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY &&
            dbus_message_iter_get_element_type(&args) == DBUS_TYPE_STRING) {
          dbus_message_iter_recurse(&args, &list);
          std::string capability;
          while (next_string(&list, capability))
            if (capability == "body-markup") markup_ = true;
        }
        send_notes();
        return;
      }
    }
  }

  static DBusHandlerResult on_signal(DBusConnection*, DBusMessage* message, void* self) {
    auto& icon = *static_cast<StatusNotifierIcon*>(self);
    // The sender is checked as well as the name: only the bus itself may report a change of owner,
    // and another peer could send a signal that merely looks the same.
    if (!dbus_message_is_signal(message, kBus, "NameOwnerChanged") || !dbus_message_has_sender(message, kBus))
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                               DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) ||
        std::string_view(name) != kWatcher)
      return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // Any change of owner ends the old registration, including a direct hand-over to a new
    // watcher. An empty new owner means the watcher has left; otherwise we register with the one
    // that took over.
    icon.registered_ = false;
    if (*new_owner != '\0') icon.register_with_watcher();
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  static DBusHandlerResult on_message(DBusConnection*, DBusMessage* message, void* self) {
    return static_cast<StatusNotifierIcon*>(self)->answer(message);
  }

  // Takes over the reply and releases it in each case. A null reply, from a failed allocation, is
  // ignored, so callers may pass the result of a libdbus constructor straight in.
  void send(DBusMessage* reply) {
    if (!reply) return;
    // Off the bus (the fuzz target) answers go nowhere.
    if (connection_) dbus_connection_send(connection_, reply, nullptr);
    dbus_message_unref(reply);
  }
  void reply_error(DBusMessage* message, const char* name, const char* text) {
    send(dbus_message_new_error(message, name, text));
  }
  void choose(TrayChoice choice) {
    if (choose_) choose_(choice);
  }

  DBusHandlerResult item_method(DBusMessage* message, std::string_view member) {
    // The three calls that carry screen coordinates share one signature check. The coordinates are
    // never read, since the choice does not depend on where the click was.
    const bool at_point = member == "Activate" || member == "SecondaryActivate" || member == "ContextMenu";
    if (at_point && !dbus_message_has_signature(message, "ii")) {
      reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected two int32 coordinates");
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "Scroll" && !dbus_message_has_signature(message, "is")) {
      reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected a delta and an orientation");
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (!at_point && member != "Scroll") return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    // Answered before the choice is handed on, so the reply is queued whatever the chooser does.
    // SecondaryActivate, ContextMenu and Scroll are accepted and have no further effect.
    send(dbus_message_new_method_return(message));
    // The menu comes from the host over dbusmenu; a click on the icon toggles.
    if (member == "Activate") choose(TrayChoice::Toggle);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  DBusHandlerResult menu_method(DBusMessage* message, std::string_view member) {
    DBusMessageIter args;
    // The result is ignored because it is false for a call without arguments. Each branch below
    // checks the signature before it reads from args.
    dbus_message_iter_init(message, &args);
    if (member == "GetLayout") {
      std::int32_t parent = 0, depth = 0;
      // The list of property names has to be there, but it is not used to filter: the reply
      // carries each property an entry has.
      if (!dbus_message_has_signature(message, "iias") || !next_int(&args, parent) || !next_int(&args, depth)) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected a parent id, a depth and property names");
      } else if (parent != 0 && !menu_entry(parent)) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "no such menu entry");
      } else {
        DBusMessage* reply = dbus_message_new_method_return(message);
        if (reply) {
          DBusMessageIter out;
          dbus_message_iter_init_append(reply, &out);
          const dbus_uint32_t revision = menu_revision_;
          append_basic(&out, DBUS_TYPE_UINT32, &revision);
          append_layout(&out, parent, depth, labels_);
        }
        send(reply);
      }
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "GetGroupProperties") {
      if (!dbus_message_has_signature(message, "aias")) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected ids and property names");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      DBusMessage* reply = dbus_message_new_method_return(message);
      if (reply) {
        DBusMessageIter out, array, entry, ids;
        dbus_message_iter_init_append(reply, &out);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "(ia{sv})", &array);
        dbus_message_iter_recurse(&args, &ids);
        // Each known id once, in our order: a long list of repeats costs nothing.
        std::vector<std::int32_t> asked;
        // For the ids 3, 9, 3, 0 this keeps 3 and 0: 9 is unknown and the second 3 is a repeat.
        // They stay in the order they were first asked for. As only the root and the table's
        // entries pass, at most six remain, which keeps the linear search and the reply small.
        for (std::int32_t id = 0; next_int(&ids, id);)
          if ((id == 0 || menu_entry(id)) && std::find(asked.begin(), asked.end(), id) == asked.end())
            asked.push_back(id);
        for (const std::int32_t id : asked) {
          dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &entry);
          const dbus_int32_t own = id;
          append_basic(&entry, DBUS_TYPE_INT32, &own);
          append_entry_props(&entry, id, labels_);
          dbus_message_iter_close_container(&array, &entry);
        }
        dbus_message_iter_close_container(&out, &array);
      }
      send(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "Event") {
      std::int32_t id = 0;
      std::string event;
      if (!dbus_message_has_signature(message, "isvu") || !next_int(&args, id) || !next_string(&args, event)) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected an id, an event, data and a time");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      const MenuEntry* entry = menu_entry(id);
      // Events on the root are acknowledged without effect. Only "clicked" on a real entry leads
      // to a choice; its other events are answered and then ignored.
      if (!entry && id != 0) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "no such menu entry");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      send(dbus_message_new_method_return(message));
      if (entry && event == "clicked") choose(entry->choice);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "EventGroup") {
      if (!dbus_message_has_signature(message, "a(isvu)")) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected a list of events");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      DBusMessageIter events, one;
      dbus_message_iter_recurse(&args, &events);
      std::vector<TrayChoice> chosen;
      std::vector<dbus_int32_t> unknown;
      // The step forward sits in the loop header, so an event skipped by continue is passed over
      // and cannot hold up the loop. Events after the sixteenth are not looked at and do not
      // appear in the reply.
      for (int n = 0; n < kEventsPerGroup && dbus_message_iter_get_arg_type(&events) == DBUS_TYPE_STRUCT;
           ++n, dbus_message_iter_next(&events)) {
        dbus_message_iter_recurse(&events, &one);
        std::int32_t id = 0;
        std::string event;
        if (!next_int(&one, id) || !next_string(&one, event)) continue;
        const MenuEntry* entry = menu_entry(id);
        // Example: (2, clicked), (9, clicked), (0, opened) gives the reply [9] and the single
        // choice Information.
        if (!entry && id != 0)
          unknown.push_back(id);
        else if (entry && event == "clicked")
          chosen.push_back(entry->choice);
      }
      DBusMessage* reply = dbus_message_new_method_return(message);
      if (reply) {
        DBusMessageIter out, array;
        dbus_message_iter_init_append(reply, &out);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &array);
        for (const dbus_int32_t id : unknown) append_basic(&array, DBUS_TYPE_INT32, &id);
        dbus_message_iter_close_container(&out, &array);
      }
      send(reply);
      // Collected above and handed on only now, so the whole group is read and its answer queued
      // before the first choice takes effect.
      for (const TrayChoice choice : chosen) choose(choice);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "AboutToShow") {
      if (!dbus_message_has_signature(message, "i")) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected an id");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      DBusMessage* reply = dbus_message_new_method_return(message);
      const dbus_bool_t update = 0;  // the menu never changes
      if (reply) dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &update, DBUS_TYPE_INVALID);
      send(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "AboutToShowGroup") {
      if (!dbus_message_has_signature(message, "ai")) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected ids");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      DBusMessage* reply = dbus_message_new_method_return(message);
      if (reply) {
        DBusMessageIter out, none;
        dbus_message_iter_init_append(reply, &out);
        // Two empty lists, for the two ai results that kMenuIntrospection declares for this
        // method.
        for (int i = 0; i < 2; ++i) {
          dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &none);
          dbus_message_iter_close_container(&out, &none);
        }
      }
      send(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  // A property as a variant; false for a name the interface lacks.
  bool append_property(DBusMessageIter* iter, bool item, std::string_view name) {
    struct Text {
      const char* name;
      const char* value;
    };
    // The properties with a fixed text. Some names here and below, such as AttentionMovieName or
    // OverlayIconPixmap, are answered by Get but are not in kItemNames, so GetAll and the
    // introspection do not list them.
    static constexpr Text kItemTexts[] = {
        {"Category", "ApplicationStatus"}, {"Id", "druvo-core"},     {"Title", kTitle},
        {"Status", "Active"},              {"IconName", ""},         {"OverlayIconName", ""},
        {"AttentionIconName", ""},         {"AttentionMovieName", ""}, {"IconThemePath", ""},
    };
    static constexpr Text kMenuTexts[] = {{"TextDirection", "ltr"}, {"Status", "normal"}};
    for (const Text& text : item ? std::span<const Text>(kItemTexts) : std::span<const Text>(kMenuTexts))
      if (name == text.name) {
        variant_string(iter, text.value);
        return true;
      }
    if (item) {
      if (name == "WindowId") {
        const dbus_int32_t none = 0;
        append_variant(iter, "i", [&](DBusMessageIter* v) { append_basic(v, DBUS_TYPE_INT32, &none); });
        return true;
      }
      if (name == "IconPixmap") {
        append_variant(iter, "a(iiay)", [&](DBusMessageIter* v) { append_pixmaps(v, picture_); });
        return true;
      }
      if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
        append_variant(iter, "a(iiay)", [&](DBusMessageIter* v) { append_pixmaps(v, TrayPicture{}); });
        return true;
      }
      if (name == "ToolTip") {
        append_variant(iter, "(sa(iiay)ss)", [&](DBusMessageIter* v) {
          DBusMessageIter tip;
          dbus_message_iter_open_container(v, DBUS_TYPE_STRUCT, nullptr, &tip);
          append_string(&tip, "");
          append_pixmaps(&tip, TrayPicture{});
          append_string(&tip, kTitle);
          append_string(&tip, "");
          dbus_message_iter_close_container(v, &tip);
        });
        return true;
      }
      if (name == "ItemIsMenu") {
        variant_bool(iter, false);
        return true;
      }
      if (name == "Menu") {
        append_variant(iter, "o", [&](DBusMessageIter* v) { append_basic(v, DBUS_TYPE_OBJECT_PATH, &kMenuPath); });
        return true;
      }
      // False is returned before anything has been written, so the caller can still drop the reply
      // and answer with an error.
      return false;
    }
    if (name == "Version") {
      const dbus_uint32_t version = 3;
      append_variant(iter, "u", [&](DBusMessageIter* v) { append_basic(v, DBUS_TYPE_UINT32, &version); });
      return true;
    }
    if (name == "IconThemePath") {
      append_variant(iter, "as", [](DBusMessageIter* v) {
        DBusMessageIter none;
        dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "s", &none);
        dbus_message_iter_close_container(v, &none);
      });
      return true;
    }
    return false;
  }

  DBusHandlerResult properties(DBusMessage* message, std::string_view member, bool item) {
    // Each name in these two lists must be one append_property knows. GetAll does not check its
    // result, and an unknown name would leave a dictionary entry with a key and no value.
    static constexpr const char* kItemNames[] = {"Category", "Id", "Title", "Status", "WindowId", "IconName",
                                                 "IconPixmap", "OverlayIconName", "AttentionIconName", "ToolTip",
                                                 "ItemIsMenu", "Menu"};
    static constexpr const char* kMenuNames[] = {"Version", "TextDirection", "Status", "IconThemePath"};
    const char* own = item ? kItem : kMenu;
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    std::string interface, name;
    if (member == "Get") {
      if (!dbus_message_has_signature(message, "ss") || !next_string(&args, interface) || !next_string(&args, name)) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected an interface and a property");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      DBusMessage* reply = dbus_message_new_method_return(message);
      if (!reply) return DBUS_HANDLER_RESULT_HANDLED;
      DBusMessageIter out;
      dbus_message_iter_init_append(reply, &out);
      // The interface must be spelled out and match the object. The half-built reply is released
      // here, because send() never gets to see it.
      if (interface != own || !append_property(&out, item, name)) {
        dbus_message_unref(reply);
        reply_error(message, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      send(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "GetAll") {
      if (!dbus_message_has_signature(message, "s") || !next_string(&args, interface)) {
        reply_error(message, DBUS_ERROR_INVALID_ARGS, "expected an interface");
        return DBUS_HANDLER_RESULT_HANDLED;
      }
      DBusMessage* reply = dbus_message_new_method_return(message);
      if (!reply) return DBUS_HANDLER_RESULT_HANDLED;
      DBusMessageIter out, all, pair;
      dbus_message_iter_init_append(reply, &out);
      dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &all);
      // A foreign interface gets an empty dictionary here, where Get answers with an error.
      if (interface == own) {
        const auto names = item ? std::vector<const char*>(std::begin(kItemNames), std::end(kItemNames))
                                : std::vector<const char*>(std::begin(kMenuNames), std::end(kMenuNames));
        for (const char* property : names) {
          dbus_message_iter_open_container(&all, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
          append_string(&pair, property);
          append_property(&pair, item, property);
          dbus_message_iter_close_container(&all, &pair);
        }
      }
      dbus_message_iter_close_container(&out, &all);
      send(reply);
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    if (member == "Set") {
      reply_error(message, DBUS_ERROR_PROPERTY_READ_ONLY, "the properties are read-only");
      return DBUS_HANDLER_RESULT_HANDLED;
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  TrayChooser choose_;
  TrayPicture picture_;
  // Empty means the address is taken from the environment at each connect.
  std::string address_;
  std::string name_;
  // Null exactly while there is no connection; connected() and most guards in this class rest on
  // that.
  DBusConnection* connection_ = nullptr;
  std::vector<Pending> pending_;
  // True only between the watcher's positive answer and the next change of its owner or a
  // disconnect.
  bool registered_ = false;
  struct Note {
    std::string title;
    std::string text;
  };
  std::vector<Note> waiting_notes_;
  // Three stages: not asked, asked and unanswered, known. markup_ means something only once
  // markup_known_ is true.
  bool capabilities_asked_ = false;
  bool markup_known_ = false;
  bool markup_ = false;
  TrayLabels labels_;
  std::uint32_t menu_revision_ = 1;
};

}  // namespace

// Gives the choices one raw message would lead to, without a bus. Bytes that do not form a valid
// message yield an empty list. A valid Activate with two int32 on the item's path gives [Toggle];
// Event with id 5 and "clicked" on the menu's path gives [Quit].
std::vector<TrayChoice> tray_choices_for_message(const std::uint8_t* data, std::size_t size) {
  std::vector<TrayChoice> chosen;
  // libdbus takes the length as an int, so a larger size is refused before the cast.
  if (!data || size == 0 || size > static_cast<std::size_t>(INT32_MAX)) return chosen;
  DBusMessage* message = dbus_message_demarshal(reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr);
  if (!message) return chosen;
  // show() is never called on this icon, so it has no connection: send() releases the answers
  // unsent, and only the chooser's calls are left to see.
  StatusNotifierIcon icon([&chosen](TrayChoice choice) { chosen.push_back(choice); }, TrayPicture{}, std::string());
  icon.answer(message);
  dbus_message_unref(message);
  return chosen;
}

// Only builds the object. The bus is first contacted in show(), and an empty bus_address leaves
// the choice of bus to the environment.
std::unique_ptr<TrayIcon> make_status_notifier_icon(TrayChooser choose, TrayPicture picture, std::string bus_address) {
  return std::make_unique<StatusNotifierIcon>(std::move(choose), std::move(picture), std::move(bus_address));
}

}  // namespace platform
