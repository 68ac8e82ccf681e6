import { useEffect, useRef } from "react";
import { UiSoundPlayer } from "./uiSounds";

// The sound cues of the main view; follows the `uiSoundsEnabled` setting.
export function useUiSounds(enabled: boolean): UiSoundPlayer {
  const enabledRef = useRef(enabled);
  enabledRef.current = enabled;
  const playerRef = useRef<UiSoundPlayer | null>(null);
  if (!playerRef.current) {
    playerRef.current = new UiSoundPlayer(() => enabledRef.current);
  }
  const player = playerRef.current;

  useEffect(() => {
    if (!enabled) {
      player.stopAll();
    }
  }, [enabled, player]);

  useEffect(() => () => player.stopAll(), [player]);

  return player;
}
