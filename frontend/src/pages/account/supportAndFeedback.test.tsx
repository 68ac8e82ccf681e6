import { fireEvent, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderInMainWindow } from "../../test/testMainWindow";
import { FeedbackPage } from "./FeedbackPage";
import { HelpPage } from "./HelpPage";

vi.mock("sonner", () => ({ toast: Object.assign(vi.fn(), { error: vi.fn() }) }));

afterEach(() => {
  vi.mocked(toast).mockClear();
  vi.mocked(toast.error).mockClear();
  vi.restoreAllMocks();
});

const NO_ADDRESS = { authenticated: true, offline: false, user: { id: "u1" }, needsOnboarding: false };
const write = (placeholder: string, text: string) =>
  fireEvent.change(screen.getByPlaceholderText(placeholder), { target: { value: text } });

describe("support form", () => {
  const openSupport = async (script?: Record<string, unknown>) => {
    const shell = await renderInMainWindow(<HelpPage />, script, "help");
    fireEvent.click(screen.getByRole("button", { name: "Contact support" }));
    return shell;
  };
  const sendButton = () => screen.getByRole("button", { name: "Send support request" });

  it("sends the trimmed text to the account's address, then offers another request", async () => {
    const { sent } = await openSupport();
    expect(screen.getByLabelText("Allow us to reply at ana@example.com")).toBeChecked();
    expect(sendButton()).toBeDisabled();
    write("Tell us what's going on...", "  no text appears \n");
    fireEvent.click(screen.getByLabelText("Allow us to reply at ana@example.com"));
    expect(sendButton()).toBeDisabled();
    fireEvent.click(screen.getByLabelText("Allow us to reply at ana@example.com"));
    fireEvent.click(sendButton());

    await screen.findByText("Request sent!");
    expect(screen.getByText("We'll get back to you at ana@example.com.")).toBeInTheDocument();
    expect(sent("submit_support_request")).toEqual([
      { payload: { message: "no text appears", email: "ana@example.com" } },
    ]);
    expect(toast).toHaveBeenCalledWith("Support request sent!");
    fireEvent.click(screen.getByRole("button", { name: "Send another request" }));
    expect(screen.getByPlaceholderText("Tell us what's going on...")).toHaveValue("");
  });

  it("sends nothing for an account without an address, though the button is active", async () => {
    const { sent } = await openSupport({ get_auth_state: NO_ADDRESS });
    write("Tell us what's going on...", "help");
    expect(screen.getByLabelText("Allow us to reply at User")).toBeChecked();
    fireEvent.click(sendButton());
    await waitFor(() => expect(sendButton()).toBeEnabled());
    expect(sent("submit_support_request")).toEqual([]);
    expect(screen.queryByText("Request sent!")).toBeNull();
  });

  // [answer or failure, error toast]
  it.each([
    [{ success: false, error: "Backend returned 503" }, "Backend returned 503"],
    [{ success: false }, "Failed to send support request"],
    [new Error("timeout"), "Failed to send support request"],
  ])("keeps the text when the request answers %j", async (answer, shown) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await openSupport({ submit_support_request: answer });
    write("Tell us what's going on...", "help");
    fireEvent.click(sendButton());
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(shown));
    expect(screen.getByPlaceholderText("Tell us what's going on...")).toHaveValue("help");
  });
});

describe("feedback", () => {
  const submitButton = () => screen.getByRole("button", { name: "Submit Feedback" });
  const stars = () => screen.getAllByRole("button", { name: /of 5$/ });

  it("needs a rating and a text, sends them, thanks, and starts afresh", async () => {
    const { sent } = await renderInMainWindow(<FeedbackPage />, {}, "feedback");
    write("Tell us what we can do better...", " faster start ");
    expect(submitButton()).toBeDisabled();
    fireEvent.click(stars()[2]);
    expect(stars().map((star) => star.getAttribute("aria-pressed"))).toEqual(["true", "true", "true", "false", "false"]);
    fireEvent.click(screen.getByLabelText("You can follow up with me at ana@example.com"));
    fireEvent.click(submitButton());

    await screen.findByText("Thanks for your feedback!");
    expect(sent("submit_feedback")).toEqual([{ payload: { rating: 3, message: "faster start", email: "ana@example.com" } }]);
    expect(toast).toHaveBeenCalledWith("Thank you for your feedback!");
    fireEvent.click(screen.getByRole("button", { name: "Send more feedback" }));
    expect(stars().filter((star) => star.getAttribute("aria-pressed") === "true")).toHaveLength(0);
    expect(screen.getByPlaceholderText("Tell us what we can do better...")).toHaveValue("");
    expect(screen.getByLabelText("You can follow up with me at ana@example.com")).not.toBeChecked();
  });

  it("sends email null when the box is ticked but the account has no address", async () => {
    const { sent } = await renderInMainWindow(<FeedbackPage />, { get_auth_state: NO_ADDRESS }, "feedback");
    fireEvent.click(stars()[4]);
    write("Tell us what we can do better...", "ok");
    fireEvent.click(screen.getByLabelText("You can follow up with me at User"));
    fireEvent.click(submitButton());
    await screen.findByText("Thanks for your feedback!");
    expect(sent("submit_feedback")).toEqual([{ payload: { rating: 5, message: "ok", email: null } }]);
  });

  it.each([
    [{ success: false, error: "Backend returned 500" }, "Backend returned 500"],
    [new Error("timeout"), "Failed to submit feedback"],
    // A proxy's error page shows its start only.
    [{ success: false, error: `<html>${"x".repeat(100_000)}` }, `<html>${"x".repeat(293)}…`],
  ])("keeps the form when submitting answers %j", async (answer, shown) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await renderInMainWindow(<FeedbackPage />, { submit_feedback: answer }, "feedback");
    fireEvent.click(stars()[0]);
    write("Tell us what we can do better...", "ok");
    fireEvent.click(submitButton());
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(shown));
    expect(submitButton()).toBeEnabled();
  });
});
