// The license request: RAVODU.EXE writes the server information, the user chooses where to save
// it, its head becomes the customer's contact, and the list shows how to mail it to the vendor.
#pragma once

#include "admin/audit/action_outcome.h"
#include "admin/texts/page_dialogs.h"

#include <string>
#include <vector>

struct ContactFields {
    std::string company;
    std::string email;
    std::string phone;
    std::string fax; // optional
};

struct RequestPlaces {
    std::string program_path; // the running program, RAVODU.EXE lies beside it; empty: unknown
    std::string work_dir;     // where RAVODU.EXE writes; empty: the program's own directory
    std::string vendor_email; // where requests go
};

// The vendor's license-request address: the setting VORA_LICENSE_REQUEST_EMAIL, by default
// "licenses@vora.example".
std::string LicenseRequestEmail();

// This program's path, the private temporary directory and the vendor's address.
RequestPlaces DefaultRequestPlaces();

struct LicenseRequestResult {
    // What the instructions list shows: an error block (its first line the title) or the
    // mailing instructions.
    std::vector<std::string> lines;
    ActionOutcome outcome;
    std::string saved; // the saved request file; empty when none was saved
    std::string text;  // what was saved there, byte for byte; empty when none was saved
};

// Generates and saves VORA_SERVER_INFO. Waits up to 5 s for RAVODU.EXE, with the busy cursor.
// A generation that began (the contact was complete) writes its audit record when it has
// ended, whatever its result.
LicenseRequestResult GenerateServerInfoRequest(const ContactFields& contact,
                                               const RequestPlaces& places,
                                               const PageDialogs& dialogs);
