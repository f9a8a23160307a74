// The saved files in the browser: the data folder is IndexedDB through emscripten's IDBFS,
// holding each file's bytes as they are on disk. Loaded before the game starts; written back
// after each save (the game writes a temporary file and renames it into place) and when the
// page is hidden or left.
export class SavedFiles {
  constructor(module, dir) {
    this.module = module;
    this.dir = dir;
    this.dirty = false;
    this.busy = false;
    this.again = false;
  }

  // Mounts the folder and reads what IndexedDB holds into it.
  load() {
    const FS = this.module.FS;
    FS.mkdir(this.dir);
    FS.mount(this.module.IDBFS, {}, this.dir);
    const rename = FS.rename;
    const prefix = this.dir + "/";
    FS.rename = (from, to) => {
      rename(from, to);
      if (to.startsWith(prefix)) this.dirty = true;
    };
    const unlink = FS.unlink;
    FS.unlink = (path) => {
      unlink(path);
      if (path.startsWith(prefix)) this.dirty = true;
    };
    return new Promise((resolve, reject) => FS.syncfs(true, (error) => (error ? reject(error) : resolve())));
  }

  // After a frame: writes back when a save has landed since the last write.
  afterFrame() {
    if (this.dirty) this.flush();
  }

  flush() {
    this.dirty = false;
    if (this.busy) {
      this.again = true;
      return this.pending;
    }
    this.busy = true;
    this.pending = new Promise((resolve) => {
      this.module.FS.syncfs(false, (error) => {
        if (error) console.error("coinrig: cannot write the saved files", error);
        this.busy = false;
        resolve();
        if (this.again) {
          this.again = false;
          this.flush();
        }
      });
    });
    return this.pending;
  }
}
