// Written into the page itself: the page shows it before it can ask the core.
// package.json holds the one version of the page and the core.
import { version } from "../package.json";

export const APP_VERSION: string = version;
