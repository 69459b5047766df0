// The service view: for the administrator the actions are there and a refusal or failure shows
// voralic's message; for the other user they are disabled with the reason.
import { args, check, checkAccessible, isAdmin, keepShot, openView, TIMEOUT } from "./common.mjs";

export async function service(page) {
    const frame = await openView(page, "service", "Service");
    await frame.locator("#vora-service-state").waitFor({ timeout: TIMEOUT });
    const start = frame.getByRole("button", { name: "Start", exact: true });
    if (!isAdmin()) {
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
