import type { SelectOption } from "../../components";
import { CLOUD_CHOICES, DEFAULT_LANGUAGE, LOCAL_LANGUAGES, type LanguageOption } from "../../shell/languageOptions";

export interface LanguageChoices {
  options: SelectOption[];
  value: string;
  disabled: boolean;
}

const asOptions = (languages: LanguageOption[]) => languages.map(({ code, name }) => ({ value: code, label: name }));

/**
 * What the primary-language select offers for a mode and engine. A stored
 * language the select does not offer ("auto" or a cloud-only code with the
 * multilingual model, an Irish choice left from local mode in cloud mode)
 * shows as English until the user picks one; the stored value is not changed.
 */
export function languageChoices(mode: unknown, engine: string, language: string): LanguageChoices {
  if (mode === "remote") {
    return shown(asOptions(CLOUD_CHOICES), language, false);
  }
  if (engine === "canary") {
    return shown(asOptions(LOCAL_LANGUAGES), language, false);
  }
  return { options: [{ value: DEFAULT_LANGUAGE, label: "English" }], value: DEFAULT_LANGUAGE, disabled: true };
}

function shown(options: SelectOption[], language: string, disabled: boolean): LanguageChoices {
  const offered = options.some((option) => option.value === language);
  return { options, value: offered ? language : DEFAULT_LANGUAGE, disabled };
}
