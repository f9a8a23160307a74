// Draws the game's draw list on a canvas with the 2D context: the records WebGame writes into
// the module's memory, in their order, as the desktop renderer draws them. Interface space
// is the visible area with y up (1080 x 1920 units until the game is given the page's
// shape), placed in the canvas element's pixels.
export const CANVAS_WIDTH = 1080;
export const CANVAS_HEIGHT = 1920;
const STRIDE = 25;  // 32-bit words per record
const FILL = 1, PICTURE = 2, TEXT = 3;
const FONT = "CoinRigText";
// DejaVu Sans Bold's vertical metrics in ems, as SDL_ttf lays its lines out.
const ASCENT = 0.928, LINE_SKIP = 1.164;
// The smallest size text is shrunk to: below it, it is unreadable anyway.
const SMALLEST = 6;
const MAX_LAYOUTS = 4096;
const MAX_NOTED = 2048;

// Units of `units` ({width, height}) fitted into pixels; bars only where the shape goes
// beyond what the game lays out for.
export function letterbox(width, height, units = { width: CANVAS_WIDTH, height: CANVAS_HEIGHT }) {
  const scale = Math.min(width / units.width, height / units.height);
  return { scale, offsetX: (width - units.width * scale) / 2, offsetY: (height - units.height * scale) / 2,
           width, height, unitsWidth: units.width, unitsHeight: units.height };
}

export class CanvasRenderer {
  constructor(canvas, module, pictureBytes) {
    this.canvas = canvas;
    this.ctx = canvas.getContext("2d", { alpha: false });
    this.module = module;
    this.pictureBytes = pictureBytes;  // path -> {bytes, type} or null
    this.units = { width: CANVAS_WIDTH, height: CANVAS_HEIGHT };
    this.view = letterbox(canvas.width, canvas.height, this.units);
    this.pictures = new Map();  // path number -> HTMLImageElement (drawn once loaded) or null
    this.tinted = new Map();    // path number -> packed rgb -> canvas of the picture times the colour
    this.texts = new Map();     // label number -> {revision, pixels, wrap, maxWidth, maxHeight, layout}
    this.layouts = new Map();   // text -> its fitted layout, with the box it was fitted to
    this.textsSerial = -1;
    this.fonts = new Map();     // pixel size -> CSS font text
    this.colors = new Map();    // packed rgb -> CSS colour text
    this.drawnBoxes = new Float32Array(MAX_NOTED * 8);
    // Numbers handed to noteText and bounds: given as arguments, each one would be boxed.
    this.scratch = new Float64Array(8);
    this.drawnLayouts = [];
    this.drawnCount = 0;
  }

  // A font face arrived: every text is measured again with it.
  fontsChanged() {
    this.texts.clear();
    this.layouts.clear();
  }

  // Backing pixels, and the visible area in interface units they show.
  resize(width, height, units = this.units) {
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    this.units = units;
    this.view = letterbox(width, height, units);
  }

  picture(ref) {
    let image = this.pictures.get(ref);
    if (image !== undefined) return image && image.complete && image.naturalWidth > 0 ? image : null;
    image = null;
    const path = this.module.UTF8ToString(this.module._coinrig_path(ref));
    const file = this.pictureBytes(path);
    if (file) {
      image = new Image();
      image.decoding = "async";
      image.src = URL.createObjectURL(new Blob([file.bytes], { type: file.type }));
    } else {
      console.warn(`coinrig: picture '${path}' is missing`);
    }
    this.pictures.set(ref, image);
    return null;
  }

  color(r, g, b) {
    const key = (Math.round(r * 255) << 16) | (Math.round(g * 255) << 8) | Math.round(b * 255);
    let text = this.colors.get(key);
    if (!text) {
      text = `rgb(${key >> 16},${(key >> 8) & 255},${key & 255})`;
      this.colors.set(key, text);
    }
    return text;
  }

  font(pixels) {
    let text = this.fonts.get(pixels);
    if (!text) {
      text = `${pixels}px ${FONT}`;
      this.fonts.set(pixels, text);
    }
    return text;
  }

  // The picture multiplied by the record's colour, as a tinted texture draws in SDL. The
  // colour is read here: handed over as arguments, its numbers would be boxed at every call.
  tint(ref, image, f, base) {
    const r = f[base + 11], g = f[base + 12], b = f[base + 13];
    // Keyed by numbers: a key made as text would be a new string every frame.
    const key = (Math.round(r * 255) << 16) | (Math.round(g * 255) << 8) | Math.round(b * 255);
    let byColor = this.tinted.get(ref);
    if (!byColor) {
      byColor = new Map();
      this.tinted.set(ref, byColor);
    }
    let copy = byColor.get(key);
    if (!copy) {
      copy = document.createElement("canvas");
      copy.width = Math.max(1, Math.min(2048, image.naturalWidth * 2));
      copy.height = Math.max(1, Math.min(2048, image.naturalHeight * 2));
      const c = copy.getContext("2d");
      c.drawImage(image, 0, 0, copy.width, copy.height);
      c.globalCompositeOperation = "multiply";
      c.fillStyle = this.color(r, g, b);
      c.fillRect(0, 0, copy.width, copy.height);
      c.globalCompositeOperation = "destination-in";
      c.drawImage(image, 0, 0, copy.width, copy.height);
      byColor.set(key, copy);
    }
    return copy;
  }

  // Sets the map from a record's local space (y up) to canvas pixels (y down).
  place(f, base) {
    const v = this.view;
    const a = f[base + 1], b = f[base + 2], c = f[base + 3], d = f[base + 4], tx = f[base + 5], ty = f[base + 6];
    const s = v.scale;
    const oy = v.offsetY + v.unitsHeight * s;
    this.ctx.setTransform(s * a, -s * b, s * c, -s * d, v.offsetX + s * tx, oy - s * ty);
  }

  clip(f, base) {
    const v = this.view, s = v.scale;
    const x0 = f[base + 16], y0 = f[base + 17], x1 = f[base + 18], y1 = f[base + 19];
    this.ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.ctx.beginPath();
    this.ctx.rect(v.offsetX + x0 * s, v.offsetY + (v.unitsHeight - y1) * s, (x1 - x0) * s, (y1 - y0) * s);
    this.ctx.clip();
  }

  draw() {
    const m = this.module, ctx = this.ctx, v = this.view;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, v.width, v.height);
    // Nothing of the game outside the canvas: the bars stay black.
    ctx.save();
    ctx.beginPath();
    ctx.rect(v.offsetX, v.offsetY, v.unitsWidth * v.scale, v.unitsHeight * v.scale);
    ctx.clip();
    const serial = m._coinrig_screen_serial();
    if (serial !== this.textsSerial) {
      this.texts.clear();
      this.textsSerial = serial;
    }
    this.drawnCount = 0;
    const count = m._coinrig_draw_count();
    const base0 = m._coinrig_draws() >> 2;
    const f = m.HEAPF32, u = m.HEAPU32;
    for (let i = 0; i < count; ++i) {
      const base = base0 + i * STRIDE;
      const alpha = f[base + 14];
      if (alpha <= 0) continue;
      const clipped = u[base + 15] !== 0;
      if (clipped) {
        ctx.save();
        this.clip(f, base);
      }
      ctx.globalAlpha = alpha;
      const kind = u[base];
      if (kind === TEXT) this.text(f, u, base);
      else this.quad(kind, f, u, base);
      if (clipped) ctx.restore();
    }
    ctx.restore();
  }

  quad(kind, f, u, base) {
    const ctx = this.ctx;
    const x0 = f[base + 7], y0 = f[base + 8], x1 = f[base + 9], y1 = f[base + 10];
    const r = f[base + 11], g = f[base + 12], b = f[base + 13];
    this.place(f, base);
    if (kind === FILL) {
      ctx.fillStyle = this.color(r, g, b);
      ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
      return;
    }
    const ref = u[base + 20];
    const image = this.picture(ref);
    if (!image) return;
    const source = r >= 1 && g >= 1 && b >= 1 ? image : this.tint(ref, image, f, base);
    // The picture's top edge is the rectangle's y1: drawn upside down into a y-up space, its
    // rectangle in the transform (fractional numbers given to drawImage are boxed each call).
    ctx.transform(x1 - x0, 0, 0, y0 - y1, x0, y1);
    ctx.drawImage(source, 0, 0, 1, 1);
  }

  // The label's text laid out as the window lays it out: wrapped at spaces within the
  // rectangle, then drawn smaller until it fits, never cut. Kept per label and per text, so a
  // frame whose labels did not change measures nothing.
  layout(ref, revision, pixels, wrap, maxWidth, maxHeight) {
    let entry = this.texts.get(ref);
    if (entry && entry.revision === revision && entry.pixels === pixels && entry.wrap === wrap &&
        entry.maxWidth === maxWidth && entry.maxHeight === maxHeight) return entry.layout;
    const text = this.module.UTF8ToString(this.module._coinrig_label_text(ref));
    // By text alone, so a changed label builds no key: one laid out for another box is redone.
    let layout = this.layouts.get(text);
    if (!layout || layout.pixels !== pixels || layout.wrap !== wrap || layout.maxWidth !== maxWidth ||
        layout.maxHeight !== maxHeight) {
      // Counting labels would fill it without end: start again past a bound.
      if (this.layouts.size >= MAX_LAYOUTS) this.layouts.clear();
      layout = this.fitted(text, pixels, wrap, maxWidth, maxHeight);
      layout.pixels = pixels;
      layout.wrap = wrap;
      layout.maxWidth = maxWidth;
      layout.maxHeight = maxHeight;
      this.layouts.set(text, layout);
    }
    if (!entry) {
      entry = {};
      this.texts.set(ref, entry);
    }
    entry.revision = revision;
    entry.pixels = pixels;
    entry.wrap = wrap;
    entry.maxWidth = maxWidth;
    entry.maxHeight = maxHeight;
    entry.layout = layout;
    return layout;
  }

  fitted(text, pixels, wrap, maxWidth, maxHeight) {
    const ctx = this.ctx;
    let size = pixels;
    if (wrap === 0 && maxWidth > 0) {
      // One line: measure first, so only the fitting size is laid out.
      for (let attempt = 0; attempt < 8 && size > SMALLEST; ++attempt) {
        ctx.font = this.font(size);
        const w = ctx.measureText(text).width;
        if (w <= maxWidth) break;
        size = Math.max(SMALLEST, Math.min(size - 1, Math.floor(size * maxWidth / w)));
      }
      return this.laidOut(text, size, 0);
    }
    let layout = this.laidOut(text, size, wrap);
    // Wrapped: too many lines for the rectangle's height, or a word too long for a line.
    while (size > SMALLEST && ((maxHeight > 0 && layout.height > maxHeight) ||
                               (maxWidth > 0 && layout.widest > maxWidth))) {
      size = Math.max(SMALLEST, size - Math.max(1, Math.floor(size / 12)));
      layout = this.laidOut(text, size, wrap);
    }
    return layout;
  }

  // The lines of the text at a size, broken at spaces to stay within `wrap` pixels (0: only
  // at line breaks); a word longer than a line stays whole.
  laidOut(text, size, wrap) {
    const ctx = this.ctx;
    const font = this.font(size);
    ctx.font = font;
    const lines = [];
    for (const paragraph of text.split("\n")) {
      if (wrap === 0) {
        lines.push(paragraph);
        continue;
      }
      let line = "";
      for (const word of paragraph.split(" ")) {
        const candidate = line ? `${line} ${word}` : word;
        if (line && ctx.measureText(candidate).width > wrap) {
          lines.push(line);
          line = word;
        } else {
          line = candidate;
        }
      }
      lines.push(line);
    }
    const widths = lines.map((l) => ctx.measureText(l).width);
    const lineSkip = Math.round(size * LINE_SKIP);
    return { text, font, size, lines, widths, widest: Math.max(0, ...widths), lineSkip,
             ascent: Math.round(size * ASCENT), height: lineSkip * lines.length,
             pixels: 0, wrap: 0, maxWidth: 0, maxHeight: 0 };  // the box, set by layout()
  }

  text(f, u, base) {
    const ctx = this.ctx, s = this.view.scale;
    const a = f[base + 1], b = f[base + 2], c = f[base + 3], d = f[base + 4];
    // Not Math.hypot: it allocates its arguments' array at every call.
    const unitsX = Math.sqrt(a * a + b * b) * s, unitsY = Math.sqrt(c * c + d * d) * s;
    const pixels = Math.round(f[base + 22] * unitsY);
    if (pixels < 2 || unitsX <= 0 || pixels > 2000) return;
    const x0 = f[base + 7], y0 = f[base + 8], x1 = f[base + 9], y1 = f[base + 10];
    const ref = u[base + 20], align = u[base + 23];
    const width = x1 - x0, height = y1 - y0;
    const wrap = u[base + 24] !== 0 && width > 0 ? Math.trunc(width * unitsX) : 0;
    const maxWidth = width > 0 ? Math.floor(width * unitsX) : 0;
    const maxHeight = height > 0 ? Math.floor(height * unitsY) : 0;
    const layout = this.layout(ref, u[base + 21], pixels, wrap, maxWidth, maxHeight);
    ctx.font = layout.font;
    // In pixels from here on, with y down, about the rectangle's centre.
    this.place(f, base);
    ctx.transform(1 / unitsX, 0, 0, -1 / unitsY, (x0 + x1) / 2, (y0 + y1) / 2);
    const w = layout.widest, h = layout.height;
    const halfWidth = width * unitsX / 2;
    let left = -w / 2;
    if (width > 0 && align === 1) left = -halfWidth;
    if (width > 0 && align === 2) left = halfWidth - w;
    const note = this.scratch;
    note[0] = left / unitsX;
    note[1] = w / unitsX;
    note[2] = h / unitsY;
    this.noteText(f, base, layout);
    ctx.fillStyle = this.color(f[base + 11], f[base + 12], f[base + 13]);
    for (let i = 0; i < layout.lines.length; ++i) {
      let x = left;
      if (align === 0) x += (w - layout.widths[i]) / 2;
      else if (align === 2) x += w - layout.widths[i];
      const y = -h / 2 + i * layout.lineSkip + layout.ascent;
      // Placed by the transform: a fractional position given to fillText is boxed each call.
      ctx.translate(x, y);
      ctx.fillText(layout.lines[i], 0, 0);
      ctx.translate(-x, -y);
    }
  }

  // Where the frame's texts went, against their labels' rectangles (interface units, the
  // bounds through the element's transform), for tests: kept in arrays the frames reuse.
  // The text's left edge, width and height come in scratch[0..2].
  noteText(f, base, layout) {
    const n = this.drawnCount;
    if (n >= MAX_NOTED) return;
    const s = this.scratch, left = s[0], w = s[1], h = s[2];
    const x0 = f[base + 7], y0 = f[base + 8], x1 = f[base + 9], y1 = f[base + 10];
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    s[3] = cx + left + w / 2;
    s[4] = cy;
    s[5] = w / 2;
    s[6] = h / 2;
    this.bounds(f, base, n * 8);
    s[3] = cx;
    s[5] = (x1 - x0) / 2;
    s[6] = (y1 - y0) / 2;
    this.bounds(f, base, n * 8 + 4);
    this.drawnLayouts[n] = layout;
    this.drawnCount = n + 1;
  }

  // The interface-space bounds of a local box (centre, half extents in scratch[3..6]) through
  // the record's map.
  bounds(f, base, out) {
    const s = this.scratch, px = s[3], py = s[4], hx = s[5], hy = s[6];
    const a = f[base + 1], b = f[base + 2], c = f[base + 3], d = f[base + 4];
    const wx = a * px + c * py + f[base + 5], wy = b * px + d * py + f[base + 6];
    const ex = Math.abs(a) * hx + Math.abs(c) * hy, ey = Math.abs(b) * hx + Math.abs(d) * hy;
    const box = this.drawnBoxes;
    box[out] = wx - ex;
    box[out + 1] = wy - ey;
    box[out + 2] = wx + ex;
    box[out + 3] = wy + ey;
  }

  // The last frame's texts: {text, size, drawn: [x0 y0 x1 y1], label: [x0 y0 x1 y1]}.
  drawnTexts() {
    const out = [];
    for (let i = 0; i < this.drawnCount; ++i) {
      const box = Array.from(this.drawnBoxes.subarray(i * 8, i * 8 + 8));
      out.push({ text: this.drawnLayouts[i].text, size: this.drawnLayouts[i].size,
                 drawn: box.slice(0, 4), label: box.slice(4) });
    }
    return out;
  }
}
