// The page's side of the command channel: defines window.__VP_BRIDGE__. The host adds it to every page at
// document start, before the page's own scripts, with the channel's address, its headers' names and its key
// in place of the last line's argument. Plain ES2017, so that it runs first. What the page's own scripts
// may have replaced (fetch, JSON, TextEncoder, ArrayBuffer.isView, Function.prototype.call, accessors on
// Object.prototype) is taken before they run, so that a page can neither:
// - read the key, nor
// - send a body other than a JSON text or a real ArrayBuffer (or view) that the bridge checked.
// The page's own Content-Type and x-body-length headers win (the tests send lying lengths); the key's never.
(function (host) {
  "use strict";
  if (window.__VP_BRIDGE__) return;
  var KEY = host.key;
  var KEY_HEADER = host.keyHeader;
  var LENGTH_HEADER = host.lengthHeader;
  var CHANNEL = host.channel;
  // uncurry(f)(self, ...args) calls f on self with the args, whatever the page later does to f.call.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var send = uncurry(window.fetch);
  var global = window;
  var create = Object.create;
  var keys = Object.keys;
  var toText = String;
  var lowerCase = uncurry(String.prototype.toLowerCase);
  var stringify = JSON.stringify;
  var encoder = new TextEncoder();
  var encode = uncurry(TextEncoder.prototype.encode);
  var isView = ArrayBuffer.isView;
  function length(proto) {
    return uncurry(Object.getOwnPropertyDescriptor(proto, "byteLength").get);
  }
  var bufferLength = length(ArrayBuffer.prototype);
  var typedLength = length(Object.getPrototypeOf(Uint8Array.prototype));
  var dataViewLength = length(DataView.prototype);
  var handlers = new Map();
  var nextHandler = 1;

  // The length of an ArrayBuffer or of a view of one, as the engine's own accessors give it (they refuse
  // anything else, whatever it claims to be); -1 for every other payload.
  function byteLength(payload) {
    try {
      if (!isView(payload)) return bufferLength(payload);
      try {
        return typedLength(payload);
      } catch (e) {
        return dataViewLength(payload);
      }
    } catch (e) {
      return -1;
    }
  }

  async function invoke(cmd, payload, options) {
    var body = payload;
    var size = byteLength(payload);
    var type = "application/octet-stream";
    if (size < 0) {
      body = encode(encoder, stringify(payload === undefined ? {} : payload));
      size = typedLength(body);
      type = "application/json";
    }
    var name = encodeURIComponent(cmd);
    if (typeof name !== "string") name = await name;
    // Objects without a prototype: nothing that a page puts on Object.prototype is consulted when they are
    // filled or when fetch reads them.
    var headers = create(null);
    var ownType = false;
    var ownLength = false;
    var extra = (options && options.headers) || {};
    var names = keys(extra);
    for (var i = 0; i < names.length; i++) {
      var header = names[i];
      var lower = lowerCase(header);
      if (lower === KEY_HEADER) continue;
      headers[header] = toText(extra[header]);
      if (lower === "content-type") ownType = true;
      if (lower === LENGTH_HEADER) ownLength = true;
    }
    if (!ownType) headers["Content-Type"] = type;
    if (!ownLength) headers[LENGTH_HEADER] = toText(size);
    headers[KEY_HEADER] = KEY;
    var init = create(null);
    init.method = "POST";
    init.body = body;
    init.headers = headers;
    var response;
    try {
      response = await send(global, CHANNEL + name, init);
    } catch (e) {
      throw "the command channel failed: " + String(e);
    }
    var answerType = response.headers.get("Content-Type") || "";
    if (response.ok) {
      return answerType.indexOf("application/octet-stream") === 0 ? response.arrayBuffer() : response.json();
    }
    var text = await response.text();
    var error;
    try {
      error = JSON.parse(text);
    } catch (e) {
      error = text;
    }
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
})(VP_BRIDGE_HOST);
