// Overview: every server voralic would offer and those the administrator adds, up or down
// with its version, and per product the licenses in use and waiting summed over the servers.
import React, { useCallback, useEffect, useState } from "react";
import {
    Button, Card, CardBody, CardTitle, Flex, Form, FormGroup, Label, PageSection,
    Spinner, TextInput, Title,
} from "@patternfly/react-core";
import { Table, Tbody, Td, Th, Thead, Tr } from "@patternfly/react-table";
import { runVoralic, failed } from "./voralic.js";
import { dateText, productExpiries, summaryRows, sumProducts, expiryMark } from "./report.js";
import { VoralicMessage } from "./message.jsx";

const cockpit = window.cockpit;
const ADDED_KEY = "vora-license:added-servers";

function readAdded() {
    try {
        const list = JSON.parse(window.localStorage.getItem(ADDED_KEY) ?? "[]");
        return Array.isArray(list) ? list.filter(s => typeof s === "string") : [];
    } catch (_) {
        return [];
    }
}

function writeAdded(list) {
    window.localStorage.setItem(ADDED_KEY, JSON.stringify(list));
}

// One server's record of `voralic overview`: up with its version and the summary's and the
// vendors' figures, or down with why.
function serverState(s) {
    if (!s.up)
        return { server: s.server, added: s.added, up: false, failure: s.failure };
    return {
        server: s.server,
        added: s.added,
        up: true,
        version: s.version_text,
        products: s.summary.error ? [] : summaryRows(s.summary.lines.slice(1)),
        expiries: s.vendors.error ? {} : productExpiries(s.vendors.lines),
        problem: s.summary.error ?? null,
    };
}

// Every server in one voralic run: those it offers and the added ones.
async function readOverview(added) {
    const doc = await runVoralic(["overview", "--", ...added]);
    // Refused (more added servers than voralic takes, say): the added ones stay removable.
    if (failed(doc))
        return [{ server: "", up: false, problem: doc.error },
            ...added.map(server => ({ server, added: true, up: false, failure: "Not asked" }))];
    return doc.servers.map(serverState);
}

function ServerTable({ servers, onRemove }) {
    return (
        <Table aria-label="Servers" variant="compact">
            <Thead><Tr><Th>Server</Th><Th>State</Th><Th>Version</Th><Th screenReaderText="Actions" /></Tr></Thead>
            <Tbody>
                {servers.map(s => (
                    <Tr key={s.server}>
                        <Td dataLabel="Server">
                            <Button variant="link" isInline component="a"
                                    href={`#${cockpit.location.encode(["server"], { server: s.server })}`}
                                    onClick={e => { e.preventDefault(); cockpit.location.go(["server"], { server: s.server }) }}>
                                {s.server}
                            </Button>
                        </Td>
                        <Td dataLabel="State">
                            {s.up
                                ? <Label color="green">Up</Label>
                                : <><Label color="red">Down</Label> {s.failure}</>}
                        </Td>
                        <Td dataLabel="Version">{s.version ?? ""}</Td>
                        <Td dataLabel="Actions" isActionCell>
                            {s.added &&
                                <Button variant="link" onClick={() => onRemove(s.server)}
                                        aria-label={`Remove ${s.server}`}>Remove</Button>}
                        </Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

function ExpiryCell({ expires }) {
    if (!expires)
        return "";
    const text = dateText(expires);
    const mark = expiryMark(expires);
    if (mark === "expired")
        return <><span>{text}</span> <Label color="red">Expired</Label></>;
    if (mark === "soon")
        return <><span>{text}</span> <Label color="orange">Expires within 30 days</Label></>;
    return text;
}

function ProductTable({ products }) {
    return (
        <Table aria-label="Products" variant="compact">
            <Thead>
                <Tr>
                    <Th>Product</Th><Th>Servers</Th>
                    {["Licenses", "In use", "Waiting"].map(h => <Th key={h} modifier="fitContent">{h}</Th>)}
                    <Th>Expires</Th>
                </Tr>
            </Thead>
            <Tbody>
                {products.map(p => (
                    <Tr key={p.product}>
                        <Td dataLabel="Product">{p.product}</Td>
                        <Td dataLabel="Servers">{p.servers.join(", ")}</Td>
                        <Td dataLabel="Licenses">{p.licenses}</Td>
                        <Td dataLabel="In use">{p.inUse}</Td>
                        <Td dataLabel="Waiting">{p.waiting}</Td>
                        <Td dataLabel="Expires"><ExpiryCell expires={p.expires} /></Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

function AddServer({ onAdd }) {
    const [text, setText] = useState("");
    const submit = event => {
        event.preventDefault();
        if (text.trim())
            onAdd(text.trim());
        setText("");
    };
    return (
        <Form isHorizontal onSubmit={submit}>
            <FormGroup label="Add a server" fieldId="vora-add-server">
                <Flex>
                    <TextInput id="vora-add-server" value={text} onChange={(_e, v) => setText(v)}
                               placeholder="host or port@host" />
                    <Button type="submit" variant="secondary">Add</Button>
                </Flex>
            </FormGroup>
        </Form>
    );
}

export function Overview() {
    const [added, setAdded] = useState(readAdded);
    const [servers, setServers] = useState(null);
    const refresh = useCallback(() => {
        setServers(null);
        readOverview(added).then(setServers);
    }, [added]);
    useEffect(refresh, [refresh]);

    const change = list => { writeAdded(list); setAdded(list) };
    const problems = (servers ?? []).filter(s => s.problem);
    const listProblem = problems.find(s => !s.server);
    return (
        <PageSection>
            <Card>
                <CardTitle><Title headingLevel="h2">Servers</Title></CardTitle>
                <CardBody>
                    {listProblem && <VoralicMessage message={listProblem.problem} />}
                    {servers === null
                        ? <Spinner size="lg" aria-label="Reading the servers" />
                        : <ServerTable servers={servers.filter(s => s.server)}
                                       onRemove={s => change(added.filter(a => a !== s))} />}
                    <AddServer onAdd={s => added.includes(s) || change([...added, s])} />
                    <Button variant="secondary" onClick={refresh}>Refresh</Button>
                </CardBody>
            </Card>
            <Card>
                <CardTitle><Title headingLevel="h2">Products</Title></CardTitle>
                <CardBody>
                    {problems.filter(s => s.server).map(s => <VoralicMessage key={s.server} message={s.problem} variant="warning" />)}
                    {servers !== null && <ProductTable products={sumProducts(servers.filter(s => s.up))} />}
                </CardBody>
            </Card>
        </PageSection>
    );
}
