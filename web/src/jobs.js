// The server view's jobs: voralic's running and waiting records as one list, filtered and
// sorted in memory, so that a server with thousands of jobs is read once.

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

// "Mon Jan  5 09:07" -> a number that orders the starts within a year; -1 when unreadable.
export function startOrder(start) {
    const m = /^\s*\S+\s+([a-z]{3})\s+(\d{1,2})\s+(\d{1,2}):(\d{2})/i.exec(start ?? "");
    const month = m ? MONTHS.indexOf(m[1].toLowerCase()) : -1;
    if (month < 0)
        return -1;
    return ((month * 32 + +m[2]) * 24 + +m[3]) * 60 + +m[4];
}

// The jobs document's records, each with its state and the name `kill` takes (PID@HOST).
export function jobRows(doc) {
    const rows = [];
    for (const [state, list] of [["Running", doc?.running], ["Waiting", doc?.waiting]]) {
        for (const job of list ?? []) {
            rows.push({
                ...job,
                state,
                name: `${job.pid}@${job.host}`,
                order: startOrder(job.start),
            });
        }
    }
    return rows;
}

// The table's columns: what each shows and how it sorts.
export const COLUMNS = [
    { key: "state", title: "State" },
    { key: "user", title: "User" },
    { key: "host", title: "Host" },
    { key: "program", title: "Product" },
    { key: "pid", title: "PID", numeric: true },
    { key: "start", title: "Started", orderBy: "order" },
];

// The rows whose user, host and product contain the filters' texts (any case).
export function filterJobs(rows, { user = "", host = "", product = "" }) {
    const wants = [["user", user], ["host", host], ["program", product]]
            .filter(([, text]) => text.trim())
            .map(([key, text]) => [key, text.trim().toLowerCase()]);
    if (!wants.length)
        return rows;
    return rows.filter(r => wants.every(([key, text]) => String(r[key]).toLowerCase().includes(text)));
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

// A sorted copy: by column `index` of COLUMNS, "asc" or "desc".
export function sortJobs(rows, index, direction) {
    const column = COLUMNS[index];
    if (!column)
        return rows;
    const key = column.orderBy ?? column.key;
    const compare = column.numeric || column.orderBy
        ? (a, b) => a[key] - b[key]
        : (a, b) => collator.compare(String(a[key]), String(b[key]));
    const sorted = [...rows].sort(compare);
    return direction === "desc" ? sorted.reverse() : sorted;
}
