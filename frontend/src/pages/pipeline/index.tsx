import { PlaceholderPage } from "../PlaceholderPage";

export { HomePage } from "./HomePage";
export { TranscriptionsPage as HistoryPage } from "./TranscriptionsPage";
export const OrvelPage = () => <PlaceholderPage title="Orvel" />;
