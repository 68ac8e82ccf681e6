import type { ReactNode } from "react";
import logoUrl from "../assets/logo.svg";

// The two-column frame of every onboarding step: the step on the left, an
// illustration on the right.
export function StepsLayout({ children, illustration }: { children: ReactNode; illustration?: ReactNode }) {
  return (
    <div className="flex h-screen bg-tlv-brand-white text-tlv-black">
      <div className="flex flex-1 flex-col px-12 py-10">
        <div className="mb-10 flex items-center gap-2">
          <img src={logoUrl} alt="" width={28} height={28} className="size-7" />
          <span className="text-lg font-semibold">Talvero</span>
        </div>
        <div className="flex flex-1 flex-col justify-center">{children}</div>
      </div>
      <div className="hidden flex-1 items-center justify-center bg-tlv-blue-50 md:flex">{illustration}</div>
    </div>
  );
}
