import { vi } from "vitest";
import type { Bridge, BridgeEvent, Unlisten } from "../native/bridge";
import { resetNativeAPIForTests } from "../native/getNativeAPI";

// A bridge whose listens stay pending until the test confirms or refuses them.
export function fakeBridge(platform = "linux") {
  const pendingListens: {
    event: string;
    handler: (event: BridgeEvent) => void;
    confirm(): void;
    refuse(error: string): void;
  }[] = [];
  const confirmed: typeof pendingListens = [];
  const removers: Record<string, ReturnType<typeof vi.fn>[]> = {};
  const bridge: Bridge = {
    invoke: vi.fn(async () => null),
    listen: vi.fn(
      (event: string, handler: (event: BridgeEvent<never>) => void) =>
        new Promise<Unlisten>((resolve, reject) => {
          pendingListens.push({
            event,
            handler: handler as (event: BridgeEvent) => void,
            confirm: () => {
              const remove = vi.fn();
              (removers[event] ??= []).push(remove);
              resolve(remove);
            },
            refuse: reject,
          });
        }),
    ) as Bridge["listen"],
    emit: vi.fn(async () => null),
    emitTo: vi.fn(async () => null),
    windowLabel: "main",
    os: {
      platform,
      family: "unix",
      arch: "x86_64",
      type: "linux",
      version: "12",
      eol: "\n",
      exe_extension: "",
      locale: "en-US",
    },
    platform,
  };
  // Confirms every listen still pending.
  const confirmAll = async () => {
    for (const listen of pendingListens.splice(0)) {
      confirmed.push(listen);
      listen.confirm();
    }
    await settle();
  };
  // Sends an event to every confirmed listener of it, as the shell would.
  const deliver = (event: string, payload: unknown) => {
    confirmed.filter((listen) => listen.event === event).forEach((listen, id) => listen.handler({ event, id, payload }));
  };
  return { bridge, pendingListens, removers, confirmAll, deliver };
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Publishes a fresh fake bridge as this page's shell bridge, as a test of a
// whole page needs; `removeFakeBridge` takes it away again.
export function installFakeBridge(windowLabel = "main") {
  const fake = fakeBridge();
  fake.bridge.windowLabel = windowLabel;
  window.__TLV__ = fake.bridge;
  resetNativeAPIForTests();
  return fake;
}

export function removeFakeBridge() {
  delete window.__TLV__;
  resetNativeAPIForTests();
}
