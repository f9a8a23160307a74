// The game as assistive technology sees it, kept beside the canvas: every control the game
// shows is a real <button> with the game's own texts for a label, laid over its place on the
// canvas; the panels that are up are dialogs with their titles; the balance and the rate are
// text a reader can go to, and a polite announcement at most every few seconds. The game
// describes all of it (AccessView); the page asks for the description only when its version
// moves, so a frame in which nothing described changed costs one call.
//
// The buttons let the pointer through to the canvas (a finger's tap is the canvas's tap,
// on the same spot); a click on one (Enter, Space, a screen reader's activation) presses
// the control as a tap would. Tab and Shift+Tab are the browser's own, in the buttons' order,
// which is the game's reading order; the game draws the focus ring on the canvas.

const ANNOUNCE_EVERY = 5000;  // ms between announcements of the balance, at most
const STATUS_EVERY = 1000;    // ms between updates of the balance's text

const STYLE = `
#access { position: fixed; inset: 0; pointer-events: none; overflow: hidden; }
#access button, #access [role=dialog] { position: fixed; margin: 0; padding: 0; border: 0;
  background: transparent; color: transparent; font-size: 1px; pointer-events: none; }
#access button { overflow: hidden; }
#access button:focus { outline: none; }
#access .read { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
  white-space: nowrap; }
`;

export class AccessLayer {
  // `onPage(x0, y0, x1, y1)` maps a rectangle of interface units to CSS pixels.
  constructor(module, onPage) {
    this.module = module;
    this.onPage = onPage;
    this.version = -1;
    this.description = null;
    this.buttons = new Map();  // control name -> button
    this.dialogs = new Map();  // dialog name -> its element
    this.order = "";
    this.lastStatus = -Infinity;
    this.lastAnnounced = -Infinity;
    this.announced = "";
    this.statusText = "";

    const style = document.createElement("style");
    style.textContent = STYLE;
    document.head.append(style);
    this.root = document.createElement("div");
    this.root.id = "access";
    this.status = document.createElement("p");
    this.status.className = "read";
    this.status.id = "access-status";
    this.live = document.createElement("div");
    this.live.className = "read";
    this.live.setAttribute("aria-live", "polite");
    this.live.id = "access-live";
    this.controls = document.createElement("div");
    this.root.append(this.status, this.controls, this.live);
    document.body.append(this.root);

    // The game's focus follows the page's; off the buttons, the game has none.
    this.root.addEventListener("focusin", (event) => {
      const index = this.indexOf(event.target);
      if (index >= 0) module._coinrig_access_focus(index);
    });
    this.root.addEventListener("focusout", (event) => {
      if (!event.relatedTarget || !this.root.contains(event.relatedTarget)) module._coinrig_access_focus(-1);
    });
    this.root.addEventListener("click", (event) => {
      const index = this.indexOf(event.target);
      if (index >= 0) module._coinrig_access_press(index);
    });
  }

  indexOf(target) {
    const name = target?.dataset?.control;
    if (!name || !this.description) return -1;
    return this.description.controls.findIndex((c) => c.name === name);
  }

  // A pointer on the canvas: the keyboard's focus (and its ring) goes.
  pointerUsed() {
    if (this.root.contains(document.activeElement)) document.activeElement.blur();
  }

  // Once a frame: nothing to do unless the description moved, or a second passed.
  frame(now) {
    const version = this.module._coinrig_access_version();
    if (version !== this.version) {
      this.version = version;
      this.refresh(JSON.parse(this.module.UTF8ToString(this.module._coinrig_access())));
    }
    if (now - this.lastStatus >= STATUS_EVERY) {
      this.lastStatus = now;
      this.updateStatus(now);
    }
  }

  updateStatus(now) {
    const texts = JSON.parse(this.module.UTF8ToString(this.module._coinrig_access_status()));
    const parts = [];
    if (texts.balance !== undefined) parts.push(`Balance ${texts.balance}`);
    if (texts.rate !== undefined) parts.push(texts.rate.replace(/\/S$/i, " per second"));
    const text = parts.join(", ");
    if (text !== this.statusText) {
      this.statusText = text;
      this.status.textContent = text;
    }
    if (text && text !== this.announced && now - this.lastAnnounced >= ANNOUNCE_EVERY) {
      this.lastAnnounced = now;
      this.announced = text;
      this.live.textContent = text;
    }
  }

  place(element, rect) {
    const empty = !(rect[2] > rect[0] && rect[3] > rect[1]);
    const box = empty ? { x: 0, y: 0, width: 1, height: 1 } : this.onPage(...rect);
    const s = element.style;
    s.left = `${box.x}px`;
    s.top = `${box.y}px`;
    s.width = `${box.width}px`;
    s.height = `${box.height}px`;
  }

  // Places everything again (the page was resized).
  layout() {
    if (!this.description) return;
    for (const c of this.description.controls) {
      const button = this.buttons.get(c.name);
      if (button) this.place(button, c.rect);
    }
    for (const d of this.description.dialogs) {
      const dialog = this.dialogs.get(d.name);
      if (dialog) this.place(dialog, d.rect);
    }
  }

  refresh(description) {
    const focusedName = this.root.contains(document.activeElement) ? document.activeElement.dataset.control : null;
    this.description = description;
    const dialogs = new Map();
    for (const d of description.dialogs) {
      let dialog = this.dialogs.get(d.name);
      if (!dialog) {
        dialog = document.createElement("div");
        dialog.setAttribute("role", "dialog");
        dialog.dataset.dialog = d.name;
        const text = document.createElement("p");
        text.className = "read";
        text.id = `access-${d.name}-text`;
        dialog.append(text);
        dialog.setAttribute("aria-describedby", text.id);
      }
      dialog.setAttribute("aria-label", d.title);
      this.place(dialog, d.rect);
      if (dialog.firstChild.textContent !== d.text) dialog.firstChild.textContent = d.text;
      dialogs.set(d.name, dialog);
    }
    const buttons = new Map();
    for (const c of description.controls) {
      let button = this.buttons.get(c.name);
      if (!button) {
        button = document.createElement("button");
        button.type = "button";
        button.dataset.control = c.name;
      }
      if (button.textContent !== c.label) {
        button.textContent = c.label;
        button.setAttribute("aria-label", c.label);
      }
      this.place(button, c.rect);
      buttons.set(c.name, button);
    }
    // The order of the nodes is the order of Tab: only moved when it changed.
    const order = description.controls.map((c) => `${c.dialog}:${c.name}`).join(",") + "|" +
                  description.dialogs.map((d) => d.name).join(",");
    if (order !== this.order) {
      this.order = order;
      const nodes = [];
      let open = null;
      for (const c of description.controls) {
        if (c.dialog < 0) {
          open = null;
          nodes.push(buttons.get(c.name));
          continue;
        }
        const dialog = dialogs.get(description.dialogs[c.dialog].name);
        if (open !== dialog) {
          open = dialog;
          dialog.replaceChildren(dialog.firstChild);
          nodes.push(dialog);
        }
        dialog.append(buttons.get(c.name));
      }
      for (const [, dialog] of dialogs) if (!dialog.isConnected && !nodes.includes(dialog)) nodes.push(dialog);
      this.controls.replaceChildren(...nodes);
    }
    for (const [name, dialog] of this.dialogs) if (!dialogs.has(name)) dialog.remove();
    this.buttons = buttons;
    this.dialogs = dialogs;
    // The game moves the focus into a panel that came up and back when it goes; the page
    // follows it while the player is on the controls. Nodes moved above lose the focus:
    // it is given back.
    const wanted = description.focus >= 0 ? description.controls[description.focus].name : null;
    const target = wanted ?? (focusedName && buttons.has(focusedName) ? focusedName : null);
    if (target && (focusedName !== null || wanted !== null)) {
      const button = buttons.get(target);
      if (document.activeElement !== button) button.focus({ preventScroll: true });
    }
  }
}
