import { describe, expect, it } from "vitest";
import { applyAnswer, copyTextOf, emptyThread, readAnswerPayload, type Thread, type ThreadEntry } from "./answerThread";

const payload = (prompt: string, answer: string, transcription: string | null, resetHistory = false) =>
  readAnswerPayload({ prompt, answer, transcription, resetHistory });
const user = (text: string): ThreadEntry => ({ kind: "user", text });
const assistant = (text: string): ThreadEntry => ({ kind: "assistant", text });
const thread = (...entries: ThreadEntry[]): Thread => ({ entries, index: 0 });

const first = payload("what is 2+2", " 4 ", "Hey Orvel what is 2+2");
const twoExchanges = thread(user("q1"), assistant("a1"), user("q2"), assistant("a2"));

describe("the answer card's thread", () => {
  it.each<[string, Thread, ReturnType<typeof payload>[], ThreadEntry[], number?]>([
    ["a first answer adds the question and the trimmed answer", emptyThread(), [first], [user("Hey Orvel what is 2+2"), assistant("4")]],
    ["the same payload three times adds one exchange", emptyThread(), [first, first, first], [user("Hey Orvel what is 2+2"), assistant("4")]],
    ["a payload without transcription shows the prompt", emptyThread(), [payload(" forget it ", "ok", null)], [user("forget it"), assistant("ok")]],
    ["a blank transcription falls back to the prompt", emptyThread(), [payload("p", "ok", "  "), payload("p", "ok", "  ")], [user("p"), assistant("ok")]],
    ["a new exchange is appended", twoExchanges, [payload("q3", "a3", null)], [...twoExchanges.entries, user("q3"), assistant("a3")]],
    ["a repeat of the last exchange is skipped", twoExchanges, [payload("", "a2", "q2")], twoExchanges.entries],
    ["a repeat of an older exchange is added again", twoExchanges, [payload("", "a1", "q1")], [...twoExchanges.entries, user("q1"), assistant("a1")]],
    ["resetHistory replaces the thread", twoExchanges, [payload("", "a9", "q9", true)], [user("q9"), assistant("a9")]],
    ["resetHistory replaces it even with the last exchange", twoExchanges, [payload("", "a2", "q2", true)], [user("q2"), assistant("a2")]],
    ["a blank answer adds nothing", twoExchanges, [payload("q3", "   ", null)], twoExchanges.entries, 0],
    ["a blank answer with resetHistory keeps the thread", twoExchanges, [payload("q3", "", null, true)], twoExchanges.entries, 0],
  ])("%s", (_name, start, payloads, expected, index = expected.length - 1) => {
    // The shown entry is the newest, except that a blank answer moves nothing.
    const result = payloads.reduce(applyAnswer, start);
    expect(result.entries).toEqual(expected);
    expect(result.index).toBe(index);
  });

  it("reads a malformed payload as an empty, non-resetting one", () => {
    expect(readAnswerPayload("nonsense")).toEqual({ prompt: "", answer: "", transcription: null, resetHistory: false });
    expect(readAnswerPayload({ prompt: 3, answer: "a", transcription: 7, resetHistory: "yes" })).toEqual({
      prompt: "",
      answer: "a",
      transcription: null,
      resetHistory: false,
    });
  });

  it.each<[string, Thread, string]>([
    ["the shown entry, trimmed", { entries: [user(" q "), assistant("a")], index: 0 }, "q"],
    ["the last answer when the thread is empty", emptyThread(), "last answer"],
    ["the last answer when the shown entry is blank", { entries: [user("  "), assistant("a")], index: 0 }, "last answer"],
  ])("copies %s", (_name, shown, expected) => {
    expect(copyTextOf(shown, payload("p", " last answer ", null))).toBe(expected);
  });

  it("copies nothing when both are blank", () => {
    expect(copyTextOf(emptyThread(), payload("p", "  ", null))).toBe("");
  });
});
