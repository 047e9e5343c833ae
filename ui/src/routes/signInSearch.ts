/** The search of the sign-in routes: where to go once signed in. */
export interface SignInSearch {
  redirect?: string;
}

export function validateSignInSearch(search: Record<string, unknown>): SignInSearch {
  return typeof search.redirect === "string" ? { redirect: search.redirect } : {};
}

/** The route to show after the sign-in; "/" when none is given. */
export function targetOf(search: SignInSearch): string {
  return search.redirect || "/";
}
