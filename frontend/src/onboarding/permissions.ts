import type { MicrophoneStatus } from "../native/types";
import { ILLUSTRATIONS } from "./illustrations";

export interface PermissionMarks {
  accessibility: boolean;
  microphone: boolean;
}

/** 0: no card open, 1: text insertion, 2: microphone. */
export type PermissionCard = 0 | 1 | 2;

export const PERMISSIONS_MISSING = "Please grant all required permissions to continue.";

export function accessibilityGranted(status: unknown): boolean {
  return status !== null && typeof status === "object" && (status as { granted?: unknown }).granted === true;
}

export function microphoneGranted(status: Partial<MicrophoneStatus> | null | undefined): boolean {
  return status?.status === "granted";
}

export function openCardFor(marks: PermissionMarks): PermissionCard {
  if (!marks.accessibility) return 1;
  return marks.microphone ? 0 : 2;
}

export function permissionIllustration(marks: PermissionMarks): string {
  if (!marks.accessibility) return ILLUSTRATIONS.accessibilityPrompt;
  return marks.microphone ? ILLUSTRATIONS.lock : ILLUSTRATIONS.micPrompt;
}
