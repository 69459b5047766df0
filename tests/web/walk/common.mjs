// What every view's walk shares: the arguments web_console_tests passes, the page's frame in
// Cockpit's shell, screenshots and axe-core.
import { createRequire } from "node:module";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";

export const args = parseArgs(process.argv.slice(2));
export const require = createRequire(path.join(args.modules, "noop.js"));
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
export const TIMEOUT = 30000;
const FRAME = "cockpit1:localhost/vora-license";

// --key value pairs; --expect NAME=VALUE collects into args.expect.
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

export function check(condition, what) {
    if (!condition)
        throw new Error(what);
}

export const isAdmin = () => args.scenario === "admin";

// --user logged in with --password through Cockpit's login page, until its shell shows.
export async function logIn(page) {
    await page.goto(args.url);
    await page.locator("#login-user-input").fill(args.user);
    await page.locator("#login-password-input").fill(args.password);
    await page.locator("#login-button").click();
    await page.waitForURL(/\/system/, { timeout: TIMEOUT });
}

// The page's frame in Cockpit's shell, on the view `view` whose tab is titled `title`.
export async function openView(page, view, title) {
    await page.goto(`${args.url}/vora-license#/${view}`);
    const frame = page.frameLocator(`iframe[name="${FRAME}"]`);
    await frame.getByRole("tab", { name: title, selected: true }).waitFor({ timeout: TIMEOUT });
    return frame;
}

export function pageFrame(page) {
    return page.frames().find(f => f.name() === FRAME);
}

// axe-core's violations in the page's frame, each with the elements it names.
async function accessibilityViolations(page) {
    const frame = pageFrame(page);
    await frame.evaluate(axeSource);
    const result = await frame.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    return result.violations.map(v => `${v.id}: ${v.help} (${v.nodes.map(n => n.target.join(" ")).join(", ")})`);
}

export async function keepShot(page, name) {
    mkdirSync(args.shots, { recursive: true });
    await page.screenshot({ path: path.join(args.shots, `${name}.png`) });
}

export async function checkAccessible(page, name) {
    const violations = await accessibilityViolations(page);
    check(violations.length === 0, `axe-core on ${name}: ${violations.join("; ")}`);
}

// The rows of the table labelled `table` whose first cell is exactly `first`.
export function row(frame, table, first) {
    return frame.locator(`table[aria-label="${table}"] tbody tr`)
            .filter({ has: frame.locator("td:first-child", { hasText: new RegExp(`^${first}$`) }) });
}

// Whether the element is the one with the keyboard focus.
export const hasFocus = locator => locator.evaluate(e => e === document.activeElement);
