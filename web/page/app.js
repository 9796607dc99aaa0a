// MOSAIKON in the browser: the studio's choices and view around the engine in a worker.
// The browser decodes the picture; the engine (WebAssembly, in worker.js) places it, runs the
// road and writes every file. Each change runs again at once; a newer change stops the older
// run, and only the latest answer is shown.
'use strict';

const kWidth = 320, kHeight = 200, kColumns = 40;
const kPalPixelAspect = 7.375 / 7.881984;
const kHeaderBytes = 1 << 20; // enough for any header, its EXIF included
const kStoreKey = 'mosaikon.choices';
const kCaptions = ['Input Picture', 'Work Picture', 'Output Picture'];
const kIdleInfo = 'Click a cell of the output picture to mark every cell with its char';
const kCantLoadPicture = "Can't load selected picture!";
const kCantLoadPalette = "Can't load selected palette!";
const kCantSavePicture = "Can't save picture!";
const kNoMemory = 'The picture does not fit into the memory the browser gives the page.';
const kNormalMatch = '1', kReducedMatch = '0';
const kStevensonArce = '1';

// The choices, with the form's names; the defaults are the studio's.
const kDefaults = {
  size: 1, keepAspect: 0, offsetX: 0, offsetY: 0, palette: 0, dither: 0, strength: 100, match: 1,
  registers: 0, d021: 0, d022: 0, d023: 0, resolution: 0, limit: 256, reduce: 1, method: 0,
  structureWeight: 4.5, quality: 0, areaX: 0, areaY: 0, areaW: 40, areaH: 25, firstCode: 0,
  fillCode: -1, fillColour: 0, pad: -1,
};
const kNumberChoices = Object.keys(kDefaults);
const kRows = 25;
const kBest = 1; // quality
const kReservedTip = "Codes the logo's own characters never take";

const $ = (id) => document.getElementById(id);
const form = $('panel');

const state = {
  choices: {...kDefaults},
  filePalette: null, // the 16 colours of a palette file
  reserved: '', // the codes the logo's own characters never take, as the engine writes them
  font: null, // the screen layout's font: {name, bytes (the file's start), count}
  presets: null,
  colourNames: null,
  picture: null, // {name, width, height, rgba}
  shown: null, // the result painted
  hovered: -1, // the cell under the mouse
  hoverSlot: -1,
  marked: -1, // the char whose cells are marked
  before: false,
  // Runs: each change takes the next id; only the answer to the latest id is shown.
  latestId: 0,
  busyId: 0, // the run the worker is doing, 0 when it is free
  lastSent: 0, // the last run handed to the worker
  slow: false, // the busy run has reported progress: it is in a slow step
  changedAt: 0,
  saveId: 0,
};

// What the page did, for whoever watches it (the tests and the benchmark read it); each list
// keeps its last kJournalLength entries.
const journal = {asked: [], shown: [], latencies: [], restarts: 0, messages: [], progress: []};
const kJournalLength = 1000;
function note(list, entry) {
  list.push(entry);
  if (list.length > kJournalLength) list.splice(0, list.length - kJournalLength);
}
window.mosaikon = {state, journal};

// The engine ------------------------------------------------------------------------------------

let worker = null;
let wasmModule = null;
const stopBuffer = self.crossOriginIsolated ? new SharedArrayBuffer(4) : null;
// Where the page is cross-origin isolated, the engine built with threads (the search for the
// colours uses two); elsewhere the one without.
const kEngine = self.crossOriginIsolated ? 'mosaikon-engine-mt' : 'mosaikon-engine';
window.mosaikon.engine = kEngine;
const stopFlag = stopBuffer ? new Int32Array(stopBuffer) : null;
const waitingSaves = new Map();

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.postMessage({type: 'init', module: wasmModule, engineScript: kEngine + '.js', stopBuffer});
  if (state.font) worker.postMessage({type: 'font', id: 0, bytes: state.font.bytes.slice(0)});
  if (state.picture) sendPicture();
}

function sendPicture() {
  const p = state.picture;
  worker.postMessage({type: 'picture', id: 0, width: p.width, height: p.height, background: p.background,
                      rgba: p.rgba.slice(0)});
}

// A run that can only be stopped by ending its worker: a fresh worker takes over.
function restartWorker() {
  worker.terminate();
  journal.restarts++;
  state.busyId = 0;
  state.slow = false;
  startWorker();
  for (const {message} of waitingSaves.values()) worker.postMessage(message);
}

// A request answered by the worker (a save, a palette file, a picture's refusal); one still
// unanswered when the worker is ended goes to its successor.
function ask(message) {
  return new Promise((resolve) => {
    const id = ++state.saveId;
    waitingSaves.set(id, {resolve, message: {...message, id}});
    worker.postMessage({...message, id});
  });
}

function onWorkerMessage(m) {
  switch (m.type) {
    case 'ready':
      state.presets = m.presets;
      state.colourNames = m.colourNames;
      buildSwatches();
      if (form.elements.pad.options.length === 1) { // a fresh worker says so again
        for (let code = 0; code < 16; code++) form.elements.pad.add(new Option(m.colourNames[code], String(code)));
        form.elements.pad.value = String(state.choices.pad);
      }
      document.body.classList.add('ready');
      if (state.picture) schedule();
      break;
    case 'progress':
      if (m.id !== state.busyId) break;
      state.slow = true;
      if (m.id === state.latestId) showProgress(m.step, m.done);
      break;
    case 'result': // the output; the worker goes on with the figures
      if (m.id === state.latestId && m.finished) show(m);
      break;
    case 'figures': // the run is over
      if (m.id === state.busyId) {
        state.busyId = 0;
        state.slow = false;
      }
      if (state.shown && state.shown.id === m.id && m.figures) {
        state.shown.figures = m.figures;
        updateStatus();
      }
      sendLatest();
      break;
    case 'picture':
      if (!m.ok && state.picture) {
        state.picture = null;
        state.shown = null;
        showMessage(kCantLoadPicture, kNoMemory);
      }
      break;
    default: {
      if (m.type === 'font' && m.id === 0 && state.font) { // a font the page came with
        if (m.error) state.font = null;
        else state.font.count = m.count;
        updateRules();
      }
      const waiting = waitingSaves.get(m.id);
      waitingSaves.delete(m.id);
      if (waiting) waiting.resolve(m);
    }
  }
}

// The choices as the engine takes them.
function engineChoices() {
  const c = state.choices;
  if (!state.presets) return {...c};
  const palette = c.palette === 3 && state.filePalette ? state.filePalette
                                                      : state.presets[Math.min(2, c.palette)];
  return {...c, palette, reserved: state.reserved};
}

// A change: the next run is asked for at once; an older run still going is stopped.
function schedule() {
  if (!state.picture || !state.presets) return;
  state.latestId++;
  state.changedAt = performance.now();
  note(journal.asked, {id: state.latestId, choices: {...state.choices}});
  if (stopFlag) Atomics.store(stopFlag, 0, state.latestId);
  if (state.busyId !== 0 && state.slow && !stopFlag) restartWorker();
  showRedoing();
  sendLatest();
}

function sendLatest() {
  if (state.busyId !== 0 || !state.picture || state.latestId === 0) return;
  if (state.shown && state.shown.id === state.latestId) return;
  if (state.lastSent === state.latestId) return; // asked for already
  state.busyId = state.latestId;
  state.lastSent = state.latestId;
  state.slow = false;
  worker.postMessage({type: 'run', id: state.busyId, choices: engineChoices()});
}

// The choices ----------------------------------------------------------------------------------

function readForm() {
  const c = {};
  for (const name of kNumberChoices) {
    const field = form.elements[name];
    if (!field) continue;
    if (field instanceof RadioNodeList) c[name] = Number(field.value);
    else if (field.type === 'checkbox') c[name] = field.checked ? 1 : 0;
    else c[name] = Number(field.value);
  }
  c.d021 = state.choices.d021;
  c.d022 = state.choices.d022;
  c.d023 = state.choices.d023;
  return c;
}

function writeForm() {
  const c = state.choices;
  for (const name of kNumberChoices) {
    const field = form.elements[name];
    if (!field) continue;
    if (field instanceof RadioNodeList) field.value = String(c[name]);
    else if (field.type === 'checkbox') field.checked = !!c[name];
    else field.value = String(c[name]);
  }
  updateRules();
}

// Brings every value within its control's range, as the studio's controls hold them.
function sanitize(c) {
  const out = {...kDefaults};
  const clamp = (v, lo, hi, d) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : d);
  const int = (v, lo, hi, d) => Math.round(clamp(Number(v), lo, hi, d));
  out.size = int(c.size, 0, 1, 1);
  out.keepAspect = int(c.keepAspect, 0, 1, 0);
  out.offsetX = int(c.offsetX, -32768, 32767, 0);
  out.offsetY = int(c.offsetY, -32768, 32767, 0);
  out.palette = int(c.palette, 0, 3, 0);
  out.dither = int(c.dither, 0, 6, 0);
  out.strength = int(c.strength, 0, 100, 100);
  out.match = int(c.match, 0, 2, 1);
  out.registers = int(c.registers, 0, 2, 0);
  out.d021 = int(c.d021, 0, 15, 0);
  out.d022 = int(c.d022, 0, 15, 0);
  out.d023 = int(c.d023, 0, 15, 0);
  out.resolution = int(c.resolution, 0, 1, 0);
  out.limit = Math.max(8, int(c.limit, 8, 256, 256) & ~7);
  out.reduce = int(c.reduce, 0, 1, 1);
  out.method = int(c.method, 0, 1, 0);
  out.structureWeight = clamp(Number(c.structureWeight), 0, 100, 4.5);
  out.quality = int(c.quality, 0, 1, 0);
  // The area stays on the screen, as the screen group's boxes keep it.
  out.areaX = int(c.areaX, 0, kColumns - 1, 0);
  out.areaY = int(c.areaY, 0, kRows - 1, 0);
  out.areaW = int(c.areaW, 1, kColumns - out.areaX, kColumns - out.areaX);
  out.areaH = int(c.areaH, 1, kRows - out.areaY, kRows - out.areaY);
  out.firstCode = int(c.firstCode, 0, 255, 0);
  out.fillCode = int(c.fillCode, -1, 255, -1);
  out.fillColour = int(c.fillColour, 0, 15, 0);
  out.pad = int(c.pad, -1, 15, -1);
  if (out.dither === 1 && out.match === 1) out.match = 0;
  return out;
}

function encodeChoices() {
  const params = new URLSearchParams();
  for (const name of kNumberChoices)
    if (state.choices[name] !== kDefaults[name]) params.set(name, String(state.choices[name]));
  if (state.choices.palette === 3 && state.filePalette)
    params.set('colours', state.filePalette.map((c) => c.toString(16).padStart(6, '0')).join(''));
  if (state.reserved) params.set('reserved', state.reserved);
  if (state.font) {
    params.set('font', [...new Uint8Array(state.font.bytes)].map((b) => b.toString(16).padStart(2, '0')).join(''));
    params.set('fontName', state.font.name);
  }
  return params;
}

function decodeChoices(params) {
  const c = {...kDefaults};
  for (const name of kNumberChoices)
    if (params.has(name)) c[name] = Number(params.get(name));
  const colours = params.get('colours');
  let filePalette = null;
  if (colours && /^[0-9a-fA-F]{96}$/.test(colours))
    filePalette = Array.from({length: 16}, (_, i) => parseInt(colours.slice(6 * i, 6 * i + 6), 16));
  const reserved = /^[0-9, -]{0,1200}$/.test(params.get('reserved') || '') ? params.get('reserved') || '' : '';
  const fontHex = params.get('font') || '';
  let font = null;
  if (fontHex.length > 0 && fontHex.length <= 2 * 2050 && /^([0-9a-fA-F]{2})+$/.test(fontHex)) {
    const bytes = new Uint8Array(fontHex.length / 2);
    for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(fontHex.slice(2 * i, 2 * i + 2), 16);
    font = {name: (params.get('fontName') || 'font').slice(0, 200), bytes: bytes.buffer, count: 0};
  }
  return {choices: sanitize(c), filePalette, reserved, font};
}

function remember() {
  try {
    localStorage.setItem(kStoreKey, encodeChoices().toString());
  } catch (e) {
    // Storage may be full or forbidden; the choices then last as long as the page.
  }
}

function restore() {
  let params = new URLSearchParams(location.hash.slice(1));
  if ([...params.keys()].length === 0) {
    try {
      params = new URLSearchParams(localStorage.getItem(kStoreKey) || '');
    } catch (e) {
      params = new URLSearchParams();
    }
  }
  const {choices, filePalette, reserved, font} = decodeChoices(params);
  state.choices = choices;
  state.filePalette = filePalette;
  state.reserved = reserved;
  $('reserved').value = reserved;
  const newFont = (font && font.bytes.byteLength) !== (state.font && state.font.bytes.byteLength) ||
      (font && new Uint8Array(font.bytes).some((b, i) => b !== new Uint8Array(state.font.bytes)[i]));
  if (newFont) {
    state.font = font;
    if (worker) sendFont();
  }
  if (state.choices.palette === 3 && !filePalette) state.choices.palette = 0;
}

let savedMatch = null;
// Which controls are open, as the studio has them.
function updateRules() {
  const placed = !!state.picture;
  const original = form.elements.size.value === '0';
  for (const r of form.querySelectorAll('[name=size]')) r.disabled = !placed;
  form.elements.keepAspect.disabled = !placed || original;
  form.elements.offsetX.disabled = !placed || !original;
  form.elements.offsetY.disabled = !placed || !original;
  form.elements.strength.disabled = form.elements.dither.value === '0';
  $('strength-label').value = form.elements.strength.value + ' %';
  // Stevenson-Arce spreads the brightness-weighted error: it runs with the reduced brightness
  // (or the perceptual match).
  const match = form.elements.match;
  const sa = form.elements.dither.value === kStevensonArce;
  match.querySelector(`option[value="${kNormalMatch}"]`).disabled = sa;
  if (sa && match.value === kNormalMatch) {
    savedMatch = kNormalMatch;
    match.value = kReducedMatch;
  } else if (!sa && savedMatch !== null) {
    if (match.value === kReducedMatch) match.value = savedMatch;
    savedMatch = null;
  }
  // Best chooses the shared colours and the reduction itself.
  const asChosen = form.elements.quality.value !== String(kBest);
  for (const r of form.querySelectorAll('[name=registers]')) r.disabled = !asChosen;
  for (const b of document.querySelectorAll('.swatch')) b.disabled = !asChosen;
  form.elements.method.disabled = !form.elements.reduce.checked || !asChosen;
  // The area's width and height reach to the screen's edge.
  form.elements.areaW.max = String(kColumns - Math.max(0, Math.min(kColumns - 1, Number(form.elements.areaX.value) || 0)));
  form.elements.areaH.max = String(kRows - Math.max(0, Math.min(kRows - 1, Number(form.elements.areaY.value) || 0)));
  $('fill-label').value = form.elements.fillCode.value === '-1' ? 'empty' : '';
  $('font-label').textContent = state.font ? `${state.font.name} (${state.font.count} characters)` : 'No font';
  $('font-label').title = $('font-label').textContent;
  $('font-none').disabled = !state.font;
  paintSwatches();
}

function choicesChanged() {
  updateRules();
  state.choices = sanitize(readForm());
  // An area brought back onto the screen shows the values in force.
  for (const name of ['areaX', 'areaY', 'areaW', 'areaH']) {
    const field = form.elements[name];
    if (field.value !== '' && Number(field.value) !== state.choices[name]) field.value = String(state.choices[name]);
  }
  remember();
  history.replaceState(null, '', '#' + encodeChoices().toString());
  schedule();
}

// The shared colours' swatches: a row of the 16 colours for each register.
function buildSwatches() {
  for (const row of document.querySelectorAll('.swatches')) {
    if (row.querySelector('.swatch')) continue; // built for an earlier worker
    for (let code = 0; code < 16; code++) {
      const box = document.createElement('button');
      box.type = 'button';
      box.className = 'swatch';
      box.dataset.code = String(code);
      box.title = state.colourNames[code];
      box.addEventListener('click', () => {
        state.choices[row.dataset.register] = code;
        form.elements.registers.value = '2';
        choicesChanged();
      });
      row.appendChild(box);
    }
  }
  paintSwatches();
}

function paintSwatches() {
  if (!state.presets) return;
  const palette = engineChoices().palette;
  const own = state.choices.registers === 2;
  const shownRegisters = state.shown ? state.shown.registers : null;
  for (const row of document.querySelectorAll('.swatches')) {
    const index = ['d021', 'd022', 'd023'].indexOf(row.dataset.register);
    const current = own ? state.choices[row.dataset.register] : shownRegisters ? shownRegisters[index] : -1;
    for (const box of row.querySelectorAll('.swatch')) {
      const c = palette[Number(box.dataset.code)]; // $00BBGGRR
      box.style.background = `rgb(${c & 255},${(c >> 8) & 255},${(c >> 16) & 255})`;
      box.classList.toggle('current', Number(box.dataset.code) === current);
    }
  }
}

// Opening a picture ----------------------------------------------------------------------------

function showMessage(text, reason) {
  $('message-text').textContent = text;
  $('message-reason').textContent = reason || '';
  $('message').hidden = false;
  note(journal.messages, {text, reason: reason || ''});
  $('message-ok').focus();
}

async function openPicture(file) {
  if (!state.presets) return;
  const name = file.name || 'pasted.png';
  const head = await file.slice(0, kHeaderBytes).arrayBuffer();
  const size = pictureHeaderSize(head) || {width: 0, height: 0};
  const refusal = await ask({type: 'refusal', bytes: file.size, width: size.width, height: size.height});
  if (refusal.text) {
    showMessage(kCantLoadPicture, refusal.text);
    return;
  }
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
  } catch (e) {
    showMessage(kCantLoadPicture, refusal.notAPicture);
    return;
  }
  const width = bitmap.width, height = bitmap.height;
  const again = await ask({type: 'refusal', bytes: file.size, width, height});
  if (again.text || width === 0 || height === 0) {
    bitmap.close();
    showMessage(kCantLoadPicture, again.text || refusal.notAPicture);
    return;
  }
  let rgba;
  try {
    const canvas = new OffscreenCanvas(width, height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    rgba = g.getImageData(0, 0, width, height).data.buffer;
  } catch (e) {
    showMessage(kCantLoadPicture, kNoMemory);
    return;
  } finally {
    bitmap.close();
  }
  const background = pictureBackground(head);
  state.picture = {name, width, height, rgba,
                   background: background ? (background[0] << 16) | (background[1] << 8) | background[2] : -1};
  state.shown = null;
  state.marked = -1;
  $('file-status').textContent = name;
  document.body.classList.add('has-picture');
  sendPicture();
  updateRules();
  schedule();
}

// Showing the result ---------------------------------------------------------------------------

function show(m) {
  // Each picture on a canvas of its own size, drawn from there at the view's scale.
  m.bitmaps = [m.input, m.work, m.output].map((b) => {
    const c = new OffscreenCanvas(kWidth, kHeight);
    c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(b), kWidth, kHeight), 0, 0);
    return c;
  });
  m.figures = {difference: null, workDifference: null, structure: null, workStructure: null};
  state.shown = m;
  if (state.marked >= tileCount(m)) state.marked = -1;
  note(journal.shown, m.id);
  buildCharset();
  updateStatus();
  paintSwatches();
  hideProgress();
  // The offsets' range, as the load dialog bounds them: 0 to side - pane as a 16-bit value.
  const bound = (side, pane) => ((side - pane) << 16) >> 16;
  const paneW = m.area ? 8 * m.area.w : kWidth, paneH = m.area ? 8 * m.area.h : kHeight;
  for (const [name, side, pane] of [['offsetX', m.width, paneW], ['offsetY', m.height, paneH]]) {
    form.elements[name].min = String(Math.min(0, bound(side, pane)));
    form.elements[name].max = String(Math.max(0, bound(side, pane)));
  }
  for (const b of document.querySelectorAll('[data-save]')) {
    const charsetFile = !['bmp', 'png'].includes(b.dataset.save);
    b.disabled = charsetFile && (m.area ? !m.area.fits : m.chars > m.maxChars);
  }
  paint();
  note(journal.latencies, {id: m.id, ms: performance.now() - state.changedAt, run: m.ms});
  document.body.dataset.shownId = String(m.id);
}

function viewScale() {
  const pal = $('pal').checked;
  const zoom = $('zoom').value;
  if (zoom !== 'fit') {
    const z = Number(zoom);
    return {x: z, y: pal ? z / kPalPixelAspect : z};
  }
  // Fit: the largest scale at which the three pictures fill the view's width (in one row or,
  // when that is smaller, two), without a scroll bar down.
  const view = $('view');
  const w = view.clientWidth - 40, h = view.clientHeight - 80;
  const shape = pal ? 1 / kPalPixelAspect : 1;
  let best = 0.25;
  for (const perRow of [3, 2, 1]) {
    const rows = Math.ceil(3 / perRow);
    const s = Math.min((w - 16 * (perRow - 1)) / (perRow * kWidth), (h - rows * 28) / (rows * kHeight * shape));
    best = Math.max(best, s);
  }
  return {x: best, y: best * shape};
}

function paint() {
  const m = state.shown;
  const scale = viewScale();
  const w = Math.max(1, Math.floor(kWidth * scale.x + 1e-9)), h = Math.max(1, Math.floor(kHeight * scale.y + 1e-9));
  const marked = new Set();
  if (m && state.marked >= 0) m.screenCodes.forEach((code, cell) => code === state.marked && marked.add(cell));
  ['input', 'work', 'output'].forEach((id, slot) => {
    const canvas = $(id);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const g = canvas.getContext('2d');
    g.imageSmoothingEnabled = false;
    g.fillStyle = '#fff';
    g.fillRect(0, 0, w, h);
    if (!m || !m.bitmaps.length) return;
    const source = slot === 2 && state.before ? 0 : slot;
    g.drawImage(m.bitmaps[source], 0, 0, w, h);
    const cx = (c) => Math.floor((c % kColumns) * 8 * w / kWidth);
    const cy = (c) => Math.floor(Math.floor(c / kColumns) * 8 * h / kHeight);
    const cw = Math.ceil(8 * w / kWidth), ch = Math.ceil(8 * h / kHeight);
    if ($('grid').checked) {
      g.fillStyle = 'rgba(128,128,128,0.6)';
      for (let x = 0; x <= kColumns; x++) g.fillRect(Math.min(w - 1, Math.floor(x * 8 * w / kWidth)), 0, 1, h);
      for (let y = 0; y <= 25; y++) g.fillRect(0, Math.min(h - 1, Math.floor(y * 8 * h / kHeight)), w, 1);
    }
    g.fillStyle = 'rgba(255,0,255,0.35)';
    for (const cell of marked) g.fillRect(cx(cell), cy(cell), cw, ch);
    if (state.hovered >= 0) {
      g.strokeStyle = '#ff0';
      g.lineWidth = 2;
      g.strokeRect(cx(state.hovered) + 1, cy(state.hovered) + 1, cw - 2, ch - 2);
    }
  });
  $('output-caption').textContent = state.before ? 'Input Picture (before)'
                                                 : kCaptions[2] + (isStale() ? ' - being redone' : '');
}

function isStale() {
  return !!state.shown && state.shown.id !== state.latestId;
}

function fixed(v, decimals) {
  return v === null || v === undefined ? null : v.toFixed(decimals);
}

function figuresText(output, work, name, decimals) {
  if (output === null || work === null) return name + ': ...';
  return `${name}: ${fixed(output, decimals)} - work picture: ${fixed(work, decimals)}`;
}

function updateStatus() {
  const m = state.shown;
  if (!m) {
    $('charset-status').textContent = `Charset: - / ${state.choices.limit}`;
    for (const id of ['modes-status', 'figures-status', 'structure-status']) $(id).textContent = '';
    return;
  }
  if (m.area) {
    $('charset-status').textContent = `Own chars: ${m.area.ownChars} / ${m.maxChars} (${m.charsBefore} before Reduce)`;
    $('modes-status').textContent = `Hires: ${m.area.hires} - multicolour: ${m.area.multi}`;
  } else {
    $('charset-status').textContent = `Charset: ${m.chars} / ${m.maxChars} (${m.charsBefore} before Reduce)`;
    $('modes-status').textContent = `Hires: ${m.hires} - multicolour: ${m.multi}`;
  }
  $('figures-status').textContent = figuresText(m.figures.difference, m.figures.workDifference, 'Difference', 2);
  $('structure-status').textContent = figuresText(m.figures.structure, m.figures.workStructure, 'Structure', 4);
}

function showRedoing() {
  if (!state.shown) return;
  if ($('redo-progress').hidden) $('redo-label').textContent = 'Being redone...';
  paint();
}

function showProgress(step, done) {
  // RoadStep: 2 = the shared colours, 4 = Reduce.
  $('redo-label').textContent = state.choices.quality === kBest ? 'Making the best logo...'
                                : step === 2 ? 'Searching the colours...' : 'Clustering the charset...';
  $('redo-progress').hidden = false;
  $('redo-progress').value = Math.round(done * 100);
  note(journal.progress, $('redo-label').textContent);
}

function hideProgress() {
  $('redo-label').textContent = '';
  $('redo-progress').hidden = true;
}

// The charset: every char as its first cell shows it, with the number of cells using it. The
// tiles are kept from one output to the next; only their pictures and numbers change.
// With a screen layout every code 0-255 has its tile, the font's framed as kept.
function tileCount(m) {
  return m.area ? 256 : m.chars;
}

function buildCharset() {
  const m = state.shown;
  const box = $('charset');
  const count = tileCount(m);
  const kept = m.area ? m.area.fontCodes : 0;
  const uses = new Array(count).fill(0);
  const first = new Array(count).fill(-1);
  m.screenCodes.forEach((code, cell) => {
    if (code < 0 || code >= count) return;
    if (uses[code]++ === 0) first[code] = cell;
  });
  while (box.children.length > count) box.lastChild.remove();
  while (box.children.length < count) {
    const code = box.children.length;
    const tile = document.createElement('div');
    tile.className = 'char';
    tile.dataset.code = String(code);
    const c = document.createElement('canvas');
    c.width = 8;
    c.height = 8;
    tile.append(c, document.createElement('span'));
    tile.addEventListener('click', () => markChar(code === state.marked ? -1 : code));
    box.appendChild(tile);
  }
  const output = new Uint8ClampedArray(m.output);
  const img = new ImageData(8, 8);
  for (let code = 0; code < count; code++) {
    const tile = box.children[code];
    tile.classList.toggle('kept', code < kept);
    tile.title = `Char ${code}${code < kept ? ' (font, kept)' : ''} - ${uses[code]} cells`;
    tile.lastChild.textContent = String(uses[code]);
    const g = tile.firstChild.getContext('2d');
    if (first[code] < 0) {
      g.clearRect(0, 0, 8, 8);
      continue;
    }
    const left = (first[code] % kColumns) * 8, top = Math.floor(first[code] / kColumns) * 8;
    for (let y = 0; y < 8; y++)
      img.data.set(output.subarray(((top + y) * kWidth + left) * 4, ((top + y) * kWidth + left + 8) * 4), y * 32);
    g.putImageData(img, 0, 0);
  }
  for (const t of box.children) t.classList.toggle('marked', Number(t.dataset.code) === state.marked);
}

function markChar(code) {
  const m = state.shown;
  state.marked = m && code >= 0 && code < tileCount(m) ? code : -1;
  for (const t of $('charset').children) t.classList.toggle('marked', Number(t.dataset.code) === state.marked);
  paint();
}

function litChar(code) {
  for (const t of $('charset').children) t.classList.toggle('lit', Number(t.dataset.code) === code);
}

// The picture pixel under a point of a canvas.
function pixelAt(canvas, event) {
  const r = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - r.left) * kWidth / r.width);
  const y = Math.floor((event.clientY - r.top) * kHeight / r.height);
  return x >= 0 && y >= 0 && x < kWidth && y < kHeight ? {x, y} : null;
}

function hover(slot, p) {
  const m = state.shown;
  if (!m || !p) {
    state.hovered = -1;
    $('info').textContent = kIdleInfo;
    litChar(-1);
    paint();
    return;
  }
  const cell = Math.floor(p.y / 8) * kColumns + Math.floor(p.x / 8);
  state.hovered = cell;
  litChar(m.screenCodes[cell]);
  $('info').textContent = `${kCaptions[slot]}: pixel ${p.x}, ${p.y} - ${m.cells[cell]}`;
  paint();
}

// Saving ---------------------------------------------------------------------------------------

function pictureStem() {
  const name = state.picture ? state.picture.name : 'logo';
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

const kSaveNames = {
  prg: (s) => s + '.prg', runnable: (s) => s + '-runnable.prg', d64: (s) => s + '.d64',
  bmp: (s) => s + '.bmp', png: (s) => s + '.png', raw: (s) => s, asm: (s) => s + '.s',
  c: (s) => s, ctm: (s) => s + '.ctm',
};

async function save(kind) {
  if (!state.shown || isStale()) return;
  const stem = pictureStem();
  const answer = await ask({type: 'save', kind, name: kSaveNames[kind](stem), pictureName: stem,
                            scale: Number($('png-scale').value)});
  if (answer.error) {
    showMessage(kCantSavePicture, answer.error);
    return;
  }
  for (const file of answer.files) {
    const url = URL.createObjectURL(new Blob([file.bytes], {type: 'application/octet-stream'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
}

// Palette files --------------------------------------------------------------------------------

async function openPalette(file) {
  const bytes = await file.slice(0, 65).arrayBuffer();
  const answer = await ask({type: 'palette', bytes});
  if (answer.error || !answer.colours) {
    showMessage(kCantLoadPalette, answer.error);
    form.elements.palette.value = String(state.filePalette ? 3 : 0);
  } else {
    state.filePalette = answer.colours;
    form.elements.palette.value = '3';
  }
  choicesChanged();
}

// The screen layout's font and reserved codes -------------------------------------------------

function sendFont() {
  worker.postMessage({type: 'font', id: 0, bytes: state.font ? state.font.bytes.slice(0) : null});
}

async function openFont(file) {
  // A font is at most 2050 bytes; one byte more tells a larger file.
  let bytes;
  try {
    bytes = await file.slice(0, 2051).arrayBuffer();
  } catch (e) {
    showMessage("Can't load selected font!", 'The font cannot be read.');
    return;
  }
  const answer = await ask({type: 'font', bytes: bytes.slice(0)});
  if (answer.error) {
    showMessage("Can't load selected font!", answer.error);
    if (state.font) sendFont(); // the font in force stays
    else worker.postMessage({type: 'font', id: 0, bytes: null});
    return;
  }
  state.font = {name: file.name, bytes, count: answer.count};
  fontChanged();
}

function fontChanged() {
  updateRules();
  remember();
  history.replaceState(null, '', '#' + encodeChoices().toString());
  schedule();
}

// A typed list of reserved codes: the engine writes it back in its own way; one that is not a
// list brings back the codes in force, its reason shown as the field's tip.
async function reservedTyped() {
  const field = $('reserved');
  const text = field.value.trim();
  const answer = text === '' ? {text: ''} : await ask({type: 'codes', text});
  if (answer.error) {
    field.title = answer.error;
    field.value = state.reserved;
    return;
  }
  field.title = kReservedTip;
  field.value = answer.text;
  if (answer.text === state.reserved) return;
  state.reserved = answer.text;
  fontChanged();
}

// Wiring ---------------------------------------------------------------------------------------

function wire() {
  // Browsers tell a change of a list by 'input' and 'change', of a typed number by 'input'
  // as it is typed; a run is asked for when the choices really differ.
  const changed = (e) => {
    if (e.target.name === 'palette') return;
    if (e.target.type === 'number' && e.target.value === '') return;
    if (JSON.stringify(sanitize(readForm())) === JSON.stringify(state.choices)) {
      updateRules();
      return;
    }
    choicesChanged();
  };
  form.addEventListener('input', changed);
  form.addEventListener('change', changed);
  form.addEventListener('submit', (e) => e.preventDefault());
  form.elements.limit.addEventListener('change', () => {
    const v = Math.max(8, Math.min(256, Number(form.elements.limit.value) & ~7));
    if (String(v) !== form.elements.limit.value) {
      form.elements.limit.value = String(v);
      choicesChanged();
    }
  });
  form.elements.palette.addEventListener('change', () => {
    if (form.elements.palette.value === '3') {
      $('palette-file').value = '';
      $('palette-file').click();
      return;
    }
    choicesChanged();
  });
  $('font-open').addEventListener('click', () => {
    $('font-file').value = '';
    $('font-file').click();
  });
  $('font-file').addEventListener('change', () => {
    const f = $('font-file').files[0];
    if (f) openFont(f);
  });
  $('font-none').addEventListener('click', () => {
    if (!state.font) return;
    state.font = null;
    sendFont();
    fontChanged();
  });
  $('reserved').addEventListener('change', reservedTyped);
  $('reserved').addEventListener('keydown', (e) => e.key === 'Enter' && reservedTyped());
  $('palette-file').addEventListener('change', () => {
    const f = $('palette-file').files[0];
    if (f) openPalette(f);
    else form.elements.palette.value = String(state.filePalette ? 3 : 0);
  });
  $('open').addEventListener('change', () => {
    const f = $('open').files[0];
    $('open').value = ''; // the same file may be chosen again
    if (f) openPicture(f);
  });
  const view = $('view');
  view.addEventListener('dragover', (e) => {
    e.preventDefault();
    view.classList.add('dropping');
  });
  view.addEventListener('dragleave', () => view.classList.remove('dropping'));
  view.addEventListener('drop', (e) => {
    e.preventDefault();
    view.classList.remove('dropping');
    const f = e.dataTransfer.files[0];
    if (f) openPicture(f);
  });
  document.addEventListener('paste', (e) => {
    for (const item of e.clipboardData.items)
      if (item.kind === 'file' && item.type.startsWith('image/')) {
        openPicture(item.getAsFile());
        return;
      }
  });
  for (const b of document.querySelectorAll('[data-save]')) b.addEventListener('click', () => save(b.dataset.save));
  $('copy-link').addEventListener('click', () => {
    const url = location.href.split('#')[0] + '#' + encodeChoices().toString();
    history.replaceState(null, '', url);
    if (navigator.clipboard) navigator.clipboard.writeText(url).catch(() => {});
  });
  $('message-ok').addEventListener('click', () => ($('message').hidden = true));
  for (const id of ['zoom', 'pal', 'grid']) $(id).addEventListener('change', paint);
  window.addEventListener('resize', () => $('zoom').value === 'fit' && paint());
  const setBefore = (on) => {
    if (on === state.before) return;
    state.before = on;
    paint();
  };
  $('before').addEventListener('pointerdown', () => setBefore(true));
  $('before').addEventListener('pointerup', () => setBefore(false));
  $('before').addEventListener('pointerleave', () => setBefore(false));
  document.addEventListener('keydown', (e) => {
    const typing = e.target instanceof HTMLInputElement && e.target.type === 'number';
    if (e.key === 'b' && !e.ctrlKey && !e.altKey && !e.metaKey && !typing && !e.repeat) setBefore(true);
    if (e.key === 'Escape') $('message').hidden = true;
    if (e.ctrlKey && (e.key === '+' || e.key === '=' || e.key === '-' || e.key === '0')) {
      e.preventDefault();
      const zoom = $('zoom');
      if (e.key === '0') zoom.value = 'fit';
      else {
        const now = zoom.value === 'fit' ? Math.max(1, Math.min(6, Math.round(viewScale().x))) : Number(zoom.value);
        zoom.value = String(Math.max(1, Math.min(6, now + (e.key === '-' ? -1 : 1))));
      }
      paint();
    }
  });
  document.addEventListener('keyup', (e) => e.key === 'b' && setBefore(false));
  ['input', 'work', 'output'].forEach((id, slot) => {
    const canvas = $(id);
    canvas.addEventListener('mousemove', (e) => hover(slot, pixelAt(canvas, e)));
    canvas.addEventListener('mouseleave', () => hover(slot, null));
    canvas.addEventListener('click', (e) => {
      const p = pixelAt(canvas, e);
      if (!p || !state.shown || slot !== 2) return;
      const code = state.shown.screenCodes[Math.floor(p.y / 8) * kColumns + Math.floor(p.x / 8)];
      markChar(code === state.marked ? -1 : code);
    });
  });
  // "Original" size: dragging the input picture moves it.
  const input = $('input');
  let drag = null;
  input.addEventListener('pointerdown', (e) => {
    if (state.choices.size !== 0 || !state.picture) return;
    drag = {x: e.clientX, y: e.clientY, offsetX: state.choices.offsetX, offsetY: state.choices.offsetY};
    input.setPointerCapture(e.pointerId);
  });
  input.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const r = input.getBoundingClientRect();
    const dx = Math.round((e.clientX - drag.x) * kWidth / r.width);
    const dy = Math.round((e.clientY - drag.y) * kHeight / r.height);
    const x = drag.offsetX - dx, y = drag.offsetY - dy;
    if (x === state.choices.offsetX && y === state.choices.offsetY) return;
    form.elements.offsetX.value = String(x);
    form.elements.offsetY.value = String(y);
    choicesChanged();
  });
  input.addEventListener('pointerup', () => (drag = null));
}

// A link's choices, opened on a page already there.
function applyLink() {
  if (!location.hash || location.hash === '#' + encodeChoices().toString()) return;
  restore();
  writeForm();
  remember();
  schedule();
}

async function start() {
  restore();
  writeForm();
  wire();
  window.addEventListener('hashchange', applyLink);
  paint();
  wasmModule = await WebAssembly.compileStreaming(fetch(kEngine + '.wasm'));
  startWorker();
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('offline.js').catch(() => {});
}

start();
