import accessibilityPrompt from "../assets/illustrations/accessibility-prompt.svg";
import arrow from "../assets/illustrations/arrow.svg";
import bulb from "../assets/illustrations/bulb.svg";
import flag from "../assets/illustrations/flag.svg";
import lock from "../assets/illustrations/lock.svg";
import magnifyingLens from "../assets/illustrations/magnifying-lens.svg";
import micPrompt from "../assets/illustrations/mic-prompt.svg";
import mic from "../assets/illustrations/mic.svg";
import signIn from "../assets/illustrations/sign-in.svg";

// The pictures beside the steps, drawn by scripts/make-illustrations.mjs.
export const ILLUSTRATIONS = {
  signIn,
  bulb,
  magnifyingLens,
  mic,
  arrow,
  flag,
  accessibilityPrompt,
  micPrompt,
  lock,
};
