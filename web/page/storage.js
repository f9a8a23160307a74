// The saved files in the browser: the data folder is IndexedDB through emscripten's IDBFS,
// holding each file's bytes as they are on disk. Loaded before the game starts. After a frame
// whose saves landed (the game writes a temporary file and renames it into place), only the
// files renamed into the folder or removed from it are written back, in one transaction:
// IDBFS's whole-folder sync would walk every file and copy the growing log each second. The
// whole folder, the log with it, is synced when the page is hidden or left, and after an
// import.
export class SavedFiles {
  constructor(module, dir) {
    this.module = module;
    this.dir = dir;
    this.dirty = false;
    this.busy = false;
    this.again = false;
    // Paths written back after the next frame, reused so that a saving frame makes no sets.
    this.stored = new Set();
    this.removed = new Set();
    this.waiters = [];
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

  // After a frame: writes back what the frame's saves changed.
  afterFrame() {
    if (this.dirty) {
      this.flush();
    } else if (!this.busy && (this.stored.size > 0 || this.removed.size > 0)) {
      this.writeChanged();
    }
  }

  // The changed files in one transaction; on any failure the whole sync takes over.
  writeChanged() {
    const IDBFS = this.module.IDBFS;
    this.busy = true;
    const finish = (error) => {
      this.busy = false;
      if (error) {
        console.error("coinrig: cannot store the saved files one by one, syncing the folder", error);
        this.flush();
      } else if (this.again) {
        this.again = false;
        this.syncAll();
      }
    };
    IDBFS.getDB(this.dir, (error, db) => {
      if (error) return finish(error);
      let transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      } catch (e) {
        return finish(e);
      }
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      let failed = null;
      const done = (e) => { if (e && !failed) failed = e; };
      for (const path of this.stored) {
        IDBFS.loadLocalEntry(path, (e, entry) => (e ? done(e) : IDBFS.storeRemoteEntry(store, path, entry, done)));
      }
      for (const path of this.removed) IDBFS.removeRemoteEntry(store, path, done);
      this.stored.clear();
      this.removed.clear();
      transaction.oncomplete = () => finish(failed);
      transaction.onerror = (e) => { e.preventDefault(); };
      transaction.onabort = () => finish(failed || transaction.error || new Error("aborted"));
    });
  }

  // The whole folder: when hidden or left, after an import, or when a write-back failed. The
  // promise settles once a sync that began after this call has ended.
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
      for (const resolve of waiters) resolve();
      if (this.again) {
        this.again = false;
        this.syncAll();
      }
    });
  }
}
