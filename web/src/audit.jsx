// Audit: the records of the administrators' changes, newest first, filtered by action and
// by user.
import React, { useEffect, useMemo, useState } from "react";
import {
    Card, CardBody, CardTitle, FormSelect, FormSelectOption, PageSection, Spinner, TextInput, Toolbar,
    ToolbarContent, ToolbarItem, Title,
} from "@patternfly/react-core";
import { Table, Tbody, Td, Th, Thead, Tr } from "@patternfly/react-table";
import { runVoralic, failed } from "./voralic.js";
import { VoralicMessage } from "./message.jsx";

// The writer's login name with its uid, "vora-admin (1000)"; the uid alone where it has no name.
const userText = r => r.user_name ? `${r.user_name} (${r.user})` : (r.user ?? "");

function Filters({ actions, action, setAction, user, setUser }) {
    return (
        <Toolbar>
            <ToolbarContent>
                <ToolbarItem>
                    <FormSelect value={action} onChange={(_e, v) => setAction(v)} aria-label="Action">
                        <FormSelectOption value="" label="Every action" />
                        {actions.map(a => <FormSelectOption key={a} value={a} label={a} />)}
                    </FormSelect>
                </ToolbarItem>
                <ToolbarItem>
                    <TextInput value={user} onChange={(_e, v) => setUser(v)} aria-label="User"
                               placeholder="User" />
                </ToolbarItem>
            </ToolbarContent>
        </Toolbar>
    );
}

function RecordTable({ records }) {
    return (
        <Table aria-label="Audit records" variant="compact">
            <Thead>
                <Tr><Th>Time</Th><Th>User</Th><Th>Action</Th><Th>Target</Th><Th>Result</Th><Th>From</Th></Tr>
            </Thead>
            <Tbody>
                {records.map((r, i) => (
                    <Tr key={`${r.time_usec}-${i}`}>
                        <Td dataLabel="Time">{new Date(r.time_usec / 1000).toLocaleString()}</Td>
                        <Td dataLabel="User">{userText(r)}</Td>
                        <Td dataLabel="Action">{r.action}</Td>
                        <Td dataLabel="Target">{r.target}</Td>
                        <Td dataLabel="Result">{`${r.result} (${r.result_code})`}</Td>
                        <Td dataLabel="From">{r.face}</Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

export function Audit() {
    const [doc, setDoc] = useState(null);
    const [action, setAction] = useState("");
    const [user, setUser] = useState("");
    useEffect(() => { runVoralic(["audit"]).then(setDoc) }, []);

    const records = useMemo(() => [...(doc?.records ?? [])].reverse(), [doc]);
    const actions = useMemo(() => [...new Set(records.map(r => r.action))].sort(), [records]);
    const shown = records.filter(r => (!action || r.action === action) &&
                                      (!user || userText(r).includes(user)));
    return (
        <PageSection>
            <Card>
                <CardTitle><Title headingLevel="h2">Audit records</Title></CardTitle>
                <CardBody>
                    {doc === null && <Spinner size="lg" aria-label="Reading the audit records" />}
                    {doc && failed(doc) && <VoralicMessage message={doc.error} />}
                    {doc && !failed(doc) &&
                        <>
                            {(doc.notes ?? []).map((note, i) => <p key={i}>{note}</p>)}
                            <Filters actions={actions} action={action} setAction={setAction}
                                     user={user} setUser={setUser} />
                            <RecordTable records={shown} />
                        </>}
                </CardBody>
            </Card>
        </PageSection>
    );
}
