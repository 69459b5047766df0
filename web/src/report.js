// The overview's figures from voralic's report lines: the summary's product rows and the
// vendors' product expiry dates, summed over the servers that serve a product.

// "tessaly_cad               10       2        1" -> {product, licenses, inUse, waiting}
export function summaryRows(lines) {
    const rows = [];
    for (const line of lines ?? []) {
        const m = /^\s*(\S+)\s+(\d+)\s+(\d+)\s+(\d+)\s*$/.exec(line);
        if (m)
            rows.push({ product: m[1], licenses: +m[2], inUse: +m[3], waiting: +m[4] });
    }
    return rows;
}

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];

// "   tessaly_cad     31-dec-2026   Tessaly CAD modeller" -> {product, expires: Date|null}
export function productExpiries(lines) {
    const expiries = {};
    for (const line of lines ?? []) {
        if (line.kind !== "product")
            continue;
        const m = /^\s*(\S+)\s+(\d{1,2})-([a-z]{3})-(\d{4})\b/i.exec(line.text);
        if (!m)
            continue;
        const month = MONTHS.indexOf(m[3].toLowerCase());
        if (month >= 0)
            expiries[m[1]] = new Date(+m[4], month, +m[2], 23, 59, 59);
    }
    return expiries;
}

// One row per product over every server that answered: the figures summed, the servers
// named, the earliest expiry kept.
export function sumProducts(servers) {
    const byName = new Map();
    for (const s of servers) {
        for (const row of s.products ?? []) {
            const sum = byName.get(row.product) ??
                { product: row.product, servers: [], licenses: 0, inUse: 0, waiting: 0, expires: null };
            sum.servers.push(s.server);
            sum.licenses += row.licenses;
            sum.inUse += row.inUse;
            sum.waiting += row.waiting;
            const e = s.expiries?.[row.product];
            if (e && (!sum.expires || e < sum.expires))
                sum.expires = e;
            byName.set(row.product, sum);
        }
    }
    return [...byName.values()].sort((a, b) => a.product.localeCompare(b.product));
}

const DAY = 24 * 60 * 60 * 1000;

// "expired", "soon" (within 30 days) or null.
export function expiryMark(expires, now = new Date()) {
    if (!expires)
        return null;
    if (expires < now)
        return "expired";
    return expires - now <= 30 * DAY ? "soon" : null;
}

// The local date as YYYY-MM-DD.
export function dateText(date) {
    const two = n => String(n).padStart(2, "0");
    return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}
