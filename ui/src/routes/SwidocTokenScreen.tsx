import { useNavigate, useSearch } from "@tanstack/react-router";
import { Link } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { SwidocMode } from "../bridge";
import { AsyncButton } from "../components/AsyncButton";
import { Textarea } from "../components/Field";
import { FormField } from "../components/FormField";
import { SignInLayout } from "../components/SignInLayout";
import { useAction } from "../hooks/useAction";
import { SWIDOC_LOGO } from "../lib/serviceLogos";
import { setSwidoc } from "../stores/downloadFormStore";
import { swidocSignIn } from "../stores/swidocStore";
import { targetOf } from "./signInSearch";

export function SwidocTokenScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useSearch({ from: "/swidoc/login" });
  const [token, setToken] = useState("");

  const connect = useAction(
    async () => {
      // A pasted token often brings a line break along.
      await swidocSignIn(token.trim());
      // A new connection archives for the standard ten years.
      setSwidoc(SwidocMode._10);
      await navigate({ href: targetOf(search) });
    },
    { leavesOnSuccess: true },
  );

  // Cancel stays enabled while the token is checked: the way back is always open.
  return (
    <SignInLayout
      logo={SWIDOC_LOGO}
      title={t("swidoc/login/title")}
      description={t("swidoc/login/desc")}
      submit={
        <AsyncButton type="submit" action={connect} icon={<Link />}>
          {t("swidoc/login/submit")}
        </AsyncButton>
      }
    >
      <FormField label={t("swidoc/token/label")} htmlFor="token">
        <Textarea
          id="token"
          name="token"
          rows={8}
          required
          className="text-xs md:text-xs"
          disabled={connect.busy}
          value={token}
          onChange={(event) => setToken(event.target.value)}
        />
      </FormField>
    </SignInLayout>
  );
}
