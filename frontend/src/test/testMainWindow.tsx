import { render, screen, waitFor } from "@testing-library/react";
import { useEffect, useState, type ReactNode } from "react";
import { expect, vi } from "vitest";
import { FAKE_ANSWERS } from "../../browser-tests/fakeAnswers";
import { buildNativeAPI, type NativeAPI } from "../native/nativeApi";
import { fakeBridge } from "./testBridge";
import { MainStateProvider, mainState } from "../shell/MainState";
import type { PageId } from "../shell/pageId";
import { useMainData } from "../shell/useMainData";

type Answers = Record<string, unknown>;

/**
 * A native side answering like the browser tests' fake shell, with any
 * command overridden by `script`: a value, a function giving the answer, or
 * an Error whose message the command fails with.
 */
export function scriptedShell(script: Answers = {}) {
  const fake = fakeBridge();
  const answers: Answers = { ...FAKE_ANSWERS, ...script };
  vi.mocked(fake.bridge.invoke).mockImplementation(async (command) => {
    const value = answers[command];
    if (value instanceof Error) throw value.message;
    return typeof value === "function" ? value() : value;
  });
  const api = buildNativeAPI(fake.bridge);
  /** The argument objects sent with one command, in order. */
  const sent = (command: string) =>
    vi.mocked(fake.bridge.invoke).mock.calls.filter(([name]) => name === command).map(([, args]) => args);
  /** The settings objects sent with update_settings, in order. */
  const savedSettings = () => sent("update_settings").map((args) => (args as { settings: Answers }).settings);
  return { ...fake, api, sent, savedSettings };
}

interface HarnessProps {
  api: NativeAPI;
  firstPage: PageId;
  requestSignIn(): void;
  children: ReactNode;
}

function Harness({ api, firstPage, requestSignIn, children }: HarnessProps) {
  const data = useMainData(api);
  const [page, goTo] = useState<PageId>(firstPage);
  // A parent's effects run after its children's: once this one has run, the
  // page has made its subscriptions and a test may confirm them.
  const [settled, setSettled] = useState(false);
  useEffect(() => setSettled(data.loaded), [data.loaded]);
  if (!data.loaded) return null;
  return (
    <MainStateProvider value={mainState(data, api, page, goTo, requestSignIn)}>
      <div data-testid="shown-page" data-page={page} data-settled={settled} />
      {children}
    </MainStateProvider>
  );
}

/** Renders `ui` as page `firstPage` of the main window over a scripted shell, once the window has loaded. */
export async function renderInMainWindow(ui: ReactNode, script?: Answers, firstPage: PageId = "home") {
  const shell = scriptedShell(script);
  const requestSignIn = vi.fn();
  const view = render(
    <Harness api={shell.api} firstPage={firstPage} requestSignIn={requestSignIn}>
      {ui}
    </Harness>,
  );
  await waitFor(() => expect(screen.getByTestId("shown-page").dataset.settled).toBe("true"));
  await shell.confirmAll();
  const shownPage = () => screen.getByTestId("shown-page").dataset.page;
  return { ...shell, view, shownPage, requestSignIn };
}
