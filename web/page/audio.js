// Web Audio for the game's sounds. Browsers allow sound only after a touch, so the context
// starts on the first one; until then plays are dropped, as on a phone with the sound off.
const SHOT_GAIN = 0.75;
const LOOP_GAIN = 0.2;

export class GameAudio {
  constructor(readFile) {
    this.readFile = readFile;  // clip name -> bytes or null
    this.context = null;
    this.buffers = new Map();  // clip -> AudioBuffer, or null while decoding or when missing
    this.loops = new Map();    // source number -> AudioBufferSourceNode, while it hums
    this.wanted = new Map();   // source number -> clip, the loops the game has on
    this.retry = false;        // something changed that may let a waiting loop start
  }

  unlock() {
    if (!this.context) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      this.context = new Context();
      this.context.onstatechange = () => { this.retry = true; };
    }
    this.retry = true;
    if (this.context.state === "suspended") this.context.resume();
  }

  suspend() {
    if (this.context && this.context.state === "running") this.context.suspend();
  }

  buffer(clip) {
    if (this.buffers.has(clip)) return this.buffers.get(clip);
    // Asked again once there is a context to decode with; the file is not read before.
    if (!this.context) return null;
    this.buffers.set(clip, null);
    const bytes = this.readFile(clip);
    if (bytes) {
      this.context.decodeAudioData(bytes.slice().buffer).then(
        (decoded) => {
          this.buffers.set(clip, decoded);
          this.retry = true;
        },
        () => console.warn(`coinrig: sound '${clip}' cannot be decoded`));
    }
    return null;
  }

  // `start`: true to start; `loop`: a humming loop, stopped later by its source number.
  change(start, source, clip, loop) {
    if (loop) {
      if (start) {
        this.wanted.set(source, clip);
        this.startLoop(source, clip);
      } else {
        this.wanted.delete(source);
        const node = this.loops.get(source);
        if (node) node.stop();
        this.loops.delete(source);
      }
      return;
    }
    if (start) this.play(this.buffer(clip), false);
  }

  // Once a frame: loops that could not start yet (no touch so far, or still decoding), tried
  // again only after something changed, so that a waiting frame makes no iterator.
  tick() {
    if (!this.retry) return;
    this.retry = false;
    if (this.wanted.size === this.loops.size) return;
    for (const [source, clip] of this.wanted) {
      if (!this.loops.has(source)) this.startLoop(source, clip);
    }
  }

  startLoop(source, clip) {
    const node = this.play(this.buffer(clip), true);
    if (node) this.loops.set(source, node);
  }

  play(buffer, loop) {
    if (!buffer || !this.context || this.context.state !== "running") return null;
    const node = this.context.createBufferSource();
    node.buffer = buffer;
    node.loop = loop;
    const gain = this.context.createGain();
    gain.gain.value = loop ? LOOP_GAIN : SHOT_GAIN;
    node.connect(gain).connect(this.context.destination);
    node.start();
    return node;
  }
}
