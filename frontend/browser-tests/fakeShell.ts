import { readFileSync } from "node:fs";
import { join } from "node:path";
import { FAKE_ANSWERS } from "./fakeAnswers";

// The page-side stand-in for the shell's message handler, installed before
// the real bridge script so that the pages talk through the real bridge.
function fakeMessageHandler(answers: Record<string, unknown>) {
  let nextEventId = 1;
  const w = window as unknown as Record<string, unknown>;
  w.__fakeShellCalls = [] as string[];
  w.__fakeShellListens = [] as string[];
  w.webkit = {
    messageHandlers: {
      tlv: {
        postMessage(text: string) {
          const { cmd, payload } = JSON.parse(text) as { cmd: string; payload: { event?: string } };
          (w.__fakeShellCalls as string[]).push(cmd);
          if (cmd === "plugin:event|listen") {
            (w.__fakeShellListens as string[]).push(String(payload.event));
            return Promise.resolve({ ok: true, value: nextEventId++ });
          }
          return Promise.resolve({ ok: true, value: cmd in answers ? answers[cmd] : null });
        },
      },
    },
  };
}

export function fakeShellScripts(windowLabel = "main"): string[] {
  const bridge = readFileSync(join(__dirname, "..", "bridge", "bridge.js"), "utf8")
    .replace("__TLV_INVOKE_KEY__", JSON.stringify("browser-test-key"))
    .replace("__TLV_WINDOW_LABEL__", JSON.stringify(windowLabel))
    .replace(
      "__TLV_OS_INFO__",
      JSON.stringify({ platform: "linux", family: "unix", arch: "x86_64", type: "linux", version: "12", eol: "\n", exe_extension: "", locale: "en-US" }),
    );
  return [`(${fakeMessageHandler.toString()})(${JSON.stringify(FAKE_ANSWERS)});`, bridge];
}
