// The page: its views as tabs, the chosen one kept in Cockpit's location (#/service).
import React, { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { Page, PageSection, Tab, Tabs, TabTitleText, Title } from "@patternfly/react-core";
import "@patternfly/react-core/dist/styles/base.css";
import "./page.css";
import { Overview } from "./overview.jsx";
import { Server } from "./server.jsx";
import { Service } from "./service.jsx";
import { Audit } from "./audit.jsx";
import { License } from "./license.jsx";
import { Request } from "./request.jsx";
import { readAccess } from "./access.js";

const cockpit = window.cockpit;
const VIEWS = [
    { key: "overview", title: "Overview", View: Overview },
    { key: "server", title: "Server", View: Server },
    { key: "service", title: "Service", View: Service },
    { key: "license", title: "License", View: License },
    { key: "request", title: "Request", View: Request },
    { key: "audit", title: "Audit", View: Audit },
];

function currentView() {
    const key = cockpit.location.path[0];
    return VIEWS.some(v => v.key === key) ? key : "overview";
}

function App() {
    const [view, setView] = useState(currentView);
    const [access, setAccess] = useState(null);
    useEffect(() => {
        const follow = () => setView(currentView());
        cockpit.addEventListener("locationchanged", follow);
        readAccess(setAccess);
        return () => cockpit.removeEventListener("locationchanged", follow);
    }, []);
    return (
        <Page>
            <PageSection>
                <Title headingLevel="h1">VORA Licenses</Title>
            </PageSection>
            <Tabs activeKey={view} onSelect={(_e, key) => cockpit.location.go([key])}
                  aria-label="Views" mountOnEnter unmountOnExit>
                {VIEWS.map(({ key, title, View }) => (
                    <Tab key={key} eventKey={key} title={<TabTitleText>{title}</TabTitleText>}>
                        <View access={access} />
                    </Tab>
                ))}
            </Tabs>
        </Page>
    );
}

// The manifests (the page's settings) arrive with the bridge's first message.
document.addEventListener("DOMContentLoaded", () => {
    cockpit.transport.wait(() => {
        cockpit.translate();
        createRoot(document.getElementById("app")).render(<App />);
    });
});
