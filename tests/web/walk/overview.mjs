// The overview lists both stand-in servers up and the product they both serve in one row.
import { args, check, checkAccessible, hasFocus, keepShot, openView, row, TIMEOUT } from "./common.mjs";

export async function overview(page) {
    const frame = await openView(page, "overview", "Overview");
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

// From the first tab, the keyboard alone reaches the Service tab, a few tabs on (Tab or the
// arrow keys, whichever PatternFly's tabs take) and Enter chooses it.
async function keyboardReachesTabs(page, frame) {
    const target = frame.getByRole("tab", { name: "Service" });
    for (const key of ["ArrowRight", "Tab"]) {
        await frame.getByRole("tab", { name: "Overview" }).focus();
        for (let i = 0; i < 4 && !(await hasFocus(target)); ++i)
            await page.keyboard.press(key);
        if (await hasFocus(target))
            break;
    }
    check(await hasFocus(target), "the keyboard does not reach Service");
    await page.keyboard.press("Enter");
    await frame.getByRole("tab", { name: "Service", selected: true }).waitFor({ timeout: TIMEOUT });
}
