// What bridge.js reads and publishes on `window`, for the type check. The
// three placeholders are replaced with JSON literals when the shell injects
// the script.
declare const __TLV_INVOKE_KEY__: string;
declare const __TLV_WINDOW_LABEL__: string;
declare const __TLV_OS_INFO__: import("../src/native/bridge").OsInfo;

interface Window {
  webkit?: { messageHandlers?: { tlv?: { postMessage(message: string): unknown } } };
  __TLV_BRIDGE__?: { _emit(message: unknown): void };
}
