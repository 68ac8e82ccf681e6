import type { Json, JsonObject } from "../native/types";
import { defaultShortcut, normalizeShortcut } from "../shortcut/shortcutUtils";
import { DEFAULT_LANGUAGE, pageLanguage } from "./languageOptions";

export type DictionaryEntry = { from: string; to: string };
export type AiCleanup = { enabled: boolean; model: string; level: "low" | "balanced" | "high" } & JsonObject;
export type AssistantTriggers = {
  wakePhrase: string;
  editPhrase: string;
  screenshotPhrase: string;
  openPhrase: string;
};

// The main window's copy of the settings: the keys the page normalisation
// makes valid have their page types; every other key (known or not) stays
// the JSON the native side delivered, and all of them go back with each change.
export type PageSettings = JsonObject & {
  shortcut: string;
  pushToTalkEnabled: boolean;
  cloudBackupEnabled: boolean;
  launchAtStartup: boolean;
  language: string;
  sttEngine: "parakeet" | "canary";
  dictionary: DictionaryEntry[];
  promptWords: string[];
  aiCleanup: AiCleanup;
  assistantTriggers: AssistantTriggers;
  recentLanguages: string[];
};

const DEFAULT_TRIGGERS: AssistantTriggers = {
  wakePhrase: "Hey Orvel",
  editPhrase: "edit this",
  screenshotPhrase: "look at this",
  openPhrase: "open",
};

const DEFAULT_AI_CLEANUP: AiCleanup = { enabled: false, model: "llama-3.3-70b-versatile", level: "balanced" };

/** What the window shows before the settings have loaded, or when loading them failed. */
export function defaultSettings(platform: string): PageSettings {
  return {
    shortcut: defaultShortcut(platform),
    pushToTalkEnabled: true,
    transcriptionMode: "local",
    cloudBackupEnabled: true,
    language: DEFAULT_LANGUAGE,
    uiSoundsEnabled: false,
    launchAtStartup: true,
    selectedMicrophone: null,
    overlayPosition: { x: 0, y: 0 },
    overlaySize: { width: 360, height: 96 },
    transcriptionHistory: [],
    dictionary: [],
    promptWords: [],
    aiCleanup: { ...DEFAULT_AI_CLEANUP },
    assistantTriggers: { ...DEFAULT_TRIGGERS },
    assistantWebSearchEnabled: true,
    sttEngine: "parakeet",
    recentLanguages: [],
  };
}

const isObject = (value: unknown): value is JsonObject =>
  typeof value === "object" && value !== null && !Array.isArray(value);
const textOr = (value: unknown, fallback: string) => (typeof value === "string" ? value : fallback);
const listOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function triggers(received: unknown): AssistantTriggers {
  const given = isObject(received) ? received : {};
  const phrase = (key: keyof AssistantTriggers) => {
    const value = given[key];
    return typeof value === "string" && value.trim() !== "" ? value : DEFAULT_TRIGGERS[key];
  };
  return {
    ...given,
    wakePhrase: phrase("wakePhrase"),
    editPhrase: phrase("editPhrase"),
    screenshotPhrase: phrase("screenshotPhrase"),
    openPhrase: phrase("openPhrase"),
  };
}

function aiCleanup(received: unknown): AiCleanup {
  const merged = { ...DEFAULT_AI_CLEANUP, ...(isObject(received) ? received : {}) } as JsonObject;
  const level = merged.level === "low" || merged.level === "high" ? merged.level : "balanced";
  return { ...merged, level } as AiCleanup;
}

/**
 * The page's reading of a settings object from the native side (a load, the
 * answer after a microphone choice, a reset): the defaults with the received
 * keys laid over them, and the keys the pages rely on made valid.
 */
export function normalizePageSettings(received: unknown, platform: string): PageSettings {
  const defaults = defaultSettings(platform);
  const given: Record<string, unknown> = isObject(received) ? received : {};
  const merged = { ...defaults, ...given } as Record<string, Json>;
  return {
    ...merged,
    pushToTalkEnabled: given.pushToTalkEnabled !== false,
    cloudBackupEnabled: given.cloudBackupEnabled !== false,
    launchAtStartup: given.launchAtStartup !== false,
    shortcut: normalizeShortcut(given.shortcut, defaults.shortcut),
    language: pageLanguage(given.language),
    sttEngine: given.sttEngine === "canary" ? "canary" : "parakeet",
    dictionary: listOf(given.dictionary)
      .filter(isObject)
      .map((entry) => ({ from: textOr(entry.from, ""), to: textOr(entry.to, "") })),
    promptWords: listOf(given.promptWords).filter(
      (word): word is string => typeof word === "string" && word.trim() !== "",
    ),
    aiCleanup: aiCleanup(given.aiCleanup),
    assistantTriggers: triggers(given.assistantTriggers),
    recentLanguages: listOf(given.recentLanguages).filter((code): code is string => typeof code === "string"),
    // The pages show the history from its own list; a second copy of a long
    // history here would only weigh on the page for as long as it runs.
    transcriptionHistory: [],
  };
}

/**
 * The object `update_settings` is sent: the copy without the history, which
 * the native side keeps apart (it stores [] under that key anyway), so a
 * keystroke does not carry the whole history over the bridge.
 */
export function settingsToSend(settings: PageSettings): JsonObject {
  const { transcriptionHistory: _history, ...rest } = settings;
  return rest;
}
