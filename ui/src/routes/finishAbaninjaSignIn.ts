import { loadTenants } from "../stores/abaninjaStore";
import { selectDefaultTenant } from "../stores/downloadFormStore";

/** Completes a sign-in: the tenant list, its first tenant chosen; answers the route to show. */
export async function finishAbaninjaSignIn(target: string): Promise<string> {
  await loadTenants();
  selectDefaultTenant();
  return target;
}
