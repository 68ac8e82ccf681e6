import { CloudOff } from "lucide-react";
import { RefinementSection } from "./RefinementSection";
import { SettingCard } from "./SettingCard";
import { SettingSwitch } from "./SettingSwitch";
import { TriggerFields } from "./TriggerFields";
import { useOrvelSettings } from "./useOrvelSettings";

// The assistant's settings: AI refinement, internet search and the voice
// triggers, all of them cloud features.
export function OrvelPage() {
  const { settings, cloudAvailable, save } = useOrvelSettings();
  let body = null;
  if (!cloudAvailable) {
    body = (
      <div className="flex items-center gap-3 rounded-xl border border-border bg-white p-5 shadow-sm" data-testid="orvel-offline">
        <CloudOff className="size-5 shrink-0 text-tlv-blue" />
        <p className="text-sm">Reconnect to the backend to use AI refinement, internet search, and voice commands.</p>
      </div>
    );
  } else if (settings) {
    body = (
      <div className="grid grid-cols-2 items-start gap-5">
        <RefinementSection settings={settings} save={save} />
        <SettingCard
          title="Internet search"
          subtitle="Allow Orvel to browse the web when answering questions that need current information."
          control={
            <SettingSwitch
              label="Internet search"
              checked={settings.assistantWebSearchEnabled === true}
              onChange={(on) => save((current) => ({ ...current, assistantWebSearchEnabled: on }))}
            />
          }
        />
        <TriggerFields settings={settings} save={save} />
      </div>
    );
  }
  return (
    <section className="flex flex-col gap-6 p-8">
      <h1 className="text-2xl font-semibold text-tlv-black">Orvel</h1>
      {body}
    </section>
  );
}
