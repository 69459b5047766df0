// The license view. On the host fixture there is no installed service: the license and its
// backups show voralic's failure, the other user finds the import disabled with the reason, and
// the administrator's import (a license too large refused in the page first) shows voralic's
// failure. With --expect license_import=1 (a fixture with the service installed) the
// administrator imports a license, sees the backup kept and the server answer with it.
import {
    args, check, checkAccessible, hasFocus, isAdmin, keepShot, openView, pageFrame, row, TIMEOUT,
} from "./common.mjs";
import { readFile } from "node:fs/promises";

const LARGEST = 16 * 1024 * 1024;

const importButton = frame => frame.getByRole("button", { name: "Import license" });
// A voralic message's heading (PatternFly puts "Danger alert:" before the title for readers).
const messageTitle = (scope, title) => scope.getByRole("heading", { name: new RegExp(`${title}$`) });
const uploadInput = frame => frame.locator('input[type="file"]');

// The modal's question answered Import by keyboard: the modal takes the focus.
async function confirmByKeyboard(page, frame, title) {
    const dialog = frame.getByRole("dialog", { name: title });
    await dialog.waitFor({ timeout: TIMEOUT });
    await keepShot(page, `license-confirm-${args.scenario}`);
    await checkAccessible(page, "the import question");
    const confirm = dialog.getByRole("button", { name: "Import" });
    for (let i = 0; i < 4 && !(await hasFocus(confirm)); ++i)
        await page.keyboard.press("Tab");
    check(await hasFocus(confirm), "the keyboard does not reach the question's Import");
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached", timeout: TIMEOUT });
}

async function refusedImport(frame) {
    await frame.locator("#vora-license-refusal").getByText(args.expect.refusal).waitFor({ timeout: TIMEOUT });
    check(await importButton(frame).getAttribute("aria-disabled") === "true",
          "Import license is not disabled for the user");
}

// A license over voralic's limit is refused in the page, unsent.
async function tooLargeRefused(frame) {
    await uploadInput(frame).setInputFiles({
        name: "server_data.big", mimeType: "text/plain", buffer: Buffer.alloc(LARGEST + 1, "#"),
    });
    await frame.getByText("a license holds at most 16 MB").waitFor({ timeout: TIMEOUT });
    check(await importButton(frame).getAttribute("aria-disabled") === "true",
          "Import license is not disabled for a license over 16 MB");
    await frame.getByRole("button", { name: "Clear" }).click();
}

// Without an installed service the import gets voralic's failure.
async function failedImport(page, frame) {
    await frame.getByRole("textbox", { name: "New license text" }).fill("# a license\n");
    await importButton(frame).focus();
    await page.keyboard.press("Enter");
    await confirmByKeyboard(page, frame, "IMPORT LICENSE");
    await messageTitle(frame.locator("[aria-live]"), args.expect.license_failure).waitFor({ timeout: TIMEOUT });
}

// The fixture's file `license_file` uploaded and imported over the installed license: the
// backup `license_backup` kept and listed, the new license shown; after a restart through the
// service view the overview lists its product `license_product`.
async function importsLicense(page, frame) {
    await uploadInput(frame).setInputFiles(args.expect.license_file);
    const text = await readFile(args.expect.license_file, "utf8");
    await pageFrame(page).waitForFunction(t => document.getElementById("vora-license-import")?.value === t,
                                          text, { timeout: TIMEOUT });
    await importButton(frame).focus();
    await page.keyboard.press("Enter");
    await confirmByKeyboard(page, frame, "MODIFY LICENSE FILE");
    await frame.locator("[aria-live]").getByText(`Previous file saved to`).waitFor({ timeout: TIMEOUT });
    await row(frame, "Backups", args.expect.license_backup).waitFor({ timeout: TIMEOUT });
    // The license and the backups are read again each on its own: wait for the license too.
    await pageFrame(page).waitForFunction(
        product => document.getElementById("vora-license-text")?.value.includes(product),
        args.expect.license_product, { timeout: TIMEOUT });
    await keepShot(page, `license-imported-${args.scenario}`);
    await checkAccessible(page, "the license view after the import");
    await restartService(page);
    await overviewLists(page, args.expect.license_product);
}

async function restartService(page) {
    const frame = await openView(page, "service", "Service");
    for (const verb of ["Stop", "Start"]) {
        const button = frame.getByRole("button", { name: verb, exact: true });
        await button.click();
        await frame.locator('button[aria-disabled="true"]').first().waitFor({ state: "detached", timeout: TIMEOUT });
    }
}

// The overview reads its servers again each time it opens; the restarted server may take a
// moment to answer.
async function overviewLists(page, product) {
    for (const end = Date.now() + 2 * TIMEOUT; ;) {
        const frame = await openView(page, "overview", "Overview");
        const found = row(frame, "Products", product);
        try {
            await found.waitFor({ timeout: 5000 });
            return;
        } catch (error) {
            check(Date.now() < end, `the overview does not list ${product} after the import`);
        }
    }
}

export async function license(page) {
    const frame = await openView(page, "license", "License");
    if (args.expect.license_import === "1") {
        if (isAdmin())
            await importsLicense(page, frame);
        else
            await refusedImport(frame);
        return;
    }
    await messageTitle(frame, args.expect.license_failure).first().waitFor({ timeout: TIMEOUT });
    if (isAdmin()) {
        await frame.locator("#vora-license-refusal").waitFor({ state: "detached", timeout: TIMEOUT });
        await tooLargeRefused(frame);
        await failedImport(page, frame);
    } else {
        await refusedImport(frame);
    }
    await keepShot(page, `license-${args.scenario}`);
    await checkAccessible(page, "the license view");
}
