// The audit view shows its records newest first, or voralic's message why there are none.
import { args, checkAccessible, keepShot, openView, TIMEOUT } from "./common.mjs";

export async function audit(page) {
    const frame = await openView(page, "audit", "Audit");
    await frame.getByText(args.expect.audit).first().waitFor({ timeout: TIMEOUT });
    await keepShot(page, `audit-${args.scenario}`);
    await checkAccessible(page, "the audit view");
}
