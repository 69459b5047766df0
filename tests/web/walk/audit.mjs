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
}
