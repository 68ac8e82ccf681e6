import type { NativeAPI } from "../../native/nativeApi";
import type { Microphone } from "../../native/types";
import { rowFromStatus } from "../localModels";
import { asList, type UpdateLoaded } from "./loadedData";
import { microphoneData } from "./useMicrophoneList";

// Each answer is kept on its own, so one failing command hides nothing else.
const load = <T>(request: () => Promise<T>, keep: (value: T) => void) =>
  request().then(keep, (error: unknown) => console.error("Failed to load settings:", error));

function loadAccount(api: NativeAPI, update: UpdateLoaded, replaceSettings: (received: unknown) => void) {
  return Promise.all([
    load(api.getSettings, replaceSettings),
    load(api.getAuthState, (authState) => {
      update({ authState });
      // Its answer arrives through "auth-state-changed"; the first data does not wait for it.
      if (authState?.authenticated === true) {
        api.refreshAuthState().catch((error: unknown) => console.error("Failed to refresh auth state on load:", error));
      }
    }),
  ]);
}

function loadActivity(api: NativeAPI, update: UpdateLoaded) {
  return Promise.all([
    load(api.getRecordingState, (isRecording) => update({ isRecording })),
    load(api.getTranscriptionHistory, (history) => update({ history: asList(history) })),
    load(api.getAvailableMicrophones, async (answer) => update(await microphoneData(asList<Microphone>(answer)))),
  ]);
}

function loadModelStates(api: NativeAPI, update: UpdateLoaded) {
  return Promise.all([
    load(api.checkParakeetModel, (status) =>
      update((current) => ({ models: { ...current.models, parakeet: rowFromStatus(status) } })),
    ),
    load(api.checkCanaryModel, (status) =>
      update((current) => ({ models: { ...current.models, canary: rowFromStatus(status) } })),
    ),
  ]);
}

/** The main view's first data: the account and settings, then what they govern, the model checks last. */
export async function loadFirstData(api: NativeAPI, update: UpdateLoaded, replaceSettings: (received: unknown) => void) {
  await loadAccount(api, update, replaceSettings);
  await loadActivity(api, update);
  await loadModelStates(api, update);
  update({ loaded: true });
}
