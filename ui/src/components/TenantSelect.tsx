import { useNavigate } from "@tanstack/react-router";
import { Select } from "radix-ui";
import { useEffect, useState, type Ref } from "react";
import { useTranslation } from "react-i18next";
import type { TenantInfo } from "../bridge";
import { useAbaninjaStore } from "../stores/abaninjaStore";
import { selectDefaultTenant, selectTenant, useDownloadFormStore } from "../stores/downloadFormStore";
import { FormField } from "./FormField";
import { SelectMenu, SelectOption, SelectTrigger } from "./SelectMenu";
import { TenantAvatar } from "./TenantAvatar";

function TenantLabel({ tenant }: { tenant: TenantInfo }) {
  return (
    <span className="flex min-w-0 items-center gap-3">
      <TenantAvatar tenant={tenant} />
      <span className="truncate">{tenant.name}</span>
    </span>
  );
}

export const invalidRing = "aria-invalid:border-destructive aria-invalid:ring-2 aria-invalid:ring-destructive/30";

/** The AbaNinja tenant to export; opening it without a sign-in leads to the sign-in. */
export function TenantSelect({
  readOnly,
  missing,
  triggerRef,
}: {
  readOnly: boolean;
  /** Start was asked for without a tenant. */
  missing: boolean;
  triggerRef?: Ref<HTMLButtonElement>;
}) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { tenants, isSignedIn } = useAbaninjaStore();
  const tenant = useDownloadFormStore((state) => state.tenant);
  const tenantId = useDownloadFormStore((state) => state.tenantId);
  const [open, setOpen] = useState(false);

  // Each showing of the field starts from the first tenant.
  useEffect(selectDefaultTenant, []);

  function openOrSignIn(wanted: boolean) {
    if (wanted && !useAbaninjaStore.getState().isSignedIn) {
      void navigate({ to: "/abaninja/login", search: { redirect: "/" } });
      return;
    }
    setOpen(wanted);
  }

  return (
    <FormField label={t("download/tenant/label")} htmlFor="tenant">
      <Select.Root
        value={tenantId ?? ""}
        onValueChange={selectTenant}
        open={open}
        onOpenChange={openOrSignIn}
        disabled={readOnly}
      >
        <SelectTrigger
          id="tenant"
          ref={triggerRef}
          aria-invalid={missing || undefined}
          data-testid="tenant-select"
          className={`h-12 w-full data-[placeholder]:text-muted-foreground ${invalidRing}`}
        >
          <Select.Value placeholder={isSignedIn ? t("download/tenant/placeholder") : t("abaninja/login/title")}>
            {tenant && <TenantLabel tenant={tenant} />}
          </Select.Value>
        </SelectTrigger>
        <SelectMenu className="max-h-80 w-[var(--radix-select-trigger-width)]">
          {tenants.map((entry) => (
            <SelectOption key={entry.uuid} value={entry.uuid} className="items-center gap-3">
              <TenantAvatar tenant={entry} />
              <Select.ItemText>{entry.name}</Select.ItemText>
            </SelectOption>
          ))}
        </SelectMenu>
      </Select.Root>
    </FormField>
  );
}
