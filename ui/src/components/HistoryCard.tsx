import { useRouter } from "@tanstack/react-router";
import { X } from "lucide-react";
import type { ReactNode, Ref } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "./Button";

/** The card of the history screens: at most the window's height less 5 rem, its content scrolling. */
export function HistoryCard({
  title,
  summary,
  footer,
  contentRef,
  children,
}: {
  title: string;
  summary?: ReactNode;
  footer: ReactNode;
  contentRef?: Ref<HTMLDivElement>;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  const router = useRouter();
  return (
    <div className="animate-fade-in p-4">
      <div className="flex max-h-[calc(100vh-5rem)] flex-col gap-4 rounded-xl border bg-card py-6 text-card-foreground shadow-sm">
        <div className="flex items-start justify-between gap-4 px-6">
          <div className="flex min-w-0 flex-col gap-2">
            <h1 className="leading-none font-semibold">{title}</h1>
            {summary}
          </div>
          <Button
            variant="secondary"
            size="icon"
            data-testid="close"
            aria-label={t("shared/close")}
            onClick={() => router.history.back()}
          >
            <X />
          </Button>
        </div>
        <div ref={contentRef} className="min-h-0 flex-1 overflow-auto px-6" data-testid="history-content">
          {children}
        </div>
        <div className="flex items-center justify-between gap-4 px-6">{footer}</div>
      </div>
    </div>
  );
}
