import { readFileSync } from "node:fs";
import { join } from "node:path";
import { FAKE_ANSWERS } from "./fakeAnswers";

/** A command sent to the fake shell, with its argument object. */
export interface SentCommand {
  cmd: string;
  args: Record<string, unknown>;
}

// The page-side stand-in for the shell's message handler, installed before
// the real bridge script so that the pages talk through the real bridge. It
// keeps the settings as the native side would: `update_settings` merges its
// object into them and answers the result, `get_settings` answers them. It
// keeps the history too: `delete_history_item` takes an entry out of it. An
// answer {failWith: text} makes the command fail with that text.
function fakeMessageHandler(answers: Record<string, unknown>) {
  let nextEventId = 1;
  let settings = answers.get_settings as Record<string, unknown>;
  let history = answers.get_transcription_history as { id: string }[];
  const w = window as unknown as Record<string, unknown>;
  w.__fakeShellCalls = [] as string[];
  w.__fakeShellSent = [] as SentCommand[];
  w.__fakeShellListens = [] as string[];
  w.webkit = {
    messageHandlers: {
      tlv: {
        postMessage(text: string) {
          const { cmd, payload } = JSON.parse(text) as { cmd: string; payload: Record<string, unknown> };
          (w.__fakeShellCalls as string[]).push(cmd);
          (w.__fakeShellSent as SentCommand[]).push({ cmd, args: payload ?? {} });
          if (cmd === "plugin:event|listen") {
            (w.__fakeShellListens as string[]).push(String(payload.event));
            return Promise.resolve({ ok: true, value: nextEventId++ });
          }
          if (cmd === "get_settings") return Promise.resolve({ ok: true, value: settings });
          if (cmd === "update_settings") {
            settings = { ...settings, ...(payload.settings as Record<string, unknown>) };
            return Promise.resolve({ ok: true, value: settings });
          }
          if (cmd === "get_transcription_history") return Promise.resolve({ ok: true, value: history });
          if (cmd === "delete_history_item") {
            const kept = history.filter((item) => item.id !== payload.itemId);
            const deleted = kept.length < history.length;
            history = kept;
            return Promise.resolve({ ok: true, value: deleted });
          }
          const answer = cmd in answers ? answers[cmd] : null;
          const failure = (answer as { failWith?: unknown } | null)?.failWith;
          if (typeof failure === "string") return Promise.resolve({ ok: false, error: failure });
          return Promise.resolve({ ok: true, value: answer });
        },
      },
    },
  };
}

/** The fake shell's scripts; `script` replaces the answers of some commands. */
export function fakeShellScripts(windowLabel = "main", script: Record<string, unknown> = {}): string[] {
  const bridge = readFileSync(join(__dirname, "..", "bridge", "bridge.js"), "utf8")
    .replace("__TLV_INVOKE_KEY__", JSON.stringify("browser-test-key"))
    .replace("__TLV_WINDOW_LABEL__", JSON.stringify(windowLabel))
    .replace(
      "__TLV_OS_INFO__",
      JSON.stringify({ platform: "linux", family: "unix", arch: "x86_64", type: "linux", version: "12", eol: "\n", exe_extension: "", locale: "en-US" }),
    );
  const answers = { ...FAKE_ANSWERS, ...script };
  return [`(${fakeMessageHandler.toString()})(${JSON.stringify(answers)});`, bridge];
}
