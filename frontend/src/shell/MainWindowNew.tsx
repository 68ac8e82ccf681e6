import { useCallback, useEffect, useState } from "react";
import { getNativeAPI } from "../native/getNativeAPI";
import { MainStateProvider, mainState } from "./MainState";
import { onboardingRequest } from "./onboardingRequest";
import { Sidebar } from "./Sidebar";
import type { PageId } from "./pageId";
import { FIRST_PAGE, LOWER_ENTRIES, UPPER_ENTRIES } from "./sections";
import { useAssistantReactions } from "./useAssistantReactions";
import { useMainData } from "./useMainData";
import { useSoundCues } from "./useSoundCues";

export interface MainWindowProps {
  /** Asks the frame to show onboarding; `restartAtSignIn` starts it at sign-in. */
  onSignInRequired(restartAtSignIn: boolean): void;
}

function LoadingScreen() {
  return (
    <div className="flex h-screen flex-col items-center justify-center gap-4 bg-tlv-brand-white">
      <div
        role="status"
        className="size-10 animate-spin rounded-full border-4 border-tlv-blue-100 border-t-tlv-blue"
      />
      <p className="text-sm text-tlv-black/70">Loading Talvero...</p>
    </div>
  );
}

export default function MainWindowNew({ onSignInRequired }: MainWindowProps) {
  const api = getNativeAPI();
  const data = useMainData(api);
  const [page, goTo] = useState<PageId>(FIRST_PAGE);
  useSoundCues(api, data.settings.uiSoundsEnabled === true);
  const assistantStatus = useAssistantReactions(api, data.reloadHistory);

  const auth = data.authState;
  useEffect(() => {
    if (!auth) return;
    const request = onboardingRequest(auth);
    if (request) onSignInRequired(request.restartAtSignIn);
  }, [auth, onSignInRequired]);
  const requestSignIn = useCallback(() => onSignInRequired(true), [onSignInRequired]);

  if (!data.loaded) {
    return <LoadingScreen />;
  }

  const Page = [...UPPER_ENTRIES, ...LOWER_ENTRIES].find((entry) => entry.id === page)?.page;
  return (
    <MainStateProvider value={mainState(data, api, page, goTo, requestSignIn)}>
      <div className="flex h-screen bg-tlv-brand-white text-tlv-black" data-assistant-status={assistantStatus}>
        <Sidebar current={page} onSelect={goTo} />
        <main className="min-w-0 flex-1 overflow-y-auto">{Page && <Page />}</main>
      </div>
    </MainStateProvider>
  );
}
