// A save archive as the player picked or dropped it: a gzip-compressed one (.tar.gz) is
// decompressed here, by the browser, before the game reads it; every other file goes to the
// game as it is, which checks it and names what it is.
export const ARCHIVE_TYPES = ".tar,.tar.gz,.tgz,application/x-tar,application/gzip";

// The bytes to import, at most `limit` of them once decompressed; null when larger.
export async function archiveBytes(file, limit) {
  if (file.size > limit) return null;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (bytes.length < 2 || bytes[0] !== 0x1f || bytes[1] !== 0x8b || typeof DecompressionStream !== "function") {
    return bytes;
  }
  try {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip")).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel();
        return null;
      }
      parts.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  } catch (error) {
    console.warn("coinrig: cannot decompress the archive", error);
    return bytes;  // the game says it is a damaged gzip file
  }
}
