// Request: the request page's contact fields and GENERATE through `voralic request`. voralic
// runs as the logged-in user, without administrative access, and saves VORA_SERVER_INFO in the
// user's own home folder (as the desktop's folder dialog saves it where the user chooses); its
// document carries the saved text, which the page shows and offers for download.
import React, { useEffect, useState } from "react";
import {
    ActionGroup, Button, Card, CardBody, CardTitle, Form, FormGroup, PageSection, TextArea,
    TextInput, Title,
} from "@patternfly/react-core";
import { runVoralic, failed } from "./voralic.js";
import { VoralicMessage } from "./message.jsx";

const cockpit = window.cockpit;

// The request page's inputs, with voralic's options; voralic checks them.
const FIELDS = [
    { key: "company", label: "Company Name", required: true, type: "text" },
    { key: "email", label: "Email Address", required: true, type: "email" },
    { key: "phone", label: "Telephone Number", required: true, type: "tel" },
    { key: "fax", label: "Fax Address", required: false, type: "tel" },
];
const FILE_NAME = "VORA_SERVER_INFO";

// "--company=NAME": a value starting with "-" stays a value.
const requestArgs = (contact, folder) =>
    ["request", ...FIELDS.map(f => `--${f.key}=${contact[f.key]}`), `--output=${folder}`];

function ContactForm({ contact, setField, busy, onGenerate }) {
    return (
        <Form noValidate onSubmit={e => { e.preventDefault(); onGenerate() }}>
            {FIELDS.map(f => (
                <FormGroup key={f.key} label={f.label} isRequired={f.required} fieldId={`vora-request-${f.key}`}>
                    <TextInput id={`vora-request-${f.key}`} type={f.type} value={contact[f.key]}
                               onChange={(_e, v) => setField(f.key, v)} />
                </FormGroup>
            ))}
            <ActionGroup>
                <Button type="submit" variant="primary" isAriaDisabled={busy} isLoading={busy}>
                    Generate
                </Button>
            </ActionGroup>
        </Form>
    );
}

// The generated file, its instructions and a download of the very text voralic saved.
function Generated({ doc }) {
    const [url, setUrl] = useState(null);
    useEffect(() => {
        // Not text/plain: the browser would save it as VORA_SERVER_INFO.txt.
        const made = URL.createObjectURL(new Blob([doc.text], { type: "application/octet-stream" }));
        setUrl(made);
        return () => URL.revokeObjectURL(made);
    }, [doc.text]);
    return (
        <>
            <div id="vora-request-instructions">
                {(doc.lines ?? []).map((l, i) => <div key={i}>{l}</div>)}
            </div>
            <TextArea aria-label="Generated request" readOnlyVariant="default" value={doc.text}
                      rows={14} resizeOrientation="vertical" className="vora-file-text" />
            {url &&
                <Button component="a" variant="secondary" href={url} download={FILE_NAME}>
                    {`Download ${FILE_NAME}`}
                </Button>}
        </>
    );
}

export function Request() {
    const [contact, setContact] = useState({ company: "", email: "", phone: "", fax: "" });
    const [home, setHome] = useState(null);
    const [busy, setBusy] = useState(false);
    const [doc, setDoc] = useState(null);
    useEffect(() => { cockpit.user().then(u => setHome(u.home)) }, []);

    const setField = (key, value) => setContact(c => ({ ...c, [key]: value }));
    const generate = () => {
        if (busy || !home)
            return;
        setBusy(true);
        setDoc(null);
        runVoralic(requestArgs(contact, home)).then(setDoc).finally(() => setBusy(false));
    };
    return (
        <PageSection>
            <Card>
                <CardTitle><Title headingLevel="h2">License request</Title></CardTitle>
                <CardBody>
                    <ContactForm contact={contact} setField={setField} busy={busy || !home}
                                 onGenerate={generate} />
                </CardBody>
            </Card>
            {doc &&
                <Card>
                    <CardTitle><Title headingLevel="h2">{FILE_NAME}</Title></CardTitle>
                    <CardBody aria-live="polite">
                        {failed(doc) ? <VoralicMessage message={doc.error} /> : <Generated doc={doc} />}
                    </CardBody>
                </Card>}
        </PageSection>
    );
}
