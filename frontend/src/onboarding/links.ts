/** The terms of service, opened from the sign-up form in the user's browser. */
export const TERMS_URL = "https://talverohq.com/terms";
