// Shapes of the native answers and event payloads that the page frame reads.
// Pages that need more of a record read it as the loose JSON it is.

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
export type JsonObject = { [key: string]: Json };

export type Settings = JsonObject & { uiSoundsEnabled?: boolean };

export interface UserProfile {
  full_name?: string | null;
  how_you_hear?: string | null;
  how_you_hear_other?: string | null;
  what_you_do?: string | null;
  use_it_for?: Json;
  language?: string | null;
  voice_processed?: Json;
  shortcutKeys?: Json;
  completed_step?: number | null;
}

export interface AuthState {
  authenticated?: boolean;
  offline?: boolean;
  user?: JsonObject | null;
  profile?: UserProfile | null;
  needsOnboarding?: boolean;
  lastSyncedAt?: Json;
}

// The answer of the commands that report their outcome as a record; the
// account ones add the account state and a reset adds the settings.
export interface CommandOutcome {
  success?: boolean;
  error?: string | null;
  authState?: AuthState | null;
  settings?: Json;
}

// The answer of "login" and "signup"; `message` tells why one failed.
export interface SignInAnswer {
  success?: boolean;
  message?: string | null;
  authState?: AuthState | null;
}

// The sign-in remembered on this computer, as "load_remember_me" answers it.
export interface RememberedSignIn {
  enabled?: boolean;
  email?: string | null;
  password?: string | null;
}

export interface OnboardingState {
  completed?: boolean;
  hasSignedInBefore?: boolean;
  platform?: string;
  authenticated?: boolean;
  offline?: boolean;
  email?: string | null;
  profile?: UserProfile | null;
  completed_step?: number | null;
}

export interface UpdaterStatus {
  status: string;
  message?: string;
  currentVersion?: string;
  latestVersion?: string;
  downloadUrl?: string;
}

// A local model's files: `modelPath` is where they are (or would be); `error`
// tells why the folder could not be found.
export interface ModelStatus {
  downloaded: boolean;
  modelPath: string;
  error?: string;
}

export interface Microphone {
  id: string;
  index: string;
  name: string;
  isDefault: boolean;
}

export interface MicrophoneStatus {
  supported: boolean;
  granted: boolean;
  status: string;
  message: string;
}

// One entry of the transcription history, oldest first as the native side
// answers it.
export interface HistoryItem {
  id: string;
  text: string;
  timestamp: number;
  duration?: number;
  mode?: string;
  kind?: string;
  originalText?: string;
  question?: string;
}

// The payload of "parakeet:download-progress" and "canary:download-progress".
export interface DownloadProgress {
  percent: number | null;
  downloaded: number;
  total: number;
  stage: string;
}
