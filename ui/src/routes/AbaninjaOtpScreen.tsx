import { useNavigate, useSearch } from "@tanstack/react-router";
import { LogIn } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AsyncButton } from "../components/AsyncButton";
import { FormField } from "../components/FormField";
import { OtpField } from "../components/OtpField";
import { SignInLayout } from "../components/SignInLayout";
import { useAction } from "../hooks/useAction";
import { ABANINJA_LOGO } from "../lib/serviceLogos";
import { abaninjaOtp } from "../stores/abaninjaStore";
import { finishAbaninjaSignIn } from "./finishAbaninjaSignIn";
import { targetOf } from "./signInSearch";

export function AbaninjaOtpScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useSearch({ from: "/abaninja/otp" });
  const [code, setCode] = useState("");

  const confirm = useAction(
    async () => {
      // Sent as typed, also when short: the core's answer decides.
      await abaninjaOtp(code);
      await navigate({ href: await finishAbaninjaSignIn(targetOf(search)) });
    },
    { leavesOnSuccess: true },
  );

  // Cancel stays enabled while the code is checked: the way back to the sign-in is always open.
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
      <FormField label={t("abaninja/otp/label")} htmlFor="otp">
        <OtpField id="otp" name="otp" value={code} onChange={setCode} disabled={confirm.busy} />
      </FormField>
    </SignInLayout>
  );
}
