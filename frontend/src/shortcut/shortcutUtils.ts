// The pages' reading of the stored shortcut value.

/**
 * The shortcut a new user gets. On Linux Right Ctrl plays the Fn key (the
 * key listener reports it as Fn), so the default text is "Fn" there too.
 */
export function defaultShortcut(_platform: string): string {
  return "Fn";
}

// Texts an earlier version stored that no longer describe a shortcut.
const RETIRED_VALUES = new Set(["DoubleTapCmd", "HoldAlt"]);
// List entries an earlier version used for tap modes.
const TAP_MARKERS = new Set(["x2", "hold"]);

const CANONICAL: Record<string, string> = {
  "⌘ command": "Command",
  command: "Command",
  cmd: "Command",
  "⊞ windows": "Super",
  windows: "Super",
  win: "Super",
  super: "Super",
  "⌃ control": "Control",
  control: "Control",
  ctrl: "Control",
  "⌥ option": "Alt",
  option: "Alt",
  alt: "Alt",
  "⇧ shift": "Shift",
  shift: "Shift",
  space: "Space",
  tab: "Tab",
  capslock: "CapsLock",
  "caps lock": "CapsLock",
  fn: "Fn",
};

/** The canonical key name of a display name or key word; unknown names pass unchanged. */
export function canonicalKeyName(name: string): string {
  const word = name.trim().toLowerCase();
  if (word in CANONICAL) return CANONICAL[word];
  if (/^[a-z]$/.test(word) || /^f\d{1,2}$/.test(word)) return word.toUpperCase();
  return name;
}

function fromList(list: unknown[], fallback: string): string {
  const names = list.filter((name): name is string => typeof name === "string").map((name) => name.trim());
  const kept = names.filter((name) => name !== "");
  if (kept.length === 0 || kept.some((name) => TAP_MARKERS.has(name))) return fallback;
  const joined = kept.map(canonicalKeyName).join("+");
  return joined === "" ? fallback : joined;
}

/** The stored shortcut value as a shortcut text, or `fallback` where it holds none. */
export function normalizeShortcut(value: unknown, fallback: string): string {
  if (Array.isArray(value)) return fromList(value, fallback);
  if (typeof value !== "string") return fallback;
  const trimmed = value.trim();
  if (trimmed === "" || RETIRED_VALUES.has(value)) return fallback;
  if (trimmed.startsWith("[")) {
    try {
      const parsed: unknown = JSON.parse(trimmed);
      if (Array.isArray(parsed)) return fromList(parsed, fallback);
    } catch {
      // Not JSON: an ordinary shortcut text.
    }
  }
  return value;
}

// How each key shows on this desktop. Command is the Super key here and
// Option is Alt; Right Ctrl plays the Fn key (see FN_KEY_HINT).
const DISPLAY: Record<string, string> = {
  command: "Super",
  cmd: "Super",
  super: "Super",
  meta: "Super",
  commandorcontrol: "Super",
  control: "Ctrl",
  ctrl: "Ctrl",
  alt: "Alt",
  option: "Alt",
  shift: "⇧ Shift",
  space: "Space",
  tab: "Tab",
  capslock: "CapsLock",
  fn: "Fn",
};

/** Said beside an "Fn" chip: X11 has no Fn key, the key listener reads Right Ctrl as one. */
export const FN_KEY_HINT = "Right Ctrl plays Fn";

/** The display name of one key name of a stored shortcut. */
export function displayKeyName(name: string): string {
  const word = name.trim().toLowerCase();
  if (word in DISPLAY) return DISPLAY[word];
  if (/^[a-z]$/.test(word) || /^f\d{1,2}$/.test(word)) return word.toUpperCase();
  return name;
}

/**
 * The chips of a stored shortcut value: its normalised text split at "+", as
 * display names. A value that holds no shortcut shows the default.
 */
export function displayKeys(value: unknown, platform: string): string[] {
  return normalizeShortcut(value, defaultShortcut(platform)).split("+").map(displayKeyName);
}

const KEPT_KEYS = new Set(["Control", "Alt", "Shift", "Tab", "CapsLock", "Fn"]);

/**
 * The canonical name of a window key event, or null for a key a shortcut
 * cannot hold (digits, Enter, arrows, punctuation, letters changed by Alt).
 * Right Ctrl gives null: the key listener reports it as Fn through
 * fn-key-event, and the native side never reads it as Control. WebKitGTK
 * reports the Super key as "Super" where other engines say "Meta".
 */
export function keyNameFromEvent(event: { key: string; code?: string }): string | null {
  if (event.code === "ControlRight") return null;
  const { key } = event;
  if (key === "Meta" || key === "Super") return "Command";
  if (KEPT_KEYS.has(key)) return key;
  if (key === " ") return "Space";
  if (/^[a-zA-Z]$/.test(key) || /^F\d{1,2}$/.test(key)) return key.toUpperCase();
  return null;
}
