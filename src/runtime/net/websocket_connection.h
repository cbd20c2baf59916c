// What the WebSocket server's clients and the secure client share once their
// handshake is done: each received message as one data event, whole
// messages sent one at a time, and the closing handshake.
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <utility>

#include "runtime/net/net_hub.h"

namespace rt::net_detail {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

template <class Stream>
class WebSocketConnection : public Endpoint {
 public:
  // Sends go out as text messages, or as binary ones.
  template <class... Args>
  WebSocketConnection(Hub& hub, bool sends_text, Args&&... stream_args)
      : Endpoint(hub), ws_(std::forward<Args>(stream_args)...), sends_text_(sends_text) {}

  int local_port() const override {
    boost::system::error_code ec;
    const auto local = beast::get_lowest_layer(ws_).socket().local_endpoint(ec);
    return ec ? -1 : local.port();
  }

  // Messages queued before the handshake is done go out after it.
  bool send(SharedBytes bytes) override {
    if (finished || !outbox_.push(std::move(bytes))) return false;
    if (open_) write_next();
    return true;
  }

  bool ended() const override { return !beast::get_lowest_layer(ws_).socket().is_open(); }
  const tcp::socket* tcp_socket() const override { return &beast::get_lowest_layer(ws_).socket(); }

  void close() override {
    finished = true;
    closing_ = true;
    if (!open_)
      beast::get_lowest_layer(ws_).close();
    else if (!outbox_.writing)
      close_handshake();
  }

  void cut() override {
    close_timer_.cancel();
    beast::get_lowest_layer(ws_).close();
  }

 protected:
  // The handshake is done: messages flow.
  void start_open() {
    open_ = true;
    read_next();
    write_next();
  }

  // The peer began the close, which the stream answers: the connection ends
  // when the peer has ended it, within the close grace at most.
  void peer_closing() {
    open_ = false;
    end_within_grace();
  }

  Stream ws_;
  // The code of a close that is not the program's ending.
  websocket::close_code close_code_ = websocket::close_code::normal;

 private:
  std::shared_ptr<WebSocketConnection> self() {
    return std::static_pointer_cast<WebSocketConnection>(this->shared_from_this());
  }

  void read_next() {
    ws_.async_read(buffer_, [self = self()](beast::error_code ec, std::size_t) {
      if (self->finished) return;
      if (ec) {
        self->finished = true;
        self->open_ = false;
        beast::get_lowest_layer(self->ws_).close();
        self->let_buffer_go();
        self->hub_.report_disconnect(self->id);
        return;
      }
      const auto data = self->buffer_.cdata();
      self->hub_.report_data(self->id, std::span(static_cast<const std::uint8_t*>(data.data()), data.size()));
      self->buffer_.consume(self->buffer_.size());
      if (self->buffer_.capacity() > kKeptReceiveBuffer) self->let_buffer_go();
      self->read_next();
    });
  }

  // A large message's room goes back at once, not when the connection
  // ends, and the allocator is asked to hand it back to the system.
  void let_buffer_go() {
    const std::size_t held = buffer_.capacity();
    buffer_ = beast::flat_buffer();
    if (held > kKeptReceiveBuffer) hub_.freed_large(held);
  }

  void write_next() {
    if (outbox_.writing) return;
    if (outbox_.empty()) {
      if (closing_) close_handshake();
      return;
    }
    outbox_.writing = true;
    ws_.text(sends_text_);
    // One send is one frame: peers that unframe by hand expect no fragments.
    ws_.auto_fragment(false);
    ws_.async_write(asio::buffer(outbox_.front()), [self = self()](beast::error_code ec, std::size_t) {
      self->outbox_.writing = false;
      self->outbox_.pop();
      if (ec) return;  // the read side reports the loss
      self->write_next();
    });
  }

  void close_handshake() {
    if (!open_) return;
    open_ = false;
    ws_.async_close(going_away ? websocket::close_code::going_away : close_code_,
                    [self = self()](beast::error_code) {
                      self->close_timer_.cancel();
                      beast::get_lowest_layer(self->ws_).close();
                    });
    // A peer that never answers the close is not waited for long.
    end_within_grace();
  }

  void end_within_grace() {
    close_timer_.expires_after(kCloseGrace);
    close_timer_.async_wait([self = self()](beast::error_code ec) {
      if (!ec) beast::get_lowest_layer(self->ws_).close();
    });
  }

  // What the receive buffer keeps between messages; more is let go once the
  // message is delivered.
  static constexpr std::size_t kKeptReceiveBuffer = 64 * 1024;

  beast::flat_buffer buffer_;
  Outbox outbox_;
  asio::steady_timer close_timer_{hub_.io};
  bool sends_text_;
  bool open_ = false;
  bool closing_ = false;
};

}  // namespace rt::net_detail
