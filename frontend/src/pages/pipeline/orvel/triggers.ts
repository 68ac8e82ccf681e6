import type { JsonObject, Settings } from "../../../native/types";

export type TriggerKey = "wakePhrase" | "editPhrase" | "screenshotPhrase" | "openPhrase";

export type TriggerPhrases = Record<TriggerKey, string>;

export interface TriggerField {
  key: TriggerKey;
  label: string;
  description: string;
  fallback: string;
  example(phrases: TriggerPhrases): string;
}

export const TRIGGER_FIELDS: TriggerField[] = [
  {
    key: "wakePhrase",
    label: "Assistant trigger",
    description: "Starts assistant mode. Anything after this phrase is sent to Orvel instead of typed into the active app.",
    fallback: "Hey Orvel",
    example: (p) => `${p.wakePhrase}, what's the population of London?`,
  },
  {
    key: "editPhrase",
    label: "Text editing trigger",
    description: "After the assistant trigger, this rewrites the text you have selected and replaces it in the active app.",
    fallback: "edit this",
    example: (p) => `${p.wakePhrase} ${p.editPhrase}, make it warmer and shorter.`,
  },
  {
    key: "screenshotPhrase",
    label: "Screenshot trigger",
    description: "After the assistant trigger, this captures your current screen and sends it to Orvel with your question.",
    fallback: "look at this",
    example: (p) => `${p.wakePhrase} ${p.screenshotPhrase} what does this error mean?`,
  },
  {
    key: "openPhrase",
    label: "Open app trigger",
    description: "After the assistant trigger, this opens an installed app by name.",
    fallback: "open",
    example: (p) => `${p.wakePhrase} ${p.openPhrase} Spotify`,
  },
];

function triggersOf(settings: Settings): JsonObject {
  const triggers = settings.assistantTriggers;
  return triggers && typeof triggers === "object" && !Array.isArray(triggers) ? triggers : {};
}

// The field's text as stored, spaces included.
export function storedTrigger(settings: Settings, key: TriggerKey): string {
  const value = triggersOf(settings)[key];
  return typeof value === "string" ? value : "";
}

// The phrases as the examples use them: trimmed, the default when blank.
export function effectivePhrases(settings: Settings): TriggerPhrases {
  const phrases = {} as TriggerPhrases;
  for (const field of TRIGGER_FIELDS) {
    phrases[field.key] = storedTrigger(settings, field.key).trim() || field.fallback;
  }
  return phrases;
}

export function withTrigger(settings: Settings, key: TriggerKey, value: string): Settings {
  return { ...settings, assistantTriggers: { ...triggersOf(settings), [key]: value } };
}
