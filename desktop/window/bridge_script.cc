/*
 * Builds the script that gives a page its window.__ZELTO__ object, and the token that marks one
 * view's messages. The script is a fixed template with two marks, filled in for each view. Page
 * calls go out through the message handler or, for streamed answers, a fetch; events come back
 * through the delivery function, which hands them to the listeners registered by name.
 */
#include "window/bridge_script.h"

#include <random>

namespace zelto::app {

// The token mark stands inside quotes and the version mark does not, so the version must be put in
// as a whole string literal. A second run in the same page returns at once and keeps the first
// bridge and its listeners. A batch is an array of [event, payload] pairs; each listener set is
// copied before its calls, so a handler may unlisten during delivery, and one that throws does not
// stop the others.
const char kBridgeScript[] = R"js(
(function () {
  'use strict';
  if (window.__ZELTO__) return;
  const handler = window.webkit.messageHandlers.zelto;
  const token = '__ZELTO_VIEW_TOKEN__';
  const listeners = new Map();

  // Every answer comes back as JSON text: {ok, value} or {ok: false, error}.
  function call(kind, body) {
    const message = Object.assign({}, body, { kind: kind, token: token });
    return handler.postMessage(message).then(function (text) {
      const answer = JSON.parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }

  function deliver(batch) {
    for (const item of batch) {
      const set = listeners.get(item[0]);
      if (!set) continue;
      for (const fn of Array.from(set)) {
        try {
          fn(item[1]);
        } catch (e) {
          console.error('event handler of ' + item[0] + ':', e);
        }
      }
    }
  }
  Object.defineProperty(window, '__ZELTO_DELIVER__', { value: deliver });

  function listen(event, fn) {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(fn);
    return Promise.resolve(function unlisten() {
      const set = listeners.get(event);
      if (set) set.delete(fn);
    });
  }

  const bridge = {
    invoke: function (command, args) {
      return call('invoke', { command: String(command), args: args === undefined ? {} : args });
    },
    // A long engine answer as it comes: the fetch Response of its lines.
    read: function (command, args) {
      const query = new URLSearchParams();
      for (const [key, value] of Object.entries(args || {})) query.set(key, String(value));
      query.set('token', token);
      return fetch('zelto://app/engine/' + encodeURIComponent(String(command)) + '?' + query);
    },
    listen: listen,
    emit: function (event, payload) {
      return call('emit', { event: String(event), payload: payload === undefined ? null : payload });
    },
    dialog: {
      message: function (text, options) {
        return call('message', { text: String(text), options: options || {} });
      },
      open: function (options) { return call('open', { options: options || {} }); },
      save: function (options) { return call('save', { options: options || {} }); },
    },
    opener: {
      openUrl: function (url) { return call('open-url', { target: String(url) }); },
      openPath: function (path) { return call('open-path', { target: String(path) }); },
      revealItemInDir: function (path) { return call('reveal', { target: String(path) }); },
    },
    window: {
      startDragging: function () { return call('drag', {}); },
      onMoved: function (fn) { return listen('window-moved', fn); },
    },
    app: {
      name: function () { return Promise.resolve('Zelto SEO Platform'); },
      version: function () { return Promise.resolve(__ZELTO_VERSION__); },
      identifier: function () { return Promise.resolve('app.zelto.desktop'); },
    },
  };
  Object.freeze(bridge.dialog);
  Object.freeze(bridge.opener);
  Object.freeze(bridge.window);
  Object.freeze(bridge.app);
  Object.defineProperty(window, '__ZELTO__', { value: Object.freeze(bridge) });
})();
)js";

namespace {

// `text` as a JavaScript string literal.
std::string js_string(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Without the backslash a quote in the text would end the literal early: it's becomes 'it\'s'.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// Replaces the first occurrence only, so a mark must stand once in the template. It must also be
// present: for a missing mark find() gives npos and replace() throws std::out_of_range.
void put(std::string& script, const std::string& mark, const std::string& value) {
  script.replace(script.find(mark), mark.size(), value);
}

}  // namespace

std::string bridge_script(const std::string& token) {
  std::string script = kBridgeScript;
  // The token goes in unescaped, which fits the hexadecimal digits new_view_token() makes; other
  // text could break the quoted literal.
  put(script, "__ZELTO_VIEW_TOKEN__", token);
  put(script, "__ZELTO_VERSION__", js_string(ZELTO_VERSION));
  return script;
}

std::string new_view_token() {
  std::random_device random;
  std::string token;
  static const char kHex[] = "0123456789abcdef";
  while (token.size() < 32) {
    unsigned value = random();
    // Each draw gives eight digits, lowest four bits first, so 0x1234abcd adds "dcba4321"; four
    // draws make the 32.
    for (int i = 0; i < 8; ++i, value >>= 4) token += kHex[value & 15];
  }
  return token.substr(0, 32);
}

// The name batch must match the argument key that Desktop::deliver() sets, or the call finds no
// such variable.
const char kDeliverCall[] = "window.__ZELTO_DELIVER__(JSON.parse(batch));";

}  // namespace zelto::app
