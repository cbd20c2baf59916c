// obs-websocket-js in the program's place, for bench/obs_discovery_js.sh: it
// discovers the fake OBS (bench/obs_fake) as the program's discovery does,
// asking for the same things after the same answers, and keeps what comes
// back in maps as a client would. Requests go out as soon as the answer that
// names them is read (pipelined, as the library lets a client do), and the
// discovery ends when every answer is in.
//
//   node discover.js PORT [WARM_UPS]
//
// Makes WARM_UPS discoveries untimed (none unless told; Node's compiler has
// settled by the third), then one timed, each on a connection of its own,
// and prints "wall_ms W cpu_ms C requests N" of the timed one: from the
// connect to the last answer, the wall time and the process's CPU time
// (all its threads).
'use strict';
const { default: OBSWebSocket } = require('obs-websocket-js/json');

// The audio capture kinds whose volume and mute the program asks for.
const audioKinds = new Set([
  'wasapi_input_capture', 'wasapi_output_capture', 'pulse_input_capture',
  'pulse_output_capture', 'alsa_input_capture', 'jack_output_capture',
]);
const specialSlots = ['desktop1', 'desktop2', 'mic1', 'mic2', 'mic3', 'mic4'];

async function discover(port) {
  const obs = new OBSWebSocket();
  const scenes = new Map();
  const sources = new Map();
  let asked = 0;
  let outstanding = 0;
  let finish;
  let fail;
  const over = new Promise((resolve, reject) => { finish = resolve; fail = reject; });
  const ask = (type, data, then) => {
    ++asked;
    ++outstanding;
    obs.call(type, data).then((answer) => {
      then(answer);
      if (--outstanding === 0) finish();
    }, fail);
  };
  const newSource = (name, fields) => {
    const source = { name, volume: 0, db: 0, muted: 0, special: false, ...fields };
    sources.set(name, source);
    return source;
  };
  const askFilters = (name) => ask('GetSourceFilterList', { sourceName: name }, (answer) => {
    sources.get(name).filters = answer.filters.map((f) => ({ name: f.filterName, enabled: f.filterEnabled, settings: f.filterSettings }));
  });
  const askAudio = (name) => {
    ask('GetInputVolume', { inputName: name }, (answer) => {
      Object.assign(sources.get(name), { volume: answer.inputVolumeMul, db: answer.inputVolumeDb });
    });
    ask('GetInputMute', { inputName: name }, (answer) => { sources.get(name).muted = answer.inputMuted; });
  };

  const status = {};
  const cpu = process.cpuUsage();
  const start = process.hrtime.bigint();
  await obs.connect(`ws://127.0.0.1:${port}`);
  ask('GetVersion', undefined, (answer) => {
    status.studio = answer.obsVersion;
    status.websocket = answer.obsWebSocketVersion;
  });
  ask('GetSceneList', undefined, (list) => {
    status.current = list.currentProgramSceneName;
    for (const { sceneName } of list.scenes) {
      if (sources.has(sceneName)) continue;
      scenes.set(sceneName, new Map());
      newSource(sceneName, { scene: true, group: false, volume: 1, muted: false });
      ask('GetSceneItemList', { sceneName }, (answer) => {
        const items = scenes.get(sceneName);
        for (const listed of answer.sceneItems) {
          const id = listed.sceneItemId;
          const name = listed.sourceName;
          const item = { id, name };
          items.set(id, item);
          ask('GetSceneItemTransform', { sceneName, sceneItemId: id }, (t) => {
            const { positionX, positionY, width, height, sourceWidth, sourceHeight, rotation, cropLeft, cropTop, cropRight, cropBottom } = t.sceneItemTransform;
            Object.assign(item, { positionX, positionY, width, height, sourceWidth, sourceHeight, rotation, cropLeft, cropTop, cropRight, cropBottom });
          });
          ask('GetSceneItemEnabled', { sceneName, sceneItemId: id }, (e) => { item.visible = e.sceneItemEnabled; });
          if (sources.has(name)) continue;
          newSource(name, { scene: false, group: listed.isGroup });
          if (audioKinds.has(listed.inputKind)) askAudio(name);
          askFilters(name);
        }
      });
      askFilters(sceneName);
    }
    ask('GetSpecialInputs', undefined, (answer) => {
      for (const slot of specialSlots) {
        const name = answer[slot];
        if (typeof name !== 'string' || sources.has(name)) continue;
        newSource(name, { scene: false, group: false, special: true });
        askAudio(name);
        askFilters(name);
      }
    });
  });
  await over;
  const wallMs = Number(process.hrtime.bigint() - start) / 1e6;
  const used = process.cpuUsage(cpu);
  await obs.disconnect();
  return { wallMs, cpuMs: (used.user + used.system) / 1e3, asked };
}

async function main() {
  const port = Number(process.argv[2]);
  const warmUps = process.argv[3] === undefined ? 0 : Number(process.argv[3]);
  for (let i = 0; i < warmUps; ++i) await discover(port);
  const { wallMs, cpuMs, asked } = await discover(port);
  process.stdout.write(`wall_ms ${wallMs.toFixed(3)} cpu_ms ${cpuMs.toFixed(3)} requests ${asked}\n`);
}

main().catch((error) => {
  process.stderr.write(`${error.stack || error}\n`);
  process.exit(1);
});
