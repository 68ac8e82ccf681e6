import { SettingCard } from "./SettingCard";
import type { SectionProps } from "./useOrvelSettings";
import { TRIGGER_FIELDS, effectivePhrases, storedTrigger, withTrigger } from "./triggers";

// The four trigger phrases. Each keystroke writes the value as typed; leaving
// a blank field writes its default back.
export function TriggerFields({ settings, save }: SectionProps) {
  const phrases = effectivePhrases(settings);
  return (
    <SettingCard
      title="Voice triggers"
      subtitle="These phrases turn a recording into a Orvel command instead of normal dictation."
      className="col-span-2"
    >
      <div className="mt-4 grid grid-cols-2 gap-4">
        {TRIGGER_FIELDS.map((field) => {
          const id = `trigger-${field.key}`;
          return (
            <div key={field.key} className="flex flex-col gap-1.5">
              <label htmlFor={id} className="text-sm font-medium">
                {field.label}
              </label>
              <p className="text-xs text-muted-foreground">{field.description}</p>
              <p className="text-xs text-muted-foreground">
                Example: <span className="font-medium text-tlv-black/80">{field.example(phrases)}</span>
              </p>
              <input
                id={id}
                type="text"
                value={storedTrigger(settings, field.key)}
                placeholder={field.fallback}
                onChange={(event) => {
                  const value = event.target.value;
                  save((current) => withTrigger(current, field.key, value));
                }}
                onBlur={(event) => {
                  if (event.target.value.trim() === "") save((current) => withTrigger(current, field.key, field.fallback));
                }}
                className="rounded-md border border-input bg-white px-3 py-2 text-sm outline-none focus:border-tlv-blue focus:ring-2 focus:ring-tlv-blue-100"
              />
            </div>
          );
        })}
      </div>
    </SettingCard>
  );
}
