#include "platform/x_selection.h"

#include <poll.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/selection_transfer.h"
#include "platform/x_errors.h"

// After our headers: Xlib defines macros such as None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Another program that stops taking the pieces of a text it asked for is
// given up on; so is the oldest when too many are under way at once.
constexpr std::chrono::seconds kReceiverStall{10};
constexpr std::size_t kMostTransfers = 8;
// A text past this goes out in pieces of this size, however much the server
// takes at once: readers take only so much of one property (xsel no more
// than 4,000,000 bytes, the rest of a text handed whole is lost).
constexpr std::size_t kLargestPiece = std::size_t{1} << 20;
// What a request holds besides a property's data.
constexpr std::size_t kRequestHeader = 1024;
// How long one wait for the owner's next step lasts before the frame's
// network work runs again.
constexpr int kWaitSliceMs = 5;
// Destroying a given-up window under its owner ends an owner such as xclip
// with BadWindow, and the user's copied text with it. Its late pieces are
// deleted unread, which lets it finish; a window quiet for the quiet time
// is destroyed, and past this many the one quiet longest goes first.
constexpr std::size_t kMostGivenUp = 16;
// However many events other clients cause, this many at most are handled
// before the clock and the frame are looked at again.
constexpr int kMostEventsAtOnce = 256;

struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  std::shared_ptr<const std::string> text;
  std::size_t sent = 0;
  Clock::time_point last;
};

struct GivenUpReader {
  Window window = 0;
  Clock::time_point last;  // given up, or its last late piece
};

}  // namespace

struct XSelection::State {
  Display* display = nullptr;
  Window owner = 0;   // holds the selections we own
  Window reader = 0;  // receives what we ask of other owners
  Atom clipboard = 0, primary = 0, targets = 0, utf8 = 0, text = 0, plain_utf8 = 0, plain = 0, incr = 0, property = 0;
  std::shared_ptr<const std::string> owned_text;
  bool owns_clipboard = false, owns_primary = false;
  std::vector<Transfer> transfers;
  std::vector<GivenUpReader> given_up;
  std::chrono::milliseconds given_up_quiet{kGivenUpQuiet};
  std::size_t piece = 0;
  bool reading = false;
  std::size_t reading_limit = 0;

  Window make_window() const {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                         CopyFromParent, CWEventMask, &attributes);
  }
  bool text_target(Atom target) const {
    return target == utf8 || target == text || target == plain_utf8 || target == plain;
  }

  void dispatch(const XEvent& event);
  void answer(const XSelectionRequestEvent& request);
  void send_piece(Transfer& transfer);
  void end_transfer(std::size_t index);
  void give_up_stalled();
  void drop_late_piece(const XPropertyEvent& event);
  bool property_of_reader(SelectionProperty& property, unsigned char*& data) const;
  void give_up_reading();
};

void XSelection::State::dispatch(const XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      answer(event.xselectionrequest);
      break;
    case SelectionClear:
      if (event.xselectionclear.window != owner) break;
      if (event.xselectionclear.selection == clipboard) owns_clipboard = false;
      if (event.xselectionclear.selection == primary) owns_primary = false;
      if (!owns_clipboard && !owns_primary) owned_text.reset();
      break;
    case PropertyNotify:
      if (event.xproperty.state == PropertyNewValue) {
        drop_late_piece(event.xproperty);
        break;
      }
      for (Transfer& transfer : transfers)
        if (transfer.requestor == event.xproperty.window && transfer.property == event.xproperty.atom) {
          send_piece(transfer);
          break;
        }
      break;
    case DestroyNotify:
      for (std::size_t i = transfers.size(); i-- > 0;)
        if (transfers[i].requestor == event.xdestroywindow.window) end_transfer(i);
      break;
    default:
      break;
  }
}

void XSelection::State::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Old clients name no property: the target stands for it.
  reply.property = request.property == None ? request.target : request.property;
  const bool ours = (request.selection == clipboard && owns_clipboard) || (request.selection == primary && owns_primary);
  if (!ours || !owned_text || request.owner != owner) {
    reply.property = None;
  } else if (request.target == targets) {
    Atom offered[] = {targets, utf8, plain_utf8, plain, text};
    XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered), static_cast<int>(std::size(offered)));
  } else if (text_target(request.target)) {
    // TEXT leaves the type to the owner.
    const Atom type = request.target == text ? utf8 : request.target;
    if (owned_text->size() <= piece) {
      XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(owned_text->data()),
                      static_cast<int>(owned_text->size()));
    } else {
      if (transfers.size() >= kMostTransfers) end_transfer(0);
      // Its deletions of the property ask for the next piece.
      XSelectInput(display, request.requestor, PropertyChangeMask | StructureNotifyMask);
      long size = static_cast<long>(std::min<std::size_t>(owned_text->size(), 0xFFFFFFFFu));
      XChangeProperty(display, request.requestor, reply.property, incr, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&size), 1);
      transfers.push_back({request.requestor, reply.property, type, owned_text, 0, Clock::now()});
    }
  } else {
    reply.property = None;
  }
  XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display);
}

void XSelection::State::send_piece(Transfer& transfer) {
  const std::size_t left = transfer.text->size() - transfer.sent;
  const std::size_t bytes = std::min(left, piece);
  // The empty piece after the last one ends the transfer.
  XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(transfer.text->data() + transfer.sent),
                  static_cast<int>(bytes));
  XFlush(display);
  transfer.sent += bytes;
  transfer.last = Clock::now();
  if (bytes == 0) end_transfer(static_cast<std::size_t>(&transfer - transfers.data()));
}

void XSelection::State::end_transfer(std::size_t index) {
  const Window requestor = transfers[index].requestor;
  transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(index));
  for (const Transfer& other : transfers)
    if (other.requestor == requestor) return;
  XSelectInput(display, requestor, NoEventMask);
  XFlush(display);
}

// Also lets go of the given-up readers whose owners have gone quiet.
void XSelection::State::give_up_stalled() {
  const Clock::time_point now = Clock::now();
  for (std::size_t i = transfers.size(); i-- > 0;)
    if (now - transfers[i].last > kReceiverStall) end_transfer(i);
  bool destroyed = false;
  for (std::size_t i = given_up.size(); i-- > 0;)
    if (now - given_up[i].last > given_up_quiet) {
      XDestroyWindow(display, given_up[i].window);
      given_up.erase(given_up.begin() + static_cast<std::ptrdiff_t>(i));
      destroyed = true;
    }
  if (destroyed) XFlush(display);
}

void XSelection::State::drop_late_piece(const XPropertyEvent& event) {
  for (GivenUpReader& reader_given_up : given_up)
    if (reader_given_up.window == event.window) {
      // Its deletion asks an INCR owner for the next piece, up to the
      // empty one that ends its transfer.
      if (event.atom == property) XDeleteProperty(display, event.window, property);
      XFlush(display);
      reader_given_up.last = Clock::now();
      return;
    }
}

// The reader's property, all of it, taken away from the server as it is
// read (for an INCR transfer that asks for the next piece). False when the
// server has no such property.
bool XSelection::State::property_of_reader(SelectionProperty& property, unsigned char*& data) const {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  data = nullptr;
  if (XGetWindowProperty(display, reader, this->property, 0, 0, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) != Success)
    return false;
  if (data) XFree(data);
  data = nullptr;
  if (type == None) return false;
  property = {};
  property.incr = type == incr;
  property.format = format;
  // Past the limit the size alone says enough: nothing more is fetched.
  const unsigned long wanted = property.incr ? 1 : after / 4 + 1;
  if (!property.incr && after > reading_limit) {
    property.bytes_after = after;
    XDeleteProperty(display, reader, this->property);
    return true;
  }
  if (XGetWindowProperty(display, reader, this->property, 0, static_cast<long>(wanted), True, AnyPropertyType, &type,
                         &format, &items, &after, &data) != Success)
    return false;
  property.incr = type == incr;
  property.format = format;
  property.items = items;
  property.bytes_after = after;
  property.data = data;
  return true;
}

void XSelection::State::give_up_reading() {
  if (given_up.size() >= kMostGivenUp) {
    const auto quietest = std::min_element(given_up.begin(), given_up.end(), [](const auto& a, const auto& b) {
      return a.last < b.last;
    });
    XDestroyWindow(display, quietest->window);
    given_up.erase(quietest);
  }
  given_up.push_back({reader, Clock::now()});
  reader = make_window();
  XFlush(display);
}

XSelection::XSelection(std::unique_ptr<State> state) : state_(std::move(state)) {}

XSelection::~XSelection() {
  if (state_ && state_->display) XCloseDisplay(state_->display);
}

std::unique_ptr<XSelection> XSelection::open(const std::string& display_name,
                                             std::chrono::milliseconds given_up_quiet) {
  keep_going_on_x_errors();
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  auto state = std::make_unique<State>();
  State& s = *state;
  s.display = display;
  s.given_up_quiet = given_up_quiet;
  s.owner = s.make_window();
  s.reader = s.make_window();
  s.clipboard = XInternAtom(display, "CLIPBOARD", False);
  s.primary = XA_PRIMARY;
  s.targets = XInternAtom(display, "TARGETS", False);
  s.utf8 = XInternAtom(display, "UTF8_STRING", False);
  s.text = XInternAtom(display, "TEXT", False);
  s.plain_utf8 = XInternAtom(display, "text/plain;charset=utf-8", False);
  s.plain = XInternAtom(display, "text/plain", False);
  s.incr = XInternAtom(display, "INCR", False);
  s.property = XInternAtom(display, "DRUVO_CLIPBOARD", False);
  long words = XExtendedMaxRequestSize(display);
  if (words <= 0) words = XMaxRequestSize(display);
  const std::size_t request_bytes = static_cast<std::size_t>(words) * 4;
  const std::size_t request_limit =
      request_bytes > 2 * kRequestHeader ? request_bytes - kRequestHeader : kRequestHeader;
  s.piece = std::min(request_limit, kLargestPiece);
  XFlush(display);
  return std::unique_ptr<XSelection>(new XSelection(std::move(state)));
}

bool XSelection::own(std::string text) {
  State& s = *state_;
  serve();
  s.owned_text = std::make_shared<const std::string>(std::move(text));
  XSetSelectionOwner(s.display, s.clipboard, s.owner, CurrentTime);
  XSetSelectionOwner(s.display, s.primary, s.owner, CurrentTime);
  s.owns_clipboard = XGetSelectionOwner(s.display, s.clipboard) == s.owner;
  s.owns_primary = XGetSelectionOwner(s.display, s.primary) == s.owner;
  if (!s.owns_clipboard && !s.owns_primary) s.owned_text.reset();
  return s.owns_clipboard;
}

bool XSelection::owns() { return state_->owns_clipboard || state_->owns_primary; }

bool XSelection::busy() const { return !state_->transfers.empty() || !state_->given_up.empty(); }

std::size_t XSelection::piece_bytes() const { return state_->piece; }

void XSelection::serve() {
  State& s = *state_;
  // A read in progress takes the events itself, its own among them.
  if (s.reading) return;
  // Most frames nothing came: one look at the socket, no more.
  if (XEventsQueued(s.display, QueuedAlready) == 0) {
    pollfd ready{ConnectionNumber(s.display), POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) {
      s.give_up_stalled();
      return;
    }
  }
  for (int handled = 0; handled < kMostEventsAtOnce && XPending(s.display) > 0; ++handled) {
    XEvent event;
    XNextEvent(s.display, &event);
    s.dispatch(event);
  }
  s.give_up_stalled();
}

SelectionRead XSelection::read(std::size_t limit, std::chrono::milliseconds stall, std::chrono::milliseconds whole,
                               const std::function<void()>& meanwhile) {
  State& s = *state_;
  SelectionRead result;
  // The meanwhile work may ask again; it gets nothing rather than a wait
  // inside a wait.
  if (s.reading) return result;
  serve();
  const Window holder = XGetSelectionOwner(s.display, s.clipboard);
  if (holder == None) return result;
  if (holder == s.owner && s.owned_text) {
    result.outcome = SelectionRead::Outcome::Text;
    result.text = *s.owned_text;
    return result;
  }
  s.reading = true;
  s.reading_limit = limit;
  XDeleteProperty(s.display, s.reader, s.property);
  XConvertSelection(s.display, s.clipboard, s.utf8, s.property, s.reader, CurrentTime);
  XFlush(s.display);

  IncomingText incoming(limit);
  bool answered = false, over = false;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  // Takes the reader's property into `incoming`; true once the reading is over.
  const auto take = [&](bool first) {
    SelectionProperty property;
    unsigned char* data = nullptr;
    IncomingText::State state = IncomingText::State::Broken;
    if (s.property_of_reader(property, data)) state = first ? incoming.first(property) : incoming.piece(property);
    if (data) XFree(data);
    last = Clock::now();
    switch (state) {
      case IncomingText::State::Waiting: return false;
      case IncomingText::State::Done:
        result.outcome = SelectionRead::Outcome::Text;
        result.text = incoming.take();
        return true;
      case IncomingText::State::TooLarge: result.outcome = SelectionRead::Outcome::TooLarge; break;
      case IncomingText::State::Broken: result.outcome = SelectionRead::Outcome::NoAnswer; break;
    }
    s.give_up_reading();
    return true;
  };
  while (!over) {
    for (int handled = 0; !over && handled < kMostEventsAtOnce && XPending(s.display) > 0; ++handled) {
      XEvent event;
      XNextEvent(s.display, &event);
      if (event.type == SelectionNotify && event.xselection.requestor == s.reader && !answered) {
        answered = true;
        // Refused: it holds no text (a picture, say).
        if (event.xselection.property == None) {
          over = true;
        } else {
          over = take(true);
        }
      } else if (event.type == PropertyNotify && event.xproperty.window == s.reader && answered &&
                 event.xproperty.atom == s.property && event.xproperty.state == PropertyNewValue) {
        over = take(false);
      } else {
        s.dispatch(event);
      }
    }
    if (over) break;
    const Clock::time_point now = Clock::now();
    if (now - last > stall || now - start > whole) {
      result.outcome = SelectionRead::Outcome::NoAnswer;
      s.give_up_reading();
      break;
    }
    if (meanwhile) meanwhile();
    if (XEventsQueued(s.display, QueuedAlready) == 0) {
      pollfd wake{ConnectionNumber(s.display), POLLIN, 0};
      poll(&wake, 1, kWaitSliceMs);
    }
  }
  s.give_up_stalled();
  s.reading = false;
  return result;
}

}  // namespace platform
