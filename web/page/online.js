// The games service's requests from the page: the game hands each one to fetch() and goes
// on; the answer goes back to it between frames (coinrig_online_answer). The server is the
// one the page's deployment names in <meta name="coinrig-server">; none plays offline.
// A request made while the page is being hidden or closed is kept alive past it (when its
// body is small enough for the browser to allow that).
const KEEPALIVE_LIMIT = 60000;

export function serverAddress(doc = document) {
  const meta = doc.querySelector('meta[name="coinrig-server"]');
  const address = meta?.content?.trim() || "";
  return /^https?:\/\/[^/\s]+$/.test(address) ? address : "";
}

// The name this device's cloud saves carry, as the server accepts it.
export function deviceName(agent = navigator.userAgent) {
  const kind = /iPhone|iPad|iPod/.test(agent) ? "iPhone" : /Android/.test(agent) ? "Android" : "desktop";
  return `${kind} browser`;
}

function passText(module, text) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  return at;
}

export function startOnline(module, server) {
  const device = deviceName();
  const serverAt = passText(module, server), deviceAt = passText(module, device);
  module._coinrig_online(serverAt, deviceAt);
  module._free(serverAt);
  module._free(deviceAt);
  if (!server) return;

  function answer(id, status, bytes, version, error) {
    const at = bytes && bytes.length > 0 ? module._malloc(bytes.length) : 0;
    if (at) module.HEAPU8.set(bytes, at);
    const versionAt = passText(module, version || ""), errorAt = passText(module, error || "");
    module._coinrig_online_answer(id, status, at, at ? bytes.length : 0, versionAt, errorAt);
    module._free(at);
    module._free(versionAt);
    module._free(errorAt);
  }

  module.coinrigFetch = (id, method, url, type, token, body) => {
    const headers = { "Content-Type": type };
    if (token) headers.Authorization = `Bearer ${token}`;
    const leaving = document.visibilityState === "hidden" && (!body || body.length <= KEEPALIVE_LIMIT);
    fetch(url, {
      method, headers, body: method === "GET" ? undefined : body,
      mode: "cors", credentials: "omit", cache: "no-store", keepalive: leaving,
    }).then(async (response) => {
      const bytes = new Uint8Array(await response.arrayBuffer());
      answer(id, response.status, bytes, response.headers.get("X-Save-Version"), "");
    }).catch((error) => answer(id, 0, null, "", String(error?.message || error)));
  };
}
