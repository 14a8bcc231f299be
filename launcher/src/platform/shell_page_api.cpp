/*
 * Holds the page API as a script string, handed out unchanged, and builds the calls by which
 * native code raises events in the page. The script posts every call as a message on the channel
 * and settles its promise from the answer text. Native code writes that answer through PageReply.
 * Events come back as a call of the hidden dispatcher, whose event name and payload both arrive as
 * JSON strings. The page parses the payload before handing it to the listeners registered when the
 * call runs.
 */
#include "platform/shell_page_api.hpp"

#include <nlohmann/json.hpp>

namespace tidewell::shell {
namespace {

// Every message is {kind, ...}; every answer is the text of {ok, value} or
// {ok, error}, so a rejection reaches the page as the very JSON value native
// code sent, with its keys in their order.
constexpr std::string_view script = R"js((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.tidewell;
  const send = (message) =>
    channel.postMessage(message).then((text) => {
      let answer;
      try {
        answer = JSON.parse(text);
      } catch (error) {
        return Promise.reject('the launcher sent an unreadable answer');
      }
      return answer.ok ? answer.value : Promise.reject(answer.error);
    });

  const listeners = new Map();
  let nextListener = 1;

  function dispatch(event, payloadText) {
    const registered = listeners.get(event);
    if (!registered || registered.size === 0) return;
    const payload = JSON.parse(payloadText);
    for (const handler of Array.from(registered.values())) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  function invoke(command, args = {}) {
    let argsText;
    try {
      argsText = JSON.stringify(args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return send({ kind: 'invoke', command: String(command), args: argsText === undefined ? 'null' : argsText });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Map());
    const id = nextListener++;
    listeners.get(name).set(id, handler);
    return Promise.resolve(() => {
      const registered = listeners.get(name);
      if (registered) registered.delete(id);
    });
  }

  const windowOperation = (operation) => () => send({ kind: 'window', operation });
  const appWindow = Object.freeze({
    minimize: windowOperation('minimize'),
    close: windowOperation('close'),
    startDragging: windowOperation('startDragging'),
  });

  Object.defineProperty(window, '__tidewellDispatch', { value: dispatch });
  Object.defineProperty(window, 'launcher', {
    value: Object.freeze({ invoke, listen, window: appWindow }),
    enumerable: true,
  });

  // A primary-button press on a drag area (not on a control inside it)
  // moves the window.
  const controls = 'button, input, select, textarea, a[href]';
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    for (let node = event.target; node instanceof Element; node = node.parentElement) {
      if (node.matches(controls)) return;
      if (node.hasAttribute('data-drag-region')) {
        appWindow.startDragging().catch(() => {});
        return;
      }
    }
  }, true);

  // Links meant for another window (target "_blank", or clicked with Ctrl or
  // Shift) to http, https, mailto or tel go to the system opener instead.
  const openable = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link || !openable.has(link.protocol)) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    event.preventDefault();
    send({ kind: 'open', url: link.href }).catch((error) => console.error(error));
  });
})();
)js";

}  // namespace

// The view refers to the constant itself, so it stays valid for the whole run.
std::string_view page_api_script() { return script; }

// The event name is quoted as well, so any name arrives as a plain string argument; the page skips
// parsing the payload when no listener is registered for that name.
std::string dispatch_script(std::string_view event, std::string_view payload_json) {
  // One JSON string literal with no indentation and non-ASCII kept as it is; invalid UTF-8 is
  // replaced instead of making dump throw.
  const auto quoted = [](std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  // The payload JSON is quoted once more, so {"a":1} reaches the page as the string "{\"a\":1}"
  // and is parsed there.
  return "window.__tidewellDispatch(" + quoted(event) + ", " + quoted(payload_json) + ");";
}

}  // namespace tidewell::shell
