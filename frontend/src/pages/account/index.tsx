import { PlaceholderPage } from "../PlaceholderPage";

export const HelpPage = () => <PlaceholderPage title="Help" />;
export const FeedbackPage = () => <PlaceholderPage title="Feedback" />;
export const AccountPage = () => <PlaceholderPage title="Account" />;
