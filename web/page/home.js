// What only the page knows about its home in the browser, shown in the game's own elements:
// whether the saves are kept (storage_status in the statistics panel), a warning while the
// stores fail (storage_warning), and persistent storage asked for at the moments a browser
// grants it (after the first purchase, once installed).
const WEEK_MS = 7 * 24 * 3600 * 1000;
const REMINDED_KEY = "coinrig-export-reminded";
const KEPT = "Saves: kept by this browser";
const MAY_GO = "Saves may be cleared: install the game or export a copy";
const REMIND = "Saves may be cleared: export a copy (Export below) or install the game";

export class PageHome {
  constructor(module) {
    this.module = module;
    this.kept = null;        // navigator.storage.persisted(), once known
    this.trouble = null;     // why the stores fail, while they do
    this.asked = false;      // persist() asked after a purchase
    this.firstOpened = Date.now();
  }

  // Shows or hides an element of the game's screen; `text` replaces its label unless empty.
  element(name, text, shown) {
    const m = this.module;
    const nameSize = m.lengthBytesUTF8(name) + 1, textSize = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(nameSize + textSize);
    m.stringToUTF8(name, at, nameSize);
    m.stringToUTF8(text, at + nameSize, textSize);
    m._coinrig_page_element(at, at + nameSize, shown ? 1 : 0);
    m._free(at);
  }

  // The stores fail (reason) or work again (null).
  storageTrouble(reason) {
    this.trouble = reason;
    if (reason) {
      const text = `Saves are not being kept: ${reason}`;
      console.error(`coinrig: ${text}`);
      this.element("storage_warning", text, true);
    } else {
      this.element("storage_warning", "", false);
    }
    this.showStatus();
  }

  showStatus() {
    let text;
    if (this.trouble) {
      text = `Saves are not being kept: ${this.trouble}`;
    } else if (this.kept === null) {
      return;
    } else if (this.kept) {
      text = KEPT;
    } else {
      text = this.remindDue() ? REMIND : MAY_GO;
    }
    this.element("storage_status", text, true);
  }

  // A week after the first visit, and a week after each reminder since, the status asks
  // for an export while the browser may clear the saves.
  remindDue() {
    let since;
    try {
      since = Number(localStorage.getItem(REMINDED_KEY)) || 0;
      if (!since) {
        localStorage.setItem(REMINDED_KEY, String(this.firstOpened));
        return false;
      }
    } catch {
      return false;
    }
    return Date.now() - since >= WEEK_MS;
  }

  // Once the player saw the reminder (an export made): the next one a week later.
  exported() {
    try {
      localStorage.setItem(REMINDED_KEY, String(Date.now()));
    } catch {
      // no local storage: reminded again next time
    }
    this.showStatus();
  }

  async start() {
    const storage = navigator.storage;
    this.kept = storage?.persisted ? await storage.persisted().catch(() => false) : false;
    if (!this.kept && installed()) await this.persist();
    this.showStatus();
    window.matchMedia?.("(display-mode: standalone), (display-mode: fullscreen)")
      .addEventListener?.("change", (event) => { if (event.matches) this.persist(); });
    window.addEventListener("appinstalled", () => this.persist());
  }

  // After a purchase: the first one asks for storage that is kept.
  purchased() {
    if (this.asked || this.kept) return;
    this.asked = true;
    this.persist();
  }

  async persist() {
    const storage = navigator.storage;
    if (!storage?.persist || this.kept) return;
    this.kept = await storage.persist().catch(() => false);
    this.showStatus();
  }
}

function installed() {
  return window.matchMedia?.("(display-mode: standalone), (display-mode: fullscreen)").matches ||
    navigator.standalone === true;
}
