// Server: one license server's information, license summary and jobs (sorted and filtered in
// the page, one page of rows shown at a time), End job with a confirmation, and its vendors
// with a product's details. The server is the location's option: #/server?server=PORT@HOST.
import React, { useCallback, useEffect, useMemo, useState } from "react";
import {
    Button, Card, CardBody, CardTitle, FormSelect, FormSelectOption, HelperText, HelperTextItem,
    Modal, ModalBody, ModalFooter, ModalHeader, PageSection, Pagination, Spinner, TextInput, Title,
    Toolbar, ToolbarContent, ToolbarItem,
} from "@patternfly/react-core";
import { Table, Tbody, Td, Th, Thead, Tr } from "@patternfly/react-table";
import { runVoralic, failed } from "./voralic.js";
import { changeRefusal } from "./access.js";
import { VoralicMessage } from "./message.jsx";
import { summaryRows } from "./report.js";
import { COLUMNS, filterJobs, jobRows, sortJobs } from "./jobs.js";

const cockpit = window.cockpit;

function chosenServer() {
    const server = cockpit.location.options.server;
    return typeof server === "string" && server ? server : null;
}

function ServerChooser({ server }) {
    const [offered, setOffered] = useState([]);
    useEffect(() => {
        runVoralic(["servers"]).then(doc => setOffered((doc.servers ?? []).map(s => s.server)));
    }, []);
    const choices = server && !offered.includes(server) ? [server, ...offered] : offered;
    return (
        <FormSelect value={server ?? ""} aria-label="Server"
                    onChange={(_e, v) => v && cockpit.location.go(["server"], { server: v })}>
            <FormSelectOption value="" label="Choose a server" isDisabled />
            {choices.map(s => <FormSelectOption key={s} value={s} label={s} />)}
        </FormSelect>
    );
}

// A document's lines (or its list `field`), or its failure.
function Lines({ doc, label, field = "lines" }) {
    if (!doc)
        return <Spinner size="md" aria-label={`Reading ${label}`} />;
    if (failed(doc))
        return <VoralicMessage message={doc.error} />;
    return <div className="vora-lines" aria-label={label} role="region">
        {(doc[field] ?? []).map((l, i) => <div key={i}>{l}</div>)}
    </div>;
}

function SummaryTable({ doc }) {
    if (!doc || failed(doc))
        return <Lines doc={doc} label="the license summary" />;
    return (
        <Table aria-label="License summary" variant="compact">
            <Thead><Tr><Th>Product</Th><Th>Licenses</Th><Th>In use</Th><Th>Waiting</Th></Tr></Thead>
            <Tbody>
                {summaryRows(doc.lines.slice(1)).map(p => (
                    <Tr key={p.product}>
                        <Td dataLabel="Product">{p.product}</Td>
                        <Td dataLabel="Licenses">{p.licenses}</Td>
                        <Td dataLabel="In use">{p.inUse}</Td>
                        <Td dataLabel="Waiting">{p.waiting}</Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

function JobFilters({ filters, setFilters }) {
    const field = (key, label) => (
        <ToolbarItem key={key}>
            <TextInput value={filters[key]} aria-label={`Filter by ${label}`} placeholder={label}
                       type="search" onChange={(_e, v) => setFilters({ ...filters, [key]: v })} />
        </ToolbarItem>
    );
    return [field("user", "User"), field("host", "Host"), field("product", "Product")];
}

function JobTable({ rows, sort, setSort, refusal, onEnd }) {
    const sortOf = index => ({
        sortBy: sort,
        columnIndex: index,
        onSort: (_e, i, direction) => setSort({ index: i, direction }),
    });
    return (
        <Table aria-label="Jobs" variant="compact">
            <Thead>
                <Tr>
                    {COLUMNS.map((c, i) => <Th key={c.key} sort={sortOf(i)}>{c.title}</Th>)}
                    <Th screenReaderText="Actions" />
                </Tr>
            </Thead>
            <Tbody>
                {rows.map(r => (
                    <Tr key={`${r.state}-${r.name}`}>
                        {COLUMNS.map(c => <Td key={c.key} dataLabel={c.title}>{r[c.key]}</Td>)}
                        <Td dataLabel="Actions" isActionCell>
                            {r.state === "Running" &&
                                <Button variant="secondary" size="sm" isAriaDisabled={!!refusal}
                                        aria-label={`End job ${r.name}`}
                                        aria-describedby={refusal ? "vora-jobs-refusal" : undefined}
                                        onClick={() => onEnd(r)}>
                                    End job
                                </Button>}
                        </Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

function EndJobModal({ job, busy, onConfirm, onCancel }) {
    if (!job)
        return null;
    return (
        <Modal variant="small" isOpen onClose={onCancel} aria-labelledby="vora-end-title"
               aria-describedby="vora-end-body">
            <ModalHeader title="End job?" labelId="vora-end-title" titleIconVariant="warning" />
            <ModalBody id="vora-end-body">
                {`${job.program} of ${job.user} on ${job.host} (process ${job.pid}) will be ended and its license freed.`}
            </ModalBody>
            <ModalFooter>
                <Button variant="danger" isLoading={busy} isDisabled={busy} onClick={onConfirm}>
                    End job
                </Button>
                <Button variant="link" onClick={onCancel}>Cancel</Button>
            </ModalFooter>
        </Modal>
    );
}

const NO_FILTERS = { user: "", host: "", product: "" };

function Jobs({ server, access }) {
    const [doc, setDoc] = useState(null);
    const [filters, setFilters] = useState(NO_FILTERS);
    const [sort, setSort] = useState({ index: 1, direction: "asc" });
    const [page, setPage] = useState(1);
    const [perPage, setPerPage] = useState(20);
    const [ending, setEnding] = useState(null);
    const [busy, setBusy] = useState(false);
    const [outcome, setOutcome] = useState(null);
    const read = useCallback(() => runVoralic(["jobs"], { server }).then(setDoc), [server]);
    useEffect(() => { setDoc(null); read() }, [read]);

    const all = useMemo(() => jobRows(doc), [doc]);
    const sorted = useMemo(() => sortJobs(all, sort.index, sort.direction), [all, sort]);
    const shown = useMemo(() => filterJobs(sorted, filters), [sorted, filters]);
    const pages = Math.max(1, Math.ceil(shown.length / perPage));
    const at = Math.min(page, pages);
    const refusal = changeRefusal(access);

    const filter = f => { setFilters(f); setPage(1) };
    const end = () => {
        setBusy(true);
        runVoralic(["kill", ending.name], { server, superuser: access?.admin })
                .then(result => {
                    setOutcome(failed(result) ? result.error : null);
                    setEnding(null);
                    return read();
                })
                .finally(() => setBusy(false));
    };
    if (!doc)
        return <Spinner size="lg" aria-label="Reading the jobs" />;
    if (failed(doc))
        return <VoralicMessage message={doc.error} />;
    return (
        <>
            <div aria-live="polite"><VoralicMessage message={outcome} onClose={() => setOutcome(null)} /></div>
            {refusal &&
                <HelperText id="vora-jobs-refusal">
                    <HelperTextItem variant="warning">{refusal}</HelperTextItem>
                </HelperText>}
            <Toolbar>
                <ToolbarContent>
                    <JobFilters filters={filters} setFilters={filter} />
                    <ToolbarItem>
                        <Button variant="secondary" onClick={read}>Refresh</Button>
                    </ToolbarItem>
                    <ToolbarItem variant="pagination">
                        <Pagination itemCount={shown.length} page={at} perPage={perPage} isCompact
                                    widgetId="vora-jobs-pages" titles={{ paginationAriaLabel: "Jobs pages" }}
                                    onSetPage={(_e, p) => setPage(p)}
                                    onPerPageSelect={(_e, n) => { setPerPage(n); setPage(1) }} />
                    </ToolbarItem>
                </ToolbarContent>
            </Toolbar>
            <JobTable rows={shown.slice((at - 1) * perPage, at * perPage)} sort={sort} setSort={setSort}
                      refusal={refusal} onEnd={job => { setOutcome(null); setEnding(job) }} />
            <p id="vora-jobs-count">{`${shown.length} of ${all.length} jobs`}</p>
            <EndJobModal job={ending} busy={busy} onConfirm={end} onCancel={() => setEnding(null)} />
        </>
    );
}

// "   tessaly_cad     31-dec-2026   Tessaly CAD modeller" -> the product's name, first.
const productName = text => /^\s*(\S+)/.exec(text)?.[1] ?? "";

function Vendors({ server, onProduct }) {
    const [doc, setDoc] = useState(null);
    useEffect(() => { setDoc(null); runVoralic(["vendors"], { server }).then(setDoc) }, [server]);
    if (!doc || failed(doc))
        return <Lines doc={doc} label="the vendors" />;
    return (
        <Table aria-label="Vendors and products" variant="compact">
            <Thead><Tr><Th>Vendor</Th><Th>Product or vendor line</Th><Th screenReaderText="Actions" /></Tr></Thead>
            <Tbody>
                {doc.lines.map((l, i) => (
                    <Tr key={i}>
                        <Td dataLabel="Vendor">{l.kind === "vendor" ? <strong>{l.vendor}</strong> : ""}</Td>
                        <Td dataLabel="Product or vendor line" className="vora-line">{l.text}</Td>
                        <Td dataLabel="Actions" isActionCell>
                            {l.kind === "product" &&
                                <Button variant="link" isInline
                                        aria-label={`Details of ${productName(l.text)}`}
                                        onClick={() => onProduct(l.vendor, productName(l.text))}>
                                    Details
                                </Button>}
                        </Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

function ProductDetails({ server, chosen }) {
    const [doc, setDoc] = useState(null);
    useEffect(() => {
        setDoc(null);
        if (chosen)
            runVoralic(["product", chosen.vendor, chosen.product], { server }).then(setDoc);
    }, [server, chosen]);
    if (!chosen)
        return <p>Choose a product's Details to read them from the server.</p>;
    return <Lines doc={doc} field="details" label={`the details of ${chosen.product}`} />;
}

function ServerCards({ server, access }) {
    const [info, setInfo] = useState(null);
    const [summary, setSummary] = useState(null);
    const [product, setProduct] = useState(null);
    useEffect(() => {
        setInfo(null);
        setSummary(null);
        setProduct(null);
        runVoralic(["info"], { server }).then(setInfo);
        runVoralic(["summary"], { server }).then(setSummary);
    }, [server]);
    const card = (title, body) => (
        <Card>
            <CardTitle><Title headingLevel="h2">{title}</Title></CardTitle>
            <CardBody>{body}</CardBody>
        </Card>
    );
    return (
        <>
            {card("Information", <Lines doc={info} label="the server's information" />)}
            {card("License summary", <SummaryTable doc={summary} />)}
            {card("Jobs", <Jobs server={server} access={access} />)}
            {card("Vendors", <Vendors server={server}
                                      onProduct={(vendor, name) => setProduct({ vendor, product: name })} />)}
            {card(product ? `Product ${product.product}` : "Product details",
                  <ProductDetails server={server} chosen={product} />)}
        </>
    );
}

export function Server({ access }) {
    const [server, setServer] = useState(chosenServer);
    useEffect(() => {
        const follow = () => setServer(chosenServer());
        cockpit.addEventListener("locationchanged", follow);
        return () => cockpit.removeEventListener("locationchanged", follow);
    }, []);
    return (
        <PageSection>
            <Toolbar>
                <ToolbarContent>
                    <ToolbarItem><Title headingLevel="h2">{server ?? "No server chosen"}</Title></ToolbarItem>
                    <ToolbarItem><ServerChooser server={server} /></ToolbarItem>
                </ToolbarContent>
            </Toolbar>
            {server && <ServerCards key={server} server={server} access={access} />}
        </PageSection>
    );
}
