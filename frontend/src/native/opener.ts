import { getBridge } from "./bridge";

// Opens a web, mail or telephone address in the desktop's handler through the
// shell's opener, which refuses every other scheme; pages never navigate to
// such addresses themselves.
export function openUrl(url: string): Promise<void> {
  const bridge = getBridge();
  if (!bridge) return Promise.reject(new Error("no shell to open links with"));
  return bridge.invoke("plugin:opener|open_url", { url }).then(() => undefined);
}
