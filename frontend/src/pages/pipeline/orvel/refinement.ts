import type { JsonObject, Settings } from "../../../native/types";

export type RefinementLevel = "low" | "balanced" | "high";

export const REFINEMENT_LEVELS: { level: RefinementLevel; label: string; description: string }[] = [
  { level: "low", label: "Low", description: "Only casing and punctuation fixes." },
  { level: "balanced", label: "Balanced", description: "Fluent cleanup while preserving original wording." },
  { level: "high", label: "High", description: "Aggressive cleanup into a polished, sendable message." },
];

function aiCleanupOf(settings: Settings): JsonObject {
  const cleanup = settings.aiCleanup;
  return cleanup && typeof cleanup === "object" && !Array.isArray(cleanup) ? cleanup : {};
}

export const refinementEnabled = (settings: Settings) => aiCleanupOf(settings).enabled === true;

// A stored level other than the three is shown and treated as "balanced".
export function refinementLevel(settings: Settings): RefinementLevel {
  const level = aiCleanupOf(settings).level;
  return REFINEMENT_LEVELS.some((entry) => entry.level === level) ? (level as RefinementLevel) : "balanced";
}

export function withAiCleanup(settings: Settings, change: JsonObject): Settings {
  return { ...settings, aiCleanup: { ...aiCleanupOf(settings), ...change } };
}
