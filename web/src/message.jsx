// A voralic failure as the desktop shows it: the message title, then its lines.
import React from "react";
import { Alert } from "@patternfly/react-core";

export function VoralicMessage({ message, variant = "danger", onClose }) {
    if (!message)
        return null;
    const actionClose = onClose ? <Alert.ActionCloseButton onClose={onClose} /> : undefined;
    return (
        <Alert isInline variant={variant} title={message.title} actionClose={actionClose} component="h3"
               className="vora-message">
            {(message.lines ?? []).map((line, i) => <div key={i}>{line}</div>)}
        </Alert>
    );
}
