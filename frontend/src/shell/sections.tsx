import type { ComponentType } from "react";
import { BookA, CircleHelp, History, House, MessageSquare, Settings, Sparkles, UserRound } from "lucide-react";
import { AccountPage, FeedbackPage, HelpPage } from "../pages/account";
import { HistoryPage, HomePage, OrvelPage } from "../pages/pipeline";
import { DictionaryPage, SettingsPage } from "../pages/store";
import type { PageId } from "./pageId";

export interface SidebarEntry {
  id: PageId;
  label: string;
  icon: ComponentType<{ className?: string }>;
  page: ComponentType;
}

export const UPPER_ENTRIES: SidebarEntry[] = [
  { id: "home", label: "Home", icon: House, page: HomePage },
  { id: "history", label: "Transcriptions", icon: History, page: HistoryPage },
  { id: "dictionary", label: "Dictionary", icon: BookA, page: DictionaryPage },
  { id: "orvel", label: "Orvel", icon: Sparkles, page: OrvelPage },
  { id: "settings", label: "Settings", icon: Settings, page: SettingsPage },
];

export const LOWER_ENTRIES: SidebarEntry[] = [
  { id: "help", label: "Help", icon: CircleHelp, page: HelpPage },
  { id: "feedback", label: "Feedback", icon: MessageSquare, page: FeedbackPage },
  { id: "account", label: "Account", icon: UserRound, page: AccountPage },
];

export const FIRST_PAGE: PageId = "home";
