import { useNavigate, useSearch } from "@tanstack/react-router";
import { LogIn } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AsyncButton } from "../components/AsyncButton";
import { Input, Field } from "../components/Field";
import { SignInLayout } from "../components/SignInLayout";
import { useBusyAction } from "../hooks/useBusyAction";
import { ABANINJA_LOGO } from "../lib/serviceLogos";
import { abaninjaSignIn } from "../stores/abaninjaStore";
import { finishAbaninjaSignIn } from "./finishAbaninjaSignIn";
import { targetOf } from "./signInSearch";

export function AbaninjaLoginScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useSearch({ from: "/abaninja/login" });
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");

  const [busy, run] = useBusyAction(true);
  const signIn = () =>
    run(async () => {
      if ((await abaninjaSignIn(email, password)) === "done") {
        await navigate({ href: await finishAbaninjaSignIn(targetOf(search)) });
      } else {
        await navigate({ to: "/abaninja/otp", search });
      }
    });

  return (
    <SignInLayout
      logo={ABANINJA_LOGO}
      title={t("abaninja/login/title")}
      description={t("abaninja/login/desc")}
      busy={busy}
      submit={
        <AsyncButton type="submit" action={signIn} disabled={busy} icon={<LogIn />}>
          {t("shared/login")}
        </AsyncButton>
      }
    >
      <Field label={t("abaninja/email/label")} htmlFor="email">
        <Input
          id="email"
          name="email"
          type="email"
          required
          autoFocus
          placeholder={t("abaninja/email/placeholder")}
          disabled={busy}
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
      </Field>
      <Field label={t("shared/password/label")} htmlFor="password">
        <Input
          id="password"
          name="password"
          type="password"
          required
          disabled={busy}
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
      </Field>
    </SignInLayout>
  );
}
