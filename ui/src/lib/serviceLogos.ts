// Public images on the services' own web hosts, which the page's content policy admits.
export const ABANINJA_LOGO = "https://app.abaninja.ch/images/abaninja-logo.svg";
export const SWIDOC_LOGO = "https://www.swidoc.ch/images/swidoc-logo.svg";
