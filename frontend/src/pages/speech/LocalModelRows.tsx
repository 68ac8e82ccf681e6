import { Trash2 } from "lucide-react";
import { toast } from "../../components/toast";
import { Button, cx } from "../../components";
import type { NativeAPI } from "../../native/nativeApi";
import type { CommandOutcome } from "../../native/types";
import { useMainState } from "../../shell/MainState";
import type { ModelName } from "../../shell/localModels";
import { MODEL_TEXTS, rowView, type ProgressLine } from "./modelRowView";

const COMMANDS = {
  parakeet: { download: "downloadParakeetModel", remove: "deleteParakeetModel" },
  canary: { download: "downloadCanaryModel", remove: "deleteCanaryModel" },
} as const satisfies Record<ModelName, { download: keyof NativeAPI; remove: keyof NativeAPI }>;

function ProgressBar({ line }: { line: ProgressLine }) {
  return (
    <div className="flex flex-col gap-1" data-testid="download-progress">
      <div className="flex justify-between text-xs text-muted-foreground">
        <span>{line.stage}</span>
        <span>{line.counter}</span>
      </div>
      <div className="h-1 w-full overflow-hidden rounded-full bg-muted">
        <div
          className={cx("h-full rounded-full bg-tlv-blue", line.bar === "pulse" && "animate-pulse")}
          style={{ width: line.bar === "pulse" ? "33.333%" : `${line.bar}%` }}
        />
      </div>
    </div>
  );
}

/** The Settings page's local models: install, select and delete each of the two. */
export function LocalModelRows() {
  const { api, models, setModel, settings, saveSetting } = useMainState();

  const download = async (name: ModelName) => {
    setModel(name, () => ({
      state: "downloading",
      progress: { percent: 0, downloaded: 0, total: 0, stage: "connecting" },
    }));
    let answer: CommandOutcome | null | undefined;
    try {
      if (!api) throw new Error("Native API not available");
      answer = await api[COMMANDS[name].download]();
    } catch (error) {
      console.error("Model download failed:", error);
    }
    if (answer?.success === true) {
      setModel(name, () => ({ state: "ready" }));
      void saveSetting("sttEngine", name);
      return;
    }
    setModel(name, () => ({ state: "error" }));
    toast("Model download failed", {
      description: answer?.error || "Please check your network connection and try again.",
    });
  };

  const remove = async (name: ModelName) => {
    try {
      await api?.[COMMANDS[name].remove]();
    } catch (error) {
      console.error("Failed to delete model:", error);
    }
    setModel(name, () => ({ state: "unknown" }));
  };

  return (
    <div className="flex flex-col gap-2">
      {MODEL_TEXTS.map(({ name, label, description, size }) => {
        const view = rowView(models[name], name, settings.sttEngine);
        const select = () => {
          if (view.ready) void saveSetting("sttEngine", name);
        };
        return (
          <div key={name} className="flex flex-col gap-3 rounded-lg border border-border p-3" data-model={name}>
            <div className="flex items-center gap-3">
              <button
                type="button"
                onClick={select}
                disabled={!view.ready}
                aria-pressed={view.active}
                className="flex min-w-0 flex-1 items-center gap-3 text-left disabled:cursor-default"
              >
                <span
                  data-testid="selection-dot"
                  className={cx(
                    "size-4 shrink-0 rounded-full border-2",
                    view.active ? "border-tlv-blue bg-tlv-blue" : "border-border bg-transparent",
                  )}
                />
                <span className={cx("flex min-w-0 flex-col", !view.ready && "opacity-50")}>
                  <span className="text-sm font-medium">{label}</span>
                  <span className="text-xs text-muted-foreground">{description}</span>
                </span>
              </button>
              {view.ready && (
                <span className="flex items-center gap-2 text-xs text-muted-foreground">
                  Installed
                  <button
                    type="button"
                    title="Delete model"
                    onClick={() => void remove(name)}
                    className="rounded p-1 hover:bg-muted"
                  >
                    <Trash2 className="size-4" />
                  </button>
                </span>
              )}
              {view.showsSize && <span className="text-xs text-muted-foreground">{size}</span>}
            </div>
            {view.progress && <ProgressBar line={view.progress} />}
            {view.downloadButton && (
              <Button variant="secondary" className="w-full" onClick={() => void download(name)}>
                {view.downloadButton}
              </Button>
            )}
          </div>
        );
      })}
    </div>
  );
}
