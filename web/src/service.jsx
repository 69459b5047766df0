// Service: the license service's status, and Install, Uninstall, Start and Stop through
// voralic, with Cockpit's administrative access when the user has it; polkit's refusal or the
// service page's failure shown as its message; the server's log, its last lines, read again
// while the view is open.
import React, { useCallback, useEffect, useState } from "react";
import {
    Button, Card, CardBody, CardTitle, DescriptionList, DescriptionListDescription,
    DescriptionListGroup, DescriptionListTerm, Flex, HelperText, HelperTextItem, PageSection,
    Spinner, Title,
} from "@patternfly/react-core";
import { runVoralic, failed } from "./voralic.js";
import { changeRefusal } from "./access.js";
import { VoralicMessage } from "./message.jsx";

const ACTIONS = [
    { verb: "install", label: "Install" },
    { verb: "uninstall", label: "Uninstall" },
    { verb: "start", label: "Start" },
    { verb: "stop", label: "Stop" },
];

function StatusList({ status }) {
    return (
        <DescriptionList isHorizontal aria-label="Service status">
            <DescriptionListGroup>
                <DescriptionListTerm>Service</DescriptionListTerm>
                <DescriptionListDescription>{status.service}</DescriptionListDescription>
            </DescriptionListGroup>
            <DescriptionListGroup>
                <DescriptionListTerm>State</DescriptionListTerm>
                <DescriptionListDescription id="vora-service-state">{status.state}</DescriptionListDescription>
            </DescriptionListGroup>
            {status.binary_path &&
                <DescriptionListGroup>
                    <DescriptionListTerm>Program</DescriptionListTerm>
                    <DescriptionListDescription>{status.binary_path}</DescriptionListDescription>
                </DescriptionListGroup>}
        </DescriptionList>
    );
}

// The outcome of an action: its messages (the page's information) and, on failure, the error.
function Outcome({ doc }) {
    if (!doc)
        return null;
    if (failed(doc))
        return <VoralicMessage message={doc.error} />;
    return (doc.messages ?? []).map((m, i) => <VoralicMessage key={i} message={m} variant="success" />);
}

// How often the open view reads the server's log again.
const LOG_EVERY_MS = 5000;

// The last lines of the server's log (voralic's `service log`), or why there are none.
function ServerLog({ doc }) {
    if (doc === null)
        return <Spinner size="md" aria-label="Reading the server's log" />;
    if (failed(doc))
        return <VoralicMessage message={doc.error} variant="info" />;
    // aria-live off: a reader is not interrupted by every new line.
    return (
        <pre id="vora-service-log" className="vora-log" role="log" aria-live="off"
             aria-label="The server's log, its last lines" tabIndex={0}>
            {(doc.lines ?? []).join("\n")}
        </pre>
    );
}

function Actions({ access, busy, onAction }) {
    const refusal = changeRefusal(access);
    return (
        <>
            <Flex>
                {ACTIONS.map(a => (
                    <Button key={a.verb} variant="secondary" isAriaDisabled={!!refusal || busy}
                            isLoading={busy === a.verb} onClick={() => onAction(a.verb)}>
                        {a.label}
                    </Button>
                ))}
            </Flex>
            {refusal &&
                <HelperText id="vora-service-refusal">
                    <HelperTextItem variant="warning">{refusal}</HelperTextItem>
                </HelperText>}
        </>
    );
}

export function Service({ access }) {
    const [status, setStatus] = useState(null);
    const [busy, setBusy] = useState(null);
    const [outcome, setOutcome] = useState(null);
    const [log, setLog] = useState(null);
    const readLog = useCallback(() => runVoralic(["service", "log"]).then(setLog), []);
    const refresh = useCallback(
        () => Promise.all([runVoralic(["service", "status"]).then(setStatus), readLog()]), [readLog]);
    useEffect(() => {
        refresh();
        const timer = window.setInterval(readLog, LOG_EVERY_MS);
        return () => window.clearInterval(timer);
    }, [refresh, readLog]);

    const act = verb => {
        setBusy(verb);
        setOutcome(null);
        runVoralic(["service", verb], { superuser: access?.admin })
                .then(doc => { setOutcome(doc); return refresh() })
                .finally(() => setBusy(null));
    };
    return (
        <PageSection>
            <Card>
                <CardTitle><Title headingLevel="h2">License service</Title></CardTitle>
                <CardBody>
                    {status === null && <Spinner size="lg" aria-label="Reading the service status" />}
                    {status && failed(status) && <VoralicMessage message={status.error} />}
                    {status && !failed(status) && <StatusList status={status} />}
                    <Actions access={access} busy={busy} onAction={act} />
                    <div aria-live="polite"><Outcome doc={outcome} /></div>
                    <Button variant="link" isInline component="a"
                            href="/system/services#/vora-license-manager.service" target="_top">
                        The unit and its journal in Cockpit's Services
                    </Button>
                </CardBody>
            </Card>
            <Card>
                <CardTitle><Title headingLevel="h2">Server log</Title></CardTitle>
                <CardBody><ServerLog doc={log} /></CardBody>
            </Card>
        </PageSection>
    );
}
