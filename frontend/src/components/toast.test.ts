import { toast as sonnerToast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_MAX_CHARS } from "./clipText";
import { toast } from "./toast";

vi.mock("sonner", () => ({
  toast: Object.assign(vi.fn(), {
    error: vi.fn(),
    success: vi.fn(),
    info: vi.fn(),
    warning: vi.fn(),
    message: vi.fn(),
    dismiss: vi.fn(),
  }),
}));

afterEach(() => vi.clearAllMocks());

const huge = "<p>".repeat(3_000_000);
const clipped = `${huge.slice(0, DISPLAY_MAX_CHARS - 1)}…`;

describe("toasts", () => {
  it.each([
    ["toast", toast, sonnerToast],
    ["error", toast.error, sonnerToast.error],
    ["success", toast.success, sonnerToast.success],
    ["info", toast.info, sonnerToast.info],
    ["warning", toast.warning, sonnerToast.warning],
    ["message", toast.message, sonnerToast.message],
  ])("%s shows the start of a long title and description, keeping its other options", (_, show, shown) => {
    const onClick = () => {};
    show(huge, { id: "one", description: huge, action: { label: "Retry", onClick } });
    show("Short", { description: "Kept as it is." });
    show(huge);
    expect(vi.mocked(shown).mock.calls).toEqual([
      [clipped, { id: "one", description: clipped, action: { label: "Retry", onClick } }],
      ["Short", { description: "Kept as it is." }],
      [clipped],
    ]);
  });

  it("is the only way the pages reach the toast library", () => {
    const sources = import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
      query: "?raw",
      import: "default",
      eager: true,
    });
    const raising = Object.entries(sources)
      .filter(([, source]) => /import\s*\{[^}]*\btoast\b[^}]*\}\s*from\s*["']sonner["']/.test(source))
      .map(([path]) => path);
    expect(Object.keys(sources).length).toBeGreaterThan(100);
    expect(raising).toEqual(["./toast.ts"]);
  });
});
