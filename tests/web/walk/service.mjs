// The service view: the administrator starts the license service and stops it again, each
// action's message and the state that follows shown, and the server's start in its log; then
// uninstalls it and installs it again; for the other user the state shows and
// the actions are disabled with the reason.
import { args, check, checkAccessible, isAdmin, keepShot, openView, TIMEOUT } from "./common.mjs";

// The action's button, clicked; then its message and the service's state.
async function act(frame, label, message, state) {
    await frame.getByRole("button", { name: label, exact: true }).click();
    await frame.getByText(message, { exact: true }).first().waitFor({ timeout: TIMEOUT });
    await frame.locator("#vora-service-state").getByText(state, { exact: true })
            .waitFor({ timeout: TIMEOUT });
}

// Uninstalled and installed again: the state says there is none, then that it is stopped.
async function reinstall(frame) {
    await frame.getByRole("button", { name: "Uninstall", exact: true }).click();
    await frame.getByText(args.expect.uninstall_message, { exact: true }).first().waitFor({ timeout: TIMEOUT });
    await frame.locator("#vora-service-state").getByText(/^NOT /).waitFor({ timeout: TIMEOUT });
    await act(frame, "Install", args.expect.install_message, args.expect.stopped);
}

export async function service(page) {
    const frame = await openView(page, "service", "Service");
    await frame.locator("#vora-service-state").waitFor({ timeout: TIMEOUT });
    const start = frame.getByRole("button", { name: "Start", exact: true });
    if (!isAdmin()) {
        await frame.getByText(args.expect.refusal).waitFor({ timeout: TIMEOUT });
        // Running or stopped, as the administrator's walk left it.
        const state = new RegExp(`^(${args.expect.running}|${args.expect.stopped})$`);
        await frame.locator("#vora-service-state").getByText(state).waitFor({ timeout: TIMEOUT });
        check(await start.getAttribute("aria-disabled") === "true", "Start is not disabled for the user");
    } else {
        await frame.getByText(args.expect.refusal).waitFor({ state: "detached", timeout: TIMEOUT });
        await act(frame, "Start", args.expect.start_message, args.expect.running);
        // The server's log, read again while the view is open, has its start.
        await frame.locator("#vora-service-log").getByText(args.expect.log_start)
                .waitFor({ timeout: TIMEOUT });
        await keepShot(page, "service-started");
        // A running service is not uninstalled: voralic's refusal shows as the page's message.
        await frame.getByRole("button", { name: "Uninstall", exact: true }).click();
        await frame.getByText(args.expect.uninstall_refusal, { exact: true }).first()
                .waitFor({ timeout: TIMEOUT });
        await act(frame, "Stop", args.expect.stop_message, args.expect.stopped);
        await reinstall(frame);
    }
    await keepShot(page, `service-${args.scenario}`);
    await checkAccessible(page, "the service view");
}
