import type { DownloadProgress } from "../../native/types";
import type { ModelName, ModelRow } from "../../shell/localModels";

/** The fixed texts of each model's row, in the order the rows are shown. */
export const MODEL_TEXTS: { name: ModelName; label: string; description: string; size: string }[] = [
  { name: "parakeet", label: "English Optimized", description: "English-optimised, fastest", size: "478 MB" },
  { name: "canary", label: "Multilingual", description: "25 languages incl. English, German, French…", size: "692 MB" },
];

/** Bytes as mebibytes with one decimal; anything but a finite positive count is "0 MB". */
export function formatMegabytes(bytes: unknown): string {
  if (typeof bytes !== "number" || !Number.isFinite(bytes) || bytes <= 0) return "0 MB";
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

const STAGE_TEXTS: Record<string, string> = {
  extracting: "Extracting...",
  installing: "Installing...",
  connecting: "Connecting...",
};

/** The progress line of a running download: its stage, its counter and the bar. */
export interface ProgressLine {
  stage: string;
  counter: string;
  /** The bar's width in percent of the row, or "pulse" while the size is unknown. */
  bar: number | "pulse";
}

export function progressLine(progress: DownloadProgress): ProgressLine {
  const stage = STAGE_TEXTS[progress.stage] ?? "Downloading...";
  const percent = Number.isFinite(progress.percent) ? (progress.percent as number) : 0;
  if (progress.total > 0) {
    return {
      stage,
      counter: `${Math.round(percent)}% · ${formatMegabytes(progress.downloaded)} / ${formatMegabytes(progress.total)}`,
      bar: Math.min(100, Math.max(2, percent)),
    };
  }
  return { stage, counter: progress.downloaded > 0 ? formatMegabytes(progress.downloaded) : "...", bar: "pulse" };
}

/** What one row shows, from its model's state and the active engine. */
export interface RowView {
  /** The selection dot is filled. */
  active: boolean;
  /** Installed: the row can be selected, its texts are not greyed, "Installed" and the delete button show. */
  ready: boolean;
  /** The size shows on the right (not installed, no download running). */
  showsSize: boolean;
  /** The download button's text, or null when the row shows none. */
  downloadButton: "Download" | "Retry download" | null;
  progress: ProgressLine | null;
}

export function rowView(row: ModelRow, name: ModelName, activeEngine: string): RowView {
  const ready = row.state === "ready";
  // A stored progress means a download of this model runs.
  const running = row.progress !== undefined || row.state === "downloading";
  let downloadButton: RowView["downloadButton"] = null;
  if (!running && row.state === "unknown") downloadButton = "Download";
  if (!running && row.state === "error") downloadButton = "Retry download";
  return {
    active: ready && activeEngine === name,
    ready,
    showsSize: row.state === "unknown" || row.state === "error",
    downloadButton,
    progress: row.progress ? progressLine(row.progress) : null,
  };
}
