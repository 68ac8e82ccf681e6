import { describe, expect, it } from "vitest";
import { displayKeys, keyNameFromEvent } from "./shortcutUtils";

describe("display keys of a stored shortcut on Linux", () => {
  it.each<[unknown, string[]]>([
    ["Fn", ["Fn"]],
    ["DoubleTapCmd", ["Fn"]],
    ["  ", ["Fn"]],
    [["Fn", "hold"], ["Fn"]],
    [null, ["Fn"]],
    ["Command+Shift+K", ["Super", "⇧ Shift", "K"]],
    ['["⌘ command", "⌥ option"]', ["Super", "Alt"]],
    ["Control+Alt+f12", ["Ctrl", "Alt", "F12"]],
    ["CommandOrControl+Space", ["Super", "Space"]],
    ["Super+Tab", ["Super", "Tab"]],
    ["CapsLock+Menu", ["CapsLock", "Menu"]],
  ])("%j shows %j", (value, keys) => {
    expect(displayKeys(value, "linux")).toEqual(keys);
  });
});

describe("canonical name of a window key event", () => {
  it.each<[string, string, string | null]>([
    ["Super", "OSLeft", "Command"], // WebKitGTK's Super key
    ["Meta", "MetaLeft", "Command"],
    ["Control", "ControlLeft", "Control"],
    ["Control", "ControlRight", null], // the Fn key on Linux: it comes as fn-key-event
    ["Alt", "AltLeft", "Alt"],
    ["Shift", "ShiftRight", "Shift"],
    [" ", "Space", "Space"],
    ["k", "KeyK", "K"],
    ["F11", "F11", "F11"],
    ["7", "Digit7", null],
    ["Enter", "Enter", null],
    ["ArrowUp", "ArrowUp", null],
    [";", "Semicolon", null],
    ["å", "KeyA", null], // a letter changed by Alt
  ])("%j (%s) gives %j", (key, code, name) => {
    expect(keyNameFromEvent({ key, code })).toBe(name);
  });
});
