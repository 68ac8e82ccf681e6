export type FormMode = "Login" | "Signup";
export type FieldName = "email" | "password" | "terms";

export interface FormErrors {
  form?: string;
  fields: Partial<Record<FieldName, string>>;
}

const REQUIRED = "Required";
const LOGIN_FAILED = "Invalid email or password.";
const SIGNUP_FAILED = "Could not sign up. Please try again.";
// The keychain's own failures: the password was right, but the token could
// not be kept, so the user must see why instead of a wrong-password text.
const KEYCHAIN_FAILURES = ["Couldn't access platform secure storage: ", "Platform secure storage failure: "];

export interface FormInput {
  email: string;
  password: string;
  termsAccepted: boolean;
}

/** The "Required" marks of a submission; empty when it may be sent. */
export function missingFields(mode: FormMode, input: FormInput): FormErrors["fields"] {
  const fields: FormErrors["fields"] = {};
  if (!input.email) fields.email = REQUIRED;
  if (!input.password) fields.password = REQUIRED;
  if (mode === "Signup" && !input.termsAccepted) fields.terms = REQUIRED;
  return fields;
}

const messageOf = (answer: unknown): unknown =>
  answer !== null && typeof answer === "object" ? (answer as { message?: unknown }).message : undefined;

interface Problem {
  path?: unknown;
  message?: unknown;
}

function problemsIn(text: string): Problem[] | undefined {
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? (parsed as Problem[]) : undefined;
  } catch {
    return undefined;
  }
}

const FIELDS: readonly string[] = ["email", "password", "terms"];

/**
 * What the form shows for a refused sign-in or sign-up; `answer` is the
 * command's answer, or undefined when the call itself failed.
 */
export function signInFailure(mode: FormMode, answer: unknown): FormErrors {
  const message = messageOf(answer);
  if (mode === "Login") {
    const keychain = typeof message === "string" && KEYCHAIN_FAILURES.some((form) => message.startsWith(form));
    return { form: keychain ? message : LOGIN_FAILED, fields: {} };
  }
  if (typeof message !== "string" || message === "") {
    return { form: SIGNUP_FAILED, fields: {} };
  }
  const problems = problemsIn(message);
  if (!problems) {
    return { form: message, fields: {} };
  }
  const fields: FormErrors["fields"] = {};
  for (const problem of problems) {
    const field = Array.isArray(problem?.path) ? problem.path[0] : undefined;
    if (typeof field === "string" && FIELDS.includes(field) && typeof problem.message === "string") {
      fields[field as FieldName] = problem.message;
    }
  }
  const first = problems[0]?.message;
  return { form: typeof first === "string" && first !== "" ? first : SIGNUP_FAILED, fields };
}
