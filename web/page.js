// The page: pointer input, pixel ratio, resize and the frame loop around the engine, or,
// given ?script=FILE.json, a replay of that script onto a canvas of the script's size.
// With &report=1 the replay's screen target (PNG) is POSTed to ./result for the tests.
'use strict';

const params = new URLSearchParams(location.search);
const element = document.getElementById('canvas');

function fail(message) {
  document.title = 'penmark: error: ' + String(message).replace(/\s+/g, ' ');
}

async function report(body, type) {
  if (params.get('report') !== '1') return;
  await fetch('result', {method: 'POST', headers: {'Content-Type': type}, body});
}

// Writes the file at url into the module's file system at path, making its folders.
async function fetchInto(module, url, path) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(url.pathname + ': ' + response.status + ' ' + response.statusText);
  const bytes = new Uint8Array(await response.arrayBuffer());
  const folders = path.split('/').slice(1, -1);
  let at = '';
  for (const folder of folders) {
    at += '/' + folder;
    try { module.FS.mkdir(at); } catch (e) { /* exists */ }
  }
  module.FS.writeFile(path, bytes);
  return bytes;
}

// The files a script names, relative to the script: brush textures and stamp images.
function namedFiles(script) {
  const files = [];
  for (const step of Array.isArray(script.steps) ? script.steps : []) {
    if (step && step.brush && typeof step.brush.texture === 'string') files.push(step.brush.texture);
    if (step && step.chartlet && typeof step.chartlet.image === 'string') files.push(step.chartlet.image);
  }
  return files.filter((f) => !f.startsWith('/'));
}

// ?decode=LIST.txt: the browser decoder's digest of each PNG file the list names (one a line,
// relative to the list), reported as "NAME DIGEST" lines.
async function decodeAll(module) {
  const listURL = new URL(params.get('decode'), location.href);
  const response = await fetch(listURL);
  if (!response.ok) throw new Error(listURL.pathname + ': ' + response.status);
  const names = (await response.text()).split('\n').filter((name) => name);
  const lines = [];
  for (const name of names) {
    const bytes = new Uint8Array(await (await fetch(new URL(name, listURL))).arrayBuffer());
    module.FS.writeFile('/decode.png', bytes);
    lines.push(name + ' ' + module.ccall('penmark_digest', 'string', ['string'], ['/decode.png']));
  }
  await report(lines.join('\n') + '\n', 'text/plain');
}

// A copy of the PNG the module made last (a save or a replay).
function output(module) {
  const at = module.ccall('penmark_output_data', 'number', [], []);
  const size = module.ccall('penmark_output_size', 'number', [], []);
  return module.HEAPU8.slice(at, at + size);
}

async function replay(module) {
  const scriptURL = new URL(params.get('script'), location.href);
  if (scriptURL.origin !== location.origin) throw new Error('the script must come from this site');
  const local = (url) => '/site' + decodeURIComponent(url.pathname);
  const bytes = await fetchInto(module, scriptURL, local(scriptURL));
  let script;
  try { script = JSON.parse(new TextDecoder().decode(bytes)); } catch (e) { script = null; }
  const spec = script && script.canvas;
  if (spec && spec.width > 0 && spec.height > 0) {
    const scale = spec.contentScaleFactor > 0 ? spec.contentScaleFactor : 1;
    element.style.width = spec.width + 'px';
    element.style.height = spec.height + 'px';
    element.width = Math.round(spec.width * scale);
    element.height = Math.round(spec.height * scale);
  }
  for (const name of script ? namedFiles(script) : []) {
    const url = new URL(name, scriptURL);
    try { await fetchInto(module, url, local(url)); } catch (e) { /* the replay reports the missing file */ }
  }
  const error = module.ccall('penmark_replay', 'string', ['string'], [local(scriptURL)]);
  if (error) throw new Error(error);
  module.ccall('penmark_frame', 'number', ['number', 'number', 'number'], [element.width, element.height, 1]);
  await report(output(module), 'image/png');
}

function interactive(module) {
  const call = (name, ...args) => module.ccall(name, null, args.map(() => 'number'), args);
  let ratio = window.devicePixelRatio || 1;
  const size = () => {
    const box = element.getBoundingClientRect();
    return {width: Math.max(1, box.width), height: Math.max(1, box.height)};
  };
  const fit = () => {
    const {width, height} = size();
    element.width = Math.round(width * ratio);
    element.height = Math.round(height * ratio);
    return {width, height};
  };
  const first = fit();
  if (module.ccall('penmark_start', 'number', ['number', 'number', 'number'], [first.width, first.height, ratio]) !== 0)
    throw new Error('this browser gives no WebGL2 context');

  // Pointer input: the mouse, a finger or a pen. One pointer draws at a time.
  let active = null;
  const touch = (phase, event) => {
    const box = element.getBoundingClientRect();
    const pen = event.pointerType === 'pen';
    // Mice report 0.5 while a button is down; only a pen's pressure is a force.
    const force = pen ? event.pressure : 0;
    call('penmark_touch', phase, event.clientX - box.left, event.clientY - box.top, force, pen ? 1 : 0);
  };
  element.addEventListener('pointerdown', (event) => {
    if (active !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    active = event.pointerId;
    // A pointer the browser no longer tracks cannot be captured; the stroke still draws.
    try { element.setPointerCapture(event.pointerId); } catch (e) { /* not capturable */ }
    touch(0, event);
    event.preventDefault();
  });
  element.addEventListener('pointermove', (event) => {
    if (event.pointerId !== active) return;
    const events = event.getCoalescedEvents ? event.getCoalescedEvents() : [event];
    for (const each of events.length ? events : [event]) touch(1, each);
  });
  const end = (event) => {
    if (event.pointerId !== active) return;
    touch(2, event);
    active = null;
  };
  element.addEventListener('pointerup', end);
  element.addEventListener('pointercancel', end);

  // The tool bar.
  const tools = ['pencil', 'pen', 'eraser'];
  tools.forEach((name, index) => document.getElementById(name).addEventListener('click', () => {
    call('penmark_tool', index);
    for (const other of tools) document.getElementById(other).setAttribute('aria-pressed', String(other === name));
  }));
  const color = document.getElementById('color'), width = document.getElementById('size');
  const stabiliser = document.getElementById('stabiliser');
  const style = () => {
    const hex = parseInt(color.value.slice(1), 16);
    call('penmark_style', (hex >> 16 & 255) / 255, (hex >> 8 & 255) / 255, (hex & 255) / 255, Number(width.value),
         Number(stabiliser.value) / 100);
  };
  color.addEventListener('input', style);
  width.addEventListener('input', style);
  stabiliser.addEventListener('input', style);
  style();
  document.getElementById('undo').addEventListener('click', () => call('penmark_undo'));
  document.getElementById('redo').addEventListener('click', () => call('penmark_redo'));
  document.getElementById('clear').addEventListener('click', () => call('penmark_clear'));
  document.getElementById('save').addEventListener('click', () => {
    const error = module.ccall('penmark_save', 'string', [], []);
    if (error) { alert('Could not save the drawing: ' + error); return; }
    const blob = new Blob([output(module)], {type: 'image/png'});
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'drawing.png';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });

  // Resize and pixel-ratio changes, then one composite per animation frame.
  const resize = () => {
    ratio = window.devicePixelRatio || 1;
    const {width: w, height: h} = fit();
    call('penmark_resize', w, h, ratio);
  };
  window.addEventListener('resize', resize);
  // A frame draws only when the drawing or the canvas's size changed since the last one.
  // After the frame, once the input waiting is handled, the canvas takes its undo pictures.
  const idle = () => call('penmark_idle');
  const frame = () => {
    call('penmark_frame', element.width, element.height, 0);
    setTimeout(idle, 0);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  if (params.get('exercise') === '1') exercise(module).catch((error) => fail(error.message));
}

// The exercise's two strokes in a w × h canvas: points [x, y, pressure].
function exerciseStrokes(w, h) {
  const pen = [], mouse = [];
  for (let i = 0; i <= 600; ++i) {
    const t = i / 600;
    pen.push([w * (0.08 + 0.84 * t), h * (0.35 + 0.18 * Math.sin(t * Math.PI * 6)), 0.15 + 0.85 * Math.sin(t * Math.PI)]);
  }
  for (let i = 0; i <= 120; ++i) {
    const t = i / 120;
    mouse.push([w * (0.15 + 0.7 * t), h * (0.75 - 0.1 * Math.cos(t * Math.PI * 2)), 0.5]);
  }
  return {pen, mouse};
}

// The frame times of a timed run, in the title and to the test: per move the mean and worst
// time until the frame was issued, and the mean, median and 95th percentile until the GPU
// had finished it (milliseconds).
async function reportFrames(times, finished) {
  const sorted = [...finished].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.round(p * (sorted.length - 1)))];
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  const summary = {moves: times.length, meanMs: +mean(times).toFixed(2), worstMs: +Math.max(...times).toFixed(2),
                   finishedMeanMs: +mean(finished).toFixed(3), finishedMedianMs: +at(0.5).toFixed(3),
                   finishedP95Ms: +at(0.95).toFixed(3)};
  document.title = 'penmark: done ' + JSON.stringify(summary);
  await report(JSON.stringify(summary), 'application/json');
}

// ?floor=1: what the exercise is measured against, on the same canvas: the same moves, one
// per animation frame, each drawing one canvas-sized texture and nothing else, timed the
// same way (the event, the frame, then a one-pixel read that waits for the GPU).
async function floor() {
  const box = element.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  element.width = Math.round(box.width * ratio);
  element.height = Math.round(box.height * ratio);
  // The context the engine asks for (platform/gpu/WebGLContextProvider.cpp): an opaque canvas
  // with no multisampling, depth or stencil, and no drawing buffer kept between frames.
  const gl = element.getContext('webgl2', {alpha: false, depth: false, stencil: false, antialias: false,
                                           premultipliedAlpha: true, preserveDrawingBuffer: false});
  if (!gl) throw new Error('this browser gives no WebGL2 context');
  const shader = (type, source) => {
    const made = gl.createShader(type);
    gl.shaderSource(made, source);
    gl.compileShader(made);
    return made;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, `#version 300 es
out vec2 uv;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  uv = c;
  gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}`));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, `#version 300 es
precision mediump float;
uniform sampler2D picture;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(picture, uv); }`));
  gl.linkProgram(program);
  const pixels = new Uint8Array(element.width * element.height * 4);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = (i * 13) % 251;
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, element.width, element.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.bindVertexArray(gl.createVertexArray());
  gl.useProgram(program);
  gl.viewport(0, 0, element.width, element.height);
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const {pen, mouse} = exerciseStrokes(box.width, box.height);
  const times = [], finished = [], pixel = new Uint8Array(4);
  for (const points of [pen, mouse])
    for (const [x, y, pressure] of points.slice(1)) {
      const start = performance.now();
      element.dispatchEvent(new PointerEvent('pointermove', {pointerId: 1, isPrimary: true, buttons: 1,
        clientX: box.left + x, clientY: box.top + y, pressure, bubbles: true, cancelable: true}));
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      times.push(performance.now() - start);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      finished.push(performance.now() - start);
      await nextFrame();
    }
  await reportFrames(times, finished);
}

// ?exercise=1: a long pen stroke with pressure and a mouse stroke, sent through the same
// pointer listeners as real input, one move per animation frame; then the title tells the
// mean and worst frame time (input, paint and composite) in milliseconds, and the frame time
// until the GPU has finished the frame (a one-pixel read of the page's canvas waits for it):
// its mean, median and 95th percentile.
async function exercise(module) {
  const box = element.getBoundingClientRect();
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const send = (type, pointerType, id, x, y, pressure) => element.dispatchEvent(new PointerEvent(type, {
    pointerId: id, pointerType, isPrimary: true, button: 0, buttons: type === 'pointerup' ? 0 : 1,
    clientX: box.left + x, clientY: box.top + y, pressure, bubbles: true, cancelable: true}));
  const times = [], finished = [];
  const gl = element.getContext('webgl2');
  const pixel = new Uint8Array(4);
  const stroke = async (pointerType, id, points) => {
    send('pointerdown', pointerType, id, points[0][0], points[0][1], points[0][2]);
    for (const [x, y, pressure] of points.slice(1)) {
      const start = performance.now();
      send('pointermove', pointerType, id, x, y, pressure);
      module.ccall('penmark_frame', 'number', ['number', 'number', 'number'], [element.width, element.height, 0]);
      times.push(performance.now() - start);
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      finished.push(performance.now() - start);
      await nextFrame();
    }
    const last = points[points.length - 1];
    send('pointerup', pointerType, id, last[0], last[1], 0);
  };
  const {pen, mouse} = exerciseStrokes(box.width, box.height);
  await stroke('pen', 2, pen);
  document.getElementById('eraser').click();
  document.getElementById('pen').click();
  const color = document.getElementById('color');
  color.value = '#fd6f71';
  color.dispatchEvent(new Event('input'));
  await stroke('mouse', 1, mouse);
  await nextFrame();
  await reportFrames(times, finished);
  // The canvas keeps no drawing buffer between frames: the picture is taken right after one.
  module.ccall('penmark_frame', 'number', ['number', 'number', 'number'], [element.width, element.height, 1]);
  const picture = await new Promise((resolve) => element.toBlob(resolve, 'image/png'));
  await report(picture, 'image/png');
}

(async () => {
  try {
    if (params.has('script') || params.has('decode')) document.body.classList.add('replay');
    if (params.get('floor') === '1') {
      await floor();
      return;
    }
    const module = await createPenmark({canvas: element});
    if (params.has('decode')) {
      await decodeAll(module);
      document.title = 'penmark: done';
    } else if (params.has('script')) {
      await replay(module);
      document.title = 'penmark: done';
    } else {
      interactive(module);
    }
  } catch (error) {
    fail(error && error.message ? error.message + (error.errno !== undefined ? ' (errno ' + error.errno + ')' : '') : error);
    await report(document.title, 'text/plain').catch(() => {});
  }
})();
