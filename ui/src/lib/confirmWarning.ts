import { confirmDialog } from "../bridge/plugins";
import { PRODUCT_NAME } from "../version";

/** True when the user confirms the warning. */
export function confirmWarning(message: string): Promise<boolean> {
  return confirmDialog(message, PRODUCT_NAME);
}
