import { act, renderHook } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { buildNativeAPI } from "../native/nativeApi";
import { fakeBridge } from "../test/testBridge";
import { UiSoundPlayer } from "../sounds/uiSounds";
import { useSoundCues } from "./useSoundCues";

afterEach(() => vi.restoreAllMocks());

// The transcribing loop has no cue of its own for a new recording that
// prepares while the last one still transcribes: the state change stops it.
it.each([
  ["recording-preparing", 1],
  ["transcription-started", 0],
])("%s while transcribing stops the loop %i time(s)", async (event, stops) => {
  const stopLoop = vi.spyOn(UiSoundPlayer.prototype, "stopLoop").mockImplementation(() => {});
  vi.spyOn(UiSoundPlayer.prototype, "startLoop").mockImplementation(() => {});
  const fake = fakeBridge();
  renderHook(() => useSoundCues(buildNativeAPI(fake.bridge), true));
  await act(fake.confirmAll);
  act(() => fake.deliver("transcription-started", null));
  act(() => fake.deliver(event, null));
  expect(stopLoop).toHaveBeenCalledTimes(stops);
});
