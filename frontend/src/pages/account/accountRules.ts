import type { AuthState } from "../../native/types";

/** The account's e-mail address, when it has one. */
export function userEmail(auth: AuthState | undefined): string | undefined {
  const email = auth?.user?.email;
  return typeof email === "string" && email !== "" ? email : undefined;
}

/** The address the pages show for the user. */
export function displayAddress(auth: AuthState | undefined): string {
  return userEmail(auth) ?? "User";
}

/** The reset confirmation accepts the phrase in any case, but nothing around or between its words. */
export function isResetConfirmed(typed: string): boolean {
  return typed.toLowerCase() === "reset app";
}

export const isBlank = (text: string) => text.trim() === "";

/** A command's failure as a text: the bridge rejects with the error text itself. */
export function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "";
}

export type FeedbackPayload = {
  rating: number;
  message: string;
  email: string | null;
};

/** What `submit_feedback` sends; the address goes only when asked for and known. */
export function feedbackPayload(
  rating: number,
  text: string,
  followUp: boolean,
  auth: AuthState | undefined,
): FeedbackPayload {
  return { rating, message: text.trim(), email: followUp ? (userEmail(auth) ?? null) : null };
}
