export { AccountPage } from "./AccountPage";
export { FeedbackPage } from "./FeedbackPage";
export { HelpPage } from "./HelpPage";
