import { toast } from "../../components/toast";
import type { CommandOutcome } from "../../native/types";

/**
 * Sends a form's request; true when the answer says it succeeded. Otherwise
 * the error toast shows the answer's error, or `failure` when it has none or
 * the request itself failed.
 */
export async function sendForm(request: () => Promise<CommandOutcome | null>, failure: string): Promise<boolean> {
  try {
    const answer = await request();
    if (answer?.success === true) return true;
    toast.error(answer?.error || failure);
  } catch (error) {
    console.error(`${failure}:`, error);
    toast.error(failure);
  }
  return false;
}
