import startMicUrl from "../assets/sounds/start-mic.wav";
import stopMicUrl from "../assets/sounds/stop-mic.wav";
import transcribingUrl from "../assets/sounds/transcribing.wav";
import completedUrl from "../assets/sounds/trascription-completed.wav";

export type Cue = "start" | "stop" | "transcribing" | "completion";

const CUES: Record<Cue, { url: string; level: number; loop: boolean }> = {
  start: { url: startMicUrl, level: 1, loop: false },
  stop: { url: stopMicUrl, level: 0.45, loop: false },
  transcribing: { url: transcribingUrl, level: 0.85, loop: true },
  completion: { url: completedUrl, level: 1, loop: false },
};

const MASTER_VOLUME = 0.75;
export const LOOP_SAFETY_TIMEOUT_MS = 120_000;

export function cueVolume(level: number): number {
  return Math.min(1, Math.max(0, level * MASTER_VOLUME));
}

/** The part of an audio element the player uses. */
export interface SoundElement {
  src: string;
  loop: boolean;
  volume: number;
  preload: string;
  currentTime: number;
  play(): Promise<void>;
  pause(): void;
}

export interface SoundPlayerDeps {
  createElement(): SoundElement;
  /** Resolves to an address the element can play from. */
  loadSource(url: string): Promise<string>;
}

// The web view cannot play media straight from the application's own URI
// scheme, so every file is fetched and played from a blob: address instead.
export async function loadAsBlobUrl(url: string): Promise<string> {
  const response = await fetch(url);
  if (!response.ok) {
    throw new Error(`could not load ${url}: ${response.status}`);
  }
  const bytes = await response.arrayBuffer();
  return URL.createObjectURL(new Blob([bytes], { type: "audio/wav" }));
}

const browserDeps: SoundPlayerDeps = {
  createElement: () => new Audio(),
  loadSource: loadAsBlobUrl,
};

interface Slot {
  element: SoundElement;
  ready: Promise<void>;
  // Bumped by every stop, so that a play still waiting for its file to load
  // does not start after it was stopped.
  generation: number;
}

// The interface cues of the recording cycle. `isEnabled` is read at every
// call, so switching the setting takes effect with the next cue.
export class UiSoundPlayer {
  private slots?: Record<Cue, Slot>;
  private loopActive = false;
  private safetyTimer?: ReturnType<typeof setTimeout>;

  constructor(
    private readonly isEnabled: () => boolean,
    private readonly deps: SoundPlayerDeps = browserDeps,
  ) {}

  play(cue: Exclude<Cue, "transcribing">) {
    if (!this.isEnabled()) {
      return;
    }
    this.stopLoop();
    const slot = this.slot(cue);
    this.halt(slot);
    this.start(slot);
  }

  startLoop() {
    if (!this.isEnabled() || this.loopActive) {
      return;
    }
    const slot = this.slot("transcribing");
    this.loopActive = true;
    slot.element.currentTime = 0;
    this.safetyTimer = setTimeout(() => {
      this.stopLoop();
      console.log("Stopped UI transcribing sound after safety timeout.");
    }, LOOP_SAFETY_TIMEOUT_MS);
    this.start(slot);
  }

  stopLoop() {
    this.clearSafetyTimer();
    this.loopActive = false;
    if (this.slots) {
      this.halt(this.slots.transcribing);
    }
  }

  stopAll() {
    this.clearSafetyTimer();
    this.loopActive = false;
    if (this.slots) {
      for (const slot of Object.values(this.slots)) {
        this.halt(slot);
      }
    }
  }

  private start(slot: Slot) {
    const generation = slot.generation;
    slot.ready
      .then(() => (slot.generation === generation ? slot.element.play() : undefined))
      .catch((error: unknown) => console.error("Failed to play UI sound:", error));
  }

  private halt(slot: Slot) {
    slot.generation += 1;
    slot.element.pause();
    slot.element.currentTime = 0;
  }

  private clearSafetyTimer() {
    if (this.safetyTimer !== undefined) {
      clearTimeout(this.safetyTimer);
      this.safetyTimer = undefined;
    }
  }

  private slot(cue: Cue): Slot {
    if (!this.slots) {
      this.slots = this.createSlots();
    }
    return this.slots[cue];
  }

  private createSlots(): Record<Cue, Slot> {
    const make = (cue: Cue): Slot => {
      const { url, level, loop } = CUES[cue];
      const element = this.deps.createElement();
      element.preload = "auto";
      element.loop = loop;
      element.volume = cueVolume(level);
      const ready = this.deps.loadSource(url).then((src) => {
        element.src = src;
      });
      // A file that fails to load is reported when a cue tries to play it.
      ready.catch(() => {});
      return { element, ready, generation: 0 };
    };
    return {
      start: make("start"),
      stop: make("stop"),
      transcribing: make("transcribing"),
      completion: make("completion"),
    };
  }
}
