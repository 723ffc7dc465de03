#include "vp/shell/bridge.hpp"

namespace vp::shell {

std::string_view bridge_script() {
  // Kept to plain ES2017 so that it runs before anything else of the page.
  static constexpr std::string_view kScript = R"JS((function () {
  "use strict";
  if (window.__VP_BRIDGE__) return;
  var CHANNEL = "ipc://localhost/";
  var encoder = new TextEncoder();
  var handlers = new Map();
  var nextHandler = 1;

  function isBytes(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload);
  }

  async function invoke(cmd, payload, options) {
    var headers = {};
    var extra = (options && options.headers) || {};
    Object.keys(extra).forEach(function (name) { headers[name] = extra[name]; });
    var body;
    if (isBytes(payload)) {
      body = payload;
      headers["Content-Type"] = "application/octet-stream";
    } else {
      body = encoder.encode(JSON.stringify(payload === undefined ? {} : payload));
      headers["Content-Type"] = "application/json";
    }
    headers["x-body-length"] = String(body.byteLength);
    var response;
    try {
      response = await fetch(CHANNEL + encodeURIComponent(cmd), { method: "POST", body: body, headers: headers });
    } catch (e) {
      throw "the command channel failed: " + String(e);
    }
    var type = response.headers.get("Content-Type") || "";
    if (response.ok) {
      return type.indexOf("application/octet-stream") === 0 ? response.arrayBuffer() : response.json();
    }
    var text = await response.text();
    var error;
    try { error = JSON.parse(text); } catch (e) { error = text; }
    throw typeof error === "string" ? error : JSON.stringify(error);
  }

  async function listen(event, handler) {
    var id = nextHandler++;
    handlers.set(id, { event: event, handler: handler });
    try {
      await invoke("event|listen", { event: event, handler: id });
    } catch (e) {
      handlers.delete(id);
      throw e;
    }
    return async function unlisten() {
      if (!handlers.delete(id)) return;
      await invoke("event|unlisten", { event: event, eventId: id });
    };
  }

  function emit(event, payload) {
    return invoke("event|emit", { event: event, payload: payload === undefined ? null : payload }).then(function () {});
  }

  function dispatch(event, payload) {
    handlers.forEach(function (entry, id) {
      if (entry.event !== event) return;
      try {
        entry.handler({ event: event, id: id, payload: payload });
      } catch (e) {
        console.error(e);
      }
    });
  }

  Object.defineProperty(window, "__VP_BRIDGE__", {
    value: Object.freeze({ invoke: invoke, listen: listen, emit: emit, __dispatch: dispatch }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
)JS";
  return kScript;
}

}  // namespace vp::shell
