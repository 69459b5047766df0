// Timings of the web console in Chromium, started by bench_web_console, which sets up Cockpit,
// the user and the servers. Each figure is the median of ROUNDS rounds (the later of two):
//   - the overview of --servers servers (those past discovery's --added to the page's list):
//     from opening the view to every server's row shown (up or down: discovery offers
//     localhost as well);
//   - the jobs view of --jobs-server with --jobs jobs: from voralic's answer arriving in the
//     page to the first rows shown, and from a key pressed in the user filter to the filtered
//     rows shown.
//
//   node web_timings.mjs --modules DIR --chromium PATH --url URL --user NAME --password PW
//                        --servers N --added S1,S2,... --jobs-server S --jobs N
import { args, logIn, pageFrame, require, TIMEOUT } from "../../tests/web/walk/common.mjs";

const { chromium } = require("playwright-core");
const ROUNDS = 2;
const GOALS = { overview: 2000, firstRows: 1000, filter: 100 };

// The page's frame once Cockpit's shell has made it.
async function frameOf(page) {
    for (const end = Date.now() + TIMEOUT; Date.now() < end; await page.waitForTimeout(5)) {
        const frame = pageFrame(page);
        if (frame)
            return frame;
    }
    throw new Error("the page's frame did not appear");
}

// A page of its own each time: the shell and the page's frame load afresh.
async function overviewTime(page) {
    await page.goto(`${args.url}/system`);
    const start = Date.now();
    await page.goto(`${args.url}/vora-license#/overview`);
    const frame = await frameOf(page);
    try {
        await frame.waitForFunction(count => {
            return document.querySelectorAll('table[aria-label="Servers"] tbody tr').length >= count;
        }, +args.servers, { polling: "raf", timeout: 4 * TIMEOUT });
    } catch (error) {
        const marks = await frame.evaluate(() => performance.getEntriesByType("mark").length);
        throw new Error(`the overview showed no ${args.servers} rows in ${4 * TIMEOUT} ms (${marks} answers in)`);
    }
    return Date.now() - start;
}

// From the mark of the jobs' answer to the first animation frame with rows in the table.
async function firstRowsTime(page) {
    await page.goto(`${args.url}/system`);
    await page.goto(`${args.url}/vora-license#/server?server=${encodeURIComponent(args["jobs-server"])}`);
    const frame = await frameOf(page);
    const shown = await frame.waitForFunction(() => {
        const mark = performance.getEntriesByName("voralic jobs").at(-1);
        const rows = document.querySelectorAll('table[aria-label="Jobs"] tbody tr').length;
        return mark && rows > 0 && performance.now() - mark.startTime;
    }, null, { polling: "raf", timeout: TIMEOUT });
    const count = await frame.locator("#vora-jobs-count").innerText();
    if (!count.endsWith(`of ${args.jobs} jobs`))
        throw new Error(`the jobs view shows ${count}`);
    return { frame, ms: await shown.jsonValue() };
}

// One key typed in the user filter (its text "user4" becoming "user42") to the next animation
// frame after the filtered count shows.
async function filterTime(page, frame) {
    const input = frame.getByRole("searchbox", { name: "Filter by User" });
    await input.fill("user4");
    await frame.locator("#vora-jobs-count").getByText(/ of \d+ jobs$/).waitFor();
    await input.focus();
    await frame.evaluate(() => {
        const input = document.querySelector('input[aria-label="Filter by User"]');
        const count = document.getElementById("vora-jobs-count");
        window.voraFiltered = new Promise(resolve => input.addEventListener("keydown", event => {
            const start = event.timeStamp;
            const seen = new MutationObserver(() => {
                if (!count.textContent.startsWith("100 of "))
                    return;
                seen.disconnect();
                requestAnimationFrame(() => resolve(performance.now() - start));
            });
            seen.observe(count, { childList: true, characterData: true, subtree: true });
        }, { once: true }));
    });
    await page.keyboard.press("2");
    const ms = await frame.evaluate(() => window.voraFiltered);
    await input.fill("");
    return ms;
}

const median = list => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

function report(what, list, goal) {
    const m = median(list);
    const verdict = m <= goal ? "met" : "missed";
    console.log(`${what}: ${m.toFixed(0)} ms, median of ${list.map(v => v.toFixed(0)).join(", ")} ` +
                `(goal ${goal} ms, ${verdict})`);
}

const browser = await chromium.launch({
    executablePath: args.chromium,
    args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
let status = 0;
try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    page.setDefaultTimeout(TIMEOUT);
    page.on("pageerror", error => console.error(`the page: ${error.message}`));
    page.on("console", m => m.type() === "error" && console.error(`the page's console: ${m.text()}`));
    await logIn(page);
    // The servers past discovery's most, in the page's own list of added servers.
    await page.evaluate(list => window.localStorage.setItem("vora-license:added-servers", JSON.stringify(list)),
                        args.added.split(","));
    const times = { overview: [], firstRows: [], filter: [] };
    for (let round = 0; round < ROUNDS; ++round) {
        times.overview.push(await overviewTime(page).catch(error => {
            console.log(error.message);
            return Infinity;
        }));
        const { frame, ms } = await firstRowsTime(page);
        times.firstRows.push(ms);
        times.filter.push(await filterTime(page, frame));
    }
    report(`overview of ${args.servers} servers, opening to every row shown`, times.overview, GOALS.overview);
    report(`jobs view of ${args.jobs} jobs, answer to the first rows shown`, times.firstRows, GOALS.firstRows);
    report(`jobs filter, a key to the filtered rows shown`, times.filter, GOALS.filter);
} catch (error) {
    console.error(`FAILED: ${error.message}`);
    status = 1;
} finally {
    await browser.close();
}
process.exit(status);
