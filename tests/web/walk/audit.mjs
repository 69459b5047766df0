// The audit view: for the administrator each change the walk made is a record of its own, from
// the web, done; for the other user voralic's message why the records are not readable.
import { args, check, checkAccessible, isAdmin, keepShot, openView, TIMEOUT } from "./common.mjs";

// The rows of the audit records whose Action cell is exactly `action`.
function records(frame, action) {
    return frame.locator('table[aria-label="Audit records"] tbody tr')
            .filter({ has: frame.locator('td[data-label="Action"]', { hasText: new RegExp(`^${action}$`) }) });
}

export async function audit(page) {
    const frame = await openView(page, "audit", "Audit");
    await frame.getByText(args.expect.audit).first().waitFor({ timeout: TIMEOUT });
    if (isAdmin()) {
        for (const action of args.expect.audit_records.split(",")) {
            const cells = await records(frame, action).first().locator("td").allInnerTexts();
            const [, user, , , result, face] = cells;
            check(user === args.expect.audit_user && result === "done (0)" && face === "web",
                  `the ${action} record shows ${cells.join(" | ")}, not user ${args.expect.audit_user}, done (0), web`);
        }
    }
    await keepShot(page, `audit-${args.scenario}`);
    await checkAccessible(page, "the audit view");
}
