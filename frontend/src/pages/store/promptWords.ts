export const PROMPT_WORD_LIMIT = 500;

const joined = (words: string[]) => words.join(", ");

/** The characters the stored words take, as the backend's prompt joins them. */
export function promptCharactersUsed(words: string[]): number {
  return joined(words).length;
}

/** Whether one more word keeps the joined words within the limit (exactly the limit is allowed). */
export function fitsPromptLimit(words: string[], word: string): boolean {
  return joined([...words, word]).length <= PROMPT_WORD_LIMIT;
}
