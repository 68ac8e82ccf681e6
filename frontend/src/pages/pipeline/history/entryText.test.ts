import { describe, expect, it } from "vitest";
import { answerText, cleanQuestion, conversationRequest, displayedQuestion, entryMoment, hasOriginal } from "./entryText";

describe("assistant questions", () => {
  // [stored question, wake phrase, cleaned, displayed]
  it.each([
    ["  what time is it? ", "Hey Orvel", "what time is it?", "Hey Orvel what time is it?"],
    ["Greet the user briefly in German. Wie spät ist es?", "Hey Orvel", "Wie spät ist es?", "Hey Orvel Wie spät ist es?"],
    ["what\n\n is  this?  greet THE user briefly in French.", "  Ok Max ", "what is this?", "Ok Max what is this?"],
    ["Greet the user briefly in English.", "Hey Orvel", "", ""],
    ["hey orvel open the mail", "Hey Orvel", "hey orvel open the mail", "hey orvel open the mail"],
    ["open the mail", "   ", "open the mail", "Hey Orvel open the mail"],
    [undefined, "Hey Orvel", "", ""],
  ])("%j with %j", (question, wake, cleaned, shown) => {
    expect(cleanQuestion(question)).toBe(cleaned);
    expect(displayedQuestion(question, wake)).toBe(shown);
  });

  it.each([
    [{ question: "what is this?" }, "Hey Orvel what is this?"],
    [{ question: "  Greet the user briefly in English.  " }, "Greet the user briefly in English."],
    [{ question: "" }, "Hey Orvel"],
    [{}, "Hey Orvel"],
  ])("opening %j shows the question %j", (fields, prompt) => {
    const item = { id: "1", text: "The answer", timestamp: 0, kind: "assistant", ...fields };
    expect(conversationRequest(item, "Hey Orvel")).toEqual({ prompt, transcription: prompt, answer: "The answer" });
  });
});

describe("entry texts", () => {
  it("drops lines of bare dots from an answer and trims it", () => {
    expect(answerText("...\nFirst\n  …  \nSecond ... here\n...\n")).toBe("First\nSecond ... here");
  });

  it.each([
    ["hello", " hello ", false],
    ["hello", "", false],
    ["Hello.", "hello", true],
  ])("text %j with original %j has the toggle: %s", (text, originalText, toggled) => {
    expect(hasOriginal({ id: "1", text, originalText, timestamp: 0 })).toBe(toggled);
  });

  it("shows the year only outside the current year, and nothing for an invalid time", () => {
    const now = new Date(2026, 5, 1);
    expect(entryMoment(new Date(2026, 2, 4, 9, 5).getTime(), now)?.date).not.toMatch(/2026/);
    expect(entryMoment(new Date(2024, 2, 4, 9, 5).getTime(), now)?.date).toMatch(/2024/);
    expect(entryMoment(new Date(2026, 2, 4, 9, 5).getTime(), now)?.time).toMatch(/09.05/);
    expect(entryMoment(Number.NaN, now)).toBeNull();
    expect(entryMoment(8.64e15 + 1, now)).toBeNull();
    expect(entryMoment("yesterday", now)).toBeNull();
  });
});
