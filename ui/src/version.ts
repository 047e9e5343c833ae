// Written into the page itself: the page shows it before it can ask the core.
export const APP_VERSION = "2.0.23";
