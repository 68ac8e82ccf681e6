// The main window's pages, by the name that navigation and the sidebar use.
// It has a file of its own because the pages' shared state needs it while the
// sidebar's entries import every page.
export type PageId = "home" | "history" | "dictionary" | "orvel" | "settings" | "help" | "feedback" | "account";
