/*
 * Runs end-to-end UI tests on a private X server: it starts the server, drives keyboard, mouse and
 * windows from a second client, reads pixels back, and plays both sides of the clipboard protocol.
 * The server comes first, since the display name it obtains is what the clients and desktop tools
 * connect to. Each client object has its own connection, so its requests travel separately from
 * those of the program under test. Clipboard owner and reader follow the same piecewise transfer,
 * in which deleting a property asks for the next piece. Child processes are tied to the test's
 * life and reaped by the objects that started them.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "druvo_process.h"

// Last: the X headers define macros with common names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace ui_test::x11 {

namespace {

Display* dpy(void* display) { return static_cast<Display*>(display); }

// The evdev key codes of the keys the test layout changes.
constexpr int kRightAltKeycode = 108;
constexpr int kQKeycode = 24;

// One colour channel of a pixel by its mask, the mask's shift worked out
// once a picture: once a pixel, it made a read four times as slow in a
// sanitized build.
class Channel {
 public:
  // Shifts the mask down to its lowest set bit: 0xF800 gives a shift of 11 and a top of 31. A zero
  // mask skips the loop and leaves top_ at 0, which the call operator checks before dividing.
  explicit Channel(unsigned long mask) : mask_(mask) {
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift_;
    }
    top_ = mask;
  }
  std::uint8_t operator()(unsigned long pixel) const {
    if (top_ == 0) return 0;
    // Scales the channel's own range to 0..255, rounding down: with a top of 31, 31 becomes 255
    // and 16 becomes 131. An eight-bit channel comes through unchanged.
    return static_cast<std::uint8_t>(((pixel & mask_) >> shift_) * 255 / top_);
  }

 private:
  unsigned long mask_;
  int shift_ = 0;
  unsigned long top_ = 0;
};

}  // namespace

// ---- The server ----

XvfbServer::XvfbServer(int width, int height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  int ready[2];
  // Both ends close on exec, so programs started later don't inherit them. The child hands the
  // server a dup of the write end, because dup leaves that flag off on the copy.
  if (pipe2(ready, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    failure_ = std::string("fork: ") + std::strerror(errno);
    close(ready[0]);
    close(ready[1]);
    return;
  }
  // The death signal is armed only once prctl has run, so a parent that died just after the fork
  // would be missed; comparing getppid with the saved pid catches that. The signal follows the
  // thread that forked, not the whole process, so construct the server on a thread that outlives
  // it.
  if (pid == 0) {
    // Gone with the test even when the test is killed.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // The server writes its display number to this descriptor once it takes
    // connections; it must stay open across exec.
    const int fd = dup(ready[1]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    const std::string fd_text = std::to_string(fd);
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  pid_ = pid;
  // The parent's copy of the write end has to go before the read loop. While it is open, a server
  // that dies early produces no end of file and the read would block for good.
  close(ready[1]);
  // The number ends with a new line; an end of file first means the server died.
  std::string number;
  char c = 0;
  // Reads a byte at a time up to the new line, so "99\n" becomes the display ":99". A read
  // interrupted by a signal is simply repeated.
  while (true) {
    const ssize_t n = read(ready[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(ready[0]);
  // The child is reaped here and pid_ put back to -1, so running() is false and the destructor
  // neither signals nor waits for that pid again.
  if (number.empty()) {
    failure_ = "Xvfb did not start";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

// Changes the environment of the whole process, replacing values already set, so call it before
// SDL's video starts: SDL picks its driver at that point.
void open_sdl_windows_on(const XvfbServer& server) {
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 1);
}

// ---- The test's own client ----

XClient::XClient(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) throw std::runtime_error("cannot connect to X display " + display);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  // A throwing constructor gets no destructor call, so the connection is closed by hand here, and
  // display_ is set only after this check.
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    throw std::runtime_error("the X server has no XTest");
  }
  display_ = d;
  // This window is never mapped. It exists to receive clipboard answers as properties, and
  // clipboard_answer() reads them from it.
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, window_, PropertyChangeMask);
}

XClient::~XClient() {
  if (!display_) return;
  uncover();
  XDestroyWindow(dpy(display_), window_);
  XCloseDisplay(dpy(display_));
}

void XClient::use_test_layout(char repeating) {
  Display* d = dpy(display_);
  // Group 2 is what Mode_switch selects.
  KeySym q[4] = {XK_q, XK_Q, XK_at, XK_at};
  XChangeKeyboardMapping(d, kQKeycode, 4, q, 1);
  // Each key has four symbols: plain and shifted of group 1, then plain and shifted of group 2. Q
  // thus types '@' in group 2 with or without Shift, and right Alt selects that group.
  KeySym altgr[4] = {XK_Mode_switch, NoSymbol, NoSymbol, NoSymbol};
  XChangeKeyboardMapping(d, kRightAltKeycode, 4, altgr, 1);
  // Mode_switch acts through the modifier its key is attached to. Right Alt is taken out of Mod1
  // so that AltGr+Q doesn't also count as Alt+Q, and put into Mod5. Both edit calls may return a
  // new map, so the pointer must be taken from each.
  XModifierKeymap* modifiers = XGetModifierMapping(d);
  modifiers = XDeleteModifiermapEntry(modifiers, kRightAltKeycode, Mod1MapIndex);
  modifiers = XInsertModifiermapEntry(modifiers, kRightAltKeycode, Mod5MapIndex);
  XSetModifierMapping(d, modifiers);
  XFreeModifiermap(modifiers);
  int first = 0, last = 0;
  XDisplayKeycodes(d, &first, &last);
  XKeyboardControl control{};
  control.auto_repeat_mode = AutoRepeatModeOff;
  // Repeat is turned off key by key and then on again for one key; the other order would silence
  // that key too.
  for (int code = first; code <= last; ++code) {
    control.key = code;
    XChangeKeyboardControl(d, KBKey | KBAutoRepeatMode, &control);
  }
  control.key = keycode(repeating);
  control.auto_repeat_mode = AutoRepeatModeOn;
  if (control.key != 0) XChangeKeyboardControl(d, KBKey | KBAutoRepeatMode, &control);
  // The delay is 5 ms and the interval 60000 ms: a key held for 100 ms gives one press at 0 and
  // one repeat at about 5, and the next would be due after about 60005.
  XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 5, 60000);
  XSync(d, False);
}

// The cast keeps bytes from 0x80 up from turning negative where char is signed; they fall outside
// the range and give 0. A capital gives the same key as its small letter, so the caller has to
// hold Shift for it.
int XClient::keycode(char c) const {
  const auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code > 0x7E) return 0;
  // Keysyms of printable ASCII are the characters themselves.
  return XKeysymToKeycode(dpy(display_), static_cast<KeySym>(code));
}

int XClient::keycode(Key key) const {
  switch (key) {
    case Key::Control: return XKeysymToKeycode(dpy(display_), XK_Control_L);
    case Key::Shift: return XKeysymToKeycode(dpy(display_), XK_Shift_L);
    // A fixed key, which gets its Mode_switch meaning from use_test_layout(), so call that first.
    case Key::AltGr: return kRightAltKeycode;
    case Key::Backspace: return XKeysymToKeycode(dpy(display_), XK_BackSpace);
    case Key::End: return XKeysymToKeycode(dpy(display_), XK_End);
    case Key::Escape: return XKeysymToKeycode(dpy(display_), XK_Escape);
    case Key::Return: return XKeysymToKeycode(dpy(display_), XK_Return);
    case Key::Tab: return XKeysymToKeycode(dpy(display_), XK_Tab);
  }
  return 0;
}

// The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the event
// happens at once. XSync returns when the server has processed it, which doesn't mean that the
// program under test has handled it yet. A key stays down until a second call with `down` false.
void XClient::key(int keycode, bool down) {
  XTestFakeKeyEvent(dpy(display_), static_cast<unsigned>(keycode), down ? True : False, CurrentTime);
  XSync(dpy(display_), False);
}

void XClient::move_pointer(int root_x, int root_y) {
  XTestFakeMotionEvent(dpy(display_), DefaultScreen(dpy(display_)), root_x, root_y, CurrentTime);
  XSync(dpy(display_), False);
}

void XClient::button(int number, bool down) {
  XTestFakeButtonEvent(dpy(display_), static_cast<unsigned>(number), down ? True : False, CurrentTime);
  XSync(dpy(display_), False);
}

void XClient::sync() { XSync(dpy(display_), False); }

// Viewable means that the window and all its ancestors are mapped. Under Xlib's default error
// handler a window that no longer exists ends the process, so a caller that may meet one installs
// a tolerant handler first, as window_of() does.
bool XClient::viewable(std::uint64_t window) const {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(dpy(display_), static_cast<Window>(window), &attributes)) return false;
  return attributes.map_state == IsViewable;
}

std::uint64_t XClient::window_of(pid_t pid) const {
  Display* d = dpy(display_);
  // Windows come and go while the tree is walked: a window gone is no error.
  XSync(d, False);
  // The handler is process-wide, so errors on other connections are swallowed too until it is
  // restored. The XSync before it delivers older errors to the previous handler, and the one after
  // the walk collects the walk's own errors before that handler returns.
  const XErrorHandler before = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
  std::uint64_t found = 0;
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  // Walks the tree from a stack. XQueryTree lists children from bottom to top and the last one is
  // popped first, so of two siblings the upper one and its subtree are searched before the lower.
  std::vector<Window> pending{DefaultRootWindow(d)};
  while (!pending.empty()) {
    const Window window = pending.back();
    pending.pop_back();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(d, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) ==
            Success &&
        data) {
      // Xlib returns format 32 items as longs, eight bytes wide on 64-bit systems, hence the
      // unsigned long rather than a 32-bit type.
      ours = format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      XFree(data);
    }
    if (ours && viewable(window)) {
      found = window;
      break;
    }
    // A window with the right pid that isn't viewable doesn't end the search; its children are
    // looked at like those of any other.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, window, &root, &parent, &children, &count) && children) {
      pending.insert(pending.end(), children, children + count);
      XFree(children);
    }
  }
  XSync(d, False);
  XSetErrorHandler(before);
  return found;
}

void XClient::size(std::uint64_t window, int& width, int& height) const {
  XWindowAttributes attributes;
  // Cleared first, so a failed query leaves 0 by 0 and not the caller's old values.
  width = height = 0;
  if (!XGetWindowAttributes(dpy(display_), static_cast<Window>(window), &attributes)) return;
  width = attributes.width;
  height = attributes.height;
}

void XClient::close(std::uint64_t window) {
  Display* d = dpy(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever that client selected. It is a request only: the program decides whether to close.
  XSendEvent(d, static_cast<Window>(window), False, NoEventMask, &event);
  XSync(d, False);
}

// The window must be viewable by now, or the server answers with a BadMatch error. Should it later
// be hidden, the focus falls back to whichever window is under the pointer.
void XClient::focus(std::uint64_t window) {
  XSetInputFocus(dpy(display_), static_cast<Window>(window), RevertToPointerRoot, CurrentTime);
  XSync(dpy(display_), False);
}

void XClient::origin(std::uint64_t window, int& x, int& y) const {
  Window child = 0;
  Display* d = dpy(display_);
  XTranslateCoordinates(d, static_cast<Window>(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
}

void XClient::resize(std::uint64_t window, int width, int height) {
  XResizeWindow(dpy(display_), static_cast<Window>(window), static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XSync(dpy(display_), False);
}

// Position and size are read once, so the cover doesn't follow a window that moves or grows
// afterwards. Removing an earlier cover first keeps it to one at a time, the one cover_ can name.
void XClient::cover(std::uint64_t window) {
  Display* d = dpy(display_);
  uncover();
  int x = 0, y = 0, width = 0, height = 0;
  origin(window, x, y);
  size(window, width, height);
  XSetWindowAttributes attributes{};
  // Keeps a window manager from moving or framing the cover, which has to lie exactly over the
  // target.
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
  cover_ = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, cover_);
  XSync(d, False);
}

void XClient::uncover() {
  if (cover_ == 0) return;
  XDestroyWindow(dpy(display_), cover_);
  cover_ = 0;
  XSync(dpy(display_), False);
}

// The requested rectangle must lie inside the window, and the window must be viewable and on the
// screen, or the server refuses with BadMatch. A null result gives an image with no pixels.
rt::Image XClient::read_window(std::uint64_t window, int width, int height) const {
  rt::Image image;
  XImage* shot = XGetImage(dpy(display_), static_cast<Window>(window), 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!shot) return image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const Channel red(shot->red_mask), green(shot->green_mask), blue(shot->blue_mask);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(shot, x, y);
      // Rows follow one another without padding: at a width of 100, the pixel at x 3, y 2 has
      // index 203. Alpha is fixed at 255, since the three masks describe colour only.
      image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          rt::pack_rgba(red(pixel), green(pixel), blue(pixel), 255);
    }
  XDestroyImage(shot);
  return image;
}

// The owner writes the text to a property on window_ and then sends SelectionNotify, so nothing is
// waited for here. Requests share that one property, so take each answer before asking again.
void XClient::request_clipboard() {
  Display* d = dpy(display_);
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False),
                    XInternAtom(d, "DRUVO_TEST_PASTE", False), window_, CurrentTime);
  XFlush(d);
}

// The server handles one connection's requests in order, so the owner's request event is already
// on its way when the window is destroyed.
void XClient::request_clipboard_and_leave() {
  Display* d = dpy(display_);
  const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False),
                    XInternAtom(d, "DRUVO_TEST_PASTE", False), gone, CurrentTime);
  XDestroyWindow(d, gone);
  XSync(d, False);
}

bool XClient::clipboard_held() const { return clipboard_owner() != 0; }

std::uint64_t XClient::clipboard_owner() const {
  Display* d = dpy(display_);
  return XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
}

std::vector<std::uint64_t> XClient::top_level_windows() const {
  Display* d = dpy(display_);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return {};
  // An empty tree gives a null pointer and a count of 0, which is a valid empty range. The order
  // is bottom to top, so the last entry is the topmost window.
  std::vector<std::uint64_t> windows(children, children + count);
  if (children) XFree(children);
  return windows;
}

std::string XClient::title(std::uint64_t window) const {
  char* name = nullptr;
  if (!XFetchName(dpy(display_), static_cast<Window>(window), &name) || !name) return {};
  std::string text = name;
  XFree(name);
  return text;
}

// Never blocks: it goes through the events already here, drops those of other types and stops at
// the first SelectionNotify. nullopt means no answer yet, so callers poll it, while an empty
// string is an answer.
std::optional<std::string> XClient::clipboard_answer() {
  Display* d = dpy(display_);
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type != SelectionNotify) continue;
    if (event.xselection.property == None) return std::string();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts units of four bytes, so up to 4 MiB is read, and the property is deleted
    // once read to its end. A property that isn't of format 8, such as the size that opens an INCR
    // transfer, gives an empty text.
    if (XGetWindowProperty(d, window_, event.xselection.property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &items, &left, &data) == Success &&
        data) {
      if (format == 8) text.assign(reinterpret_cast<const char*>(data), items);
      XFree(data);
    }
    return text;
  }
  return std::nullopt;
}

// ---- Another program on the clipboard ----

ClipboardOwner::ClipboardOwner(const std::string& display, std::string text, Handing handing)
    : text_(std::move(text)), handing_(handing) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) throw std::runtime_error("cannot connect to X display " + display);
  display_ = d;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  XSetSelectionOwner(d, clipboard, window_, CurrentTime);
  XSync(d, False);
  // Taking a selection brings no reply, so asking for the owner is how to learn whether it worked.
  // The thread hasn't started yet at this point, so the connection can be closed right here.
  if (XGetSelectionOwner(d, clipboard) != window_) {
    XCloseDisplay(d);
    display_ = nullptr;
    throw std::runtime_error("could not take the clipboard");
  }
  // From here on only the thread uses the connection.
  thread_ = std::thread([this] { serve(); });
}

// The thread must be joined before the connection it uses is closed. Closing also gives up the
// clipboard, as the server destroys the window that held it.
ClipboardOwner::~ClipboardOwner() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (display_) XCloseDisplay(dpy(display_));
}

void ClipboardOwner::serve() {
  Display* d = dpy(display_);
  const Atom targets = XInternAtom(d, "TARGETS", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom incr = XInternAtom(d, "INCR", False);
  pollfd wake{ConnectionNumber(d), POLLIN, 0};
  // The one INCR transfer under way: its window, property and bytes sent.
  Window receiver = 0;
  Atom receiving = 0;
  std::size_t sent = 0;
  bool ended = false;
  const auto send_piece = [&] {
    // An empty piece marks the end. Ten bytes in pieces of 4 go out as 4, 4, 2 and 0, so written_
    // ends at 4. The reader deletes the INCR property and then each of the four pieces, which
    // brings deleted_ to 5.
    const std::size_t bytes = std::min(handing_.piece, text_.size() - sent);
    XChangeProperty(d, receiver, receiving, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text_.data() + sent), static_cast<int>(bytes));
    // Counted once the server has it, so that the test's next look finds it there.
    XSync(d, False);
    sent += bytes;
    ended = bytes == 0;
    ++written_;
  };
  while (!stop_) {
    // Piece n needs both its n-th deletion and its n-th release. With 1 written, 2 deletions and 1
    // release the minimum is 1 and nothing goes; a second release makes it 2 and the piece leaves.
    if (handing_.held && receiver != 0 && !ended && written_ < std::min(deleted_.load(), released_.load())) {
      send_piece();
      continue;
    }
    // Xlib may already have read events into its own queue, where poll on the socket can't see
    // them, so the queue is checked before sleeping. Neither stop_ nor release_piece() wakes the
    // poll, hence its short timeouts.
    if (XPending(d) == 0) {
      // Wakes now and then to see whether the test is over, or lets a piece go.
      poll(&wake, 1, handing_.held ? 1 : 20);
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    // Writing a piece also raises PropertyNotify, with the state PropertyNewValue. Only deletions
    // ask for more; counting the others would send pieces nobody had asked for.
    if (event.type == PropertyNotify && receiver != 0 && event.xproperty.window == receiver &&
        event.xproperty.atom == receiving && event.xproperty.state == PropertyDelete) {
      ++deleted_;
      if (!ended && !handing_.stalls && !handing_.held) send_piece();
      continue;
    }
    if (event.type != SelectionRequest) continue;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients name no property: the target stands for it.
    reply.property = request.property == None ? request.target : request.property;
    if (request.target == targets) {
      Atom offered[2] = {targets, utf8};
      XChangeProperty(d, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 2);
    } else if (request.target == utf8 && handing_.piece > 0) {
      // Selected before the INCR property is written, since the reader may delete it at once and
      // that deletion starts the transfer. Event masks are kept per client, so the reader's own
      // selection is untouched.
      XSelectInput(d, request.requestor, PropertyChangeMask);
      long size = static_cast<long>(handing_.announced > 0 ? handing_.announced : text_.size());
      XChangeProperty(d, request.requestor, reply.property, incr, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&size), 1);
      // A new request replaces the transfer under way, whose later deletions then no longer match.
      // Releases given before the request still count, because released_ keeps its value.
      receiver = request.requestor;
      receiving = reply.property;
      sent = 0;
      ended = false;
      receiver_ = receiver;
      deleted_ = 0;
      written_ = 0;
    } else if (request.target == utf8) {
      XChangeProperty(d, request.requestor, reply.property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
    } else {
      // A property of None tells the requestor that the conversion was refused.
      reply.property = None;
    }
    // Counted before the answer goes: a paste it ends may be checked at once.
    ++answered_;
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }
}

std::optional<std::string> read_clipboard(const std::string& display, std::chrono::milliseconds limit) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return std::nullopt;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  // An InputOnly window is enough to hold properties. Its event mask is set at creation, so
  // property changes can't slip by before it is selected.
  const Window window = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                      CopyFromParent, CWEventMask, &attributes);
  const Atom property = XInternAtom(d, "DRUVO_TEST_READ", False);
  const Atom incr = XInternAtom(d, "INCR", False);
  XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), property, window,
                    CurrentTime);
  XFlush(d);
  // The whole property, deleted as it is read (which asks an INCR owner
  // for its next piece); its type in `type`.
  const auto take = [&](Atom& type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    // The server deletes the property only when the read reaches its end, so the length, in units
    // of four bytes, is set to about 512 MiB.
    if (XGetWindowProperty(d, window, property, 0, 0x7FFFFFF, True, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data) {
      if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), items);
      XFree(data);
    }
    return bytes;
  };
  std::optional<std::string> text;
  bool incremental = false, done = false;
  // One deadline covers the whole transfer and isn't extended by arriving pieces. A limit of zero
  // gives nullopt without looking at any event.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd wake{ConnectionNumber(d), POLLIN, 0};
  while (!done && std::chrono::steady_clock::now() < deadline) {
    if (XPending(d) == 0) {
      poll(&wake, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    Atom type = None;
    if (event.type == SelectionNotify && !incremental) {
      if (event.xselection.property == None) {
        text = std::string();
        done = true;
        continue;
      }
      std::string bytes = take(type);
      // take() has just deleted the INCR property, which tells the owner to begin. The new-value
      // event of that property came before this one and was passed over, as `incremental` was
      // still false.
      incremental = type == incr;
      if (!incremental) {
        text = std::move(bytes);
        done = true;
      } else {
        text = std::string();
      }
    } else if (event.type == PropertyNotify && incremental && event.xproperty.atom == property &&
               event.xproperty.state == PropertyNewValue) {
      const std::string piece = take(type);
      // Pieces "abcd", "efgh", "ij" and "" add up to "abcdefghij", the empty one ending the loop.
      // Reading that last piece deletes it too, which lets the owner see the transfer through.
      if (piece.empty()) done = true;
      *text += piece;
    }
  }
  XDestroyWindow(d, window);
  XCloseDisplay(d);
  // Text gathered before the deadline ran out is discarded, so a caller never takes part of it for
  // the whole.
  if (!done) return std::nullopt;
  return text;
}

// ---- Programs of the desktop's own ----

std::string DesktopTool::find(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  // For "/usr/bin:/bin" the entries span 0 to 8 and 9 to 13; start then becomes 14, past the size
  // of 13, and the loop ends. Empty entries are skipped, not read as the current folder.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

DesktopTool::DesktopTool(const std::string& display, const std::vector<std::string>& argv, const std::string& folder,
                         const std::string& input) {
  // The counter keeps file names apart within one process; another process starts from 0 again.
  // `folder` is used as a plain prefix, so it needs its trailing slash: "/tmp/t/" gives
  // "/tmp/t/tool-0.in".
  static std::atomic<int> made{0};
  const std::string stem = folder + "tool-" + std::to_string(made++);
  input_ = stem + ".in";
  output_ = stem + ".out";
  errors_ = stem + ".err";
  {
    // The block closes the stream, and so flushes it, before the child opens the same file.
    std::ofstream in(input_, std::ios::binary);
    in << input;
  }
  const std::string program = argv.empty() ? std::string() : find(argv[0]);
  if (program.empty()) throw std::runtime_error((argv.empty() ? std::string("nothing") : argv[0]) + " is not installed");
  // Everything the child needs is made before the fork: between fork and
  // exec a threaded process may only make the simplest calls.
  std::vector<std::string> words = argv;
  // execve doesn't search PATH, so the first word becomes the full path. `arguments` then points
  // into the strings of `words`, which must not change from there on.
  words[0] = program;
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  // The child's DISPLAY is set in a copy of the environment and the inherited one left out, so
  // this process keeps its own. The list must be complete before pointers into it are taken, since
  // growing it can move the strings.
  std::vector<std::string> variables{"DISPLAY=" + display};
  for (char** variable = environ; *variable; ++variable)
    if (!std::string_view(*variable).starts_with("DISPLAY=")) variables.emplace_back(*variable);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    const int in = open(input_.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // dup2 leaves close-on-exec off on descriptors 0, 1 and 2, so these survive exec while the
    // originals close. A failure leaves by _exit, which doesn't flush stdio buffers copied from
    // the parent or run its exit handlers.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execve(arguments[0], arguments.data(), environment.data());
    _exit(127);
  }
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  pid_ = child;
}

DesktopTool::~DesktopTool() {
  if (pid_ <= 0 || finished_) return;
  // SIGKILL also ends a tool that stop() has suspended; SIGTERM would stay pending until it was
  // resumed, and the wait below would hang.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool DesktopTool::running() {
  if (finished_) return false;
  // A child can be reaped only once, so the result is kept in finished_ and status_. Without
  // WUNTRACED a suspended tool isn't reported and still counts as running, which resume() depends
  // on.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) finished_ = true;
  return !finished_;
}

int DesktopTool::wait_for_exit(std::chrono::milliseconds limit) {
  if (!wait_until([&] { return !running(); }, limit)) return -1;
  // A tool ended by a signal has no exit code and gives -1, the same as a timeout. If the child
  // could not start the program, the code is 127.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void DesktopTool::stop() {
  // Once running() has reaped the child its pid may be given to another process, so a signal is
  // sent only while the child is still unreaped.
  if (running()) kill(pid_, SIGSTOP);
}

void DesktopTool::resume() {
  if (running()) kill(pid_, SIGCONT);
}

std::string DesktopTool::output() const { return file_text(output_); }

std::string DesktopTool::errors() const { return file_text(errors_); }

}  // namespace ui_test::x11
