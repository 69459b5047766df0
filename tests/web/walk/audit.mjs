// The audit view: for the administrator each change the walk made is a record of its own, from
// the web, done, newest first, and the records are filtered by action and user with the keyboard;
// for the other user voralic's message why the records are not readable.
import {
    args, check, checkAccessible, hasFocus, isAdmin, keepShot, openView, pageFrame, TIMEOUT,
} from "./common.mjs";

const ROWS = 'table[aria-label="Audit records"] tbody tr';
const actionCells = frame => frame.locator(`${ROWS} td[data-label="Action"]`).allInnerTexts();

// The rows of the audit records whose Action cell is exactly `action`.
function records(frame, action) {
    return frame.locator(ROWS)
            .filter({ has: frame.locator('td[data-label="Action"]', { hasText: new RegExp(`^${action}$`) }) });
}

export async function audit(page) {
    const frame = await openView(page, "audit", "Audit");
    if (!isAdmin()) {
        await frame.getByText(args.expect.audit).first().waitFor({ timeout: TIMEOUT });
    } else {
        for (const action of args.expect.audit_records.split(",")) {
            const record = records(frame, action).first();
            await record.waitFor({ timeout: TIMEOUT });
            const cells = await record.locator("td").allInnerTexts();
            const [, user, , , result, face] = cells;
            check(user === args.expect.audit_user && result.startsWith("done (") && face === "web",
                  `the ${action} record shows ${cells.join(" | ")}, not user ${args.expect.audit_user}, done, web`);
        }
    }
    await keepShot(page, `audit-${args.scenario}`);
    await checkAccessible(page, "the audit view");
    if (isAdmin())
        await filtersByKeyboard(page, frame);
}

// The walk's first change (the first of audit_records) lies below its last: newest first. Then
// the action chosen with the keyboard in its menu leaves only its records, and a user no record
// names leaves none.
async function filtersByKeyboard(page, frame) {
    const expected = args.expect.audit_records.split(",");
    const [first, last] = [expected[0], expected[expected.length - 1]];
    const order = await actionCells(frame);
    check(order.indexOf(last) >= 0 && order.indexOf(last) < order.lastIndexOf(first),
          `the records are not newest first: ${order.join(", ")}`);
    const menu = frame.getByRole("combobox", { name: "Action" });
    await menu.focus();
    await page.keyboard.type(first);
    await pageFrame(page).waitForFunction(
        ([rows, action]) => [...document.querySelectorAll(`${rows} td[data-label="Action"]`)]
                .every(td => td.innerText === action),
        [ROWS, first], { timeout: TIMEOUT });
    await page.keyboard.press("Tab");
    const user = frame.getByRole("textbox", { name: "User" });
    check(await hasFocus(user), "Tab from the action menu does not reach the user filter");
    await page.keyboard.type("nobody-has-this-name");
    await frame.locator(ROWS).filter({ has: frame.locator('td[data-label="Action"]') })
            .first().waitFor({ state: "detached", timeout: TIMEOUT });
}
