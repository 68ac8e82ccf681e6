import { useMainState } from "../../shell/MainState";
import { displayKeys } from "../../shortcut/shortcutUtils";
import { KeyChips } from "../../shortcut/KeyChips";
import { useHeldKeys } from "../../shortcut/useHeldKeys";

/** The Home page's shortcut: large chips that light up while their keys are held. */
export function HomeShortcutKeys() {
  const { api, settings } = useMainState();
  const keys = displayKeys(settings.shortcut, api?.platform ?? "");
  const held = useHeldKeys(api, { enabled: true, shortcutChips: keys });
  return (
    <div className="flex flex-col gap-3" data-testid="home-shortcut">
      <KeyChips keys={keys} held={held} large />
      <p className="text-sm text-muted-foreground">
        {settings.pushToTalkEnabled
          ? "Push and hold to talk, release to insert at cursor position."
          : "Press once to start dictating, then press the shortcut again to stop and insert at cursor position."}
      </p>
    </div>
  );
}
