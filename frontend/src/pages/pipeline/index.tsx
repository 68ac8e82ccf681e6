import { PlaceholderPage } from "../PlaceholderPage";

export const HomePage = () => <PlaceholderPage title="Home" />;
export const HistoryPage = () => <PlaceholderPage title="Transcriptions" />;
export const OrvelPage = () => <PlaceholderPage title="Orvel" />;
