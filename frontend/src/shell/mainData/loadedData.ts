import { useCallback, useEffect, useRef, useState } from "react";
import type { AuthState, HistoryItem, Microphone } from "../../native/types";
import { UNKNOWN_MODELS, type ModelRows } from "../localModels";

/** The main view's data beside the settings copy. */
export interface Loaded {
  loaded: boolean;
  authState?: AuthState;
  isRecording?: boolean;
  history: HistoryItem[];
  microphones: Microphone[];
  defaultMicrophone?: string;
  models: ModelRows;
}

/** Replaces part of the data; once the view is gone it does nothing. */
export type UpdateLoaded = (patch: Partial<Loaded> | ((current: Loaded) => Partial<Loaded>)) => void;

// A list answer as a list: anything else the native side sends reads as empty.
export const asList = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

// Answers may arrive after the view has unmounted; they are dropped then.
export function useLoadedData(): [Loaded, UpdateLoaded] {
  const [data, setData] = useState<Loaded>({ loaded: false, history: [], microphones: [], models: UNKNOWN_MODELS });
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const update = useCallback<UpdateLoaded>((patch) => {
    if (!alive.current) return;
    setData((current) => ({ ...current, ...(typeof patch === "function" ? patch(current) : patch) }));
  }, []);

  return [data, update];
}
