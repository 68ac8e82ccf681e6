import { useCallback } from "react";
import type { ModelName, ModelRow } from "../localModels";
import type { UpdateLoaded } from "./loadedData";

// The local models' rows: their state and the progress of a download.
export function useModelRows(update: UpdateLoaded) {
  const setModel = useCallback(
    (name: ModelName, change: (row: ModelRow) => ModelRow) =>
      update((current) => ({ models: { ...current.models, [name]: change(current.models[name]) } })),
    [update],
  );

  const showProgress = useCallback(
    (name: ModelName) => (progress: ModelRow["progress"]) => setModel(name, (row) => ({ ...row, progress })),
    [setModel],
  );

  return { setModel, showProgress };
}
