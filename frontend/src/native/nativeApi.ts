import type { Bridge } from "./bridge";
import { PLAIN_COMMANDS, bytesOf, type PlainMethods, type SpecialMethods } from "./commands";
import { SUBSCRIPTIONS, type SubscriptionMethods } from "./events";
import { SubscriptionRegistry } from "./subscriptions";

export type NativeAPI = PlainMethods &
  SpecialMethods &
  SubscriptionMethods & {
    removeAllListeners(event: string): void;
    platform: string;
  };

export function platformName(osPlatform: string): string {
  if (osPlatform === "macos") return "darwin";
  if (osPlatform === "windows") return "win32";
  return osPlatform;
}

export function buildNativeAPI(bridge: Bridge): NativeAPI {
  const api: Record<string, unknown> = {};

  for (const [method, command, argument] of PLAIN_COMMANDS) {
    api[method] =
      argument === null
        ? () => bridge.invoke(command)
        : (value: unknown) => bridge.invoke(command, { [argument]: value });
  }

  const special: SpecialMethods = {
    transcribe: (audio, mimeType) =>
      bridge.invoke("transcribe_audio", { audioBytes: bytesOf(audio), mimeType }) as Promise<string>,
    openAssistantOverlay: (request) =>
      bridge.invoke("open_assistant_overlay", request as unknown as Record<string, unknown>),
    testAiCleanup: (text, modelName) => bridge.invoke("test_ai_cleanup", { text, modelName }),
  };
  Object.assign(api, special);

  const registry = new SubscriptionRegistry(bridge);
  for (const [method, event] of Object.entries(SUBSCRIPTIONS)) {
    api[method] = (callback: (payload: unknown) => void) => registry.subscribe(event, callback);
  }
  api.removeAllListeners = (event: string) => registry.removeAllListeners(event);
  api.platform = platformName(bridge.platform ?? bridge.os?.platform ?? "");

  return api as unknown as NativeAPI;
}
