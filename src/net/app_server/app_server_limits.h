// What the app server's clients may hold of the program and how long each
// step may take them, in one place. The raw TCP server's clients are held to
// the same places and times. The socket service bounds what comes before
// (the handshake, rt::Sockets) on its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

struct AppServerLimits {
  // ---- Places ----

  // Clients the app server (and the raw TCP server) takes at once.
  int server_clients = 128;
  // Clients one address may hold: those still to log in, and all.
  // Loopback is one address for the Bridge page, a local DRUVO Deck, the
  // third-party apps and any local program, so a newcomer pushes out the
  // address's oldest idle client rather than being turned away: idle sockets
  // cannot keep a real app out. 8 waiting leaves room for the apps that
  // connect together at start-up; 32 in all is far more than the apps of one
  // machine, so one address holds at most 32 of the server's places (the
  // runtime's handshakes still under way hold none). A newcomer over the 8
  // gives the oldest that has sent nothing a while to start, not its end at
  // once; one over the 32 ends the oldest still to log in at once, the
  // oldest that has sent nothing first.
  int waiting_clients_per_address = 8;
  int clients_per_address = 32;
  // Clients still to log in from all addresses together, of which the last
  // few only this machine's may be: sockets from many addresses that finish
  // the handshake and say nothing cannot fill the server's places for the
  // time they have to log in. A newcomer beyond gives the oldest it is over
  // that has sent nothing a while to start.
  int waiting_clients = 32;
  int local_waiting_clients = 8;

  // ---- Times, in milliseconds ----

  // From its accept, for a client to log in.
  std::int64_t authentication_timeout_ms = 30000;
  // How long a client that has sent nothing has to start once a newcomer is
  // over it (of its address, or of all): a real app sends its log-in as soon
  // as its handshake is answered, in the round trip of a phone on a slow
  // Wi-Fi, and one that is logging in (it has sent anything, as a password's
  // challenge takes two round trips) is not ended to make room at all: it has
  // its whole time to log in. Idle sockets are gone long before that; and
  // while connections wait for a place with every one taken, the oldest
  // given its while that has still sent nothing goes at once.
  std::int64_t making_room_ms = 5000;
  // A raw TCP client never logs in (what it sends is ignored), so each counts
  // as one still to log in (one address holds the newest
  // waiting_clients_per_address of them); one that has sent nothing for as
  // long as an app client has to log in is closed at the next check.
  std::int64_t raw_client_idle_ms = authentication_timeout_ms;
  // From its log-in to a client's first ping, and from each ping to the
  // next; a ping still unanswered at the next check closes it.
  std::int64_t first_ping_ms = 10000;
  std::int64_t ping_interval_ms = 30000;

  // ---- Wrong answers to the password's challenge ----

  // Wrong answers an address may give per window before every answer from it
  // counts as wrong: guessing a password over the network or from a browser
  // page stays slow.
  int max_failures = 5;
  // The same for an IPv6 /64 network, where one host may hold any number of
  // addresses; and for every client held to the budget together, so that
  // many addresses guess no faster than a few.
  int max_network_failures = 10;
  int max_shared_failures = 20;
  std::int64_t failure_window_ms = 60000;
  // Addresses the failure table and the refusal notices remember.
  std::size_t max_failure_addresses = 1024;
  std::size_t max_told_addresses = 64;

  // ---- Bytes ----

  // A client's name and origin as toasts, logs and triggers keep them.
  std::size_t max_name_bytes = 128;
  std::size_t max_origin_bytes = 256;
  // The name of an extension command, and its client's, as a log line or a
  // toast of its refusal shows it.
  std::size_t max_extension_name_bytes = 100;
  // The most a connection's send buffer keeps between replies: a larger
  // reply goes through a buffer of its own.
  std::size_t max_kept_send_buffer = 64 * 1024;
};

inline constexpr AppServerLimits kAppServerLimits{};

}  // namespace net
