// Companion apps on Node's ws, as the app server's tests and benchmarks use
// them: COUNT clients, spread over ADDRESSES loopback addresses (127.0.0.2
// and on; 1 means 127.0.0.1 alone), open at the same moment; each sends its
// log-in on its open event, as every app does, and answers a password's
// challenge after a pause of up to ANSWER_MS. ROUNDS times: once all are in
// (or closed), all leave and open again at once. LEAVE is how they leave:
// "drop" (the default) ends each socket at once, as an app whose network went
// away; "close" closes each politely (a close frame, then the server's
// awaited) while its successor opens at the same moment, as an app that
// reconnects on purpose. PAUSE_MS (0 by default) is how long they stay in
// before they leave and open again, as an app used now and then.
//
//   node apps.js PORT COUNT ADDRESSES PASSWORD ROUNDS ANSWER_MS [LEAVE [PAUSE_MS]]
//   node apps.js --which     prints where ws was found; fails without one
//
// Prints "round R established E closed C in T ms" for each round (T: from
// the round's opening to the last one in or closed), with the first few
// reasons of those closed, and "done" at the end; exits 0 when every client
// of every round got in.
'use strict';
const crypto = require('crypto');
// Debian's ws (node-ws) lies in /usr/share/nodejs, where Debian's own Node
// looks by itself and other builds of Node do not; a copy that npm put in
// node_modules here (for the broadcast benchmark) comes first.
module.paths.push('/usr/share/nodejs');
if (process.argv[2] === '--which') {
  process.stdout.write(`${require.resolve('ws')}\n`);
  process.exit(0);
}
const WebSocket = require('ws');

const [port, count, addresses] = process.argv.slice(2, 5).map(Number);
const password = process.argv[5] || '';
const [rounds, answerMs] = process.argv.slice(6, 8).map(Number);
const leave = process.argv[8] || 'drop';
const pauseMs = Number(process.argv[9] || 0);

function address(i) {
  return addresses === 1 ? '127.0.0.1' : `127.0.0.${2 + (i % addresses)}`;
}

// The answer to the challenge: SHA-256 of the password and salt, in
// Base64, then SHA-256 of that and the challenge, in Base64.
function enigma(salt, challenge) {
  const first = crypto.createHash('sha256').update(password + salt).digest('base64');
  return crypto.createHash('sha256').update(first + challenge).digest('base64');
}

// Resolves with the socket once it is in, or with the reason it was not.
function logIn(i) {
  return new Promise((resolve) => {
    const name = `App ${i}`;
    const ws = new WebSocket(`ws://127.0.0.1:${port}/`, { localAddress: address(i), perMessageDeflate: false });
    let settled = false;
    const settle = (why) => {
      if (settled) return;
      settled = true;
      resolve({ ws, why });
    };
    ws.on('open', () => ws.send(JSON.stringify({ rq: 'Authentication', Name: name, id: 1 })));
    ws.on('message', (data) => {
      let reply;
      try {
        reply = JSON.parse(data.toString());
      } catch {
        return;
      }
      if (typeof reply.Challenge === 'string') {
        const answer = JSON.stringify({ rq: 'Authenticate', Name: name, Enigma: enigma(reply.Salt || '', reply.Challenge) });
        setTimeout(() => ws.send(answer), Math.random() * answerMs);
      } else if (reply.message === 'Connection established!') {
        settle('');
      }
    });
    ws.on('close', (code) => settle(`closed with ${code} before it was in`));
    ws.on('error', (error) => settle(error.message));
  });
}

async function main() {
  let allIn = true;
  let open = [];
  for (let round = 0; round < rounds; ++round) {
    if (round > 0 && pauseMs > 0) await new Promise((resolve) => setTimeout(resolve, pauseMs));
    for (const ws of open) {
      if (leave === 'close') ws.close(1000);
      else ws.terminate();
    }
    const started = Date.now();
    const results = await Promise.all(Array.from({ length: count }, (_, i) => logIn(i)));
    const took = Date.now() - started;
    // One the server closed while the others were still logging in.
    for (const result of results)
      if (result.why === '' && result.ws.readyState !== WebSocket.OPEN) result.why = 'closed after it was in';
    const failed = results.filter((result) => result.why !== '');
    process.stdout.write(`round ${round} established ${count - failed.length} closed ${failed.length} in ${took} ms\n`);
    for (const result of failed.slice(0, 5)) process.stdout.write(`  ${result.why}\n`);
    allIn = allIn && failed.length === 0;
    open = results.map((result) => result.ws);
  }
  for (const ws of open) ws.terminate();
  process.stdout.write('done\n');
  process.exit(allIn ? 0 : 1);
}

main();
