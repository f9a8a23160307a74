// The saved files in the browser: the data folder is IndexedDB through emscripten's IDBFS,
// holding each file's bytes as they are on disk. Loaded before the game starts. The game's
// saves are written into the folder in a task of the page's own after the frame (it writes a
// temporary file and renames it into place); right after, only the files renamed into the
// folder or removed from it are written back, in one transaction: IDBFS's whole-folder sync
// would walk every file and copy the growing log each second. The whole folder, the log with
// it, is synced when the page is hidden or left, after an import and when a write-back fails.
export class SavedFiles {
  constructor(module, dir) {
    this.module = module;
    this.dir = dir;
    this.dirty = false;
    this.busy = false;
    this.again = false;
    // Paths written back next, reused so that a write-back makes no sets.
    this.stored = new Set();
    this.removed = new Set();
    this.waiters = [];
    this.db = null;  // the folder's database, opened once
    // The write-back's handlers, made once.
    this.completed = () => this.finish(null);
    this.aborted = (event) => this.finish(event.target.error || new Error("the write-back was aborted"));
  }

  // Mounts the folder and reads what IndexedDB holds into it.
  load() {
    const FS = this.module.FS;
    FS.mkdir(this.dir);
    FS.mount(this.module.IDBFS, {}, this.dir);
    const rename = FS.rename;
    const prefix = this.dir + "/";
    // A file directly in the folder is written back alone; anything deeper (its folder may
    // not be stored yet) takes the whole sync.
    const direct = (path) => path.startsWith(prefix) && path.indexOf("/", prefix.length) < 0;
    FS.rename = (from, to) => {
      rename(from, to);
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
    if (!direct) this.dirty = true;
    this.removed.delete(path);
    this.stored.add(path);
  }

  remove(path, direct) {
    if (!direct) this.dirty = true;
    this.stored.delete(path);
    this.removed.add(path);
  }

  // Files changed in the folder that IndexedDB does not hold yet.
  get changed() {
    return this.dirty || this.stored.size > 0 || this.removed.size > 0;
  }

  // After the game's saves were written into the folder: stores what they changed.
  writeBack() {
    if (this.dirty) {
      this.flush();
    } else if (!this.busy && (this.stored.size > 0 || this.removed.size > 0)) {
      this.writeChanged();
    }
  }

  // The changed files in one transaction: all of them or, when it aborts, none, and the
  // whole sync takes over.
  writeChanged() {
    this.busy = true;
    if (this.db) {
      this.writeInto(this.db);
      return;
    }
    this.module.IDBFS.getDB(this.dir, (error, db) => {
      if (error) return this.finish(error);
      this.db = db;
      this.writeInto(db);
    });
  }

  writeInto(db) {
    const IDBFS = this.module.IDBFS;
    let transaction;
    try {
      transaction = db.transaction(IDBFS.DB_STORE_NAME, "readwrite");
    } catch (e) {
      this.db = null;  // closed under us: opened again next time
      return this.finish(e);
    }
    transaction.oncomplete = this.completed;
    transaction.onabort = this.aborted;
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    try {
      for (const path of this.stored) store.put(this.entry(path), path);
      for (const path of this.removed) store.delete(path);
    } catch (e) {
      transaction.abort();
      console.error("coinrig: cannot store a saved file", e);
    }
    this.stored.clear();
    this.removed.clear();
  }

  // A file as IDBFS stores it, read from the folder's node (one path lookup).
  entry(path) {
    const node = this.module.FS.lookupPath(path).node;
    const contents = !node.contents ? new Uint8Array(0)
      : node.contents.subarray ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(node.contents);
    return { timestamp: new Date(node.timestamp), mode: node.mode, contents };
  }

  finish(error) {
    this.busy = false;
    if (error) {
      console.error("coinrig: cannot store the saved files one by one, syncing the folder", error);
      this.flush();
    } else if (this.again) {
      this.again = false;
      this.syncAll();
    } else if (this.stored.size > 0 || this.removed.size > 0) {
      this.writeChanged();  // saved while this write-back was under way
    }
  }

  // The whole folder: when hidden or left, after an import, or when a write-back failed. The
  // promise settles once a sync that began after this call has ended: true when it stored
  // everything.
  flush() {
    this.dirty = false;
    this.stored.clear();
    this.removed.clear();
    const synced = new Promise((resolve) => this.waiters.push(resolve));
    if (this.busy) {
      this.again = true;
    } else {
      this.syncAll();
    }
    return synced;
  }

  syncAll() {
    this.busy = true;
    const waiters = this.waiters;
    this.waiters = [];
    this.module.FS.syncfs(false, (error) => {
      if (error) console.error("coinrig: cannot write the saved files", error);
      this.busy = false;
      for (const resolve of waiters) resolve(!error);
      if (this.again) {
        this.again = false;
        this.syncAll();
      } else if (this.stored.size > 0 || this.removed.size > 0) {
        this.writeChanged();
      }
    });
  }
}
