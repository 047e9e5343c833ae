import { Avatar } from "radix-ui";
import type { TenantInfo } from "../bridge";
import { initialsOf } from "../lib/initials";

/** The tenant's logo once it has loaded; its initials on its own colour until then, or instead. */
export function TenantAvatar({ tenant }: { tenant: TenantInfo }) {
  return (
    <Avatar.Root className="relative flex size-8 shrink-0 overflow-hidden rounded-full">
      {tenant.logo && (
        <Avatar.Image src={tenant.logo} alt="" referrerPolicy="no-referrer" className="aspect-square size-full" />
      )}
      <Avatar.Fallback
        className={`flex size-full items-center justify-center rounded-full bg-muted text-xs font-medium ${tenant.initials_color ? "text-white" : "text-foreground"}`}
        style={tenant.initials_color ? { backgroundColor: tenant.initials_color } : undefined}
        data-testid="initials"
      >
        {tenant.initials || initialsOf(tenant.name)}
      </Avatar.Fallback>
    </Avatar.Root>
  );
}
