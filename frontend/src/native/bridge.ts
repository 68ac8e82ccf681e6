// The object that the desktop shell's bridge script (bridge/bridge.js)
// publishes on every page it serves. Absent when the pages run in a browser.

export interface BridgeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void | Promise<void>;

export interface OsInfo {
  platform: string;
  family: string;
  arch: string;
  type: string;
  version: string;
  eol: string;
  exe_extension: string;
  locale: string | null;
}

export interface Bridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen<T = unknown>(
    event: string,
    handler: (event: BridgeEvent<T>) => void,
    options?: { target?: string },
  ): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<unknown>;
  emitTo(target: string, event: string, payload?: unknown): Promise<unknown>;
  windowLabel: string;
  os: OsInfo;
  platform: string;
}

declare global {
  interface Window {
    __TLV__?: Bridge;
  }
}

export function getBridge(): Bridge | undefined {
  return typeof window === "undefined" ? undefined : window.__TLV__;
}
