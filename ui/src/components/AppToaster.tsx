import { CircleCheck, Info, LoaderCircle, OctagonX, TriangleAlert } from "lucide-react";
import { Toaster } from "sonner";
import { useThemeStore } from "../stores/themeStore";

const icons = {
  success: <CircleCheck className="size-4" />,
  info: <Info className="size-4" />,
  warning: <TriangleAlert className="size-4" />,
  error: <OctagonX className="size-4" />,
  loading: <LoaderCircle className="size-4 animate-spin" />,
};

export function AppToaster() {
  const theme = useThemeStore((state) => state.className);
  return (
    <Toaster
      position="top-right"
      offset={{ top: "3.75rem", right: "0.75rem", left: "0.75rem" }}
      theme={theme}
      richColors
      icons={icons}
      duration={4000}
      visibleToasts={3}
    />
  );
}
