// Drives Debian's Chromium through Playwright against a running Cockpit: logs in through
// Cockpit's login page, opens the page's views and checks what they show, runs axe-core on each
// and keeps a screenshot of each. Exits 0 when every check held; otherwise prints the first that
// did not and exits 1. Started by web_console_tests, which sets up Cockpit, users and servers.
//
//   node browser.mjs --modules DIR --url URL --user NAME --password PW --shots DIR
//                    --scenario admin|user [--expect NAME=VALUE...]
import { createRequire } from "node:module";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";

const args = parseArgs(process.argv.slice(2));
const require = createRequire(path.join(args.modules, "noop.js"));
const { chromium } = require("playwright-core");
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const TIMEOUT = 30000;

function parseArgs(list) {
    const out = { expect: {} };
    for (let i = 0; i < list.length; i += 2) {
        const [key, value] = [list[i].replace(/^--/, ""), list[i + 1]];
        if (key === "expect") {
            const at = value.indexOf("=");
            out.expect[value.slice(0, at)] = value.slice(at + 1);
        } else {
            out[key] = value;
        }
    }
    return out;
}

function check(condition, what) {
    if (!condition)
        throw new Error(what);
}

async function logIn(page) {
    await page.goto(args.url);
    await page.locator("#login-user-input").fill(args.user);
    await page.locator("#login-password-input").fill(args.password);
    await page.locator("#login-button").click();
    await page.waitForURL(/\/system/, { timeout: TIMEOUT });
}

// The page's frame in Cockpit's shell, on the view `view`.
async function openView(page, view) {
    await page.goto(`${args.url}/vora-license#/${view}`);
    const frame = page.frameLocator('iframe[name="cockpit1:localhost/vora-license"]');
    await frame.getByRole("tab", { name: viewTitle(view), selected: true }).waitFor({ timeout: TIMEOUT });
    return frame;
}

const viewTitle = view => ({ overview: "Overview", service: "Service", audit: "Audit" })[view];

function pageFrame(page) {
    return page.frames().find(f => f.name() === "cockpit1:localhost/vora-license");
}

// axe-core's violations in the page's frame, each with the elements it names.
async function accessibilityViolations(page) {
    const frame = pageFrame(page);
    await frame.evaluate(axeSource);
    const result = await frame.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    return result.violations.map(v => `${v.id}: ${v.help} (${v.nodes.map(n => n.target.join(" ")).join(", ")})`);
}

async function keepShot(page, name) {
    mkdirSync(args.shots, { recursive: true });
    await page.screenshot({ path: path.join(args.shots, `${name}.png`) });
}

async function checkAccessible(page, name) {
    const violations = await accessibilityViolations(page);
    check(violations.length === 0, `axe-core on ${name}: ${violations.join("; ")}`);
}

function row(frame, table, first) {
    return frame.locator(`table[aria-label="${table}"] tbody tr`)
            .filter({ has: frame.locator("td:first-child", { hasText: new RegExp(`^${first}$`) }) });
}

// The overview lists both stand-in servers up and the product they both serve in one row.
async function overview(page) {
    const frame = await openView(page, "overview");
    for (const server of args.expect.servers.split(",")) {
        const r = row(frame, "Servers", server);
        await r.getByText("Up", { exact: true }).waitFor({ timeout: TIMEOUT });
    }
    const summed = row(frame, "Products", args.expect.product);
    await summed.waitFor({ timeout: TIMEOUT });
    const cells = await summed.locator("td").allInnerTexts();
    const [licenses, inUse, waiting] = args.expect.sums.split("/");
    check(cells[2] === licenses && cells[3] === inUse && cells[4] === waiting,
          `${args.expect.product} shows ${cells.join(" | ")}, not ${args.expect.sums}`);
    await row(frame, "Products", args.expect.expiring).getByText("Expires within 30 days")
            .waitFor({ timeout: TIMEOUT });
    await keepShot(page, `overview-${args.scenario}`);
    await checkAccessible(page, "the overview");
    await keyboardReachesTabs(page, frame);
}

// From the first tab, the keyboard alone reaches the Service tab (Tab or the arrow keys,
// whichever PatternFly's tabs take) and Enter chooses it.
async function keyboardReachesTabs(page, frame) {
    await frame.getByRole("tab", { name: "Overview" }).focus();
    const target = frame.getByRole("tab", { name: "Service" });
    for (const key of ["ArrowRight", "Tab"]) {
        await page.keyboard.press(key);
        if (await target.evaluate(e => e === document.activeElement))
            break;
    }
    check(await target.evaluate(e => e === document.activeElement), "the keyboard does not reach Service");
    await page.keyboard.press("Enter");
    await frame.getByRole("tab", { name: "Service", selected: true }).waitFor({ timeout: TIMEOUT });
}

// The service view: for the administrator the actions are there and a refusal or failure shows
// voralic's message; for the other user they are disabled with the reason.
async function service(page) {
    const frame = await openView(page, "service");
    await frame.locator("#vora-service-state").waitFor({ timeout: TIMEOUT });
    const start = frame.getByRole("button", { name: "Start", exact: true });
    if (args.scenario === "user") {
        await frame.getByText(args.expect.refusal).waitFor({ timeout: TIMEOUT });
        check(await start.getAttribute("aria-disabled") === "true", "Start is not disabled for the user");
    } else {
        await frame.getByText(args.expect.refusal).waitFor({ state: "detached", timeout: TIMEOUT });
        await start.click();
        await frame.getByText(args.expect.start_message).first().waitFor({ timeout: TIMEOUT });
    }
    await keepShot(page, `service-${args.scenario}`);
    await checkAccessible(page, "the service view");
}

// The audit view shows its records newest first, or voralic's message why there are none.
async function audit(page) {
    const frame = await openView(page, "audit");
    await frame.getByText(args.expect.audit).first().waitFor({ timeout: TIMEOUT });
    await keepShot(page, `audit-${args.scenario}`);
    await checkAccessible(page, "the audit view");
}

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
    await overview(page);
    await service(page);
    await audit(page);
    console.log(`browser checks passed for ${args.user}`);
} catch (error) {
    console.error(`FAILED (${args.user}): ${error.message}`);
    status = 1;
    await keepShot(page, `failed-${args.scenario}`).catch(() => {});
} finally {
    await browser.close();
}
process.exit(status);
