import type { DownloadProgress, ModelStatus } from "../native/types";

export type ModelName = "parakeet" | "canary";
export const MODEL_NAMES: ModelName[] = ["parakeet", "canary"];

export type ModelState = "unknown" | "downloading" | "ready" | "error";

/** A local model as the window knows it: its state and the last progress of its download. */
export interface ModelRow {
  state: ModelState;
  progress?: DownloadProgress;
}

export type ModelRows = Record<ModelName, ModelRow>;

export const UNKNOWN_MODELS: ModelRows = { parakeet: { state: "unknown" }, canary: { state: "unknown" } };

export function rowFromStatus(status: ModelStatus | undefined): ModelRow {
  return { state: status?.downloaded === true ? "ready" : "unknown" };
}

export function anyModelReady(models: ModelRows): boolean {
  return MODEL_NAMES.some((name) => models[name].state === "ready");
}
