export { HomePage } from "./HomePage";
export { OrvelPage } from "./orvel/OrvelPage";
export { TranscriptionsPage as HistoryPage } from "./TranscriptionsPage";
