// The ring that shows which control has the keyboard's focus, alike on every control.
export const FOCUS_RING = "focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

// The same ring for a control filled with the ring's own blue: drawn right at
// its edge it would only make the control look larger, so a white gap sets it apart.
export const FOCUS_RING_ON_BLUE = `${FOCUS_RING} focus-visible:ring-offset-2 focus-visible:ring-offset-white`;
