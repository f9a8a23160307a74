// Draws the game's draw list on a canvas with the 2D context: the records WebGame writes into
// the module's memory, in their order, as the desktop renderer draws them. Interface space
// is the 1080 x 1920 canvas with y up, letterboxed into the canvas element's pixels.
export const CANVAS_WIDTH = 1080;
export const CANVAS_HEIGHT = 1920;
const STRIDE = 25;  // 32-bit words per record
const FILL = 1, PICTURE = 2, TEXT = 3;
const FONT = "CoinRigText";
// DejaVu Sans Bold's vertical metrics in ems, as SDL_ttf lays its lines out.
const ASCENT = 0.928, LINE_SKIP = 1.164;

export function letterbox(width, height) {
  const scale = Math.min(width / CANVAS_WIDTH, height / CANVAS_HEIGHT);
  return { scale, offsetX: (width - CANVAS_WIDTH * scale) / 2, offsetY: (height - CANVAS_HEIGHT * scale) / 2,
           width, height };
}

export class CanvasRenderer {
  constructor(canvas, module, pictureBytes) {
    this.canvas = canvas;
    this.ctx = canvas.getContext("2d", { alpha: false });
    this.module = module;
    this.pictureBytes = pictureBytes;  // path -> {bytes, type} or null
    this.view = letterbox(canvas.width, canvas.height);
    this.pictures = new Map();  // path number -> HTMLImageElement (drawn once loaded) or null
    this.tinted = new Map();    // "number|rgb" -> canvas of the picture times the colour
    this.texts = new Map();     // label number -> {revision, lines: [string]}
    this.textsSerial = -1;
    this.fonts = new Map();     // pixel size -> CSS font text
    this.colors = new Map();    // packed rgb -> CSS colour text
  }

  resize(width, height) {
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    this.view = letterbox(width, height);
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

  // The picture multiplied by a colour, as a tinted texture draws in SDL.
  tint(ref, image, r, g, b) {
    const key = `${ref}|${this.color(r, g, b)}`;
    let copy = this.tinted.get(key);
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
      this.tinted.set(key, copy);
    }
    return copy;
  }

  // Sets the map from a record's local space (y up) to canvas pixels (y down).
  place(f, base) {
    const v = this.view;
    const a = f[base + 1], b = f[base + 2], c = f[base + 3], d = f[base + 4], tx = f[base + 5], ty = f[base + 6];
    const s = v.scale;
    const oy = v.offsetY + CANVAS_HEIGHT * s;
    this.ctx.setTransform(s * a, -s * b, s * c, -s * d, v.offsetX + s * tx, oy - s * ty);
  }

  clip(f, base) {
    const v = this.view, s = v.scale;
    const x0 = f[base + 16], y0 = f[base + 17], x1 = f[base + 18], y1 = f[base + 19];
    this.ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.ctx.beginPath();
    this.ctx.rect(v.offsetX + x0 * s, v.offsetY + (CANVAS_HEIGHT - y1) * s, (x1 - x0) * s, (y1 - y0) * s);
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
    ctx.rect(v.offsetX, v.offsetY, CANVAS_WIDTH * v.scale, CANVAS_HEIGHT * v.scale);
    ctx.clip();
    const serial = m._coinrig_screen_serial();
    if (serial !== this.textsSerial) {
      this.texts.clear();
      this.textsSerial = serial;
    }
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
    const source = r >= 1 && g >= 1 && b >= 1 ? image : this.tint(ref, image, r, g, b);
    // The picture's top edge is the rectangle's y1: draw it upside down into a y-up space.
    ctx.transform(1, 0, 0, -1, 0, y0 + y1);
    ctx.drawImage(source, x0, y0, x1 - x0, y1 - y0);
  }

  lines(ref, revision, wrap, width, pixels) {
    let entry = this.texts.get(ref);
    if (entry && entry.revision === revision && entry.width === width && entry.pixels === pixels) return entry.lines;
    const text = this.module.UTF8ToString(this.module._coinrig_label_text(ref));
    const ctx = this.ctx;
    const lines = [];
    for (const paragraph of text.split("\n")) {
      if (!wrap) {
        lines.push(paragraph);
        continue;
      }
      let line = "";
      for (const word of paragraph.split(" ")) {
        const candidate = line ? `${line} ${word}` : word;
        if (line && ctx.measureText(candidate).width > width) {
          lines.push(line);
          line = word;
        } else {
          line = candidate;
        }
      }
      lines.push(line);
    }
    const widths = lines.map((l) => ctx.measureText(l).width);
    entry = { revision, width, pixels, lines, widths, widest: Math.max(0, ...widths) };
    this.texts.set(ref, entry);
    return entry.lines;
  }

  text(f, u, base) {
    const ctx = this.ctx, s = this.view.scale;
    const a = f[base + 1], b = f[base + 2], c = f[base + 3], d = f[base + 4];
    const unitsX = Math.hypot(a, b) * s, unitsY = Math.hypot(c, d) * s;
    const pixels = Math.round(f[base + 22] * unitsY);
    if (pixels < 2 || unitsX <= 0 || pixels > 2000) return;
    const x0 = f[base + 7], y0 = f[base + 8], x1 = f[base + 9], y1 = f[base + 10];
    const ref = u[base + 20], align = u[base + 23], wrap = u[base + 24] !== 0;
    ctx.font = this.font(pixels);
    const wrapPixels = wrap ? (x1 - x0) * unitsX : 0;
    this.lines(ref, u[base + 21], wrap, wrapPixels, pixels);
    const entry = this.texts.get(ref);
    // In pixels from here on, with y down, about the rectangle's centre.
    this.place(f, base);
    ctx.transform(1 / unitsX, 0, 0, -1 / unitsY, (x0 + x1) / 2, (y0 + y1) / 2);
    const w = entry.widest, lineSkip = Math.round(pixels * LINE_SKIP);
    const h = lineSkip * entry.lines.length;
    const halfWidth = (x1 - x0) * unitsX / 2;
    let left = -w / 2;
    if (x1 > x0 && align === 1) left = -halfWidth;
    if (x1 > x0 && align === 2) left = halfWidth - w;
    ctx.fillStyle = this.color(f[base + 11], f[base + 12], f[base + 13]);
    for (let i = 0; i < entry.lines.length; ++i) {
      let x = left;
      if (align === 0) x += (w - entry.widths[i]) / 2;
      else if (align === 2) x += w - entry.widths[i];
      ctx.fillText(entry.lines[i], x, -h / 2 + i * lineSkip + Math.round(pixels * ASCENT));
    }
  }
}
