import type { FormEvent, ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useRouter } from "@tanstack/react-router";
import { Button } from "./Button";
import { Card, CardContent, CardHeader } from "./Card";

interface SignInLayoutProps {
  logo: string;
  title: string;
  description: string;
  /** Whether Cancel is disabled. */
  busy?: boolean;
  /** The submitting button. */
  submit: ReactNode;
  children: ReactNode;
}

// The submitting button runs the action; the form itself never submits.
const keepPage = (event: FormEvent) => event.preventDefault();

/** The column, logo and card of the sign-in screens, with Cancel and the submitting button. */
export function SignInLayout({ logo, title, description, busy = false, submit, children }: SignInLayoutProps) {
  const { t } = useTranslation();
  const router = useRouter();
  return (
    <div className="flex min-h-[80vh] animate-fade-in items-center justify-center px-4">
      <div className="flex w-full max-w-sm flex-col gap-6">
        <img
          src={logo}
          alt=""
          referrerPolicy="no-referrer"
          className="mx-auto h-6"
          // A logo that cannot load keeps its place and shows nothing.
          onError={(event) => (event.currentTarget.style.visibility = "hidden")}
        />
        <Card>
          <CardHeader title={title} description={description} />
          <CardContent>
            <form className="flex flex-col gap-6" onSubmit={keepPage}>
              {children}
              <div className="flex justify-end gap-2">
                <Button variant="secondary" disabled={busy} onClick={() => router.history.back()}>
                  {t("shared/abort")}
                </Button>
                {submit}
              </div>
            </form>
          </CardContent>
        </Card>
      </div>
    </div>
  );
}
