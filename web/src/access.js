// What the logged-in user may change, and why not: Cockpit's administrative access (its
// superuser) or membership of vora-license-admin, as on the desktop.
const cockpit = window.cockpit;

export const ADMIN_GROUP = "vora-license-admin";

export function readAccess(onChange) {
    const superuser = cockpit.dbus(null, { bus: "internal" }).proxy("cockpit.Superuser", "/superuser");
    let user = null;
    const report = () => {
        if (!user)
            return;
        onChange({
            user: user.name,
            root: user.id === 0,
            member: (user.groups ?? []).includes(ADMIN_GROUP),
            admin: user.id === 0 || superuser.Current === "root",
        });
    };
    superuser.addEventListener("changed", report);
    cockpit.user().then(u => { user = u; report() });
}

// Why the user may not change the service, or null when it may.
export function changeRefusal(access) {
    if (!access)
        return "Reading your access rights.";
    if (access.admin || access.member)
        return null;
    return `You are not a member of ${ADMIN_GROUP} and have no administrative access.`;
}
