// The page's worker: holds the engine (WebAssembly) and runs it for the page, so that the
// page never waits for a run. Messages in: init, picture, run, save, palette. Every answer
// carries the id of the request it answers; the page shows only the latest run's answer.
'use strict';

let engine = null;
let stopFlag = null; // Int32Array on a shared buffer: [0] = the latest run asked for
let runningId = 0;
const waiting = [];

function post(message, transfer) {
  self.postMessage(message, transfer || []);
}

function copyOf(view) {
  return new Uint8ClampedArray(view).buffer; // out of the engine's memory
}

let started = 0;
let outputPosted = false;

// The run's output, told by the engine before it works out the figures.
function postOutput() {
  outputPosted = true;
  const r = engine.result();
  const message = {
    type: 'result', id: runningId, finished: true, ms: performance.now() - started,
    input: copyOf(r.input), work: copyOf(r.work), output: copyOf(r.output),
    width: r.width, height: r.height, offsetX: r.offsetX, offsetY: r.offsetY,
    counts: r.counts, proposal: r.proposal, registers: r.registers, search: r.search,
    charsBefore: r.charsBefore, chars: r.chars, maxChars: r.maxChars, hires: r.hires,
    multi: r.multi, screenCodes: r.screenCodes, cells: r.cells, area: r.area, best: r.best,
  };
  post(message, [message.input, message.work, message.output]);
}

// Calls the engine with a copy of the bytes in its memory (address, size).
function withBytes(buffer, call) {
  const bytes = new Uint8Array(buffer);
  const at = engine._malloc(Math.max(1, bytes.length));
  engine.HEAPU8.set(bytes, at);
  try {
    return call(at, bytes.length);
  } finally {
    engine._free(at);
  }
}

function handle(m) {
  switch (m.type) {
    case 'picture': {
      const bytes = new Uint8Array(m.rgba);
      const at = engine._malloc(bytes.length);
      if (at === 0) { // no memory for the copy
        post({type: 'picture', id: m.id, ok: false});
        break;
      }
      engine.HEAPU8.set(bytes, at);
      const ok = engine.setPicture(m.width, m.height, at, m.background);
      engine._free(at);
      post({type: 'picture', id: m.id, ok});
      break;
    }
    case 'run': {
      // The output goes to the page as soon as it is there (postOutput); the figures follow.
      runningId = m.id;
      started = performance.now();
      outputPosted = false;
      const finished = engine.run(m.choices);
      if (!outputPosted) post({type: 'result', id: m.id, finished: false});
      post({type: 'figures', id: m.id, finished, figures: finished ? engine.figures() : null,
            ms: performance.now() - started});
      break;
    }
    case 'save': {
      const answer = engine.save(m.kind, m.name, m.pictureName, m.scale || 1);
      if (answer.error) {
        post({type: 'saved', id: m.id, error: answer.error});
        break;
      }
      const files = [];
      for (let i = 0; i < answer.files.length; i++) {
        const f = answer.files[i];
        files.push({name: f.name, bytes: engine.FS.readFile(f.path).buffer});
      }
      post({type: 'saved', id: m.id, files}, files.map((f) => f.bytes));
      break;
    }
    case 'palette': {
      const answer = withBytes(m.bytes, (at, size) => engine.readPalette(at, size));
      post({type: 'palette', id: m.id, colours: answer.colours, error: answer.error});
      break;
    }
    case 'font': { // the screen layout's font: the start of its file, or none
      if (!m.bytes) {
        engine.clearFont();
        post({type: 'font', id: m.id, count: 0});
        break;
      }
      const answer = withBytes(m.bytes, (at, size) => engine.readFont(at, size));
      post({type: 'font', id: m.id, count: answer.count, error: answer.error});
      break;
    }
    case 'codes': {
      const answer = engine.codeList(m.text);
      post({type: 'codes', id: m.id, text: answer.text, error: answer.error});
      break;
    }
    case 'refusal': {
      post({type: 'refusal', id: m.id,
            text: engine.pictureRefusal(m.bytes, m.width, m.height),
            notAPicture: engine.notAPictureText()});
      break;
    }
  }
}

self.onmessage = (event) => {
  const m = event.data;
  if (m.type === 'init') {
    stopFlag = m.stopBuffer ? new Int32Array(m.stopBuffer) : null;
    importScripts(m.engineScript);
    MosaikonEngine({
      // The engine's own threads load the same script (the build with threads).
      mainScriptUrlOrBlob: new URL(m.engineScript, self.location.href).href,
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(m.module, imports).then((instance) => done(instance, m.module));
        return {};
      },
      stopAsked() {
        return stopFlag !== null && Atomics.load(stopFlag, 0) !== runningId;
      },
      progress(step, done) {
        post({type: 'progress', id: runningId, step, done});
      },
      outputReady: postOutput,
    }).then((e) => {
      engine = e;
      post({type: 'ready', presets: engine.presets(), colourNames: engine.colourNames()});
      while (waiting.length) handleSafely(waiting.shift());
    });
    return;
  }
  if (!engine) {
    waiting.push(m);
    return;
  }
  handleSafely(m);
};

// An engine call that throws still answers its request, with the reason.
function handleSafely(m) {
  try {
    handle(m);
  } catch (e) {
    const error = String((e && e.message) || e);
    if (m.type === 'run') {
      if (!outputPosted) post({type: 'result', id: m.id, finished: false, error});
      post({type: 'figures', id: m.id, finished: false, figures: null, error});
    } else {
      post({type: m.type, id: m.id, error});
    }
  }
}
