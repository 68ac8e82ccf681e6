import { renderHook } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { useUpdateToasts } from "../app/useUpdateToasts";
import { buildNativeAPI, type NativeAPI } from "../native/nativeApi";
import { fakeBridge } from "../test/testBridge";
import { useAssistantReactions } from "./useAssistantReactions";
import { useMainData } from "./useMainData";
import { useSoundCues } from "./useSoundCues";

type Subscribe = (callback: (payload: unknown) => void) => () => void;
const noReload = () => {};

// Unmounting a view must end only its own subscriptions: another page's
// listener of the same event keeps receiving it.
it.each<[string, string, (api: NativeAPI) => void, (api: NativeAPI) => Subscribe]>([
  ["useSoundCues", "text-inserted", (api) => useSoundCues(api, false), (api) => api.onTextInserted],
  ["useMainData", "auth-state-changed", (api) => useMainData(api), (api) => api.onAuthStateChanged as Subscribe],
  ["useUpdateToasts", "updater-status", (api) => useUpdateToasts(api), (api) => api.onUpdaterStatus as Subscribe],
  [
    "useAssistantReactions",
    "assistant-answer-completed",
    (api) => useAssistantReactions(api, noReload),
    (api) => api.onAssistantAnswerCompleted,
  ],
])("%s ends only its own listener of %s", async (_name, event, hook, subscription) => {
  const { bridge, confirmAll, deliver, removers } = fakeBridge();
  const api = buildNativeAPI(bridge);
  const otherPage = vi.fn();
  subscription(api)(otherPage);

  const view = renderHook(() => hook(api));
  await confirmAll();
  view.unmount();
  deliver(event, { status: "checking" });

  expect(otherPage).toHaveBeenCalledTimes(1);
  expect(removers[event].filter((remove) => remove.mock.calls.length > 0)).toHaveLength(1);
});
