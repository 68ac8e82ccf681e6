import { act, renderHook } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ERROR_TOAST_ID } from "../components/errorToast";
import { buildNativeAPI } from "../native/nativeApi";
import { fakeBridge } from "../test/testBridge";
import { EMPTY_FAILURE_TEXT, TOOLING_FAILURE_TEXT, friendlyAssistantError } from "./assistantError";
import { useAssistantReactions } from "./useAssistantReactions";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("friendly assistant errors", () => {
  it.each([
    ["Backend returned 400: tool_use_failed", TOOLING_FAILURE_TEXT],
    ["browser_search is not enabled", TOOLING_FAILURE_TEXT],
    ["GROQ upstream error", TOOLING_FAILURE_TEXT],
    ["Assistant response was empty", TOOLING_FAILURE_TEXT],
    ["Chat Completion failed", TOOLING_FAILURE_TEXT],
    ["Backend returned 400: INVALID_REQUEST_ERROR", TOOLING_FAILURE_TEXT],
    ["  Backend returned 500: Internal Server Error \n", "Backend returned 500: Internal Server Error"],
    ["No text was selected.", "No text was selected."],
    ["   ", EMPTY_FAILURE_TEXT],
    [null, EMPTY_FAILURE_TEXT],
  ])("%j reads %j", (error, expected) => {
    expect(friendlyAssistantError(error)).toBe(expected);
  });
});

describe("the main window's assistant reactions", () => {
  it("moves the status, reloads the history after an answer and shows one error toast", async () => {
    const fake = fakeBridge();
    const api = buildNativeAPI(fake.bridge);
    const reloadHistory = vi.fn();
    const shown = vi.spyOn(toast, "error").mockImplementation(() => ERROR_TOAST_ID);
    const { result } = renderHook(() => useAssistantReactions(api, reloadHistory));
    await act(fake.confirmAll);
    expect(result.current).toBe("idle");

    act(() => fake.deliver("assistant-answer-started", { prompt: "p" }));
    expect(result.current).toBe("processing");
    act(() => fake.deliver("assistant-answer-completed", { prompt: "p", answer: "a" }));
    expect(result.current).toBe("idle");
    expect(reloadHistory).toHaveBeenCalledTimes(1);

    act(() => fake.deliver("assistant-answer-error", "Backend returned 500"));
    act(() => fake.deliver("assistant-answer-error", ""));
    expect(result.current).toBe("error");
    expect(shown.mock.calls).toEqual([
      ["Error", { id: ERROR_TOAST_ID, description: "Orvel failed: Backend returned 500" }],
      ["Error", { id: ERROR_TOAST_ID, description: `Orvel failed: ${EMPTY_FAILURE_TEXT}` }],
    ]);
    expect(reloadHistory).toHaveBeenCalledTimes(1);
  });
});
