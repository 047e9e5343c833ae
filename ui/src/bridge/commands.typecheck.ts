// Checked by the compiler only (`tsc -b`, part of the build): each marked line
// must fail to compile, or the build fails on the unused expectation.
import { invoke } from "./index";

export function wrongCallsDoNotCompile(): void {
  // @ts-expect-error: no such command
  void invoke("abaninja_login", { username: "a", password: "b" });
  // @ts-expect-error: the key is `username`
  void invoke("abaninja_sign_in", { email: "a", password: "b" });
  // @ts-expect-error: an extra key
  void invoke("abaninja_otp", { otp: "123456", code: "123456" });
  // @ts-expect-error: the required argument is missing
  void invoke("abaninja_otp");
  // @ts-expect-error: the check answers a boolean
  const answer: Promise<string> = invoke("abaninja_is_signed_in");
  void answer;
}
