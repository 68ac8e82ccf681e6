import { act, fireEvent, screen, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { renderInMainWindow } from "../../test/testMainWindow";
import { LocalModelRows } from "./LocalModelRows";
import { formatMegabytes, progressLine, rowView } from "./modelRowView";

vi.mock("sonner", () => ({ toast: vi.fn() }));
afterEach(() => vi.mocked(toast).mockClear());

const INSTALLED = { downloaded: true, modelPath: "/m" };
const MB = 1_048_576;

describe("row texts", () => {
  it.each<[unknown, string]>([
    [MB * 478.04, "478.0 MB"],
    [1536 * 1024, "1.5 MB"],
    [1, "0.0 MB"],
    [0, "0 MB"],
    [-5, "0 MB"],
    [Number.NaN, "0 MB"],
    [Number.POSITIVE_INFINITY, "0 MB"],
    ["12", "0 MB"],
  ])("%s bytes show %j", (bytes, text) => {
    expect(formatMegabytes(bytes)).toBe(text);
  });

  // [stage, percent, downloaded, total, stage text, counter, bar]
  it.each<[string, number | null, number, number, string, string, number | "pulse"]>([
    ["connecting", 0, 0, 0, "Connecting...", "...", "pulse"],
    ["downloading", 41.6, 200 * MB, 480 * MB, "Downloading...", "42% · 200.0 MB / 480.0 MB", 41.6],
    ["downloading", 0.4, MB, 480 * MB, "Downloading...", "0% · 1.0 MB / 480.0 MB", 2],
    ["downloading", 130, 480 * MB, 480 * MB, "Downloading...", "130% · 480.0 MB / 480.0 MB", 100],
    ["downloading", null, 3 * MB, 0, "Downloading...", "3.0 MB", "pulse"],
    ["extracting", 100, 480 * MB, 480 * MB, "Extracting...", "100% · 480.0 MB / 480.0 MB", 100],
    ["installing", null, 0, 0, "Installing...", "...", "pulse"],
    ["verifying", 50, MB, 2 * MB, "Downloading...", "50% · 1.0 MB / 2.0 MB", 50],
  ])("%s %s%% of %s/%s", (stage, percent, downloaded, total, stageText, counter, bar) => {
    expect(progressLine({ stage, percent, downloaded, total })).toEqual({ stage: stageText, counter, bar });
  });

  const progress = { percent: 0, downloaded: 0, total: 0, stage: "connecting" };
  // [state, progress stored, active engine, active dot, download button, size shown]
  it.each([
    ["unknown", false, "parakeet", false, "Download", true],
    ["error", false, "parakeet", false, "Retry download", true],
    ["error", true, "parakeet", false, null, true],
    ["downloading", false, "parakeet", false, null, false],
    ["ready", false, "parakeet", true, null, false],
    ["ready", false, "canary", false, null, false],
  ] as const)("%s, progress %s, engine %s", (state, stored, engine, active, button, size) => {
    const view = rowView({ state, progress: stored ? progress : undefined }, "parakeet", engine);
    expect(view).toMatchObject({ active, downloadButton: button, showsSize: size, ready: state === "ready" });
  });
});

const row = (label: string) => screen.getByText(label).closest("[data-model]") as HTMLElement;

describe("local model rows", () => {
  it("downloads a model with progress from its events, then makes it the engine", async () => {
    let answer: (value: unknown) => void = () => {};
    const shell = await renderInMainWindow(<LocalModelRows />, {
      download_canary_model: () => new Promise((resolve) => (answer = resolve)),
      get_settings: { sttEngine: "parakeet" },
    });
    fireEvent.click(within(row("Multilingual")).getByRole("button", { name: "Download" }));
    expect(within(row("Multilingual")).getByText("Connecting...")).toBeInTheDocument();
    expect(within(row("Multilingual")).queryByText("692 MB")).toBeNull();

    act(() => shell.deliver("canary:download-progress", { percent: 25, downloaded: 173 * MB, total: 692 * MB, stage: "downloading" }));
    expect(within(row("Multilingual")).getByText("25% · 173.0 MB / 692.0 MB")).toBeInTheDocument();

    await act(async () => answer({ success: true }));
    expect(within(row("Multilingual")).getByText("Installed")).toBeInTheDocument();
    expect(within(row("Multilingual")).queryByTestId("download-progress")).toBeNull();
    expect(shell.savedSettings().map((settings) => settings.sttEngine)).toEqual(["canary"]);
  });

  it.each([
    [{ success: false, error: "Disk full" }, "Disk full"],
    [{ success: false }, "Please check your network connection and try again."],
    [new Error("Connection refused"), "Please check your network connection and try again."],
  ])("a failed download %j offers a retry with the toast %j", async (answer, description) => {
    await renderInMainWindow(<LocalModelRows />, { download_parakeet_model: answer });
    fireEvent.click(within(row("English Optimized")).getByRole("button", { name: "Download" }));
    await screen.findByRole("button", { name: "Retry download" });
    expect(toast).toHaveBeenCalledWith("Model download failed", { description });
    expect(within(row("English Optimized")).getByText("478 MB")).toBeInTheDocument();
  });

  it("selects an installed row that is not the engine, and not a row that is not installed", async () => {
    const shell = await renderInMainWindow(<LocalModelRows />, {
      get_settings: { sttEngine: "parakeet" },
      check_canary_model: INSTALLED,
    });
    const canaryDot = within(row("Multilingual")).getByTestId("selection-dot");
    expect(within(row("Multilingual")).getByRole("button", { pressed: false })).toContainElement(canaryDot);
    fireEvent.click(screen.getByText("English Optimized"));
    fireEvent.click(screen.getByText("25 languages incl. English, German, French…"));
    expect(within(row("Multilingual")).getByRole("button", { pressed: true })).toContainElement(canaryDot);
    expect(shell.savedSettings().map((settings) => settings.sttEngine)).toEqual(["canary"]);
  });

  it.each([{ success: true }, new Error("busy")])("deleting the engine's model (%j) leaves sttEngine", async (answer) => {
    const shell = await renderInMainWindow(<LocalModelRows />, {
      get_settings: { sttEngine: "canary" },
      check_canary_model: INSTALLED,
      delete_canary_model: answer,
    });
    fireEvent.click(within(row("Multilingual")).getByRole("button", { name: "Delete model" }));
    await within(row("Multilingual")).findByRole("button", { name: "Download" });
    expect(within(row("Multilingual")).getByText("692 MB")).toBeInTheDocument();
    expect(shell.sent("delete_canary_model")).toHaveLength(1);
    expect(shell.savedSettings()).toEqual([]);
  });
});
