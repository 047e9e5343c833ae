import { useNavigate, useSearch } from "@tanstack/react-router";
import { Link } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AsyncButton } from "../components/AsyncButton";
import { Field, Textarea } from "../components/Field";
import { SignInLayout } from "../components/SignInLayout";
import { useBusyAction } from "../hooks/useBusyAction";
import { SWIDOC_LOGO } from "../lib/serviceLogos";
import { SwidocMode } from "../bridge";
import { setSwidoc } from "../stores/downloadFormStore";
import { swidocSignIn } from "../stores/swidocStore";
import { targetOf } from "./signInSearch";

export function SwidocTokenScreen() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useSearch({ from: "/swidoc/login" });
  const [token, setToken] = useState("");

  const [busy, run] = useBusyAction(true);
  const connect = () =>
    run(async () => {
      // A pasted token often brings a line break along.
      await swidocSignIn(token.trim());
      // A new connection archives for the standard ten years.
      setSwidoc(SwidocMode._10);
      await navigate({ href: targetOf(search) });
    });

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
      <Field label={t("swidoc/token/label")} htmlFor="token">
        <Textarea
          id="token"
          name="token"
          rows={8}
          required
          className="text-xs md:text-xs"
          disabled={busy}
          value={token}
          onChange={(event) => setToken(event.target.value)}
        />
      </Field>
    </SignInLayout>
  );
}
