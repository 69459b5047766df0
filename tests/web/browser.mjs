// Drives Debian's Chromium through Playwright against a running Cockpit: logs in through
// Cockpit's login page, then walks the page's views (walk/), each checking what its view shows,
// running axe-core on it and keeping a screenshot. Exits 0 when every check held; otherwise
// prints the first that did not and exits 1. Started by web_console_tests, which sets up
// Cockpit, users and servers.
//
//   node browser.mjs --modules DIR --url URL --user NAME --password PW --shots DIR
//                    --scenario admin|user [--expect NAME=VALUE...]
import { args, keepShot, logIn, require, TIMEOUT } from "./walk/common.mjs";
import { overview } from "./walk/overview.mjs";
import { server } from "./walk/server.mjs";
import { service } from "./walk/service.mjs";
import { audit } from "./walk/audit.mjs";
import { license } from "./walk/license.mjs";
import { request } from "./walk/request.mjs";

const { chromium } = require("playwright-core");

// In this order: a later view may show what an earlier one changed.
const WALKS = [overview, server, service, license, request, audit];

const browser = await chromium.launch({
    executablePath: args.chromium ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
let status = 0;
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
const page = await context.newPage();
try {
    page.setDefaultTimeout(TIMEOUT);
    await logIn(page);
    for (const walk of WALKS)
        await walk(page);
    console.log(`browser checks passed for ${args.user}`);
} catch (error) {
    console.error(`FAILED (${args.user}): ${error.message}`);
    status = 1;
    await keepShot(page, `failed-${args.scenario}`).catch(() => {});
} finally {
    await browser.close();
}
process.exit(status);
