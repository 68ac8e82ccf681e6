import { getBridge } from "./bridge";
import { buildNativeAPI, type NativeAPI } from "./nativeApi";

declare global {
  interface Window {
    nativeAPI?: NativeAPI;
  }
}

let cached: NativeAPI | undefined;

// Builds the layer on the first call when the shell's bridge is present and
// publishes it as window.nativeAPI; in an ordinary browser there is none.
export function getNativeAPI(): NativeAPI | undefined {
  if (cached) {
    return cached;
  }
  const bridge = getBridge();
  if (!bridge) {
    return undefined;
  }
  cached = buildNativeAPI(bridge);
  window.nativeAPI = cached;
  return cached;
}

/** Forgets the cached layer; tests use it to start from a fresh page. */
export function resetNativeAPIForTests() {
  cached = undefined;
  delete window.nativeAPI;
}
