// voralic is the page's engine: every view runs `voralic --face web --json ...` through
// cockpit.spawn (an argument list, never a shell line) and shows the JSON document it prints,
// which voralic writes on failure too.
const cockpit = window.cockpit;

// The page's settings from its manifest (a site or a test overrides them in
// /etc/cockpit/vora-license.override.json): which voralic to run, and what to add to its
// environment (VORA_LICENSE_SERVER, VORA_SERVICE_MANAGER).
export function pageConfig() {
    const config = cockpit.manifests?.["vora-license"]?.config ?? {};
    return {
        voralic: config.voralic || "voralic",
        environ: Array.isArray(config.environ) ? config.environ : [],
    };
}

// Runs voralic with `args`; resolves with its document (exit_code and, on failure, error
// {title, lines}). A voralic that cannot be run or prints no document resolves as a failure
// with Cockpit's message, so a view always has a title and lines to show. `input`, when given,
// is voralic's whole standard input (closed after it).
export function runVoralic(args, { superuser = false, server = null, input = null } = {}) {
    const config = pageConfig();
    const argv = [config.voralic, "--face", "web", "--json"];
    if (server)
        argv.push("--server", server);
    argv.push(...args);
    const options = { err: "message", environ: config.environ };
    if (superuser)
        options.superuser = "try";
    return new Promise(resolve => {
        let out = "";
        const proc = cockpit.spawn(argv, options);
        proc.stream(chunk => { out += chunk });
        if (input !== null)
            proc.input(input);
        const settle = problem => {
            // When each answer arrived, for the benchmarks (bench/web) and the browser's tools.
            performance.mark(`voralic ${args.join(" ")}`);
            resolve(documentOf(out, problem));
        };
        proc.then(() => settle(null), ex => settle(ex));
    });
}

function documentOf(text, problem) {
    try {
        const doc = JSON.parse(text);
        if (doc && typeof doc === "object")
            return doc;
    } catch (_) {
        // no document: said below
    }
    const message = problem?.message || "voralic printed no answer.";
    return {
        exit_code: problem?.exit_status ?? -1,
        error: { title: "VORALIC FAILED", lines: [message] },
    };
}

export const failed = doc => doc.exit_code !== 0;
