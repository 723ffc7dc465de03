// The dialog facility's page script: window.alert shows a message box and returns at once;
// window.confirm answers a promise of true for OK only. Added to every page after the bridge.
(function () {
  "use strict";
  var bridge = window.__VP_BRIDGE__;
  if (!bridge) return;
  function text(message) {
    return message === undefined ? "" : String(message);
  }
  window.alert = function (message) {
    bridge.invoke("dialog|message", { message: text(message), buttons: "ok" }).catch(function () {});
  };
  window.confirm = function (message) {
    return bridge.invoke("dialog|message", { message: text(message), buttons: "okCancel" }).then(
      function (answer) {
        return answer === "Ok";
      },
      function () {
        return false;
      },
    );
  };
})();
