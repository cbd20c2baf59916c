// Node's ws in the app server's place, for bench_app_server: it waits for
// its clients, then sends the same notices on the same schedule (one text
// built once a broadcast, sent to every client as one binary message).
//
//   node peer.js CLIENTS BROADCASTS INTERVAL_MS PAD
//
// Prints "port N" once it listens and "cpu_us N system_us M" (the
// process's CPU time from the first broadcast to the last, and its share in
// the kernel) when done; ends when its clients
// have gone.
'use strict';
const { WebSocketServer } = require('ws');

const [clients, broadcasts, intervalMs, pad] = process.argv.slice(2).map(Number);
const server = new WebSocketServer({ host: '127.0.0.1', port: 0, perMessageDeflate: false });
let connected = 0;
let closed = 0;

server.on('listening', () => process.stdout.write(`port ${server.address().port}\n`));
server.on('connection', (socket) => {
  socket.on('close', () => {
    if (++closed === clients) server.close(() => process.exit(0));
  });
  if (++connected === clients) setTimeout(run, 200);
});

function notice(seq) {
  return {
    upd: 'SIButtonTriggered',
    ButtonId: 'b1',
    Seq: seq,
    Sent: String(process.hrtime.bigint()),
    Pad: 'x'.repeat(pad),
  };
}

function run() {
  const start = process.hrtime.bigint();
  const interval = BigInt(Math.round(intervalMs * 1e6));
  const cpu = process.cpuUsage();
  let seq = 0;
  const next = () => {
    const data = Buffer.from(JSON.stringify(notice(seq)));
    for (const client of server.clients) client.send(data, { binary: true });
    if (++seq === broadcasts) {
      const used = process.cpuUsage(cpu);
      process.stdout.write(`cpu_us ${used.user + used.system} system_us ${used.system}\n`);
      return;
    }
    const wait = Number(start + interval * BigInt(seq) - process.hrtime.bigint()) / 1e6;
    setTimeout(next, Math.max(0, wait));
  };
  next();
}
