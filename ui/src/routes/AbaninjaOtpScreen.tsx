import { useNavigate, useSearch } from "@tanstack/react-router";
import { LogIn } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AsyncButton } from "../components/AsyncButton";
import { Field } from "../components/Field";
import { OtpField } from "../components/OtpField";
import { SignInLayout } from "../components/SignInLayout";
import { useBusyAction } from "../hooks/useBusyAction";
import { ABANINJA_LOGO } from "../lib/serviceLogos";
import { abaninjaOtp } from "../stores/abaninjaStore";
import { finishAbaninjaSignIn } from "./finishAbaninjaSignIn";
import { targetOf } from "./signInSearch";

export function AbaninjaOtpScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useSearch({ from: "/abaninja/otp" });
  const [code, setCode] = useState("");

  const [busy, run] = useBusyAction(true);
  const confirm = () =>
    run(async () => {
      // Sent as typed, also when short: the core's answer decides.
      await abaninjaOtp(code);
      await navigate({ href: await finishAbaninjaSignIn(targetOf(search)) });
    });

  return (
    <SignInLayout
      logo={ABANINJA_LOGO}
      title={t("abaninja/otp/title")}
      description={t("abaninja/otp/desc")}
      submit={
        <AsyncButton type="submit" action={confirm} icon={<LogIn />}>
          {t("shared/login")}
        </AsyncButton>
      }
    >
      <Field label={t("abaninja/otp/label")} htmlFor="otp">
        <OtpField id="otp" name="otp" value={code} onChange={setCode} disabled={busy} />
      </Field>
    </SignInLayout>
  );
}
