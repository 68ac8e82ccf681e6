// Backend failures that mean the model could not answer this question as
// asked (often a search tool it was not allowed to use), not that the user
// did something wrong.
const TOOLING_FAILURES = ["tool", "browser_search", "groq", "assistant response was empty", "chat completion", "invalid_request"];

export const TOOLING_FAILURE_TEXT =
  "Orvel could not answer that just now. Please try again, or turn on Internet search in settings for questions that need current information.";
export const EMPTY_FAILURE_TEXT = "Orvel could not answer that just now. Please try again.";

// The text shown in place of {} in "Orvel failed: {}".
export function friendlyAssistantError(error: unknown): string {
  const text = typeof error === "string" ? error : "";
  const lower = text.toLowerCase();
  if (TOOLING_FAILURES.some((marker) => lower.includes(marker))) return TOOLING_FAILURE_TEXT;
  return text.trim() || EMPTY_FAILURE_TEXT;
}
