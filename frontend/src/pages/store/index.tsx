export { DictionaryPage } from "./DictionaryPage";
export { SettingsPage } from "./SettingsPage";
