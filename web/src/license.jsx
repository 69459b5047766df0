// License: the installed license file, importing a new one from an uploaded file or pasted
// text (the license in place kept as a numbered backup), and the list of backups, all through
// `voralic license`; the import asks first, as voralic asks on a terminal.
import React, { useCallback, useEffect, useState } from "react";
import {
    Button, Card, CardBody, CardTitle, FileUpload, Flex, Form, FormGroup, HelperText,
    HelperTextItem, Modal, ModalBody, ModalFooter, ModalHeader, PageSection, Spinner, TextArea,
    Title,
} from "@patternfly/react-core";
import { Table, Tbody, Td, Th, Thead, Tr } from "@patternfly/react-table";
import { runVoralic, failed } from "./voralic.js";
import { changeRefusal } from "./access.js";
import { VoralicMessage } from "./message.jsx";

// What voralic takes on standard input at most: more is no license, and is not sent.
const LARGEST_LICENSE = 16 * 1024 * 1024;

const byteLength = text => new TextEncoder().encode(text).length;

const tooLargeMessage = bytes => ({
    title: "IMPORT LICENSE",
    lines: [`The license is ${Math.ceil(bytes / (1024 * 1024))} MB; a license holds at most 16 MB.`,
        "Nothing was sent and nothing was changed."],
});

function InstalledLicense({ doc }) {
    if (doc === null)
        return <Spinner size="lg" aria-label="Reading the installed license" />;
    if (failed(doc))
        return <VoralicMessage message={doc.error} />;
    return (
        <TextArea id="vora-license-text" aria-label="Installed license" readOnlyVariant="default"
                  value={(doc.lines ?? []).join("\n")} rows={14} resizeOrientation="vertical"
                  className="vora-file-text" />
    );
}

function BackupTable({ doc }) {
    if (doc === null)
        return <Spinner size="lg" aria-label="Reading the backups" />;
    if (failed(doc))
        return <VoralicMessage message={doc.error} />;
    if (!doc.backups?.length)
        return (doc.lines ?? []).map((l, i) => <p key={i}>{l}</p>);
    return (
        <Table aria-label="Backups" variant="compact">
            <Thead><Tr><Th>Name</Th><Th>Size (bytes)</Th><Th>Changed</Th></Tr></Thead>
            <Tbody>
                {doc.backups.map(b => (
                    <Tr key={b.number}>
                        <Td dataLabel="Name">{b.name}</Td>
                        <Td dataLabel="Size (bytes)">{b.size}</Td>
                        <Td dataLabel="Changed">{new Date(b.mtime * 1000).toLocaleString()}</Td>
                    </Tr>
                ))}
            </Tbody>
        </Table>
    );
}

const FIRST_FREE = "the first free backup (server_data.1 to server_data.999)";

// voralic's question before it moves the license shown aside (MODIFY LICENSE FILE; voralic
// picks the backup's number when it writes); where no license could be read, what the import
// will do; without an installed service, what the page will try.
function question(show) {
    const path = show?.license;
    if (!path)
        return { title: "IMPORT LICENSE", lines: ["Import this license into the installed license service?"] };
    if (!failed(show))
        return { title: "MODIFY LICENSE FILE", lines: ["Confirm move of", path, "to", FIRST_FREE] };
    return { title: "IMPORT LICENSE", lines: ["Import into", path, `A license there is kept as ${FIRST_FREE}.`] };
}

function ConfirmImport({ show, source, onAnswer }) {
    const q = question(show);
    return (
        <Modal isOpen variant="small" onClose={() => onAnswer(false)} aria-labelledby="vora-import-title"
               aria-describedby="vora-import-question">
            <ModalHeader title={q.title} labelId="vora-import-title" titleIconVariant="warning" />
            <ModalBody id="vora-import-question">
                <p>{`The license from ${source}:`}</p>
                {q.lines.map((l, i) => <div key={i}>{l}</div>)}
            </ModalBody>
            <ModalFooter>
                <Button variant="primary" onClick={() => onAnswer(true)}>Import</Button>
                <Button variant="link" onClick={() => onAnswer(false)}>Cancel</Button>
            </ModalFooter>
        </Modal>
    );
}

// The outcome of an import: voralic's messages (the backup it kept), or its failure.
function Outcome({ outcome }) {
    if (!outcome)
        return null;
    if (failed(outcome))
        return <VoralicMessage message={outcome.error} />;
    return (outcome.messages ?? []).map((m, i) => <VoralicMessage key={i} message={m} variant="success" />);
}

function ImportForm({ access, busy, onImport }) {
    const [text, setText] = useState("");
    const [filename, setFilename] = useState("");
    const [tooLarge, setTooLarge] = useState(null);
    const refusal = changeRefusal(access);
    const clear = () => { setText(""); setFilename(""); setTooLarge(null) };
    // A file too large is refused unread (the drop zone's maxSize); FileUpload may tell of one
    // file twice, so this only names it.
    const chosen = file => {
        setFilename(file.name);
        setTooLarge(file.size > LARGEST_LICENSE ? tooLargeMessage(file.size) : null);
        if (file.size > LARGEST_LICENSE)
            setText("");
    };
    const submit = () => {
        const bytes = byteLength(text);
        if (bytes > LARGEST_LICENSE)
            setTooLarge(tooLargeMessage(bytes));
        else
            onImport(text, filename || "the pasted text");
    };
    return (
        <Form onSubmit={e => e.preventDefault()}>
            <FormGroup label="New license" fieldId="vora-license-import">
                <FileUpload id="vora-license-import" type="text" value={text} filename={filename}
                            filenamePlaceholder="Choose a license file or paste its text below"
                            filenameAriaLabel="License file name" aria-label="New license text"
                            browseButtonText="Upload" allowEditingUploadedText
                            onFileInputChange={(_e, file) => chosen(file)}
                            dropzoneProps={{
                                maxSize: LARGEST_LICENSE,
                                onDropRejected: rejected => rejected[0] && chosen(rejected[0].file),
                            }}
                            onDataChange={(_e, v) => setText(v)}
                            onTextChange={(_e, v) => { setText(v); setTooLarge(null) }}
                            onClearClick={clear} isDisabled={!!refusal} />
            </FormGroup>
            <Flex>
                <Button variant="primary" isAriaDisabled={!!refusal || busy || !text || !!tooLarge}
                        isLoading={busy} onClick={submit}>Import license</Button>
            </Flex>
            {refusal &&
                <HelperText id="vora-license-refusal">
                    <HelperTextItem variant="warning">{refusal}</HelperTextItem>
                </HelperText>}
            <VoralicMessage message={tooLarge} />
        </Form>
    );
}

export function License({ access }) {
    const [show, setShow] = useState(null);
    const [backups, setBackups] = useState(null);
    const [asking, setAsking] = useState(null);
    const [busy, setBusy] = useState(false);
    const [outcome, setOutcome] = useState(null);
    const refresh = useCallback(() => Promise.all([
        runVoralic(["license", "show"]).then(setShow),
        runVoralic(["license", "backups"]).then(setBackups),
    ]), []);
    useEffect(() => { refresh() }, [refresh]);

    const answer = yes => {
        const { text } = asking;
        setAsking(null);
        if (!yes)
            return;
        setBusy(true);
        setOutcome(null);
        runVoralic(["license", "import", "-", "--yes"], { superuser: access?.admin, input: text })
                .then(doc => { setOutcome(doc); return refresh() })
                .finally(() => setBusy(false));
    };
    return (
        <PageSection>
            <Card>
                <CardTitle><Title headingLevel="h2">Installed license</Title></CardTitle>
                <CardBody><InstalledLicense doc={show} /></CardBody>
            </Card>
            <Card>
                <CardTitle><Title headingLevel="h2">Import a license</Title></CardTitle>
                <CardBody>
                    <ImportForm access={access} busy={busy}
                                onImport={(text, source) => setAsking({ text, source })} />
                    <div aria-live="polite"><Outcome outcome={outcome} /></div>
                </CardBody>
            </Card>
            <Card>
                <CardTitle><Title headingLevel="h2">Backups</Title></CardTitle>
                <CardBody><BackupTable doc={backups} /></CardBody>
            </Card>
            {asking && <ConfirmImport show={show} source={asking.source} onAnswer={answer} />}
        </PageSection>
    );
}
