import { useNavigate, useSearch } from "@tanstack/react-router";
import { LogIn } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AsyncButton } from "../components/AsyncButton";
import { Input } from "../components/Field";
import { FormField } from "../components/FormField";
import { SignInLayout } from "../components/SignInLayout";
import { useAction } from "../hooks/useAction";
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

  const signIn = useAction(
    async () => {
      if ((await abaninjaSignIn(email, password)) === "done") {
        await navigate({ href: await finishAbaninjaSignIn(targetOf(search)) });
      } else {
        await navigate({ to: "/abaninja/otp", search });
      }
    },
    { leavesOnSuccess: true },
  );

  return (
    <SignInLayout
      logo={ABANINJA_LOGO}
      title={t("abaninja/login/title")}
      description={t("abaninja/login/desc")}
      busy={signIn.busy}
      submit={
        <AsyncButton type="submit" action={signIn} icon={<LogIn />}>
          {t("shared/login")}
        </AsyncButton>
      }
    >
      <FormField label={t("abaninja/email/label")} htmlFor="email">
        <Input
          id="email"
          name="email"
          type="email"
          required
          autoFocus
          placeholder={t("abaninja/email/placeholder")}
          disabled={signIn.busy}
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
      </FormField>
      <FormField label={t("shared/password/label")} htmlFor="password">
        <Input
          id="password"
          name="password"
          type="password"
          required
          disabled={signIn.busy}
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
      </FormField>
    </SignInLayout>
  );
}
