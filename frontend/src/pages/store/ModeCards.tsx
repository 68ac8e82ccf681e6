import type { ComponentType } from "react";
import { Cloud, HardDrive } from "lucide-react";
import { toast } from "../../components/toast";
import { FOCUS_RING, cx } from "../../components";
import { useMainState, type MainState } from "../../shell/MainState";

type Mode = "remote" | "local";

/** A mode choice: refused with a toast (and the Settings page shown) while the mode cannot work, else saved. */
export function chooseMode(state: MainState, mode: Mode) {
  if (mode === "remote" && !state.cloudAvailable) {
    toast("Cloud mode unavailable", { description: "Reconnect to the backend to use cloud transcription." });
    state.goTo("settings");
    return;
  }
  if (mode === "local" && !state.localModelReady) {
    toast("Install a local model first", { description: "Download a local model to enable offline transcription." });
    state.goTo("settings");
    return;
  }
  void state.saveSetting("transcriptionMode", mode);
}

function ModeCard(props: {
  title: string;
  line: string;
  icon: ComponentType<{ className?: string }>;
  selected: boolean;
  available: boolean;
  onChoose(): void;
}) {
  const Icon = props.icon;
  return (
    <button
      type="button"
      aria-pressed={props.selected}
      onClick={props.onChoose}
      className={cx(
        "flex flex-1 items-start gap-3 rounded-lg border p-4 text-left transition-colors",
        FOCUS_RING,
        props.selected ? "border-tlv-blue-500 bg-tlv-blue-50" : "border-border bg-card hover:bg-muted",
        !props.available && "cursor-not-allowed opacity-50",
      )}
    >
      <Icon className={cx("mt-0.5 size-5 shrink-0", props.selected ? "text-tlv-blue-500" : "text-muted-foreground")} />
      <span>
        <span className="block text-sm font-semibold">{props.title}</span>
        <span className="block text-xs text-muted-foreground">{props.line}</span>
      </span>
    </button>
  );
}

export function ModeCards() {
  const state = useMainState();
  const mode = state.settings.transcriptionMode;
  return (
    <div className="flex gap-3">
      <ModeCard
        title="Cloud"
        line="Lightweight, requires internet"
        icon={Cloud}
        selected={mode === "remote"}
        available={state.cloudAvailable}
        onChoose={() => chooseMode(state, "remote")}
      />
      <ModeCard
        title="Local"
        line={state.localModelReady ? "More private, works offline" : "Install a model to enable"}
        icon={HardDrive}
        selected={mode === "local"}
        available={state.localModelReady}
        onChoose={() => chooseMode(state, "local")}
      />
    </div>
  );
}
