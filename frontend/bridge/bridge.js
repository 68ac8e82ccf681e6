// Page side of the native bridge. The desktop shell injects this script at
// document start into every top-frame page it serves, after replacing the
// three placeholders below with JSON literals. It must stay a plain script:
// no imports, no build step, and it touches the page only through `window`.
(function (window) {
  "use strict";

  // A second injection (a re-used document, a script evaluated twice) must
  // not replace the handlers the page has already registered.
  if (window.__TLV_BRIDGE__) {
    return;
  }

  var INVOKE_KEY = __TLV_INVOKE_KEY__;
  var WINDOW_LABEL = __TLV_WINDOW_LABEL__;
  var OS_INFO = __TLV_OS_INFO__;

  var OPENABLE_SCHEMES = ["http:", "https:", "mailto:", "tel:"];
  // Where our pages come from. Compared by scheme and host, since the origin
  // of a page on a custom scheme may read as the opaque "null".
  var PAGE_PROTOCOL = window.location.protocol;
  var PAGE_HOST = window.location.host;

  /** @param {unknown} error @returns {string} */
  function errorText(error) {
    if (typeof error === "string") {
      return error;
    }
    if (error && typeof (/** @type {{ message?: unknown }} */ (error).message) === "string") {
      return /** @type {{ message: string }} */ (error).message;
    }
    return String(error);
  }

  // Where the native side keeps an answer too large to return as one value.
  var KEPT_REPLY_PATH = "/.bridge-reply/";

  /** @param {unknown} text @returns {any} the envelope, or null when it is not one */
  function readEnvelope(text) {
    var envelope = text;
    if (typeof text === "string") {
      try {
        envelope = JSON.parse(text);
      } catch (error) {
        envelope = null;
      }
    }
    return envelope && typeof envelope === "object" ? envelope : null;
  }

  // A large answer comes as {fetch: token}: the envelope itself is fetched,
  // once, from our own pages' origin.
  /** @param {string} token @returns {Promise<any>} */
  function fetchEnvelope(token) {
    var url = PAGE_PROTOCOL + "//" + PAGE_HOST + KEPT_REPLY_PATH + encodeURIComponent(token);
    return window.fetch(url).then(
      /** @param {Response} response */
      function (response) {
        if (!response.ok) {
          throw "the native side's answer is no longer available";
        }
        return response.text().then(readEnvelope);
      },
    );
  }

  // Every reply is an envelope {ok: true, value} or {ok: false, error}; the
  // promise settles with the value, or is rejected with the native error text
  // unchanged so that pages can show it as it is.
  /** @param {any} envelope @returns {unknown} */
  function settle(envelope) {
    if (!envelope) {
      throw "invalid reply from the native side";
    }
    if (envelope.ok === true) {
      return envelope.value;
    }
    throw typeof envelope.error === "string" ? envelope.error : "invalid reply from the native side";
  }

  /** @param {string} cmd @param {unknown} [args] @returns {Promise<unknown>} */
  function invoke(cmd, args) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.tlv;
    if (!channel) {
      return Promise.reject("native bridge is not available");
    }
    var message = JSON.stringify({ key: INVOKE_KEY, cmd: cmd, payload: args == null ? {} : args });
    var sent;
    try {
      sent = Promise.resolve(channel.postMessage(message));
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    return sent
      .then(
        /** @param {unknown} reply */
        function (reply) {
          var envelope = readEnvelope(reply);
          return envelope && typeof envelope.fetch === "string" ? fetchEnvelope(envelope.fetch) : envelope;
        },
      )
      .then(settle, function (error) {
        throw errorText(error);
      });
  }

  // Live listeners by event id.
  /** @type {Map<number, { event: string; target: string; handler: (event: import("../src/native/bridge").BridgeEvent) => void }>} */
  var listeners = new Map();

  /**
   * @param {string} event
   * @param {(event: import("../src/native/bridge").BridgeEvent) => void} handler
   * @param {{ target?: string }} [options]
   */
  function listen(event, handler, options) {
    var target = (options && options.target) || "any";
    return invoke("plugin:event|listen", { event: event, target: target }).then(
      /** @param {any} eventId the native listener's id, a number */
      function (eventId) {
        listeners.set(eventId, { event: event, target: target, handler: handler });
        return function unlisten() {
          if (!listeners.delete(eventId)) {
            return Promise.resolve();
          }
          return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
        };
      },
    );
  }

  /** @param {string} event @param {unknown} [payload] */
  function emit(event, payload) {
    return invoke("plugin:event|emit", { event: event, payload: payload });
  }

  /** @param {string} target @param {string} event @param {unknown} [payload] */
  function emitTo(target, event, payload) {
    return invoke("plugin:event|emit_to", { target: target, event: event, payload: payload });
  }

  // Called by the native side with one event that was sent to this page.
  /** @param {any} message */
  function dispatch(message) {
    if (!message || typeof message.event !== "string") {
      return;
    }
    listeners.forEach(function (entry, eventId) {
      if (entry.event !== message.event) {
        return;
      }
      if (entry.target !== "any" && entry.target !== WINDOW_LABEL) {
        return;
      }
      try {
        entry.handler({ event: message.event, id: eventId, payload: message.payload });
      } catch (error) {
        window.console.error("[bridge] event handler failed for", message.event, error);
      }
    });
  }

  /** @param {MouseEvent} event @returns {Element | null} */
  function findLink(event) {
    var path = typeof event.composedPath === "function" ? event.composedPath() : [];
    for (var i = 0; i < path.length; i += 1) {
      var node = /** @type {Element} */ (path[i]);
      if (node && typeof node.tagName === "string" && node.tagName.toUpperCase() === "A") {
        return node;
      }
    }
    var target = /** @type {Element | null} */ (event.target);
    return target && typeof target.closest === "function" ? target.closest("a") : null;
  }

  // Links to web, mail and telephone addresses open in the system's handlers.
  // A link in a new window (target "_blank", Ctrl or Shift held) is always
  // taken over; a plain click is taken over when it would leave our pages,
  // because the shell refuses navigation off its own origin.
  /** @param {MouseEvent} event */
  function onClick(event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
      return;
    }
    var link = findLink(event);
    var href = link && link.getAttribute("href");
    if (!link || !href) {
      return;
    }
    var url;
    try {
      url = new URL(href, window.document.baseURI);
    } catch (error) {
      return;
    }
    if (OPENABLE_SCHEMES.indexOf(url.protocol) < 0) {
      return;
    }
    var newWindow = link.getAttribute("target") === "_blank" || event.ctrlKey || event.shiftKey;
    var leavesOurPages = url.protocol !== PAGE_PROTOCOL || url.host !== PAGE_HOST;
    if (!newWindow && !leavesOurPages) {
      return;
    }
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch(function (error) {
      window.console.error("[bridge] could not open link:", error);
    });
  }

  window.addEventListener("click", onClick);

  /** @param {unknown} value */
  function readOnly(value) {
    return { value: value, writable: false, configurable: false, enumerable: false };
  }

  Object.defineProperty(window, "__TLV_BRIDGE__", readOnly(Object.freeze({ _emit: dispatch })));
  Object.defineProperty(
    window,
    "__TLV__",
    readOnly(
      Object.freeze({
        invoke: invoke,
        listen: listen,
        emit: emit,
        emitTo: emitTo,
        windowLabel: WINDOW_LABEL,
        os: OS_INFO,
        platform: OS_INFO && OS_INFO.platform,
      }),
    ),
  );
})(window);
