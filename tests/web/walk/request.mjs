// The request view: a missing required field gets voralic's message; the fields filled and
// Generate pressed by keyboard alone, the generated file shows and downloads as it was saved.
import { readFile } from "node:fs/promises";
import { args, check, checkAccessible, hasFocus, keepShot, openView, TIMEOUT } from "./common.mjs";

const CONTACT = { company: "Acme Widgets", email: "admin@acme.test", phone: "+1 555 0100", fax: "" };
const FIELDS = ["company", "email", "phone", "fax"];

// From the company field on, each value typed and Tab to the next; Generate is reached by
// Tab and pressed with `key`.
async function fillByKeyboard(page, frame, contact, key) {
    const first = frame.locator("#vora-request-company");
    await first.focus();
    for (const field of FIELDS) {
        const input = frame.locator(`#vora-request-${field}`);
        check(await hasFocus(input), `Tab does not reach the field ${field}`);
        await page.keyboard.press("ControlOrMeta+a");
        await page.keyboard.press("Delete");
        if (contact[field])
            await page.keyboard.type(contact[field]);
        await page.keyboard.press("Tab");
    }
    const generate = frame.getByRole("button", { name: "Generate" });
    check(await hasFocus(generate), "Tab does not reach Generate");
    await page.keyboard.press(key);
}

export async function request(page) {
    const frame = await openView(page, "request", "Request");
    await fillByKeyboard(page, frame, { ...CONTACT, phone: "" }, "Enter");
    await frame.getByText(args.expect.request_missing).waitFor({ timeout: TIMEOUT });

    await fillByKeyboard(page, frame, CONTACT, "Space");
    const shown = frame.getByRole("textbox", { name: "Generated request" });
    await shown.waitFor({ timeout: TIMEOUT });
    const text = await shown.inputValue();
    const head = `${CONTACT.company}\n    EMAIL: ${CONTACT.email}\n      FAX: N/A\nTELEPHONE: ${CONTACT.phone}\n`;
    check(text.startsWith(head), `the generated request begins ${JSON.stringify(text.slice(0, 120))}`);
    await keepShot(page, `request-${args.scenario}`);
    await checkAccessible(page, "the request view");

    const link = frame.getByRole("link", { name: "Download VORA_SERVER_INFO" });
    await link.focus();
    const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
    check(download.suggestedFilename() === "VORA_SERVER_INFO",
          `the download is named ${download.suggestedFilename()}`);
    const downloaded = await readFile(await download.path(), "utf8");
    check(downloaded === text, "the downloaded request is not the one shown");
}
