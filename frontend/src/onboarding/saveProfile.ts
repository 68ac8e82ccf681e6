import type { NativeAPI } from "../native/nativeApi";
import type { Json } from "../native/types";

// Saves a step's answers to the account. The step moves on whatever the
// answer says: a failed save must not hold the user back.
export async function saveProfile(api: NativeAPI | undefined, data: Json): Promise<void> {
  try {
    await api?.updateUser(data);
  } catch (error) {
    console.error("Failed to save onboarding answers:", error);
  }
}
