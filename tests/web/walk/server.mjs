// The server view, reached from the overview's link on the server's name: the stand-in's jobs
// listed, sorted and filtered; the administrator ends a job with the keyboard alone (Escape
// cancels the confirmation, Enter on its End job ends it) and it is gone once the list is read
// again; the other user finds End job disabled with the reason; the vendors and a product's
// details show.
import {
    args, check, checkAccessible, hasFocus, isAdmin, keepShot, openView, row, TIMEOUT,
} from "./common.mjs";

const JOBS = `table[aria-label="Jobs"]`;

export async function server(page) {
    const frame = await openView(page, "overview", "Overview");
    await row(frame, "Servers", args.expect.server).getByRole("link", { name: args.expect.server }).click();
    await frame.getByRole("tab", { name: "Server", selected: true }).waitFor({ timeout: TIMEOUT });
    const pids = args.expect.jobs.split(",");
    for (const pid of pids)
        await jobRow(frame, pid).waitFor({ timeout: TIMEOUT });
    await checkSorting(frame);
    await checkFilters(frame);
    await frame.locator(JOBS).scrollIntoViewIfNeeded();
    await keepShot(page, `server-${args.scenario}`);
    await checkAccessible(page, "the server view");
    if (isAdmin())
        await endJobByKeyboard(page, frame);
    else
        await checkEndRefused(page, frame, pids[0]);
    await checkVendors(frame);
}

// The row of the jobs table whose PID cell is `pid`.
function jobRow(frame, pid) {
    return frame.locator(`${JOBS} tbody tr`)
            .filter({ has: frame.locator(`td[data-label="PID"]`, { hasText: new RegExp(`^${pid}$`) }) });
}

const cells = (frame, label) => frame.locator(`${JOBS} tbody td[data-label="${label}"]`).allInnerTexts();

// The PID column's header orders the rows by number, up and then down.
async function checkSorting(frame) {
    const header = frame.locator(`${JOBS} th`, { hasText: "PID" }).getByRole("button");
    for (const direction of ["ascending", "descending"]) {
        await header.click();
        await frame.locator(`${JOBS} th[aria-sort="${direction}"]`, { hasText: "PID" }).waitFor({ timeout: TIMEOUT });
        const shown = (await cells(frame, "PID")).map(Number);
        const wanted = [...shown].sort((a, b) => direction === "ascending" ? a - b : b - a);
        check(shown.join() === wanted.join(), `PID ${direction} shows ${shown.join(", ")}`);
    }
}

// Each filter keeps the rows whose column holds its text, and emptied shows them all again.
async function checkFilters(frame) {
    const all = (await cells(frame, "PID")).length;
    for (const [field, text, column] of [["User", "bob", "User"], ["Host", "ws-alice", "Host"],
                                         ["Product", "mesh", "Product"]]) {
        const input = frame.getByRole("searchbox", { name: `Filter by ${field}` });
        await input.fill(text);
        await frame.locator("#vora-jobs-count").getByText(new RegExp(`^\\d+ of ${all} jobs$`)).waitFor();
        const shown = await cells(frame, column);
        check(shown.length > 0 && shown.length < all && shown.every(c => c.includes(text)),
              `filtering ${field} by ${text} shows ${shown.join(", ")}`);
        await input.fill("");
        await frame.locator("#vora-jobs-count").getByText(`${all} of ${all} jobs`).waitFor();
    }
}

// Tab from the user filter until `target` has the focus (a bounded number of presses).
async function tabTo(page, start, target, what) {
    await start.focus();
    for (let i = 0; i < 60 && !(await hasFocus(target)); ++i)
        await page.keyboard.press("Tab");
    check(await hasFocus(target), `the keyboard does not reach ${what}`);
}

async function endJobByKeyboard(page, frame) {
    const name = args.expect.end;
    const pid = name.split("@")[0];
    await jobRow(frame, pid).waitFor({ timeout: TIMEOUT });
    const button = frame.getByRole("button", { name: `End job ${name}` });
    await tabTo(page, frame.getByRole("searchbox", { name: "Filter by User" }), button, `End job ${name}`);
    const dialog = frame.getByRole("dialog", { name: /End job\?/ });
    await page.keyboard.press("Enter");
    await dialog.waitFor({ timeout: TIMEOUT });
    await checkAccessible(page, "the End job confirmation");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached", timeout: TIMEOUT });
    check(await jobRow(frame, pid).count() === 1, `${name} is gone after the confirmation was cancelled`);

    await button.focus();
    await page.keyboard.press("Enter");
    await dialog.waitFor({ timeout: TIMEOUT });
    const confirm = dialog.getByRole("button", { name: "End job", exact: true });
    for (let i = 0; i < 10 && !(await hasFocus(confirm)); ++i)
        await page.keyboard.press("Tab");
    check(await hasFocus(confirm), "the keyboard does not reach the confirmation's End job");
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached", timeout: TIMEOUT });
    await jobRow(frame, pid).waitFor({ state: "detached", timeout: TIMEOUT });
    check(await frame.locator(".vora-message").count() === 0, `ending ${name} showed a message`);
}

async function checkEndRefused(page, frame, pid) {
    const job = await jobRow(frame, pid).locator(`td[data-label="Host"]`).innerText();
    const button = frame.getByRole("button", { name: `End job ${pid}@${job}` });
    check(await button.getAttribute("aria-disabled") === "true", "End job is not disabled for the user");
    await frame.locator("#vora-jobs-refusal").getByText(args.expect.refusal).waitFor({ timeout: TIMEOUT });
    await tabTo(page, frame.getByRole("searchbox", { name: "Filter by User" }), button, "End job");
    await page.keyboard.press("Enter");
    check(await frame.getByRole("dialog").count() === 0, "End job asked the user to confirm");
}

async function checkVendors(frame) {
    const vendors = frame.locator(`table[aria-label="Vendors and products"]`);
    await vendors.getByText(args.expect.expiring).first().waitFor({ timeout: TIMEOUT });
    await vendors.getByRole("button", { name: `Details of ${args.expect.expiring}` }).click();
    await frame.getByText(args.expect.detail).first().waitFor({ timeout: TIMEOUT });
}
