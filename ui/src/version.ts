// Written into the page itself: the page shows it before it can ask the core.
// package.json holds the one version of the page and the core.
import { version } from "../package.json";

export const APP_VERSION: string = version;

/** The title of the page's confirmation dialogs and of its notifications. */
export const PRODUCT_NAME = "Quillbay";
