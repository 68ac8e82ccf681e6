import { describe, expect, it } from "vitest";
import { normalizeShortcut } from "../shortcut/shortcutUtils";
import { defaultSettings, normalizePageSettings, settingsToSend } from "./pageSettings";

describe("page normalisation", () => {
  // [received key and value, what the copy holds under that key]
  const cases: [string, unknown, unknown][] = [
    ["pushToTalkEnabled", false, false],
    ["pushToTalkEnabled", "false", true],
    ["cloudBackupEnabled", null, true],
    ["launchAtStartup", 0, true],
    ["language", "auto", "auto"],
    ["language", "ga", "ga"], // local list only
    ["language", "ja", "ja"], // cloud list only
    ["language", "xx", "en"],
    ["language", "", "en"],
    ["language", 3, "en"],
    ["sttEngine", "canary", "canary"],
    ["sttEngine", "whisper", "parakeet"],
    ["shortcut", "DoubleTapCmd", "Fn"],
    ["shortcut", '["cmd", " shift ", "k"]', "Command+Shift+K"],
    ["shortcut", "Control+Space", "Control+Space"],
    [
      "dictionary",
      [{ from: "my email", to: "a@b.c" }, "loose", null, { from: 4, to: "x", extra: 1 }, ["from"]],
      [{ from: "my email", to: "a@b.c" }, { from: "", to: "x" }],
    ],
    ["promptWords", ["Anthropic", " ", "", 7, " Vite "], ["Anthropic", " Vite "]],
    ["aiCleanup", { enabled: true, level: "extreme" }, { enabled: true, model: "llama-3.3-70b-versatile", level: "balanced" }],
    ["aiCleanup", { level: "high", custom: 1 }, { enabled: false, model: "llama-3.3-70b-versatile", level: "high", custom: 1 }],
    [
      "assistantTriggers",
      { wakePhrase: "  ", editPhrase: "fix this", openPhrase: 5 },
      { wakePhrase: "Hey Orvel", editPhrase: "fix this", screenshotPhrase: "look at this", openPhrase: "open" },
    ],
    ["recentLanguages", ["de", 4, "fr"], ["de", "fr"]],
    ["recentLanguages", undefined, []],
    ["someFutureKey", { kept: true }, { kept: true }],
  ];

  it.each(cases)("%s %j becomes %j", (key, value, expected) => {
    expect(normalizePageSettings({ [key]: value }, "linux")[key]).toEqual(expected);
  });

  it("gives the defaults for anything that is not an object", () => {
    for (const received of [null, "settings", [1], undefined]) {
      expect(normalizePageSettings(received, "linux")).toEqual(defaultSettings("linux"));
    }
  });

  it("keeps no copy of the history and sends every other key", () => {
    const settings = normalizePageSettings({ transcriptionHistory: [{ id: "1" }], other: 1 }, "linux");
    expect(settings.transcriptionHistory).toEqual([]);
    const sent = settingsToSend(settings);
    expect(sent).not.toHaveProperty("transcriptionHistory");
    expect(Object.keys(sent).sort()).toEqual(Object.keys(settings).filter((k) => k !== "transcriptionHistory").sort());
  });
});

describe("stored shortcut", () => {
  it.each<[unknown, string]>([
    [undefined, "Fn"],
    [42, "Fn"],
    ["   ", "Fn"],
    ["HoldAlt", "Fn"],
    [["Command", "hold"], "Fn"],
    [["x2"], "Fn"],
    [[" ", ""], "Fn"],
    [["⌘ Command", "⇧ Shift", "k"], "Command+Shift+K"],
    [["ctrl", "option", "f12"], "Control+Alt+F12"],
    [["windows", "caps lock", "Enter"], "Super+CapsLock+Enter"],
    ['["fn"]', "Fn"],
    ["[not json", "[not json"],
    ["Alt+Space", "Alt+Space"],
  ])("%j reads as %s", (value, expected) => {
    expect(normalizeShortcut(value, "Fn")).toBe(expected);
  });
});
