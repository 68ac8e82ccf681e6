import type { Json, JsonObject } from "../native/types";
import { defaultShortcut, normalizeShortcut } from "../shortcut/shortcutUtils";
import { listedLanguage } from "./languages";
import type { OnboardingValues } from "./progress";

export interface FinishRequests {
  profile: JsonObject;
  settings: JsonObject;
}

const orNull = (value: Json | undefined): Json => (value === undefined || value === "" ? null : value);

/**
 * The profile and the settings saved when onboarding ends. The settings are
 * a partial object on purpose: the native side replaces each given key whole
 * and fills the rest of `aiCleanup` with its defaults.
 */
export function finishRequests(values: OnboardingValues, platform: string): FinishRequests {
  const voice = values.voice === "local" ? "local" : "cloud";
  const mode = voice === "local" ? "local" : "remote";
  const language = listedLanguage(values.selectedLanguage);
  const shortcut = normalizeShortcut(values.shortcutKeys, defaultShortcut(platform));
  const useCase = values.useCase;
  return {
    profile: {
      full_name: orNull(values.name),
      how_you_hear: orNull(values.source),
      how_you_hear_other: orNull(values.sourceOther),
      what_you_do: orNull(values.role),
      use_it_for: Array.isArray(useCase) ? JSON.stringify(useCase) : orNull(useCase),
      language,
      voice_processed: voice,
      shortcutKeys: shortcut,
      completed_step: 9,
    },
    settings: {
      shortcut,
      transcriptionMode: mode,
      language,
      assistantWebSearchEnabled: true,
      aiCleanup: { enabled: mode === "remote" },
    },
  };
}
