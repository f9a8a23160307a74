// The saved files in the browser: the data folder is kept in IndexedDB, in the store and the
// shape of emscripten's IDBFS (each file's bytes as they are on disk), and read into the
// in-memory folder before the game starts. The game's saves are written into the folder in a
// task of the page's own after the frame (a temporary file renamed into place); right after,
// only the files renamed into the folder or removed from it are stored, in one transaction.
// The whole folder (the log, the backups' folders) is stored when the page is hidden or left,
// after an import, after a store failed and when the database was lost.
//
// A store is one transaction: all of its files or none. One that fails leaves the folder to
// be stored whole, by the next store, so IndexedDB never holds part of a purchase. Failed
// stores are tried again, later each time; a database closed under the page (site data
// cleared, storage evicted) is opened again and given the whole folder.
const RETRY_FIRST_MS = 500;
const RETRY_LAST_MS = 8000;
// Failed stores in a row before the player is told.
const FAILURES_TOLD = 2;
// A shop's file: stored after a purchase.
const SHOP_FILE = /Shop[A-Za-z]*\.data$/;

export class SavedFiles {
  // `onTrouble(reason)`: the stores keep failing (reason) or work again (null);
  // `onPurchase()`: a shop's file was saved.
  constructor(module, dir, onTrouble = () => {}, onPurchase = () => {}) {
    this.module = module;
    this.dir = dir;
    this.onTrouble = onTrouble;
    this.onPurchase = onPurchase;
    this.whole = false;   // the next store takes the whole folder
    this.owed = false;    // a store failed or the database was lost: until a whole one is done
    this.busy = false;
    // Paths stored next, and those of the store under way: two pairs swapped, so that a
    // store makes no sets.
    this.stored = new Set();
    this.removed = new Set();
    this.storing = new Set();
    this.removing = new Set();
    this.waiters = [];    // flushes waiting for the next store
    this.settling = [];   // flushes that the store under way answers
    this.db = null;
    this.failures = 0;
    this.told = false;
    this.troubleText = null;
    this.lastError = null;
    this.retry = 0;       // the timer of the next try after a failure
    this.storeCount = 0;  // stores that completed, for tests
    this.completed = () => this.finish(null);
    this.aborted = (event) => this.finish(event.target.error || new Error("the store was aborted"));
    this.retried = () => {
      this.retry = 0;
      this.start();
    };
    // The browser closed the database (site data cleared, storage evicted) or another
    // connection wants it gone: let it go, open it again and store the whole folder.
    this.lost = () => {
      this.forget();
      this.owed = true;
      if (!this.busy && !this.retry) this.retry = setTimeout(this.retried, 0);
    };
  }

  // Mounts the folder and reads what IndexedDB holds into it.
  load() {
    const FS = this.module.FS;
    FS.mkdir(this.dir);
    FS.mount(this.module.IDBFS, {}, this.dir);
    const rename = FS.rename;
    const prefix = this.dir + "/";
    // A file directly in the folder is stored alone; anything deeper (its folder may not be
    // stored yet) takes the whole folder.
    const direct = (path) => path.startsWith(prefix) && path.indexOf("/", prefix.length) < 0;
    FS.rename = (from, to) => {
      // The in-memory file system keeps a replaced file's node (and its bytes) in its name
      // table: every save would leave one behind. It goes once the new one is in place.
      let replaced = null;
      try {
        replaced = FS.lookupPath(to).node;
      } catch {
        replaced = null;
      }
      rename(from, to);
      if (replaced !== null && replaced.parent !== replaced && FS.lookupPath(to).node !== replaced) {
        FS.hashRemoveNode(replaced);
        replaced.contents = null;
      }
      if (from.startsWith(prefix)) this.remove(from, direct(from));
      if (to.startsWith(prefix)) this.store(to, direct(to));
    };
    const unlink = FS.unlink;
    FS.unlink = (path) => {
      unlink(path);
      if (path.startsWith(prefix)) this.remove(path, direct(path));
    };
    return new Promise((resolve, reject) => FS.syncfs(true, (error) => (error ? reject(error) : resolve())));
  }

  store(path, direct) {
    if (!direct) this.whole = true;
    this.removed.delete(path);
    this.stored.add(path);
    if (SHOP_FILE.test(path)) this.onPurchase();
  }

  remove(path, direct) {
    if (!direct) this.whole = true;
    this.stored.delete(path);
    this.removed.add(path);
  }

  // Files changed in the folder that a store should take now (none while one is under way
  // or a failed one waits to be tried again: those take them).
  get changed() {
    return !this.busy && !this.retry && (this.whole || this.owed || this.stored.size > 0 || this.removed.size > 0);
  }

  // Whether the stores work: false once they failed FAILURES_TOLD times in a row; `trouble`
  // says why.
  get keeping() {
    return !this.told;
  }
  get trouble() {
    return this.told ? this.troubleText : null;
  }

  // After the game's saves were written into the folder: stores what they changed, unless a
  // store is under way or a failed one waits to be tried again.
  writeBack() {
    if (!this.busy && !this.retry && (this.whole || this.owed || this.stored.size > 0 || this.removed.size > 0)) this.start();
  }

  // The whole folder, in a store that begins after this call: when hidden or left, after an
  // import. True when it stored everything.
  flush() {
    this.whole = true;
    const settled = new Promise((resolve) => this.waiters.push(resolve));
    if (this.retry) {
      clearTimeout(this.retry);
      this.retry = 0;
    }
    if (!this.busy) this.start();
    return settled;
  }

  start() {
    this.busy = true;
    [this.settling, this.waiters] = [this.waiters, this.settling];
    [this.storing, this.stored] = [this.stored, this.storing];
    [this.removing, this.removed] = [this.removed, this.removing];
    const whole = this.whole || this.owed;
    this.whole = false;
    this.wholeStore = whole;
    this.open((error, db) => (error ? this.finish(error) : this.storeInto(db, whole)));
  }

  open(done) {
    if (this.db) return done(null, this.db);
    const IDBFS = this.module.IDBFS;
    const take = (db) => {
      this.db = db;
      db.onclose = this.lost;
      db.onversionchange = this.lost;
      done(null, db);
    };
    // The connection IDBFS opened to read the folder, else one of our own with its shape.
    const cached = IDBFS.dbs[this.dir];
    if (cached) return take(cached);
    let request;
    try {
      request = indexedDB.open(this.dir, IDBFS.DB_VERSION);
    } catch (e) {
      return done(e);
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      const store = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
        ? request.transaction.objectStore(IDBFS.DB_STORE_NAME) : db.createObjectStore(IDBFS.DB_STORE_NAME);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    request.onsuccess = () => {
      IDBFS.dbs[this.dir] = request.result;
      take(request.result);
    };
    request.onerror = (event) => {
      event.preventDefault();
      done(request.error || new Error("cannot open the saved files' database"));
    };
    request.onblocked = () => console.warn("coinrig: the saved files' database waits for another tab");
  }

  forget() {
    const db = this.db || this.module.IDBFS.dbs[this.dir];
    this.db = null;
    delete this.module.IDBFS.dbs[this.dir];
    if (db) {
      db.onclose = null;
      db.onversionchange = null;
      try {
        db.close();
      } catch {
        // closed already
      }
    }
  }

  storeInto(db, whole) {
    const IDBFS = this.module.IDBFS;
    let transaction;
    try {
      transaction = db.transaction(IDBFS.DB_STORE_NAME, "readwrite");
    } catch (e) {
      this.forget();  // closed under us: opened again next time
      return this.finish(e);
    }
    transaction.oncomplete = this.completed;
    transaction.onabort = this.aborted;
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    const fail = (e) => {
      console.error("coinrig: cannot store a saved file", e);
      this.lastError = e;
      try {
        transaction.abort();
      } catch {
        // ended already
      }
    };
    if (!whole) {
      try {
        for (const path of this.storing) this.put(store, path);
        for (const path of this.removing) store.delete(path);
      } catch (e) {
        fail(e);
      }
      return;
    }
    // The whole folder: what IndexedDB holds, read in the same transaction, against the
    // folder as it is now; each file that differs stored, each one gone removed.
    const remote = new Map();
    let cursor;
    try {
      cursor = store.index("timestamp").openKeyCursor();
    } catch (e) {
      return fail(e);
    }
    cursor.onsuccess = () => {
      const c = cursor.result;
      if (c) {
        remote.set(c.primaryKey, c.key);
        c.continue();
        return;
      }
      try {
        const local = this.localSet();
        for (const [path, node] of local) {
          const time = remote.get(path);
          if (time === undefined || time.getTime() !== node.timestamp || this.storing.has(path)) {
            store.put(this.entryOf(node), path);
          }
        }
        for (const path of remote.keys()) {
          if (!local.has(path)) store.delete(path);
        }
      } catch (e) {
        fail(e);
      }
    };
    cursor.onerror = (event) => {
      event.preventDefault();
      fail(cursor.error);
    };
  }

  // Every file and folder under the folder: path -> node.
  localSet() {
    const FS = this.module.FS;
    const out = new Map();
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const path = `${dir}/${name}`;
        const node = FS.lookupPath(path).node;
        out.set(path, node);
        if (FS.isDir(node.mode)) walk(path);
      }
    };
    walk(this.dir);
    return out;
  }

  put(store, path) {
    let node;
    try {
      node = this.module.FS.lookupPath(path).node;
    } catch {
      store.delete(path);  // renamed away since
      return;
    }
    store.put(this.entryOf(node), path);
  }

  // A file or folder as IDBFS stores it.
  entryOf(node) {
    if (this.module.FS.isDir(node.mode)) return { timestamp: new Date(node.timestamp), mode: node.mode };
    const contents = !node.contents ? new Uint8Array(0)
      : node.contents.subarray ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(node.contents);
    return { timestamp: new Date(node.timestamp), mode: node.mode, contents };
  }

  finish(error) {
    this.busy = false;
    const settling = this.settling;
    this.storing.clear();
    this.removing.clear();
    if (error) {
      // Nothing of it was stored: the next store takes the whole folder, which holds
      // every file this one had.
      this.owed = true;
      const cause = this.lastError || error;
      this.lastError = null;
      if (cause?.name === "InvalidStateError" || error?.name === "InvalidStateError" || !this.db) this.forget();
      ++this.failures;
      console.error("coinrig: cannot store the saved files", cause);
      if (this.failures >= FAILURES_TOLD && !this.told) {
        this.told = true;
        this.troubleText = describe(cause);
        this.onTrouble(this.troubleText);
      }
      const wait = Math.min(RETRY_LAST_MS, RETRY_FIRST_MS * 2 ** (this.failures - 1));
      this.retry = setTimeout(this.retried, wait);
    } else {
      if (this.wholeStore) this.owed = false;
      ++this.storeCount;
      this.failures = 0;
      this.lastError = null;
      if (this.told) {
        this.told = false;
        this.onTrouble(null);
      }
    }
    for (const resolve of settling) resolve(!error);
    settling.length = 0;
    if (!error && (this.waiters.length > 0 || this.whole || this.owed || this.stored.size > 0 || this.removed.size > 0)) {
      this.start();  // saved or flushed while this store was under way
    }
  }
}

// A store's failure in a few words for the player.
function describe(error) {
  if (!error) return "the browser refused them";
  if (error.name === "QuotaExceededError") return "the browser has no room left for them";
  if (error.name === "InvalidStateError") return "the browser closed their storage";
  const text = String(error.message || error.name || error);
  return text.length > 80 ? `${text.slice(0, 77)}...` : text;
}
