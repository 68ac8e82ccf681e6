import { PlaceholderPage } from "../PlaceholderPage";

export const DictionaryPage = () => <PlaceholderPage title="Dictionary" />;
export const SettingsPage = () => <PlaceholderPage title="Settings" />;
