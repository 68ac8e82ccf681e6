export const DISPLAY_MAX_CHARS = 300;

/**
 * The text cut to at most `max` UTF-16 units, ending in an ellipsis when cut,
 * so a text from outside (a backend's error page, say) cannot fill the screen.
 */
export function clipForDisplay(text: string, max = DISPLAY_MAX_CHARS): string {
  if (text.length <= max) return text;
  let end = max - 1;
  // Never split a surrogate pair.
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end--;
  return `${text.slice(0, end)}…`;
}
