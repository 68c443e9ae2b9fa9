/*
 * Builds the JavaScript the host puts into pages, as strings assembled from constant templates.
 * Both bridges send upward through one posting function that with_post splices in, and each hears
 * back through a hidden window callback, which the host reaches with the expression host_call
 * makes. Configuration and message texts enter a script as JSON string literals, so quotes or line
 * breaks in them cannot end the literal. Nothing is stored on this side; what a bridge remembers
 * lives in the page's closure.
 */
#include "desktop/native/web/scripts.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace native::web {

namespace {

// Bound before any page script runs, so a page that replaces console.debug cannot forge or
// swallow the channel.
constexpr std::string_view kPost = R"JS(
  const __send = console.debug.bind(console);
  const post = m => { try { __send('\u0001pelu:' + JSON.stringify(m)); } catch (e) {} };
)JS";

// Runs in the top window and stops if `pelu` already exists. Until the page calls connect there
// are no handlers, yet 'read' and 'restore' still answer with the request's id and null data, so
// the host gets a reply. The role starts as 'solo', so commit and record send nothing until a role
// message says 'controller'. Volume is clamped to 0..1 (1.7 becomes 1, a non-number 0). The
// `playing` set is needed because querySelectorAll misses audio objects that play without being in
// the document.
constexpr std::string_view kCourseware = R"JS(
(() => {
  if (window.top !== window || window.pelu) return;
  POST
  window.addEventListener('pointerdown', () => post({type: 'pointer'}), true);
  let handlers = null, role = 'solo', offset = 0, volume = 1;
  const playing = new Set();
  const setVolume = el => { try { el.volume = volume; } catch (e) {} };
  const report = e => post({type: 'error', message: String(e && e.message !== undefined ? e.message : e)});
  const state = () => {
    if (!handlers || typeof handlers.state !== 'function') return null;
    try { const v = handlers.state(); return v === undefined ? null : v; } catch (e) { report(e); return null; }
  };
  const nativePlay = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function (...args) {
    setVolume(this);
    playing.add(this);
    const drop = () => { playing.delete(this); this.removeEventListener('ended', drop); this.removeEventListener('pause', drop); };
    this.addEventListener('ended', drop);
    this.addEventListener('pause', drop);
    return nativePlay.apply(this, args);
  };
  window.addEventListener('play', e => { if (e.target instanceof HTMLMediaElement) setVolume(e.target); }, true);
  const host = m => {
    if (!m || typeof m !== 'object') return;
    switch (m.type) {
      case 'role':
        role = m.role; offset = m.offset || 0;
        if (typeof api.onrole === 'function') { try { api.onrole(role); } catch (e) {} }
        break;
      case 'restore':
        if (handlers && typeof handlers.restore === 'function') {
          try { handlers.restore(m.data, m.info && typeof m.info === 'object' ? m.info : {}); } catch (e) { report(e); }
        }
        post({type: 'state', id: m.id, href: location.href, data: state()});
        break;
      case 'read':
        post({type: 'state', id: m.id, href: location.href, data: state()});
        break;
      case 'turn':
        if (handlers && typeof handlers.turn === 'function') { try { handlers.turn(m.dir); } catch (e) { report(e); } }
        break;
      case 'volume': {
        const v = typeof m.volume === 'number' && !Number.isNaN(m.volume) ? Math.min(1, Math.max(0, m.volume)) : 0;
        volume = v;
        document.querySelectorAll('audio,video').forEach(setVolume);
        playing.forEach(setVolume);
        break;
      }
    }
  };
  Object.defineProperty(window, '__peluHost', {value: host, writable: false, enumerable: false, configurable: false});
  const api = {
    version: 2,
    get role() { return role; },
    onrole: null,
    now() { return Date.now() + offset; },
    connect(h) {
      if (!h || typeof h !== 'object') throw new TypeError('pelu.connect needs a handlers object');
      handlers = h;
      const pages = typeof h.pages === 'number' && h.pages ? h.pages : 0;
      post({type: 'connect', href: location.href, version: 2, data: state(), pages, turn: typeof h.turn === 'function'});
    },
    commit(s) { if (role === 'controller') post({type: 'commit', href: location.href, data: s}); },
    record(r) { if (role === 'controller' && r !== null && typeof r === 'object') post({type: 'record', href: location.href, data: r}); },
  };
  Object.seal(api);
  Object.defineProperty(window, 'pelu', {value: api, writable: false, configurable: false});
})();
)JS";

// Installs itself only in a top window whose origin equals the configured one. Each token() call
// takes a fresh id and parks its promise in `waiting` until a reply with that id comes. The entry
// is deleted before the promise settles, so repeated or unknown replies are ignored. A reply
// without a token rejects the promise.
constexpr std::string_view kApp = R"JS(
(() => {
  const C = JSON.parse(CONFIG[0]);
  if (window.top !== window || location.origin !== C.origin || window.peluApp) return;
  POST
  let next = 0;
  const waiting = new Map();
  Object.defineProperty(window, '__peluApp', {value: m => {
    if (!m || !waiting.has(m.id)) return;
    const w = waiting.get(m.id);
    waiting.delete(m.id);
    if (m.token) w.resolve(m.token); else w.reject(new Error(m.error || 'App 没有登录'));
  }, writable: false, enumerable: false, configurable: false});
  Object.defineProperty(window, 'peluApp', {value: Object.freeze({
    apiBase: C.apiBase,
    tenantId: C.tenantId,
    token() {
      const id = ++next;
      return new Promise((resolve, reject) => { waiting.set(id, {resolve, reject}); post({type: 'token', id}); });
    },
  }), writable: false, configurable: false});
})();
)JS";

// Sends fetches of the package scheme through XMLHttpRequest and leaves other addresses to the
// native fetch. Arguments that Request refuses also go to the native one, so the page sees the
// usual error. The XHR result is rebuilt as a Response: statuses such as 204 and 304 must get a
// null body because the constructor throws otherwise, and `url` is defined by hand because a
// constructed Response has an empty one.
constexpr std::string_view kFetchShim = R"JS(
(() => {
  if (window.__peluFetch) return;
  Object.defineProperty(window, '__peluFetch', {value: true});
  const nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    let req;
    try { req = new Request(input, init); } catch (e) { return nativeFetch(input, init); }
    if (new URL(req.url).protocol !== 'pelu-courseware:') return nativeFetch(input, init);
    return (async () => {
      const body = ['GET', 'HEAD'].includes(req.method) ? null : await req.arrayBuffer();
      return new Promise((resolve, reject) => {
        const x = new XMLHttpRequest();
        x.open(req.method, req.url);
        x.responseType = 'arraybuffer';
        req.headers.forEach((v, k) => x.setRequestHeader(k, v));
        x.onload = () => {
          const h = new Headers();
          for (const l of x.getAllResponseHeaders().trim().split(/\r?\n/)) {
            const i = l.indexOf(':');
            if (i > 0) h.append(l.slice(0, i).trim(), l.slice(i + 1).trim());
          }
          const nullBody = [101, 204, 205, 304].includes(x.status);
          const r = new Response(nullBody ? null : x.response, {status: x.status, statusText: x.statusText, headers: h});
          Object.defineProperty(r, 'url', {value: x.responseURL});
          resolve(r);
        };
        x.onerror = () => reject(new TypeError('Failed to fetch'));
        x.send(body);
      });
    })();
  };
})();
)JS";

constexpr std::string_view kProbeHead = R"JS(
(() => {
  const n = )JS";
// Starts with the semicolon that ends `const n = <index>`. The Set keeps an element that matches
// both the selector and the pointer cursor from being counted twice. The index wraps over the
// elements that are visible and enabled: index 7 with 3 of them clicks number 1, counting from 0.
// The script's value is that count, or 0 when nothing could be clicked.
constexpr std::string_view kProbeTail = R"JS(;
  const seen = new Set(), list = [];
  const add = el => { if (!seen.has(el)) { seen.add(el); list.push(el); } };
  document.querySelectorAll('button,a[href],[onclick],[role=button],input,select,label,[data-pelu-click]').forEach(add);
  if (document.body) document.body.querySelectorAll('*').forEach(el => { if (getComputedStyle(el).cursor === 'pointer') add(el); });
  const ok = list.filter(el => {
    const r = el.getBoundingClientRect(), s = getComputedStyle(el);
    return r.width > 2 && r.height > 2 && r.bottom > 0 && r.right > 0 && r.top < innerHeight && r.left < innerWidth &&
      s.visibility !== 'hidden' && s.pointerEvents !== 'none' && !el.disabled;
  });
  if (!ok.length) return 0;
  const el = ok[n % ok.length], r = el.getBoundingClientRect();
  const o = {bubbles: true, cancelable: true, clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, view: window, pointerId: 1, isPrimary: true};
  el.dispatchEvent(new PointerEvent('pointerdown', o));
  el.dispatchEvent(new MouseEvent('mousedown', o));
  el.dispatchEvent(new PointerEvent('pointerup', o));
  el.dispatchEvent(new MouseEvent('mouseup', o));
  el.dispatchEvent(new MouseEvent('click', o));
  return ok.length;
})()
)JS";

// Replaces the first "POST" in a template, which must be there: without it find gives npos and
// replace throws out_of_range. The match is case-sensitive, so the many lowercase `post` calls
// stay as they are.
std::string with_post(std::string_view script) {
  std::string s(script);
  s.replace(s.find("POST"), 4, kPost);
  return s;
}

}  // namespace

std::string courseware_bridge_script() {
  return with_post(kCourseware);
}

std::string app_bridge_script(std::string_view configuration_json) {
  // The posting function goes in first. CONFIG stands before POST in the template, so a
  // configuration containing "POST" would otherwise be hit by that search.
  std::string s = with_post(kApp);
  // A one-element array gives a quoted, escaped literal: {"a":1} becomes ["{\"a\":1}"], and the
  // script parses element 0. The replace handler turns invalid UTF-8 into U+FFFD, where the
  // default would throw.
  const std::string config = nlohmann::json::array({std::string(configuration_json)})
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  s.replace(s.find("CONFIG"), 6, config);
  return s;
}

std::string fetch_shim_script() {
  return std::string(kFetchShim);
}

std::string click_probe_script(std::uint32_t index) {
  return std::string(kProbeHead) + std::to_string(index) + std::string(kProbeTail);
}

// The `&&` makes the call do nothing on a page where the callback was not installed. The callback
// is pasted in unquoted, so it must be a plain property name, and the text must be valid JSON or
// JSON.parse throws in the page. For "__peluApp" the result is
// window.__peluApp&&window.__peluApp(JSON.parse(["..."][0])).
std::string host_call(std::string_view callback, std::string_view text) {
  const std::string array = nlohmann::json::array({std::string(text)})
                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "window." + std::string(callback) + "&&window." + std::string(callback) + "(JSON.parse(" +
         array + "[0]))";
}

}  // namespace native::web
