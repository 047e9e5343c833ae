import { create } from "zustand";
import { invoke } from "../bridge";

interface SwidocState {
  isSignedIn: boolean;
}

export const useSwidocStore = create<SwidocState>()(() => ({ isSignedIn: false }));

export async function swidocSilentSignIn(): Promise<void> {
  useSwidocStore.setState({ isSignedIn: await invoke("swidoc_silent_sign_in") });
}

export async function swidocSignIn(token: string): Promise<void> {
  await invoke("swidoc_sign_in", { token });
  useSwidocStore.setState({ isSignedIn: true });
}

export async function swidocSignOut(): Promise<void> {
  await invoke("swidoc_sign_out");
  useSwidocStore.setState({ isSignedIn: false });
}
