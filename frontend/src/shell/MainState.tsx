import { createContext, useContext, type ReactNode } from "react";
import type { NativeAPI } from "../native/nativeApi";
import { anyModelReady } from "./localModels";
import type { MainData } from "./useMainData";
import type { PageId } from "./pageId";

/** What every page of the main window shares: the data, the layer and navigation. */
export interface MainState extends MainData {
  api: NativeAPI | undefined;
  /** Cloud features may be used: the account is signed in and online. */
  cloudAvailable: boolean;
  /** A local model is installed. */
  localModelReady: boolean;
  page: PageId;
  goTo(page: PageId): void;
  /** Leaves the main view for the onboarding view at sign-in. */
  requestSignIn(): void;
}

const MainStateContext = createContext<MainState | undefined>(undefined);

export function mainState(
  data: MainData,
  api: NativeAPI | undefined,
  page: PageId,
  goTo: (page: PageId) => void,
  requestSignIn: () => void,
): MainState {
  const auth = data.authState;
  return {
    ...data,
    api,
    cloudAvailable: auth?.authenticated === true && auth.offline !== true,
    localModelReady: anyModelReady(data.models),
    page,
    goTo,
    requestSignIn,
  };
}

export function MainStateProvider({ value, children }: { value: MainState; children: ReactNode }) {
  return <MainStateContext.Provider value={value}>{children}</MainStateContext.Provider>;
}

/** The main window's shared state; only pages inside the main window may ask for it. */
export function useMainState(): MainState {
  const state = useContext(MainStateContext);
  if (!state) throw new Error("useMainState is used outside the main window");
  return state;
}
