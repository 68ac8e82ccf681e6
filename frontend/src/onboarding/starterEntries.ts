import type { Json, Settings } from "../native/types";

export const EMAIL_PHRASE = "my email address";

const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

/**
 * The settings with the user's name as a prompt word and "my email address"
 * as a dictionary entry for their address, each unless already there; none
 * when nothing was added or the name or address is empty.
 */
export function withStarterEntries(settings: Settings, name: string, email: string): Settings | undefined {
  const trimmedName = name.trim();
  const trimmedEmail = email.trim();
  if (!trimmedName || !trimmedEmail) return undefined;

  const words = Array.isArray(settings.promptWords) ? settings.promptWords : [];
  const dictionary = Array.isArray(settings.dictionary) ? settings.dictionary : [];
  const hasName = words.some((word) => typeof word === "string" && same(word, trimmedName));
  const hasEmail = dictionary.some((entry) => {
    const from = entry !== null && typeof entry === "object" && !Array.isArray(entry) ? entry.from : undefined;
    return typeof from === "string" && same(from, EMAIL_PHRASE);
  });
  if (hasName && hasEmail) return undefined;

  const entry: Json = { from: EMAIL_PHRASE, to: trimmedEmail };
  return {
    ...settings,
    promptWords: hasName ? words : [...words, trimmedName],
    dictionary: hasEmail ? dictionary : [...dictionary, entry],
  };
}
