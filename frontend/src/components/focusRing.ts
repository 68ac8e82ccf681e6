// The ring that shows which control has the keyboard's focus, alike on every control.
export const FOCUS_RING = "focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";
