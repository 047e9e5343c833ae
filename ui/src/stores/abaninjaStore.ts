import { create } from "zustand";
import { invoke, type TenantInfo } from "../bridge";

interface AbaninjaState {
  /** Ascending by name. */
  tenants: TenantInfo[];
  isSignedIn: boolean;
}

export const useAbaninjaStore = create<AbaninjaState>()(() => ({ tenants: [], isSignedIn: false }));

/** "done" signs in; "otp" asks for the one-time code next. */
export async function abaninjaSignIn(username: string, password: string): Promise<"done" | "otp"> {
  const result = await invoke("abaninja_sign_in", { username, password });
  useAbaninjaStore.setState({ isSignedIn: result === "done" });
  return result;
}

export async function abaninjaOtp(code: string): Promise<void> {
  await invoke("abaninja_otp", { otp: code });
  useAbaninjaStore.setState({ isSignedIn: true });
}

export async function checkAbaninjaSignIn(): Promise<boolean> {
  const isSignedIn = await invoke("abaninja_is_signed_in");
  useAbaninjaStore.setState({ isSignedIn });
  return isSignedIn;
}

// By UTF-16 code units, with no regard to language: "Z" before "a", "é" after "z".
function byName(a: TenantInfo, b: TenantInfo): number {
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

export async function loadTenants(): Promise<void> {
  const tenants = await invoke("abaninja_tenants", { withLogos: "." });
  useAbaninjaStore.setState({ tenants: [...tenants].sort(byName) });
}
