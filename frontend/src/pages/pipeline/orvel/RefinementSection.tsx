import { REFINEMENT_LEVELS, refinementEnabled, refinementLevel, withAiCleanup } from "./refinement";
import { SettingCard } from "./SettingCard";
import type { SectionProps } from "./useOrvelSettings";
import { SettingSwitch } from "./SettingSwitch";

export function RefinementSection({ settings, save }: SectionProps) {
  const enabled = refinementEnabled(settings);
  const level = refinementLevel(settings);
  const description = REFINEMENT_LEVELS.find((entry) => entry.level === level)?.description;
  return (
    <SettingCard
      title="AI Refinement"
      subtitle="Improve clarity and readability after transcription. Works with cloud or local transcription when Orvel features are active."
      control={
        <SettingSwitch
          label="AI Refinement"
          checked={enabled}
          onChange={(on) => save((current) => withAiCleanup(current, { enabled: on }))}
        />
      }
    >
      {enabled && (
        <div className="mt-4 rounded-lg border border-border bg-tlv-brand-white p-4" data-testid="refinement-strength">
          <p className="text-sm font-medium">Refinement strength</p>
          <p className="mt-1 text-sm text-muted-foreground">{description}</p>
          <div className="mt-3 grid grid-cols-3 gap-2">
            {REFINEMENT_LEVELS.map((entry) => (
              <button
                key={entry.level}
                type="button"
                aria-pressed={entry.level === level}
                onClick={() => save((current) => withAiCleanup(current, { level: entry.level }))}
                className={`rounded-md border px-3 py-1.5 text-sm font-medium transition-colors ${
                  entry.level === level
                    ? "border-tlv-blue bg-tlv-blue text-white"
                    : "border-border bg-white text-tlv-black/80 hover:bg-tlv-blue-50"
                }`}
              >
                {entry.label}
              </button>
            ))}
          </div>
        </div>
      )}
    </SettingCard>
  );
}
