import { PlaceholderPage } from "../PlaceholderPage";

export { OrvelPage } from "./orvel/OrvelPage";
export const HomePage = () => <PlaceholderPage title="Home" />;
export const HistoryPage = () => <PlaceholderPage title="Transcriptions" />;
