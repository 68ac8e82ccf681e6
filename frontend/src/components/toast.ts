import { toast as sonnerToast, type ExternalToast } from "sonner";
import { clipForDisplay } from "./clipText";

// Every toast of the pages goes through here: a title or description that is
// a text (often a backend's or the desktop's own, of any size) shows its
// start only, so no toast can outgrow the window or stall the page.

type Title = Parameters<typeof sonnerToast>[0];

function clipped<T>(value: T): T {
  return (typeof value === "string" ? clipForDisplay(value) : value) as T;
}

type Show = (title: Title, options?: ExternalToast) => string | number;

// The options are passed on only when given, as the caller wrote the call.
function showClipped(show: Show, title: Title, options?: ExternalToast) {
  if (options === undefined) return show(clipped(title));
  return show(clipped(title), { ...options, description: clipped(options.description) });
}

type Variant = "error" | "success" | "info" | "warning" | "message";

// The library's function is looked up at each call, so tests may spy on it.
const variant =
  (name: Variant) =>
  (title: Title, options?: ExternalToast) =>
    showClipped(sonnerToast[name], title, options);

export const toast = Object.assign((title: Title, options?: ExternalToast) => showClipped(sonnerToast, title, options), {
  error: variant("error"),
  success: variant("success"),
  info: variant("info"),
  warning: variant("warning"),
  message: variant("message"),
  dismiss: (id?: string | number) => sonnerToast.dismiss(id),
});
